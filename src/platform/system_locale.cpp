#include "platform/system_locale.h"

#include <QtCore/QLocale>
#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>

namespace system_locale {
namespace {

QMutex overrideMutex;
std::optional<QString> overrideName;

// Language subtags that were replaced by others (the registry's deprecated
// codes and the three-letter forms of the languages this product treats
// specially).
QString canonical(const QString& code) {
    static const struct {
        const char* from;
        const char* to;
    } replaced[] = {{"iw", "he"},  {"in", "id"},  {"ji", "yi"},  {"jw", "jv"},  {"mo", "ro"},
                    {"tl", "fil"}, {"sh", "sr"},  {"zho", "zh"}, {"chi", "zh"}, {"jpn", "ja"},
                    {"heb", "he"}, {"eng", "en"}, {"cmn", "zh"}};
    for (const auto& r : replaced) {
        if (code == QLatin1String(r.from)) return QString::fromLatin1(r.to);
    }
    return code;
}

}  // namespace

QString languageCodeOf(const QString& localeName) {
    QString code = localeName.trimmed();
    const qsizetype cut = code.indexOf(QRegularExpression(QStringLiteral("[-_.@]")));
    if (cut >= 0) code.truncate(cut);
    code = code.toLower();
    if (code.isEmpty() || code == QLatin1String("c") || code == QLatin1String("posix")) return {};
    return canonical(code);
}

QString languageCode() {
    {
        QMutexLocker lock(&overrideMutex);
        if (overrideName) return languageCodeOf(*overrideName);
    }
    return languageCodeOf(QLocale::system().name());
}

void setOverride(std::optional<QString> localeName) {
    QMutexLocker lock(&overrideMutex);
    overrideName = std::move(localeName);
}

}  // namespace system_locale
