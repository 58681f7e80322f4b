#pragma once
// Version and build information of the running application, shown by the
// about dialog, compared by the update check and collected for diagnostics.
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

class AppConfig {
public:
    AppConfig() = delete;

    // Initial values until `init` has run.
    static QString version();
    static QString buildNumber();
    static QString stage();

    // Reads the version and build number this binary was built with and
    // derives the release stage. Called once at start-up.
    static void init();

    // "1.4.0-beta.2+57 (Stage: Beta.2, Build 57)".
    static QString displayVersion();
    // The build date as "2026-08-01" (the year unpadded).
    static QString buildDate();
    // "Build Date:" in the interface language.
    static QString buildDatePrefix();
    // The rights-reserved line of the about dialog.
    static QString legalese();

    // The stage a version names after its "-" ("1.4.0-beta.2+57" is Beta.2;
    // "1.4.0-+57" is Release); nullopt for a version without "-".
    static std::optional<QString> stageFromVersion(const QString& version);

private:
    static QDateTime buildDateTime();
};
