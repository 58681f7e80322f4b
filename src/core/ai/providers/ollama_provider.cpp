#include "core/ai/providers/ollama_provider.h"

#include "core/ai/ai_log.h"
#include "core/ai/ai_secrets.h"
#include "core/ai/providers/think_filter.h"
#include "utils/json_read.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QRegularExpression>

namespace tessik::detail_ollama_provider {

const HttpHeaders& postHeaders() {
    static const HttpHeaders h{{"Content-Type", "application/json"}};
    return h;
}

QString contentText(const Json& message) {
    if (!message.is_object()) return {};
    auto it = message.find("content");
    if (it == message.end() || it->is_null()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return json::dumpString(*it);
}

// Arguments as the server takes them: an object, whatever the caller held.
Json argumentsObject(const Json& function) {
    auto it = function.find("arguments");
    if (it == function.end()) return Json::object();
    if (it->is_object()) return *it;
    if (it->is_string()) {
        std::optional<Json> parsed = json::parse(QString::fromStdString(it->get<std::string>()));
        if (parsed && parsed->is_object()) return *parsed;
    }
    return Json::object();
}

// Arguments as the OpenAI shape carries them: JSON text.
std::string argumentsText(const Json& function) {
    auto it = function.find("arguments");
    if (it == function.end() || it->is_null()) return "{}";
    if (it->is_string()) return it->get<std::string>();
    return json::dump(*it).toStdString();
}

QString roleOf(const Json& m) {
    const QString role = m.is_object() && m.contains("role") && m["role"].is_string()
                             ? QString::fromStdString(m["role"].get<std::string>())
                             : QString();
    return role.isEmpty() ? QStringLiteral("user") : role;
}

// The server writes nanoseconds ("…:49.277302595-07:00"); milliseconds are kept.
std::optional<QDateTime> isoTime(QString text) {
    static const QRegularExpression fraction(QStringLiteral("(\\.\\d{3})\\d+"));
    text.replace(fraction, QStringLiteral("\\1"));
    const QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid()) return std::nullopt;
    return t;
}

}  // namespace tessik::detail_ollama_provider

OllamaProvider::OllamaProvider(QString baseUrl, QString model, std::shared_ptr<HttpClient> client)
    : baseUrl_(std::move(baseUrl)), model_(std::move(model)), client_(std::move(client)) {}

Json OllamaProvider::buildChatBody(const AiRequest& request, bool stream) const {
    Json messages = Json::array();
    if (!request.systemPrompt.isEmpty()) messages.push_back(AiMessage{QStringLiteral("system"), request.systemPrompt}.toJson());
    for (const AiMessage& m : request.history) messages.push_back(m.toJson());
    Json user = AiMessage{QStringLiteral("user"), request.userPrompt}.toJson();
    if (!request.images.isEmpty()) {
        Json images = Json::array();
        for (const QString& image : request.images) {
            const qsizetype comma = image.indexOf(QLatin1Char(','));
            images.push_back((comma < 0 ? image : image.mid(comma + 1)).toStdString());
        }
        user["images"] = images;
    }
    messages.push_back(user);
    Json body = Json::object();
    body["model"] = request.model.value_or(model_).toStdString();
    body["messages"] = messages;
    body["stream"] = stream;
    if (request.jsonMode) body["format"] = "json";
    if (request.temperature || request.maxTokens) {
        Json options = Json::object();
        if (request.temperature) options["temperature"] = *request.temperature;
        if (request.maxTokens) options["num_predict"] = *request.maxTokens;
        body["options"] = options;
    }
    if (request.disableThinking) body["think"] = false;
    return body;
}

