#pragma once
// Which language-model service to use and how to reach it. The keys are
// secrets: held here in memory only, never in a text form, JSON or log.
#include "core/ai/ai_types.h"
#include "utils/json.h"

#include <QtCore/QString>

#include <optional>

class AppSettings;

struct AiConfig {
    AiProviderType providerType = AiProviderType::ollama;
    QString apiKey;
    QString baseUrl;  // the providers append their paths unchanged
    QString model;
    bool enabled = false;
    // Kept for display and storage; requests carry their own.
    double temperature = 0.7;
    int maxTokens = 2048;
    QString embeddingModel;
    QString embeddingProviderType;  // preset id; empty or "same": the main provider
    QString embeddingBaseUrl;       // empty: the preset's default
    QString embeddingApiKey;
    bool forceVision = false;

    // What the service holds before its first init.
    static AiConfig initial();
    // The default base URL of a preset id; empty for any other id.
    static QString defaultUrlForPreset(const QString& presetId);

    // The main configuration of the saved settings (keys read from the
    // keychain by SettingsService::loadApp).
    static AiConfig fromSettings(const AppSettings& settings);
    // The backup provider of the settings; none while failover is off.
    static std::optional<AiConfig> backupFromSettings(const AppSettings& settings);

    bool isConfigured() const;
    bool hasIndependentEmbeddingProvider() const;
    Json toJson() const;
    QString toString() const;
};
