#include "core/sync/webdav_client.h"

#include "core/sync/sync_client.h"
#include "core/sync/sync_files.h"
#include "foundation/io/atomic_file.h"
#include "utils/uri_component.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStringDecoder>
#include <QtCore/QXmlStreamReader>

namespace tessik::detail_webdav_client {

AuthRequired unauthorized() {
    return AuthRequired(QStringLiteral("Authentication failed (401)"), QStringLiteral("认证失败（401）"),
                        QStringLiteral("auth_required"));
}

HttpException httpFailure(const QString& what) { return HttpException(what, what, QStringLiteral("http_error")); }

// "GET path => 503"
HttpException statusFailure(const char* method, const QString& path, int status) {
    return httpFailure(QStringLiteral("%1 %2 => %3").arg(QLatin1String(method), path).arg(status));
}

std::optional<QString> etagOf(const HttpResponse& r) {
    const QByteArray tag = r.header("etag");
    if (tag.isEmpty()) return std::nullopt;
    return QString::fromLatin1(tag);
}

// The body as text by the answer's charset: UTF-8 for JSON without one,
// Latin-1 for anything else without one.
QByteArray textOf(const HttpResponse& r) {
    const QByteArray type = r.header("content-type").toLower();
    QByteArray charset;
    const qsizetype at = type.indexOf("charset=");
    if (at >= 0) {
        charset = type.mid(at + 8).trimmed();
        const qsizetype end = charset.indexOf(';');
        if (end >= 0) charset = charset.left(end);
        charset = charset.trimmed();
        if (charset.startsWith('"') && charset.endsWith('"') && charset.size() >= 2) charset = charset.mid(1, charset.size() - 2);
    }
    if (charset.isEmpty()) charset = type.contains("json") ? QByteArray("utf-8") : QByteArray("iso-8859-1");
    if (charset == "utf-8" || charset == "utf8") return r.body;
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid()) return r.body;
    const QString text = decoder(r.body);
    return text.toUtf8();
}

// One name from an href: decoded segment by segment, so an encoded "/"
// inside a name stays part of it.
struct HrefPath {
    QStringList segments;  // decoded
    QString encodedPath;
};

std::optional<HrefPath> pathOfHref(const QString& href) {
    const QString trimmed = href.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    const QUrl url(trimmed, QUrl::TolerantMode);
    if (!url.isValid()) return std::nullopt;
    HrefPath out;
    out.encodedPath = url.path(QUrl::FullyEncoded);
    for (const QString& raw : out.encodedPath.split(QLatin1Char('/'))) {
        std::optional<QString> decoded = decodeUriComponent(raw);
        out.segments << decoded.value_or(raw);
    }
    return out;
}

QString canonicalPath(const QString& encodedPath) {
    // Compare paths in one spelling: decoded per segment, encoded again.
    QStringList parts;
    for (const QString& raw : encodedPath.split(QLatin1Char('/'))) {
        const QString decoded = decodeUriComponent(raw).value_or(raw);
        parts << encodeUriComponent(decoded).value_or(decoded);
    }
    return parts.join(QLatin1Char('/'));
}

void addName(QStringList& names, QSet<QString>& seen, const QString& href, const QString& folder, bool markDirs) {
    const std::optional<HrefPath> p = pathOfHref(href);
    if (!p) return;
    const QString own = canonicalPath(p->encodedPath);
    if (own == folder || own == folder + QLatin1Char('/') || own + QLatin1Char('/') == folder) return;
    const bool isDir = p->encodedPath.endsWith(QLatin1Char('/'));
    QString name = p->segments.last();
    if (name.isEmpty() && p->segments.size() >= 2) name = p->segments.at(p->segments.size() - 2);
    if (name.isEmpty()) return;
    if (isDir && markDirs) name += QLatin1Char('/');
    if (seen.contains(name)) return;
    seen.insert(name);
    names << name;
}

}  // namespace tessik::detail_webdav_client

WebDavClient::WebDavClient(QString baseUrl, QString user, QString password, QByteArray pinnedCertSha256)
    : baseUrl_(std::move(baseUrl)), pinned_(std::move(pinnedCertSha256)), http_(createPlatformHttpClient()) {
    authorization_ = "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}

WebDavClient::~WebDavClient() = default;

QByteArray WebDavClient::propfindBody() {
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<d:propfind xmlns:d=\"DAV:\">\n"
                             "  <d:prop><d:displayname/></d:prop>\n"
                             "</d:propfind>\n");
}

QUrl WebDavClient::urlFor(const QString& path) const {
    QString base = baseUrl_;
    if (base.endsWith(QLatin1Char('/'))) base.chop(1);
    if (path.isEmpty()) return QUrl(base + QLatin1Char('/'), QUrl::TolerantMode);
    QString rest = path;
    if (rest.startsWith(QLatin1Char('/'))) rest.remove(0, 1);
    QStringList encoded;
    for (const QString& segment : rest.split(QLatin1Char('/'))) {
        encoded << encodeUriComponent(segment).value_or(segment);
    }
    return QUrl::fromEncoded((base + QLatin1Char('/') + encoded.join(QLatin1Char('/'))).toUtf8(), QUrl::TolerantMode);
}

