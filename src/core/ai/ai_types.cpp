#include "core/ai/ai_types.h"

#include "utils/json_read.h"

QString aiProviderTypeName(AiProviderType type) {
    switch (type) {
        case AiProviderType::ollama:
            return QStringLiteral("ollama");
        case AiProviderType::openaiCompatible:
            return QStringLiteral("openaiCompatible");
        case AiProviderType::anthropic:
            return QStringLiteral("anthropic");
    }
    return QStringLiteral("ollama");
}

AiProviderType aiProviderTypeFromPreset(const QString& presetId) {
    if (presetId == QLatin1String("ollama")) return AiProviderType::ollama;
    if (presetId == QLatin1String("anthropic")) return AiProviderType::anthropic;
    return AiProviderType::openaiCompatible;
}

Json AiMessage::toJson() const {
    Json out = Json::object();
    out["role"] = role.toStdString();
    out["content"] = content.toStdString();
    return out;
}

AiMessage AiMessage::fromJson(const Json& obj) {
    const std::optional<QString> role = json_read::optString(obj, "role");
    const std::optional<QString> content = json_read::optString(obj, "content");
    if (!role) json_read::typeError("role", "a string");
    if (!content) json_read::typeError("content", "a string");
    return {*role, *content};
}

QString AiResult::toString() const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
    return QStringLiteral("AiResult(model=%1, in=%2, out=%3, %4ms)").arg(model).arg(inputTokens).arg(outputTokens).arg(ms);
}

QString AiEmbedResult::toString() const {
    return QStringLiteral("AiEmbedResult(model=%1, count=%2, dims=%3)").arg(model).arg(vectors.size()).arg(dims);
}

AiProviderException::AiProviderException(QString message, std::optional<int> statusCode, bool isTimeout)
    : AppError(std::move(message), {}, QStringLiteral("ai_provider")), statusCode_(statusCode), isTimeout_(isTimeout) {}
