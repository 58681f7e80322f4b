#include "core/canvas/canvas_web_embed.h"

#include <QtCore/QDebug>
#include <QtCore/QRegularExpression>

using namespace std::chrono_literals;

namespace tessik::detail_canvas_web_embed {

// The first value of the key in either attribute order, decoded.
std::optional<QString> metaValue(const QString& html, const QString& key) {
    const QString k = QRegularExpression::escape(key);
    const QRegularExpression::PatternOptions opts = QRegularExpression::CaseInsensitiveOption;
    const QRegularExpression nameFirst(
        QStringLiteral(R"(<meta[^>]+(?:property|name)=["']%1["'][^>]+content=["']([^"']+)["'])").arg(k), opts);
    const QRegularExpression contentFirst(
        QStringLiteral(R"(<meta[^>]+content=["']([^"']+)["'][^>]+(?:property|name)=["']%1["'])").arg(k), opts);
    for (const QRegularExpression& re : {nameFirst, contentFirst}) {
        const QRegularExpressionMatch m = re.match(html);
        if (m.hasMatch()) return canvas_web_embed::decodeHtmlEntities(m.captured(1));
    }
    return std::nullopt;
}

std::optional<QString> firstOf(const QString& html, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (std::optional<QString> v = metaValue(html, QString::fromLatin1(key))) return v;
    }
    return std::nullopt;
}

bool parses(const QUrl& url) { return url.isValid() && !url.scheme().isEmpty(); }

}  // namespace tessik::detail_canvas_web_embed

namespace canvas_web_embed {

std::optional<QString> normalizedAddress(const QString& typed) {
    QString address = typed.trimmed();
    if (address.isEmpty()) return std::nullopt;
    if (!address.startsWith(QLatin1String("http://")) && !address.startsWith(QLatin1String("https://")))
        address.prepend(QStringLiteral("https://"));
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    return address;
}

QString decodeHtmlEntities(QString text) {
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&#39;"), QLatin1String("'"));
    text.replace(QLatin1String("&apos;"), QLatin1String("'"));
    text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    return text;
}

QString absolutize(const QString& image, const QString& page) {
    if (image.startsWith(QLatin1String("http://")) || image.startsWith(QLatin1String("https://"))) return image;
    const QUrl base(page);
    if (!tessik::detail_canvas_web_embed::parses(base)) return image;
    if (image.startsWith(QLatin1String("//"))) return base.scheme() + QLatin1Char(':') + image;
    if (image.startsWith(QLatin1Char('/'))) return base.scheme() + QStringLiteral("://") + base.host() + image;
    return base.resolved(QUrl(image)).toString();
}

OgMetadata parseHead(const QString& html, const QString& pageAddress) {
    using namespace tessik::detail_canvas_web_embed;
    OgMetadata out;
    out.title = firstOf(html, {"og:title", "twitter:title"});
    if (!out.title) {
        static const QRegularExpression titleTag(QStringLiteral(R"(<title[^>]*>([\s\S]*?)</title>)"),
                                                 QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = titleTag.match(html);
        if (m.hasMatch()) out.title = decodeHtmlEntities(m.captured(1).trimmed());
    }
    out.description = firstOf(html, {"og:description", "twitter:description", "description"});
    if (const std::optional<QString> image = firstOf(html, {"og:image", "twitter:image"}))
        out.imageUrl = absolutize(*image, pageAddress);
    out.siteName = firstOf(html, {"og:site_name"});
    if (!out.siteName) {
        const QUrl page(pageAddress);
        if (parses(page) && !page.host().isEmpty()) out.siteName = page.host();
    }
    return out;
}

QString extFromUrl(const QString& address) {
    const QString a = address.toLower();
    if (a.contains(QLatin1String(".png"))) return QStringLiteral(".png");
    if (a.contains(QLatin1String(".jpg"))) return QStringLiteral(".jpg");
    if (a.contains(QLatin1String(".jpeg"))) return QStringLiteral(".jpg");
    if (a.contains(QLatin1String(".gif"))) return QStringLiteral(".gif");
    if (a.contains(QLatin1String(".webp"))) return QStringLiteral(".webp");
    return QStringLiteral(".png");
}

QByteArray pageUserAgent() { return QByteArrayLiteral("Mozilla/5.0 (compatible; TessikNotes/1.0; +https://tessiknotes.app)"); }

DownloadLimits pageLimits() {
    DownloadLimits l;
    l.connect = 6s;
    l.response = 8s;
    l.maxBytes = kPageByteCap;
    l.maxRedirects = kMaxRedirects;
    l.onlyOk = true;
    l.keepHeadPastLimit = true;
    return l;
}

DownloadLimits thumbnailLimits() {
    DownloadLimits l;
    l.connect = 8s;
    l.response = 10s;
    l.maxBytes = kThumbnailByteCap;
    l.maxRedirects = kMaxRedirects;
    l.onlyOk = true;
    return l;
}

QCoro::Task<std::optional<OgMetadata>> fetch(QString address) {
    std::optional<DownloadedBody> page;
    const DownloadHeaders headers{{QByteArrayLiteral("User-Agent"), pageUserAgent()}};
    try {
        page = co_await downloadUrl(QUrl(address), pageLimits(), headers);
    } catch (const std::exception& e) {
        qDebug() << "[WebEmbed] page fetch failed:" << e.what();
        co_return std::nullopt;
    }
    if (!page) co_return std::nullopt;
    co_return parseHead(QString::fromUtf8(page->bytes), address);
}

QCoro::Task<std::optional<QByteArray>> downloadThumbnail(QString address) {
    const DownloadHeaders headers{{QByteArrayLiteral("User-Agent"), QByteArrayLiteral("TessikNotes/1.0")}};
    try {
        co_return co_await downloadUrlBytes(QUrl(address), thumbnailLimits(), headers);
    } catch (const std::exception& e) {
        qDebug() << "[WebEmbed] picture download failed:" << e.what();
        co_return std::nullopt;
    }
}

}  // namespace canvas_web_embed