QCoro::Task<HttpResponse> WebDavClient::send(QByteArray method, QString path, HttpHeaders headers, QByteArray body) {
    if (closed_ || !http_) {
        throw StateError(QStringLiteral("WebDavClient is closed"), QStringLiteral("WebDAV 客户端已关闭"),
                         QStringLiteral("client_closed"));
    }
    HttpRequest request;
    request.method = std::move(method);
    request.url = urlFor(path);
    request.headers.append({QByteArray("Authorization"), authorization_});
    for (auto& h : headers) {
        request.headers.removeIf([&h](const auto& have) { return have.first.compare(h.first, Qt::CaseInsensitive) == 0; });
        request.headers.append(h);
    }
    request.body = std::move(body);
    request.timeout = timeout_;
    request.pinnedCertSha256 = pinned_;
    std::shared_ptr<HttpClient> http = http_;
    HttpResponse response = co_await http->send(std::move(request));
    co_return response;
}

QCoro::Task<WebDavText> WebDavClient::readTextWithEtag(QString path) {
    std::optional<WebDavText> read = co_await readTextUnlessTagged(std::move(path), QString());
    co_return read.value_or(WebDavText());
}

QCoro::Task<std::optional<WebDavText>> WebDavClient::readTextUnlessTagged(QString path, QString etag) {
    namespace d = tessik::detail_webdav_client;
    HttpHeaders headers;
    if (!etag.isEmpty()) headers.append({QByteArray("If-None-Match"), etag.toLatin1()});
    const HttpResponse r = co_await send("GET", path, std::move(headers));
    WebDavText out;
    if (r.status == 401) throw d::unauthorized();
    if (r.status == 304 && !etag.isEmpty()) co_return std::nullopt;
    if (r.status == 404) co_return out;
    if (r.status != 200) throw d::statusFailure("GET", path, r.status);
    out.text = d::textOf(r);
    out.etag = d::etagOf(r);
    co_return out;
}

QCoro::Task<std::optional<QString>> WebDavClient::headEtag(QString path) {
    namespace d = tessik::detail_webdav_client;
    const HttpResponse r = co_await send("HEAD", path, HttpHeaders());
    if (r.status == 401) throw d::unauthorized();
    if (r.status == 404) co_return std::nullopt;
    co_return d::etagOf(r);
}

