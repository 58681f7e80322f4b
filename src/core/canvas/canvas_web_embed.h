#pragma once
// Web page cards on a whiteboard: the address a user types, the page's
// title, description, site name and preview picture read from its meta
// tags, and the picture stored as an attachment of the note. Pages and
// pictures come over http or https only, redirects included, bounded in
// time and size.
#include "core/http/url_download.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

struct OgMetadata {
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> imageUrl;  // absolute
    std::optional<QString> siteName;
    bool operator==(const OgMetadata&) const = default;
};

namespace canvas_web_embed {

inline constexpr qint64 kPageByteCap = 262'144;
inline constexpr qint64 kThumbnailByteCap = 5'242'880;
inline constexpr int kMaxRedirects = 5;

// The typed address trimmed, "https://" put in front when it has neither
// web scheme; nothing when it is empty or does not parse with a host.
std::optional<QString> normalizedAddress(const QString& typed);

// "&amp;" first, then "&lt;", "&gt;", "&quot;", "&#39;", "&apos;", "&nbsp;".
QString decodeHtmlEntities(QString text);
// The image address made absolute against the page's.
QString absolutize(const QString& image, const QString& page);
// Title, description, image and site name from the page's meta tags.
OgMetadata parseHead(const QString& html, const QString& pageAddress);
// The picture file's extension guessed from its address.
QString extFromUrl(const QString& address);

QByteArray pageUserAgent();
DownloadLimits pageLimits();
DownloadLimits thumbnailLimits();

// The page's metadata; nothing when it cannot be fetched or is not 200.
QCoro::Task<std::optional<OgMetadata>> fetch(QString address);
// The picture's bytes; nothing past the cap, for another status or scheme.
QCoro::Task<std::optional<QByteArray>> downloadThumbnail(QString address);

}  // namespace canvas_web_embed
