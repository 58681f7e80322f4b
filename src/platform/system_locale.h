#pragma once
// The platform's current locale, reduced to what the application decides by:
// its language. Tests pretend another locale through the override.
#include <QtCore/QString>

#include <optional>

namespace system_locale {

// Lower-case language code of the current locale ("zh", "ja", "he"), with
// retired codes replaced ("iw" -> "he"); empty when the locale cannot be read
// (no locale, or the plain "C"/"POSIX" one).
QString languageCode();

// The language code of a locale name such as "zh_TW", "zh-Hant-TW" or
// "ja_JP.UTF-8", canonicalised as above.
QString languageCodeOf(const QString& localeName);

// Tests: use `localeName` as the platform locale (an empty name counts as
// unreadable); nullopt returns to the real one.
void setOverride(std::optional<QString> localeName);

}  // namespace system_locale
