#include "l10n/locale_resolution.h"

#include <QtCore/QLocale>

QString AppLocale::name() const {
    return countryCode.isEmpty() ? languageCode : languageCode + QLatin1Char('_') + countryCode;
}

QString canonicalLanguageCode(const QString& code) {
    // ISO 639 codes that were withdrawn in favour of another code.
    static const QList<std::pair<QString, QString>> kReplaced = {
        {QStringLiteral("in"), QStringLiteral("id")}, {QStringLiteral("iw"), QStringLiteral("he")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},
    };
    for (const auto& [old, current] : kReplaced) {
        if (code == old) return current;
    }
    return code;
}

std::optional<AppLocale> localeFromSetting(const QString& setting) {
    if (setting.isEmpty() || setting == QLatin1String("system")) return std::nullopt;
    const qsizetype sep = setting.indexOf(QLatin1Char('_'));
    if (sep < 0) return AppLocale{setting, {}};
    // Only the first two pieces count: "zh_Hant_TW" asks for zh in Hant.
    const QStringList pieces = setting.split(QLatin1Char('_'));
    return AppLocale{pieces.value(0), pieces.value(1)};
}

const QList<AppLocale>& supportedLocales() {
    static const QList<AppLocale> kSupported = {{QStringLiteral("en"), {}}, {QStringLiteral("zh"), {}}};
    return kSupported;
}

std::optional<AppLocale> systemPreferredLocale() {
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C || system.language() == QLocale::AnyLanguage) return std::nullopt;
    const QString language = QLocale::languageToCode(system.language());
    if (language.isEmpty()) return std::nullopt;
    const QString country =
        system.territory() == QLocale::AnyTerritory ? QString() : QLocale::territoryToCode(system.territory());
    return AppLocale{language, country};
}

AppLocale resolveLocale(const std::optional<AppLocale>& requested,
                        const std::optional<AppLocale>& systemPreferred, const QList<AppLocale>& supported) {
    const std::optional<AppLocale>& wanted = requested ? requested : systemPreferred;
    if (wanted) {
        const QString language = canonicalLanguageCode(wanted->languageCode);
        for (const AppLocale& candidate : supported) {
            if (canonicalLanguageCode(candidate.languageCode) == language) return candidate;
        }
    }
    return supported.isEmpty() ? AppLocale{QStringLiteral("en"), {}} : supported.first();
}
