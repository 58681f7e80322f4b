#pragma once
// Which language a window shows, from the "locale" setting and the system.
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

// A locale as language code and optional country code ("zh", "TW").
struct AppLocale {
    QString languageCode;
    QString countryCode;

    // "zh" or "zh_TW".
    QString name() const;
    bool operator==(const AppLocale&) const = default;
};

// The language code with deprecated ISO 639 codes replaced by their current
// ones ("iw" reads as "he"). No deprecated code becomes "en" or "zh".
QString canonicalLanguageCode(const QString& code);

// The locale the "locale" setting asks for: none for "system" or an empty
// text; "zh" is a language alone; "zh_TW" is split at the first "_".
std::optional<AppLocale> localeFromSetting(const QString& setting);

// The languages of the interface, English first.
const QList<AppLocale>& supportedLocales();

// The operating system's preferred locale, or none when it names no language.
std::optional<AppLocale> systemPreferredLocale();

// The first supported locale with the language of the requested one (or of
// the system's when none is requested); English when nothing matches.
AppLocale resolveLocale(const std::optional<AppLocale>& requested,
                        const std::optional<AppLocale>& systemPreferred,
                        const QList<AppLocale>& supported = supportedLocales());
