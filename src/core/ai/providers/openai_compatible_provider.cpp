#include "core/ai/providers/openai_compatible_provider.h"

#include "core/ai/ai_log.h"
#include "core/ai/ai_secrets.h"
#include "core/ai/providers/think_filter.h"
#include "utils/json_read.h"

#include <QtCore/QDebug>

OpenAiCompatibleProvider::OpenAiCompatibleProvider(QString baseUrl, QString apiKey, QString model, bool forceVision,
                                                   std::shared_ptr<HttpClient> client)
    : baseUrl_(std::move(baseUrl)), apiKey_(std::move(apiKey)), model_(std::move(model)), forceVision_(forceVision),
      client_(std::move(client)) {}

std::shared_ptr<HttpClient> OpenAiCompatibleProvider::client() const {
    return ai_http::openClient(client_);
}

HttpHeaders OpenAiCompatibleProvider::headers() const {
    return {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + apiKey_.toUtf8()}};
}

bool OpenAiCompatibleProvider::isVisionModel(const QString& model) {
    static const char* const markers[] = {"vision",    "-vl",       "llava",   "bakllava", "moondream", "minicpm-v",
                                          "minicpm_v", "qwen-vl",   "qwen_vl", "internvl", "cogvlm",    "deepseek-vl",
                                          "gpt-4o",    "gpt-4-turbo", "gpt-4-vision", "claude-3", "gemini"};
    const QString lower = model.toLower();
    for (const char* m : markers) {
        if (lower.contains(QLatin1String(m))) return true;
    }
    return false;
}

Json OpenAiCompatibleProvider::buildChatBody(const AiRequest& request, bool stream) const {
    Json messages = Json::array();
    if (!request.systemPrompt.isEmpty()) {
        messages.push_back(AiMessage{QStringLiteral("system"), request.systemPrompt}.toJson());
    }
    for (const AiMessage& m : request.history) messages.push_back(m.toJson());
    const QString model = request.model.value_or(model_);
    Json user = Json::object();
    user["role"] = "user";
    if (!request.images.isEmpty() && (forceVision_ || isVisionModel(model))) {
        Json content = Json::array();
        Json text = Json::object();
        text["type"] = "text";
        text["text"] = request.userPrompt.toStdString();
        content.push_back(text);
        for (const QString& image : request.images) {
            Json part = Json::object();
            part["type"] = "image_url";
            Json url = Json::object();
            url["url"] = image.toStdString();
            part["image_url"] = url;
            content.push_back(part);
        }
        user["content"] = content;
    } else {
        user["content"] = request.userPrompt.toStdString();
    }
    messages.push_back(user);

    Json body = Json::object();
    body["model"] = model.toStdString();
    body["messages"] = messages;
    body["stream"] = stream;
    if (stream) body["stream_options"] = Json{{"include_usage", true}};
    if (request.temperature) body["temperature"] = *request.temperature;
    if (request.maxTokens) body["max_tokens"] = *request.maxTokens;
    if (request.jsonMode) body["response_format"] = Json{{"type", "json_object"}};
    return body;
}

QCoro::Task<AiResult> OpenAiCompatibleProvider::complete(AiRequest request) {
    std::exception_ptr failure;
    try {
        const Json body = buildChatBody(request, false);
        const HttpResponse response =
            co_await ai_http::postJson(client(), baseUrl_ + QStringLiteral("/chat/completions"), headers(), body,
                                       timeouts_.complete);
        if (response.status != 200) {
            throw AiProviderException(ai_http::responseError(response.status, response.body), response.status);
        }
        const Json obj = ai_http::objectOf(response.body);
        QString text;
        if (const Json* choices = json_read::optArray(obj, "choices"); choices && !choices->empty()) {
            if (const Json* message = json_read::optObject((*choices)[0], "message")) {
                text = json_read::string(*message, "content");
            }
        }
        co_return ai_http::answerOf(obj, text, request, json_read::optObject(obj, "usage"), "prompt_tokens",
                                    "completion_tokens");
    } catch (...) {
        failure = std::current_exception();
    }
    ai_http::rethrowMapped(failure, QStringLiteral("Request timed out"));
}

QCoro::Task<void> OpenAiCompatibleProvider::completeStream(AiRequest request, AiPieceSink onPiece, AiUsageSink onUsage,
                                                           AiCancelToken cancel) {
    ai_http::StreamCall call;
    call.client = client();
    call.url = baseUrl_ + QStringLiteral("/chat/completions");
    call.headers = headers();
    call.body = buildChatBody(request, true);
    call.headerTimeout = timeouts_.streamHeaders;
    call.connectTimeoutMessage = QStringLiteral("Connection timed out");
    call.statusError = [](int status, HttpStream& stream) -> QCoro::Task<AiProviderException> {
        const QByteArray body = co_await stream.readAll();
        co_return AiProviderException(
            ai_secrets::sanitize(QStringLiteral("Status %1: ").arg(status) + QString::fromUtf8(body)), status);
    };
    auto reader = std::make_shared<OpenAiStreamReader>();
    co_await ai_http::runStream(std::move(call), reader, std::move(onPiece), std::move(onUsage), std::move(cancel));
}

