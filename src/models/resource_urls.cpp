#include "models/resource_urls.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QUrl>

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

std::optional<QString> coerceToAttachmentUrl(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    if (t.startsWith(QStringLiteral("att://")) || t.startsWith(QStringLiteral("attachment://"))) return t;
    qsizetype at = t.indexOf(QStringLiteral("att://"));
    if (at < 0) at = t.indexOf(QStringLiteral("attachment://"));
    if (at < 0) return std::nullopt;
    QString url = t.mid(at);
    if (const qsizetype close = url.indexOf(u')'); close >= 0) url.truncate(close);
    for (qsizetype i = 0; i < url.size(); ++i) {
        if (url.at(i).isSpace()) {
            url.truncate(i);
            break;
        }
    }
    url = url.trimmed();
    if (url.isEmpty()) return std::nullopt;
    return url;
}

std::optional<QString> tryLocalFilePathFromImageUrl(const QString& url) {
    const QString t = url.trimmed();
    if (t.isEmpty()) return std::nullopt;
    for (const char* prefix : {"att://", "attachment://", "http://", "https://", "data:"}) {
        if (t.startsWith(QLatin1String(prefix))) return std::nullopt;
    }
    if (t.startsWith(QStringLiteral("file://"))) {
        const QUrl u(t);
        if (!u.isValid() || !u.isLocalFile()) return std::nullopt;
        return u.toLocalFile();
    }
    if (t.contains(QStringLiteral("://"))) return std::nullopt;
    return detail_resource_urls::decodeComponent(t).value_or(t);
}

QString guessMimeFromName(const QString& name) {
    static const QList<std::pair<QLatin1StringView, QLatin1StringView>> byEnding = {
        {QLatin1StringView(".png"), QLatin1StringView("image/png")},
        {QLatin1StringView(".jpg"), QLatin1StringView("image/jpeg")},
        {QLatin1StringView(".jpeg"), QLatin1StringView("image/jpeg")},
        {QLatin1StringView(".gif"), QLatin1StringView("image/gif")},
        {QLatin1StringView(".webp"), QLatin1StringView("image/webp")},
        {QLatin1StringView(".bmp"), QLatin1StringView("image/bmp")},
        {QLatin1StringView(".heic"), QLatin1StringView("image/heic")},
        {QLatin1StringView(".heif"), QLatin1StringView("image/heic")},
        {QLatin1StringView(".pdf"), QLatin1StringView("application/pdf")},
        {QLatin1StringView(".zip"), QLatin1StringView("application/zip")},
        {QLatin1StringView(".md"), QLatin1StringView("text/markdown")},
        {QLatin1StringView(".txt"), QLatin1StringView("text/plain")},
        {QLatin1StringView(".doc"), QLatin1StringView("application/msword")},
        {QLatin1StringView(".docx"),
         QLatin1StringView("application/vnd.openxmlformats-officedocument.wordprocessingml.document")},
        {QLatin1StringView(".ppt"), QLatin1StringView("application/vnd.ms-powerpoint")},
        {QLatin1StringView(".pptx"),
         QLatin1StringView("application/vnd.openxmlformats-officedocument.presentationml.presentation")},
        {QLatin1StringView(".xls"), QLatin1StringView("application/vnd.ms-excel")},
        {QLatin1StringView(".xlsx"), QLatin1StringView("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")},
    };
    const QString lower = name.toLower();
    for (const auto& [ending, mime] : byEnding) {
        if (lower.endsWith(ending)) return QString(mime);
    }
    return QStringLiteral("application/octet-stream");
}

}  // namespace links
