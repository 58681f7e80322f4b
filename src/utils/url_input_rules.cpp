#include "utils/url_input_rules.h"

#include <QtCore/QUrl>

namespace url_input {

SplitUrl splitUrl(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) return {QStringLiteral("https"), trimmed.mid(8)};
    if (trimmed.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) return {QStringLiteral("http"), trimmed.mid(7)};
    return {QStringLiteral("https"), trimmed};
}

bool isValidFullUrl(const QString& text) {
    if (text.isEmpty()) return true;
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty() && !url.authority().isEmpty() && !url.host().isEmpty();
}

bool isLocalhostHost(const QString& hostAndPath) {
    if (hostAndPath.isEmpty()) return false;
    const QString text = hostAndPath.toLower();
    auto isLocalName = [](QStringView name) {
        return name == u"localhost" || name == u"127.0.0.1" || name == u"::1" || name == u"[::1]";
    };
    if (text == u"::1" || text.startsWith(u"::1/") || text.startsWith(u"::1:")) return true;
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close >= 2) return isLocalName(QStringView(text).mid(1, close - 1));
    }
    QStringView host(text);
    if (const qsizetype slash = host.indexOf(u'/'); slash >= 0) host = host.left(slash);
    if (const qsizetype colon = host.indexOf(u':'); colon >= 0) host = host.left(colon);
    return isLocalName(host);
}

QString stripTrailingSlashes(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == u'/') --end;
    return text.left(end);
}

}  // namespace url_input