QCoro::Task<Json> OpenAiCompatibleProvider::completeWithTools(QList<Json> messages, QString systemPrompt,
                                                              QList<Json> tools) {
    Json sent = Json::array();
    if (!systemPrompt.isEmpty()) sent.push_back(AiMessage{QStringLiteral("system"), systemPrompt}.toJson());
    for (const Json& m : messages) sent.push_back(m);
    Json body = Json::object();
    body["model"] = model_.toStdString();
    body["messages"] = sent;
    body["stream"] = false;
    if (!tools.isEmpty()) {
        Json list = Json::array();
        for (const Json& t : tools) list.push_back(t);
        body["tools"] = list;
    }
    qCDebug(lcAi).noquote()
        << QStringLiteral("[OpenAiCompatible] completeWithTools: %1 tools").arg(tools.size());
    std::exception_ptr failure;
    try {
        const HttpResponse response = co_await ai_http::postJson(
            client(), baseUrl_ + QStringLiteral("/chat/completions"), headers(), body, timeouts_.tools);
        if (response.status != 200) {
            throw AiProviderException(ai_http::responseError(response.status, response.body), response.status);
        }
        Json obj = ai_http::objectOf(response.body);
        auto choices = obj.find("choices");
        if (choices != obj.end() && choices->is_array() && !choices->empty()) {
            Json& first = (*choices)[0];
            if (first.is_object()) {
                auto message = first.find("message");
                if (message != first.end() && message->is_object()) {
                    auto content = message->find("content");
                    if (content != message->end() && content->is_string()) {
                        *content = think_filter::stripThinkingTags(QString::fromStdString(content->get<std::string>()))
                                       .toStdString();
                    }
                }
            }
        }
        co_return obj;
    } catch (...) {
        failure = std::current_exception();
    }
    ai_http::rethrowTimeoutOnly(failure, QStringLiteral("Tool call timed out"));
}

QCoro::Task<std::optional<AiEmbedResult>> OpenAiCompatibleProvider::embed(AiEmbedRequest request) {
    if (request.model.isEmpty()) throw AiProviderException(QStringLiteral("No embedding model specified"));
    std::exception_ptr failure;
    try {
        Json body = Json::object();
        body["model"] = request.model.toStdString();
        body["input"] = json::fromStringList(request.input);
        const HttpResponse response = co_await ai_http::postJson(client(), baseUrl_ + QStringLiteral("/embeddings"),
                                                                 headers(), body, timeouts_.embed);
        if (response.status != 200) {
            throw AiProviderException(ai_http::responseError(response.status, response.body), response.status);
        }
        const Json obj = ai_http::objectOf(response.body);
        AiEmbedResult result;
        if (const Json* data = json_read::optArray(obj, "data")) {
            for (const Json& item : *data) {
                QList<double> vector;
                if (const Json* values = json_read::optArray(item, "embedding")) {
                    vector.reserve(values->size());
                    for (const Json& v : *values) vector.append(ai_http::numberOf(v));
                }
                result.vectors.append(std::move(vector));
            }
        }
        ai_http::finishEmbedding(result, obj, request.model);
        std::optional<AiEmbedResult> out = std::move(result);
        co_return out;
    } catch (...) {
        failure = std::current_exception();
    }
    ai_http::rethrowMapped(failure, QStringLiteral("Embedding request timed out"));
}

QCoro::Task<QList<AiModelInfo>> OpenAiCompatibleProvider::listModels() {
    QList<AiModelInfo> out;
    try {
        const HttpResponse response =
            co_await ai_http::get(client(), baseUrl_ + QStringLiteral("/models"), headers(), timeouts_.list);
        if (response.status != 200) co_return out;
        const Json obj = ai_http::objectOf(response.body);
        if (const Json* data = json_read::optArray(obj, "data")) {
            for (const Json& entry : *data) {
                AiModelInfo info;
                info.id = json_read::string(entry, "id");
                if (info.id.isEmpty()) continue;
                info.displayName = info.id;
                if (std::optional<qint64> created = json_read::optTruncated(entry, "created")) {
                    info.modifiedAt = QDateTime::fromSecsSinceEpoch(*created);
                }
                out.append(info);
            }
        }
    } catch (const std::exception& e) {
        qCDebug(lcAi).noquote()
            << "[OpenAiCompatibleProvider] listModels failed: " + ai_secrets::sanitize(QString::fromUtf8(e.what()));
        out.clear();
    }
    co_return out;
}

QCoro::Task<bool> OpenAiCompatibleProvider::testConnection() {
    try {
        const HttpResponse response =
            co_await ai_http::get(client(), baseUrl_ + QStringLiteral("/models"), headers(), timeouts_.list);
        co_return response.status == 200;
    } catch (const std::exception& e) {
        qCDebug(lcAi).noquote()
            << "[OpenAiCompatibleProvider] testConnection failed: " + ai_secrets::sanitize(QString::fromUtf8(e.what()));
    }
    co_return false;
}
