#include "export/converters/resource_resolver.h"

#include <QtCore/QtEndian>

#include <limits>

namespace tessik::detail_resource_resolver {

quint32 be32(const QByteArray& b, qsizetype at) { return qFromBigEndian<quint32>(b.constData() + at); }
quint16 be16(const QByteArray& b, qsizetype at) { return qFromBigEndian<quint16>(b.constData() + at); }
quint16 le16(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }
quint32 le32(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint32 le24(const QByteArray& b, qsizetype at) {
    const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16);
}
uchar byteAt(const QByteArray& b, qsizetype at) { return uchar(b.at(at)); }

bool startsWith(const QByteArray& b, qsizetype at, const char* magic) {
    return b.mid(at, qsizetype(qstrlen(magic))) == QByteArray(magic);
}

bool isSvg(const QByteArray& bytes) {
    // Read as Latin-1, one character a byte, so no byte can fail to decode.
    return QString::fromLatin1(bytes.left(1000)).toLower().contains(QLatin1String("<svg"));
}

bool isStartOfFrame(uchar k) {
    return (k >= 0xC0 && k <= 0xC3) || (k >= 0xC5 && k <= 0xC7) || (k >= 0xC9 && k <= 0xCB) ||
           (k >= 0xCD && k <= 0xCF);
}

// Sizes beyond int are no pictures anyone exports; none rather than a wrap.
std::optional<std::pair<int, int>> sized(quint64 w, quint64 h) {
    if (w > quint64(std::numeric_limits<int>::max()) || h > quint64(std::numeric_limits<int>::max())) {
        return std::nullopt;
    }
    return std::pair<int, int>(int(w), int(h));
}

std::optional<std::pair<int, int>> jpegSize(const QByteArray& b) {
    const qsizetype n = b.size();
    if (n < 4) return std::nullopt;
    qsizetype pos = 2;
    while (pos < n - 8) {
        if (byteAt(b, pos) != 0xFF) {
            ++pos;
            continue;
        }
        const uchar k = byteAt(b, pos + 1);
        if (isStartOfFrame(k)) {
            if (pos + 9 >= n) return std::nullopt;
            return sized(be16(b, pos + 7), be16(b, pos + 5));
        }
        if (pos + 3 >= n) return std::nullopt;
        pos += qsizetype(be16(b, pos + 2)) + 2;
    }
    return std::nullopt;
}

std::optional<std::pair<int, int>> webpSize(const QByteArray& b) {
    if (b.size() < 30) return std::nullopt;
    const QByteArray tag = b.mid(12, 4);
    if (tag == "VP8 ") return sized(le16(b, 26) & 0x3FFF, le16(b, 28) & 0x3FFF);
    if (tag == "VP8L") {
        const quint32 bits = le32(b, 21);
        return sized((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (tag == "VP8X") return sized(quint64(le24(b, 24)) + 1, quint64(le24(b, 27)) + 1);
    return std::nullopt;
}

}  // namespace tessik::detail_resource_resolver

namespace d_res = tessik::detail_resource_resolver;

ResourceResolver::ResourceResolver(export_loaders::ResolveResource loader) : loader_(std::move(loader)) {}

QCoro::Task<std::optional<ResolvedResource>> ResourceResolver::resolve(QString noteId, QString resourceId) {
    const QString key = cacheKey(noteId, resourceId);
    if (auto it = cache_.constFind(key); it != cache_.constEnd()) co_return *it;
    std::optional<QByteArray> bytes;
    if (loader_) {
        auto loading = loader_(noteId, resourceId);
        bytes = co_await std::move(loading);
    }
    if (!bytes || bytes->isEmpty()) co_return std::nullopt;
    const QString mime = detectMimeFromBytes(*bytes).value_or(ResolvedResource::guessMimeType(resourceId));
    std::optional<int> width;
    std::optional<int> height;
    if (mime.startsWith(QLatin1String("image/"))) {
        if (const auto size = extractImageSize(*bytes, mime)) {
            width = size->first;
            height = size->second;
        }
    }
    ResolvedResource resource(resourceId, *bytes, mime, width, height, fileNameFor(noteId, resourceId, mime));
    addToCache(key, resource);
    co_return resource;
}

QString ResourceResolver::fileNameFor(const QString& noteId, const QString& resourceId, const QString& mimeType) {
    const QString key = cacheKey(noteId, resourceId);
    if (auto it = fileNames_.constFind(key); it != fileNames_.constEnd()) return *it;
    const QString name = takenNames_.claim(ResolvedResource::suggestFileName(resourceId, mimeType));
    fileNames_.insert(key, name);
    return name;
}

void ResourceResolver::addToCache(const QString& key, const ResolvedResource& resource) {
    const qint64 size = resource.data().size();
    if (size > kMaxEntryBytes) return;
    while (cachedBytes_ + size > kMaxCachedBytes && !order_.empty()) {
        cachedBytes_ -= cache_.take(order_.front()).data().size();
        order_.pop_front();
    }
    cache_.insert(key, resource);
    order_.push_back(key);
    cachedBytes_ += size;
}

std::optional<QString> ResourceResolver::detectMimeFromBytes(const QByteArray& b) {
    using d_res::byteAt;
    using d_res::startsWith;
    if (b.size() < 12) return std::nullopt;
    if (startsWith(b, 0, "\x89PNG")) return QStringLiteral("image/png");
    if (startsWith(b, 0, "\xFF\xD8\xFF")) return QStringLiteral("image/jpeg");
    if (startsWith(b, 0, "GIF8")) return QStringLiteral("image/gif");
    if (startsWith(b, 0, "RIFF") && startsWith(b, 8, "WEBP")) return QStringLiteral("image/webp");
    if (startsWith(b, 0, "%PDF")) return QStringLiteral("application/pdf");
    if (startsWith(b, 0, "PK")) return QStringLiteral("application/zip");
    if (startsWith(b, 4, "ftyp")) return QStringLiteral("video/mp4");
    if (startsWith(b, 0, "ID3") || (byteAt(b, 0) == 0xFF && (byteAt(b, 1) & 0xE0) == 0xE0)) {
        return QStringLiteral("audio/mpeg");
    }
    if (startsWith(b, 0, "RIFF") && startsWith(b, 8, "WAVE")) return QStringLiteral("audio/wav");
    if (d_res::isSvg(b)) return QStringLiteral("image/svg+xml");
    return std::nullopt;
}

std::optional<std::pair<int, int>> ResourceResolver::extractImageSize(const QByteArray& b, const QString& mimeType) {
    if (mimeType == QLatin1String("image/png")) {
        if (b.size() < 24) return std::nullopt;
        return d_res::sized(d_res::be32(b, 16), d_res::be32(b, 20));
    }
    if (mimeType == QLatin1String("image/gif")) {
        if (b.size() < 10) return std::nullopt;
        return d_res::sized(d_res::le16(b, 6), d_res::le16(b, 8));
    }
    if (mimeType == QLatin1String("image/jpeg")) return d_res::jpegSize(b);
    if (mimeType == QLatin1String("image/webp")) return d_res::webpSize(b);
    return std::nullopt;
}
