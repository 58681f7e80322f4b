#include "core/ai/providers/anthropic_provider.h"

#include "core/ai/ai_log.h"
#include "core/ai/ai_secrets.h"
#include "core/ai/providers/think_filter.h"
#include "utils/json_read.h"

#include <QtCore/QDebug>

AnthropicProvider::AnthropicProvider(QString baseUrl, QString apiKey, QString model, std::shared_ptr<HttpClient> client)
    : baseUrl_(std::move(baseUrl)), apiKey_(std::move(apiKey)), model_(std::move(model)), client_(std::move(client)) {}

HttpHeaders AnthropicProvider::headers() const {
    return {{"Content-Type", "application/json"}, {"x-api-key", apiKey_.toUtf8()}, {"anthropic-version", "2023-06-01"}};
}

QList<AiModelInfo> AnthropicProvider::knownModels() {
    const std::pair<const char*, const char*> models[] = {
        {"claude-sonnet-4-20250514", "Claude Sonnet 4"},     {"claude-opus-4-20250514", "Claude Opus 4"},
        {"claude-haiku-4-5-20251001", "Claude Haiku 4.5"},   {"claude-3-5-sonnet-20241022", "Claude 3.5 Sonnet"},
        {"claude-3-5-haiku-20241022", "Claude 3.5 Haiku"}};
    QList<AiModelInfo> out;
    for (const auto& [id, name] : models) {
        AiModelInfo info;
        info.id = QString::fromLatin1(id);
        info.displayName = QString::fromLatin1(name);
        out.append(info);
    }
    return out;
}

Json AnthropicProvider::buildBody(const AiRequest& request, bool stream) const {
    Json messages = Json::array();
    for (const AiMessage& m : request.history) messages.push_back(m.toJson());
    messages.push_back(AiMessage{QStringLiteral("user"), request.userPrompt}.toJson());
    if (request.jsonMode) messages.push_back(AiMessage{QStringLiteral("assistant"), jsonPrefill()}.toJson());
    Json body = Json::object();
    body["model"] = request.model.value_or(model_).toStdString();
    body["messages"] = messages;
    body["stream"] = stream;
    if (!request.systemPrompt.isEmpty()) body["system"] = request.systemPrompt.toStdString();
    body["max_tokens"] = request.maxTokens.value_or(2048);
    if (request.temperature) body["temperature"] = *request.temperature;
    return body;
}

QCoro::Task<AiResult> AnthropicProvider::complete(AiRequest request) {
    std::exception_ptr failure;
    try {
        const Json body = buildBody(request, false);
        const HttpResponse response =
            co_await ai_http::postJson(ai_http::openClient(client_), url(), headers(), body, timeouts_.complete);
        if (response.status != 200) {
            throw AiProviderException(ai_http::responseError(response.status, response.body), response.status);
        }
        const Json obj = ai_http::objectOf(response.body);
        QString text;
        if (const Json* content = json_read::optArray(obj, "content"); content && !content->empty()) {
            const Json& first = (*content)[0];
            if (first.is_object() && first.contains("text") && first["text"].is_string()) {
                text = QString::fromStdString(first["text"].get<std::string>());
            }
        }
        if (request.jsonMode) text = jsonPrefill() + text;
        co_return ai_http::answerOf(obj, text, request, json_read::optObject(obj, "usage"), "input_tokens",
                                    "output_tokens");
    } catch (...) {
        failure = std::current_exception();
    }
    ai_http::rethrowMapped(failure, QStringLiteral("Request timed out"));
}

