#include "utils/url_utils.h"

SanitizedUrl sanitizeFullwidthUrl(const QString& url) {
    static const std::pair<QChar, QChar> kReplacements[] = {
        {QChar(0xFF1A), QLatin1Char(':')}, {QChar(0xFF0F), QLatin1Char('/')}, {QChar(0xFF0E), QLatin1Char('.')},
        {QChar(0xFF1F), QLatin1Char('?')}, {QChar(0xFF06), QLatin1Char('&')}, {QChar(0xFF1D), QLatin1Char('=')},
        {QChar(0xFF05), QLatin1Char('%')}, {QChar(0xFF03), QLatin1Char('#')}, {QChar(0xFF20), QLatin1Char('@')},
    };
    SanitizedUrl out{url, false};
    for (const auto& [fullwidth, ascii] : kReplacements) {
        if (!out.text.contains(fullwidth)) continue;
        out.text.replace(fullwidth, ascii);
        out.changed = true;
    }
    return out;
}