QCoro::Task<void> WebDavClient::writeText(QString path, QByteArray text, std::optional<QString> ifMatch) {
    namespace d = tessik::detail_webdav_client;
    HttpHeaders headers;
    headers.append({QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")});
    if (ifMatch) headers.append({QByteArray("If-Match"), ifMatch->toLatin1()});
    const HttpResponse r = co_await send("PUT", path, std::move(headers), std::move(text));
    if (r.status == 401) throw d::unauthorized();
    if (r.status == 412) throw d::httpFailure(QStringLiteral("PUT %1 => 412 (Precondition Failed)").arg(path));
    if (r.status >= 400) throw d::statusFailure("PUT", path, r.status);
}

QCoro::Task<bool> WebDavClient::dirExists(QString path) {
    HttpHeaders headers;
    headers.append({QByteArray("Depth"), QByteArray("0")});
    headers.append({QByteArray("Content-Type"), QByteArray("application/xml; charset=\"utf-8\"")});
    const HttpResponse r = co_await send("PROPFIND", path, std::move(headers), propfindBody());
    if (r.status == 401) throw tessik::detail_webdav_client::unauthorized();
    co_return r.status == 200 || r.status == 207;
}

QCoro::Task<void> WebDavClient::ensureDir(QString path) {
    namespace d = tessik::detail_webdav_client;
    if (co_await dirExists(path)) co_return;
    const HttpResponse r = co_await send("MKCOL", path, HttpHeaders());
    if (r.status == 201 || r.status == 301 || r.status == 302 || r.status == 405) co_return;
    if (r.status == 401) throw d::unauthorized();
    // Some servers hide an existing folder behind 403.
    if (r.status == 403 && co_await dirExists(path)) co_return;
    throw d::statusFailure("MKCOL", path, r.status);
}

QCoro::Task<void> WebDavClient::ensureAllDirs(QString path) {
    QString rest = path;
    if (rest.startsWith(QLatin1Char('/'))) rest.remove(0, 1);
    if (rest.endsWith(QLatin1Char('/'))) rest.chop(1);
    if (rest.isEmpty()) co_return;
    QString prefix;
    for (const QString& segment : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        prefix = prefix.isEmpty() ? segment : prefix + QLatin1Char('/') + segment;
        co_await ensureDir(prefix);
    }
}

QCoro::Task<bool> WebDavClient::fileExists(QString path) {
    const HttpResponse r = co_await send("HEAD", path, HttpHeaders());
    if (r.status == 401) throw tessik::detail_webdav_client::unauthorized();
    co_return r.status >= 200 && r.status <= 299;
}

QCoro::Task<void> WebDavClient::deleteRemote(QString path) {
    namespace d = tessik::detail_webdav_client;
    const HttpResponse r = co_await send("DELETE", path, HttpHeaders());
    if (r.status == 200 || r.status == 204 || r.status == 404) co_return;
    if (r.status == 401) throw d::unauthorized();
    throw d::statusFailure("DELETE", path, r.status);
}

QCoro::Task<void> WebDavClient::move(QString from, QString to) {
    namespace d = tessik::detail_webdav_client;
    HttpHeaders headers;
    headers.append({QByteArray("Destination"), urlFor(to).toEncoded()});
    headers.append({QByteArray("Overwrite"), QByteArray("T")});
    const HttpResponse r = co_await send("MOVE", from, std::move(headers));
    if (r.status == 401) throw d::unauthorized();
    if (r.status >= 400) {
        throw d::httpFailure(QStringLiteral("MOVE %1 → %2 => %3").arg(from, to).arg(r.status));
    }
}

QCoro::Task<void> WebDavClient::uploadBytes(QString path, QByteArray bytes) {
    namespace d = tessik::detail_webdav_client;
    const QString tmp = path + QStringLiteral(".~sync.tmp");
    HttpHeaders headers;
    headers.append({QByteArray("Content-Type"), QByteArray("application/octet-stream")});
    const HttpResponse r = co_await send("PUT", tmp, std::move(headers), std::move(bytes));
    if (r.status == 401) throw d::unauthorized();
    if (r.status >= 400) throw d::httpFailure(QStringLiteral("PUT (temp) %1 => %2").arg(tmp).arg(r.status));
    std::exception_ptr failure;
    try {
        co_await move(tmp, path);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    try {
        co_await deleteRemote(tmp);
    } catch (const std::exception&) {
    }
    std::rethrow_exception(failure);
}

QCoro::Task<void> WebDavClient::uploadFile(QString path, QString localFile) {
    auto read = [localFile] { return sync_files::readAll(localFile); };
    QByteArray bytes = co_await sync_files::run(std::move(read));
    co_await uploadBytes(path, std::move(bytes));
}

QCoro::Task<void> WebDavClient::downloadFile(QString path, QString localFile) {
    namespace d = tessik::detail_webdav_client;
    const HttpResponse r = co_await send("GET", path, HttpHeaders());
    if (r.status == 401) throw d::unauthorized();
    if (r.status == 404) throw d::httpFailure(QStringLiteral("GET %1 => 404 (Not Found)").arg(path));
    if (r.status != 200) throw d::statusFailure("GET", path, r.status);
    auto store = [localFile, body = r.body] { atomic_file::replaceFile(localFile, body); };
    co_await sync_files::run(std::move(store));
}

QCoro::Task<QStringList> WebDavClient::listDirectory(QString path, bool markDirsWithSlash) {
    namespace d = tessik::detail_webdav_client;
    const QString folder = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    HttpHeaders headers;
    headers.append({QByteArray("Depth"), QByteArray("1")});
    headers.append({QByteArray("Content-Type"), QByteArray("application/xml; charset=\"utf-8\"")});
    const HttpResponse r = co_await send("PROPFIND", folder, std::move(headers), propfindBody());
    if (r.status == 401) throw d::unauthorized();
    if (r.status >= 400) throw d::statusFailure("PROPFIND", path, r.status);
    co_return namesIn(r.body, urlFor(folder).path(QUrl::FullyEncoded), markDirsWithSlash);
}

QStringList WebDavClient::namesIn(const QByteArray& multistatus, const QString& folderPath, bool markDirsWithSlash) {
    namespace d = tessik::detail_webdav_client;
    const QString folder = d::canonicalPath(folderPath);
    QStringList names;
    QSet<QString> seen;
    QXmlStreamReader xml(multistatus);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("href") &&
            xml.namespaceUri() == QLatin1String("DAV:")) {
            const QString href = xml.readElementText();
            d::addName(names, seen, href, folder, markDirsWithSlash);
        }
    }
    if (xml.hasError()) {
        // Not XML we can read: take whatever looks like an href, unmarked.
        static const QRegularExpression hrefs(QStringLiteral("<\\w*:?href[^>]*>([^<]+)</\\w*:?href>"),
                                              QRegularExpression::CaseInsensitiveOption);
        auto it = hrefs.globalMatch(QString::fromUtf8(multistatus));
        while (it.hasNext()) d::addName(names, seen, it.next().captured(1), folder, false);
    }
    return names;
}

void WebDavClient::close() {
    if (closed_) return;
    closed_ = true;
    http_.reset();
}
