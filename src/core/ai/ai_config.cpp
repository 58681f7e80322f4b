#include "core/ai/ai_config.h"

#include "core/app_settings/app_settings.h"

AiConfig AiConfig::initial() {
    AiConfig c;
    c.baseUrl = defaultUrlForPreset(QStringLiteral("ollama"));
    return c;
}

QString AiConfig::defaultUrlForPreset(const QString& presetId) {
    if (presetId == QLatin1String("ollama")) return QStringLiteral("http://127.0.0.1:11434");
    if (presetId == QLatin1String("openai")) return QStringLiteral("https://api.openai.com/v1");
    if (presetId == QLatin1String("anthropic")) return QStringLiteral("https://api.anthropic.com");
    if (presetId == QLatin1String("deepseek")) return QStringLiteral("https://api.deepseek.com");
    if (presetId == QLatin1String("qwen")) return QStringLiteral("https://dashscope.aliyuncs.com/compatible-mode/v1");
    if (presetId == QLatin1String("doubao")) return QStringLiteral("https://ark.cn-beijing.volces.com/api/v3");
    return {};
}

AiConfig AiConfig::fromSettings(const AppSettings& s) {
    AiConfig c;
    c.providerType = aiProviderTypeFromPreset(s.aiProviderType);
    c.apiKey = s.aiApiKey;
    c.baseUrl = s.aiBaseUrl;
    c.model = s.aiModel;
    c.enabled = s.aiEnabled;
    c.temperature = s.aiTemperature;
    c.maxTokens = int(s.aiMaxTokens);
    c.embeddingModel = s.aiEmbeddingModel;
    c.embeddingProviderType = s.aiEmbeddingProviderType;
    c.embeddingBaseUrl = s.aiEmbeddingBaseUrl;
    c.embeddingApiKey = s.aiEmbeddingApiKey;
    c.forceVision = s.aiVisionEnabled;
    return c;
}

std::optional<AiConfig> AiConfig::backupFromSettings(const AppSettings& s) {
    if (!s.aiFailoverEnabled) return std::nullopt;
    AiConfig c;
    c.providerType = aiProviderTypeFromPreset(s.aiBackupProviderType);
    c.apiKey = s.aiBackupApiKey;
    c.baseUrl = s.aiBackupBaseUrl.isEmpty() ? defaultUrlForPreset(s.aiBackupProviderType) : s.aiBackupBaseUrl;
    c.model = s.aiBackupModel;
    c.enabled = true;
    return c;
}

bool AiConfig::isConfigured() const {
    return enabled && !baseUrl.isEmpty() && (providerType == AiProviderType::ollama || !apiKey.isEmpty());
}

bool AiConfig::hasIndependentEmbeddingProvider() const {
    return !embeddingProviderType.isEmpty() && embeddingProviderType != QLatin1String("same");
}

Json AiConfig::toJson() const {
    Json out = Json::object();
    out["providerType"] = aiProviderTypeName(providerType).toStdString();
    out["baseUrl"] = baseUrl.toStdString();
    out["model"] = model.toStdString();
    out["enabled"] = enabled;
    out["temperature"] = temperature;
    out["maxTokens"] = maxTokens;
    out["embeddingModel"] = embeddingModel.toStdString();
    out["embeddingProviderType"] = embeddingProviderType.toStdString();
    out["embeddingBaseUrl"] = embeddingBaseUrl.toStdString();
    out["forceVision"] = forceVision;
    return out;
}

QString AiConfig::toString() const {
    return QStringLiteral("AiConfig(%1, enabled=%2, model=%3)")
        .arg(aiProviderTypeName(providerType), enabled ? QStringLiteral("true") : QStringLiteral("false"), model);
}
