#include "core/ai/providers/provider_http.h"

#include "core/ai/ai_secrets.h"
#include "core/ai/providers/think_filter.h"
#include "utils/json_read.h"

#include <QtCore/QUrl>

namespace ai_http {

QCoro::Task<HttpResponse> postJson(std::shared_ptr<HttpClient> client, QString url, HttpHeaders headers, Json body,
                                   std::chrono::milliseconds timeout) {
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(url);
    request.headers = std::move(headers);
    request.body = json::dump(body);
    request.timeout = timeout;
    HttpResponse response = co_await client->send(std::move(request));
    co_return response;
}

QCoro::Task<HttpResponse> get(std::shared_ptr<HttpClient> client, QString url, HttpHeaders headers,
                              std::chrono::milliseconds timeout) {
    HttpRequest request;
    request.method = "GET";
    request.url = QUrl(url);
    request.headers = std::move(headers);
    request.timeout = timeout;
    HttpResponse response = co_await client->send(std::move(request));
    co_return response;
}

bool isTimeout(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AiProviderException& e) {
        return e.isTimeout();
    } catch (const AppError& e) {
        return e.code() == QLatin1String("timeout");
    } catch (...) {
        return false;
    }
}

void rethrowMapped(const std::exception_ptr& failure, const QString& timeoutMessage) {
    try {
        std::rethrow_exception(failure);
    } catch (const AiProviderException&) {
        throw;
    } catch (const AppError& e) {
        if (e.code() == QLatin1String("timeout")) throw AiProviderException(timeoutMessage, std::nullopt, true);
        throw AiProviderException(ai_secrets::sanitize(e.en()));
    } catch (const std::exception& e) {
        throw AiProviderException(ai_secrets::sanitize(QString::fromUtf8(e.what())));
    } catch (...) {
        throw AiProviderException(QStringLiteral("Unknown error"));
    }
}

void rethrowTimeoutOnly(const std::exception_ptr& failure, const QString& timeoutMessage) {
    if (isTimeout(failure)) {
        try {
            std::rethrow_exception(failure);
        } catch (const AiProviderException&) {
            throw;
        } catch (...) {
            throw AiProviderException(timeoutMessage, std::nullopt, true);
        }
    }
    std::rethrow_exception(failure);
}

QString responseError(int status, const QByteArray& body) {
    const QString prefix = QStringLiteral("Status %1").arg(status);
    const std::optional<Json> parsed = json::parse(body);
    if (!parsed || !parsed->is_object()) return prefix;
    auto error = parsed->find("error");
    if (error == parsed->end()) return ai_secrets::sanitize(prefix + QStringLiteral(": Unknown error"));
    if (!error->is_object()) return prefix;
    auto message = error->find("message");
    if (message == error->end()) return ai_secrets::sanitize(prefix + QStringLiteral(": Unknown error"));
    if (!message->is_string()) return prefix;
    return ai_secrets::sanitize(prefix + QStringLiteral(": ") + QString::fromStdString(message->get<std::string>()));
}

Json objectOf(const QByteArray& body) {
    std::optional<Json> parsed = json::parse(body);
    if (!parsed || !parsed->is_object()) {
        throw AppError(QStringLiteral("The answer is not a JSON object"));
    }
    return std::move(*parsed);
}

QCoro::Task<void> runStream(StreamCall call, std::shared_ptr<AiStreamReader> reader, AiPieceSink onPiece,
                            AiUsageSink onUsage, AiCancelToken cancel) {
    if (cancel && cancel->isCancelled()) co_return;
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(call.url);
    request.headers = call.headers;
    request.body = json::dump(call.body);
    request.timeout = call.headerTimeout;
    std::unique_ptr<HttpStream> stream;
    std::exception_ptr failure;
    try {
        stream = co_await call.client->openStream(std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) rethrowTimeoutOnly(failure, call.connectTimeoutMessage);
    HttpStream* s = stream.get();
    const int hook = cancel ? cancel->onCancel([s] { s->cancel(); }) : 0;
    struct HookGuard {
        AiCancelToken cancel;
        int hook;
        ~HookGuard() {
            if (cancel) cancel->removeHook(hook);
        }
    } guard{cancel, hook};
    if (stream->status() != 200) {
        AiProviderException error = co_await call.statusError(stream->status(), *stream);
        throw error;
    }
    auto deliver = [&](const AiStreamStep& step) {
        if (step.usage && onUsage) onUsage(step.usage->first, step.usage->second);
        for (const QString& piece : step.pieces) {
            if (cancel && cancel->isCancelled()) return;
            onPiece(piece);
        }
    };
    for (;;) {
        if (cancel && cancel->isCancelled()) co_return;
        std::optional<QByteArray> bytes = co_await stream->next();
        if (cancel && cancel->isCancelled()) co_return;
        if (!bytes) break;
        deliver(reader->feed(*bytes));
        if (reader->ended()) {
            stream->cancel();
            break;
        }
    }
    deliver(reader->finish());
}

QString strictString(const Json& obj, const char* key) {
    return json_read::string(obj, key);
}

int intOr0(const Json& obj, const char* key) {
    if (!obj.is_object()) return 0;
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_number()) return 0;
    return json_read::truncatedInt(*it, 0);
}

double numberOf(const Json& value) {
    if (!value.is_number()) json_read::typeError("embedding", "a list of numbers");
    return value.get<double>();
}

std::shared_ptr<HttpClient> openClient(const std::shared_ptr<HttpClient>& client) {
    if (!client) throw AiProviderException(QStringLiteral("The provider was closed"));
    return client;
}

AiResult answerOf(const Json& obj, const QString& text, const AiRequest& request, const Json* usage,
                  const char* inputKey, const char* outputKey) {
    AiResult result;
    result.text = think_filter::stripThinkingTags(text);
    const QString model = json_read::string(obj, "model");
    result.model = !model.isEmpty() ? model : request.model.value_or(QString());
    if (usage) {
        result.inputTokens = intOr0(*usage, inputKey);
        result.outputTokens = intOr0(*usage, outputKey);
    }
    return result;
}

void finishEmbedding(AiEmbedResult& result, const Json& obj, const QString& requestModel) {
    result.dims = result.vectors.isEmpty() ? 0 : int(result.vectors.first().size());
    const QString model = json_read::string(obj, "model");
    result.model = model.isEmpty() ? requestModel : model;
}

}  // namespace ai_http
