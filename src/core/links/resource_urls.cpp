#include "core/links/resource_urls.h"

#include <QtCore/QByteArray>

namespace links {

namespace detail_resource_urls {

int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// Decodes like a URI component decoder: a broken escape or bytes that are
// not UTF-8 fail.
std::optional<QString> decodeComponent(const QString& s) {
    if (!s.contains(u'%')) return s;
    QByteArray bytes;
    bytes.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c != u'%') {
            bytes += QString(c).toUtf8();
            continue;
        }
        if (i + 2 >= s.size()) return std::nullopt;
        const int hi = hexValue(s.at(i + 1));
        const int lo = hexValue(s.at(i + 2));
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes += char(hi * 16 + lo);
        i += 2;
    }
    const QString decoded = QString::fromUtf8(bytes);
    if (decoded.toUtf8() != bytes) return std::nullopt;
    return decoded;
}

}  // namespace detail_resource_urls

std::optional<QString> resourceIdFromAttachmentUrl(const QString& url) {
    QString rest;
    if (url.startsWith(u"attachment://")) {
        rest = url.mid(13);
    } else if (url.startsWith(u"att://")) {
        rest = url.mid(6);
    } else {
        return std::nullopt;
    }
    return detail_resource_urls::decodeComponent(rest).value_or(rest);
}

QString attachmentUrlForResourceId(const QString& resourceId) {
    // The characters a URI component keeps as they are.
    return QStringLiteral("att://") + QString::fromLatin1(resourceId.toUtf8().toPercentEncoding("!'()*~", QByteArray()));
}

}  // namespace links