QCoro::Task<AiResult> OllamaProvider::complete(AiRequest request) {
    std::exception_ptr failure;
    try {
        const Json body = buildChatBody(request, false);
        const HttpResponse response = co_await ai_http::postJson(
            ai_http::openClient(client_), baseUrl_ + QStringLiteral("/api/chat"),
            tessik::detail_ollama_provider::postHeaders(), body, timeouts_.complete);
        if (response.status != 200) {
            throw AiProviderException(QStringLiteral("Ollama returned %1").arg(response.status), response.status);
        }
        const Json obj = ai_http::objectOf(response.body);
        const Json* message = json_read::optObject(obj, "message");
        AiResult result = ai_http::answerOf(obj, message ? json_read::string(*message, "content") : QString(), request,
                                            &obj, "prompt_eval_count", "eval_count");
        const std::optional<qint64> ns = json_read::optTruncated(obj, "total_duration");
        result.duration = std::chrono::microseconds(ns.value_or(0) / 1000);
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    ai_http::rethrowMapped(failure, QStringLiteral("Ollama request timed out"));
}

QCoro::Task<void> OllamaProvider::completeStream(AiRequest request, AiPieceSink onPiece, AiUsageSink onUsage,
                                                 AiCancelToken cancel) {
    ai_http::StreamCall call;
    call.client = ai_http::openClient(client_);
    call.url = baseUrl_ + QStringLiteral("/api/chat");
    call.headers = tessik::detail_ollama_provider::postHeaders();
    call.body = buildChatBody(request, true);
    call.headerTimeout = timeouts_.streamHeaders;
    call.connectTimeoutMessage = QStringLiteral("Ollama connection timed out");
    call.statusError = [](int status, HttpStream&) -> QCoro::Task<AiProviderException> {
        co_return AiProviderException(QStringLiteral("Ollama returned %1").arg(status), status);
    };
    auto reader = std::make_shared<OllamaStreamReader>();
    co_await ai_http::runStream(std::move(call), reader, std::move(onPiece), std::move(onUsage), std::move(cancel));
}

Json OllamaProvider::toolMessages(const QList<Json>& messages, const QString& systemPrompt) {
    using namespace tessik::detail_ollama_provider;
    Json sent = Json::array();
    if (!systemPrompt.isEmpty()) sent.push_back(AiMessage{QStringLiteral("system"), systemPrompt}.toJson());
    for (const Json& m : messages) {
        const QString role = roleOf(m);
        Json out = Json::object();
        if (role == QLatin1String("assistant") && m.contains("tool_calls")) {
            out["role"] = "assistant";
            out["content"] = contentText(m).toStdString();
            Json calls = Json::array();
            const Json& given = m["tool_calls"];
            if (given.is_array()) {
                for (const Json& c : given) {
                    Json function = Json::object();
                    const Json* f = c.is_object() && c.contains("function") && c["function"].is_object() ? &c["function"]
                                                                                                       : nullptr;
                    function["name"] = f && f->contains("name") && (*f)["name"].is_string() ? (*f)["name"].get<std::string>()
                                                                                            : std::string();
                    function["arguments"] = f ? argumentsObject(*f) : Json::object();
                    Json call = Json::object();
                    call["function"] = function;
                    calls.push_back(call);
                }
            }
            out["tool_calls"] = calls;
        } else {
            out["role"] = role.toStdString();
            out["content"] = contentText(m).toStdString();
        }
        sent.push_back(out);
    }
    return sent;
}

QCoro::Task<Json> OllamaProvider::completeWithTools(QList<Json> messages, QString systemPrompt, QList<Json> tools) {
    using namespace tessik::detail_ollama_provider;
    const Json sent = toolMessages(messages, systemPrompt);
    Json body = Json::object();
    body["model"] = model_.toStdString();
    body["messages"] = sent;
    body["stream"] = false;
    if (!tools.isEmpty()) {
        Json list = Json::array();
        for (const Json& t : tools) list.push_back(t);
        body["tools"] = list;
    }
    body["options"] = Json{{"temperature", 0}};
    body["think"] = false;
    qCDebug(lcAi).noquote() << QStringLiteral("[OllamaProvider] completeWithTools: %1 tools, %2 messages, model=%3")
                                   .arg(tools.size())
                                   .arg(sent.size())
                                   .arg(model_);
    std::exception_ptr failure;
    try {
        const HttpResponse response = co_await ai_http::postJson(ai_http::openClient(client_),
                                                                 baseUrl_ + QStringLiteral("/api/chat"), postHeaders(),
                                                                 body, timeouts_.tools);
        if (response.status != 200) {
            QString text = QString::fromUtf8(response.body);
            if (text.size() > 200) text = text.left(200);
            throw AiProviderException(QStringLiteral("Ollama returned %1: ").arg(response.status) + text,
                                      response.status);
        }
        const Json obj = ai_http::objectOf(response.body);
        const Json* message = json_read::optObject(obj, "message");
        const Json empty = Json::object();
        const Json& m = message ? *message : empty;
        Json outMessage = Json::object();
        outMessage["content"] = think_filter::stripThinkingTags(json_read::string(m, "content")).toStdString();
        if (const Json* calls = json_read::optArray(m, "tool_calls"); calls && !calls->empty()) {
            Json list = Json::array();
            for (const Json& c : *calls) {
                const Json* f = json_read::optObject(c, "function");
                const QString name = f ? json_read::string(*f, "name") : QString();
                Json call = Json::object();
                call["id"] = QStringLiteral("call_%1_%2").arg(QDateTime::currentMSecsSinceEpoch()).arg(name).toStdString();
                call["type"] = "function";
                Json function = Json::object();
                function["name"] = name.toStdString();
                function["arguments"] = f ? argumentsText(*f) : std::string("{}");
                call["function"] = function;
                list.push_back(call);
            }
            outMessage["tool_calls"] = list;
        }
        Json choice = Json::object();
        choice["message"] = outMessage;
        Json out = Json::object();
        out["choices"] = Json::array({choice});
        co_return out;
    } catch (...) {
        failure = std::current_exception();
    }
    ai_http::rethrowTimeoutOnly(failure, QStringLiteral("Ollama tool call timed out"));
}

QCoro::Task<std::optional<AiEmbedResult>> OllamaProvider::embed(AiEmbedRequest request) {
    if (request.model.isEmpty()) throw AiProviderException(QStringLiteral("No embedding model specified"));
    std::exception_ptr failure;
    try {
        Json body = Json::object();
        body["model"] = request.model.toStdString();
        body["input"] = json::fromStringList(request.input);
        const HttpResponse response = co_await ai_http::postJson(
            ai_http::openClient(client_), baseUrl_ + QStringLiteral("/api/embed"),
            tessik::detail_ollama_provider::postHeaders(), body, timeouts_.embed);
        if (response.status != 200) {
            throw AiProviderException(QStringLiteral("Ollama embed returned %1").arg(response.status), response.status);
        }
        const Json obj = ai_http::objectOf(response.body);
        AiEmbedResult result;
        if (const Json* lists = json_read::optArray(obj, "embeddings")) {
            for (const Json& values : *lists) {
                if (!values.is_array()) json_read::typeError("embeddings", "a list of lists of numbers");
                QList<double> vector;
                vector.reserve(values.size());
                for (const Json& v : values) vector.append(ai_http::numberOf(v));
                result.vectors.append(std::move(vector));
            }
        }
        ai_http::finishEmbedding(result, obj, request.model);
        std::optional<AiEmbedResult> out = std::move(result);
        co_return out;
    } catch (...) {
        failure = std::current_exception();
    }
    ai_http::rethrowMapped(failure, QStringLiteral("Ollama embed request timed out"));
}

QCoro::Task<QList<AiModelInfo>> OllamaProvider::listModels() {
    QList<AiModelInfo> out;
    try {
        const HttpResponse response =
            co_await ai_http::get(ai_http::openClient(client_), baseUrl_ + QStringLiteral("/api/tags"), HttpHeaders(), timeouts_.list);
        if (response.status != 200) co_return out;
        const Json obj = ai_http::objectOf(response.body);
        if (const Json* models = json_read::optArray(obj, "models")) {
            for (const Json& entry : *models) {
                AiModelInfo info;
                info.id = json_read::string(entry, "name");
                if (info.id.isEmpty()) continue;
                info.displayName = info.id;
                info.size = json_read::optTruncated(entry, "size");
                if (const std::optional<QString> at = json_read::optString(entry, "modified_at")) {
                    if (const std::optional<QDateTime> t = tessik::detail_ollama_provider::isoTime(*at)) info.modifiedAt = t;
                }
                out.append(info);
            }
        }
    } catch (const std::exception& e) {
        qCDebug(lcAi).noquote() << "[OllamaProvider] listModels failed: " +
                                       ai_secrets::sanitize(QString::fromUtf8(e.what()));
        out.clear();
    }
    co_return out;
}

QCoro::Task<bool> OllamaProvider::testConnection() {
    try {
        const HttpResponse response =
            co_await ai_http::get(ai_http::openClient(client_), baseUrl_ + QStringLiteral("/api/tags"), HttpHeaders(), timeouts_.list);
        co_return response.status == 200;
    } catch (const std::exception& e) {
        qCDebug(lcAi).noquote() << "[OllamaProvider] testConnection failed: " +
                                       ai_secrets::sanitize(QString::fromUtf8(e.what()));
    }
    co_return false;
}
