#pragma once
// Typed application settings: the "app" section of the settings file.
#include "utils/json.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

// Keys that a lenient read could not take and replaced by their defaults.
struct SettingsReadReport {
    QStringList badKeys;
};

class AppSettings {
public:
    AppSettings() = default;

    // Reads the "app" object. Strict when `report` is null (a wrongly typed
    // key throws TypeError); lenient otherwise (the key takes its default and
    // is listed in the report).
    static AppSettings fromJson(const Json& app, SettingsReadReport* report = nullptr);
    Json toJson() const;

    QString themeMode = QStringLiteral("system");
    QString locale = QStringLiteral("system");
    bool canvasSmartGuides = true;

    // Secrets: in memory only, their lasting copy is in the keychain.
    QString aiApiKey;
    QString aiBackupApiKey;
    QString aiEmbeddingApiKey;
    QString aiAgentApiToken;
};