QCoro::Task<void> AnthropicProvider::completeStream(AiRequest request, AiPieceSink onPiece, AiUsageSink onUsage,
                                                    AiCancelToken cancel) {
    ai_http::StreamCall call;
    call.client = ai_http::openClient(client_);
    call.url = url();
    call.headers = headers();
    call.body = buildBody(request, true);
    call.headerTimeout = timeouts_.streamHeaders;
    call.connectTimeoutMessage = QStringLiteral("Connection timed out");
    call.statusError = [](int status, HttpStream& stream) -> QCoro::Task<AiProviderException> {
        const QByteArray body = co_await stream.readAll();
        co_return AiProviderException(
            ai_secrets::sanitize(QStringLiteral("Status %1: ").arg(status) + QString::fromUtf8(body)), status);
    };
    AiPieceSink sink = std::move(onPiece);
    if (request.jsonMode) {
        // The pre-filled "{" goes before the first piece of the answer.
        auto first = std::make_shared<bool>(true);
        sink = [first, inner = std::move(sink)](const QString& piece) {
            inner(std::exchange(*first, false) ? jsonPrefill() + piece : piece);
        };
    }
    auto reader = std::make_shared<AnthropicStreamReader>();
    co_await ai_http::runStream(std::move(call), reader, std::move(sink), std::move(onUsage), std::move(cancel));
}

QCoro::Task<Json> AnthropicProvider::completeWithTools(QList<Json> messages, QString systemPrompt, QList<Json> tools) {
    Json sent = Json::array();
    for (const Json& m : messages) {
        const QString role = m.is_object() && m.contains("role") && m["role"].is_string()
                                 ? QString::fromStdString(m["role"].get<std::string>())
                                 : QStringLiteral("user");
        if (role == QLatin1String("system")) continue;
        if (role == QLatin1String("tool")) {
            Json block = Json::object();
            block["type"] = "tool_result";
            block["tool_use_id"] = m.contains("tool_call_id") ? m["tool_call_id"] : Json("");
            block["content"] = m.contains("content") ? m["content"] : Json("");
            Json out = Json::object();
            out["role"] = "user";
            out["content"] = Json::array({block});
            sent.push_back(out);
            continue;
        }
        sent.push_back(m);
    }
    Json body = Json::object();
    body["model"] = (model_.isEmpty() ? QStringLiteral("claude-sonnet-4-20250514") : model_).toStdString();
    body["max_tokens"] = 4096;
    body["messages"] = sent;
    if (!systemPrompt.isEmpty()) body["system"] = systemPrompt.toStdString();
    if (!tools.isEmpty()) {
        Json list = Json::array();
        for (const Json& t : tools) list.push_back(t);
        body["tools"] = list;
    }
    qCDebug(lcAi).noquote() << QStringLiteral("[Anthropic] completeWithTools: %1 tools").arg(tools.size());
    std::exception_ptr failure;
    try {
        const HttpResponse response =
            co_await ai_http::postJson(ai_http::openClient(client_), url(), headers(), body, timeouts_.tools);
        if (response.status != 200) {
            throw AiProviderException(ai_http::responseError(response.status, response.body), response.status);
        }
        Json obj = ai_http::objectOf(response.body);
        auto content = obj.find("content");
        if (content != obj.end() && content->is_array()) {
            for (Json& block : *content) {
                if (!block.is_object() || !block.contains("type") || block["type"] != "text") continue;
                const QString text = block.contains("text") && block["text"].is_string()
                                         ? QString::fromStdString(block["text"].get<std::string>())
                                         : QString();
                block["text"] = think_filter::stripThinkingTags(text).toStdString();
            }
        }
        co_return obj;
    } catch (...) {
        failure = std::current_exception();
    }
    ai_http::rethrowMapped(failure, QStringLiteral("Claude tool call timed out"));
}

QCoro::Task<std::optional<AiEmbedResult>> AnthropicProvider::embed(AiEmbedRequest) {
    co_return std::nullopt;
}

QCoro::Task<QList<AiModelInfo>> AnthropicProvider::listModels() {
    co_return knownModels();
}

QCoro::Task<bool> AnthropicProvider::testConnection() {
    try {
        Json message = Json::object();
        message["role"] = "user";
        message["content"] = "hi";
        Json body = Json::object();
        body["model"] = "claude-haiku-4-5-20251001";
        body["max_tokens"] = 1;
        body["messages"] = Json::array({message});
        const HttpResponse response =
            co_await ai_http::postJson(ai_http::openClient(client_), url(), headers(), body, timeouts_.list);
        co_return response.status == 200 || response.status == 400;
    } catch (const std::exception& e) {
        qCDebug(lcAi).noquote() << "[AnthropicProvider] testConnection failed: " +
                                       ai_secrets::sanitize(QString::fromUtf8(e.what()));
    }
    co_return false;
}
