#include "core/sync/dropbox_client.h"

#include "core/sync/sync_files.h"
#include "foundation/io/atomic_file.h"
#include "utils/coro.h"
#include "utils/errors.h"

#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QCoro/QCoroTimer>
#include <QtCore/QUrlQuery>

#ifndef TESSIK_DROPBOX_APP_KEY
#define TESSIK_DROPBOX_APP_KEY ""
#endif
#ifndef TESSIK_DROPBOX_API_HOST
#define TESSIK_DROPBOX_API_HOST "https://api.dropboxapi.com"
#endif
#ifndef TESSIK_DROPBOX_CONTENT_HOST
#define TESSIK_DROPBOX_CONTENT_HOST "https://content.dropboxapi.com"
#endif

namespace tessik::detail_dropbox_client {
Q_LOGGING_CATEGORY(lcDropbox, "tessik.sync.dropbox")

AuthRequired authFailed() {
    return AuthRequired(QStringLiteral("Dropbox authentication failed"), QStringLiteral("Dropbox 认证失败"),
                        QStringLiteral("auth_required"));
}

QString summaryOf(const QByteArray& body) {
    const std::optional<Json> doc = json::parse(body);
    if (!doc || !doc->is_object() || !doc->contains("error_summary") || !(*doc)["error_summary"].is_string()) return {};
    return json::toQ((*doc)["error_summary"].get<std::string>());
}

// A 409 answer: not found, or another kind of refusal.
[[noreturn]] void raise409(const QByteArray& body) {
    const QString summary = summaryOf(body);
    if (summary.contains(QLatin1String("not_found"))) throw DropboxNotFound(summary);
    throw DropboxConflict(summary);
}

// Header values must stay ASCII: Dropbox's own rule for "Dropbox-API-Arg".
QByteArray apiArg(const Json& arg) {
    const QString text = QString::fromUtf8(json::dump(arg));
    QByteArray out;
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) {
            out += char(ch.unicode());
        } else {
            out += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QLatin1Char('0')).toLatin1();
        }
    }
    return out;
}

QCoro::Task<void> sleepFor(std::chrono::milliseconds ms) { co_await QCoro::sleepFor(ms); }

}  // namespace tessik::detail_dropbox_client

namespace d_db = tessik::detail_dropbox_client;

DropboxEndpoints DropboxEndpoints::fromBuild() {
    return {QStringLiteral(TESSIK_DROPBOX_APP_KEY), QStringLiteral(TESSIK_DROPBOX_API_HOST),
            QStringLiteral(TESSIK_DROPBOX_CONTENT_HOST)};
}

DropboxNotFound::DropboxNotFound(const QString& summary)
    : RemoteNotFound(QStringLiteral("DropboxNotFound: ") + summary, QStringLiteral("DropboxNotFound: ") + summary,
                     QStringLiteral("remote_not_found")) {}

DropboxConflict::DropboxConflict(const QString& summary)
    : AppError(QStringLiteral("DropboxConflict: ") + summary, QStringLiteral("DropboxConflict: ") + summary,
               QStringLiteral("dropbox_conflict")) {}

QCoro::Task<QString> dropbox_auth::refreshAccessToken(QString refreshToken, DropboxEndpoints endpoints,
                                                     std::shared_ptr<HttpClient> http) {
    if (!http) http = createPlatformHttpClient();
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    form.addQueryItem(QStringLiteral("refresh_token"), refreshToken);
    form.addQueryItem(QStringLiteral("client_id"), endpoints.appKey);
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(endpoints.apiHost + QStringLiteral("/oauth2/token"));
    request.headers.append({QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")});
    request.body = form.toString(QUrl::FullyEncoded).toUtf8();
    const HttpResponse r = co_await http->send(std::move(request));
    if (r.status == 200) {
        const std::optional<Json> doc = json::parse(r.body);
        if (doc && doc->is_object() && doc->contains("access_token") && (*doc)["access_token"].is_string()) {
            co_return json::toQ((*doc)["access_token"].get<std::string>());
        }
    }
    // The body names the refusal ("invalid_grant"); the token itself is never in it.
    throw AppError(QStringLiteral("Token refresh failed: %1 %2").arg(r.status).arg(QString::fromUtf8(r.body)),
                   QStringLiteral("令牌刷新失败：%1 %2").arg(r.status).arg(QString::fromUtf8(r.body)),
                   QStringLiteral("dropbox_refresh_failed"));
}

DropboxClient::DropboxClient(QString accessToken, std::function<QCoro::Task<QString>()> refresher, Options options)
    : accessToken_(std::move(accessToken)), refresher_(std::move(refresher)), options_(std::move(options)) {
    if (!options_.http) options_.http = createPlatformHttpClient();
    if (!options_.wait) options_.wait = [](std::chrono::milliseconds ms) { return d_db::sleepFor(ms); };
}

HttpRequest DropboxClient::authorized(HttpRequest request) const {
    request.headers.removeIf([](const auto& h) { return h.first == "Authorization"; });
    request.headers.prepend({QByteArray("Authorization"), QByteArray("Bearer ") + accessToken_.toUtf8()});
    return request;
}

QCoro::Task<HttpResponse> DropboxClient::send(HttpRequest request) {
    bool refreshed = false;
    int waits = 0;
    for (;;) {
        HttpResponse r = co_await options_.http->send(authorized(request));
        if (r.status == 401) {
            // A repeat after a rate-limit wait does not renew again.
            if (refreshed || waits > 0 || !refresher_) throw d_db::authFailed();
            accessToken_ = co_await refresher_();
            refreshed = true;
            continue;
        }
        if (r.status == 429) {
            if (waits >= kMaxRateLimitWaits) {
                throw HttpException(QStringLiteral("Dropbox API error: 429 rate limited %1 times").arg(waits + 1),
                                    QStringLiteral("Dropbox 接口限流：已重试 %1 次").arg(waits));
            }
            bool ok = false;
            const qint64 asked = QString::fromLatin1(r.header("retry-after")).trimmed().toLongLong(&ok);
            // A huge wait would stall the round; the cap keeps it bounded.
            const qint64 seconds = ok && asked >= 0 ? std::min<qint64>(asked, kMaxRateLimitWait.count()) : 1;
            ++waits;
            co_await options_.wait(std::chrono::seconds(seconds));
            continue;
        }
        co_return r;
    }
}

QCoro::Task<Json> DropboxClient::rpc(QString endpoint, Json args) {
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(options_.endpoints.apiHost + QStringLiteral("/2") + endpoint);
    request.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    request.body = json::dump(args);
    const HttpResponse r = co_await send(std::move(request));
    if (r.status == 200) {
        std::optional<Json> doc = json::parse(r.body);
        if (!doc || !doc->is_object()) throw HttpException(QStringLiteral("Dropbox API error: 200 not a JSON object"));
        co_return std::move(*doc);
    }
    if (r.status == 401) throw d_db::authFailed();
    if (r.status == 409) d_db::raise409(r.body);
    throw HttpException(QStringLiteral("Dropbox API error: %1 %2").arg(r.status).arg(QString::fromUtf8(r.body)));
}

QCoro::Task<std::optional<DropboxFileMetadata>> DropboxClient::getMetadata(QString path) {
    Json args = Json::object();
    args["path"] = json::toStd(path);
    args["include_media_info"] = false;
    Json answer;
    try {
        answer = co_await rpc(QStringLiteral("/files/get_metadata"), std::move(args));
    } catch (const DropboxNotFound&) {
        co_return std::nullopt;
    }
    if (answer.value(".tag", std::string()) == "folder") co_return std::nullopt;
    DropboxFileMetadata m;
    m.contentHash = json::toQ(answer.value("content_hash", std::string()));
    m.rev = json::toQ(answer.value("rev", std::string()));
    co_return m;
}

QCoro::Task<QList<DropboxEntry>> DropboxClient::listFolder(QString path) {
    Json args = Json::object();
    args["path"] = path.isEmpty() || path == QLatin1String("/") ? std::string() : json::toStd(path);
    args["recursive"] = false;
    args["include_deleted"] = false;
    Json page = co_await rpc(QStringLiteral("/files/list_folder"), std::move(args));
    QList<DropboxEntry> out;
    for (;;) {
        if (page.contains("entries") && page["entries"].is_array()) {
            for (const Json& e : page["entries"]) {
                if (!e.is_object()) continue;
                out.append({json::toQ(e.value("name", std::string())), e.value(".tag", std::string()) == "folder"});
            }
        }
        const bool more = page.value("has_more", false);
        const std::string cursor = page.value("cursor", std::string());
        if (!more || cursor.empty()) break;
        Json next = Json::object();
        next["cursor"] = cursor;
        page = co_await rpc(QStringLiteral("/files/list_folder/continue"), std::move(next));
    }
    co_return out;
}

QCoro::Task<void> DropboxClient::createFolder(QString path) {
    Json args = Json::object();
    args["path"] = json::toStd(path);
    args["autorename"] = false;
    try {
        co_await rpc(QStringLiteral("/files/create_folder_v2"), std::move(args));
    } catch (const DropboxConflict&) {
        // The folder is there already.
    }
}

QCoro::Task<void> DropboxClient::deleteFile(QString path) {
    Json args = Json::object();
    args["path"] = json::toStd(path);
    co_await rpc(QStringLiteral("/files/delete_v2"), std::move(args));
}

QCoro::Task<HttpResponse> DropboxClient::upload(QString path, QByteArray bytes, WriteMode mode) {
    Json arg = Json::object();
    arg["path"] = json::toStd(path);
    if (mode.kind == WriteMode::update) {
        Json m = Json::object();
        m[".tag"] = "update";
        m["update"] = json::toStd(mode.rev);
        arg["mode"] = std::move(m);
    } else {
        arg["mode"] = mode.kind == WriteMode::add ? "add" : "overwrite";
    }
    arg["autorename"] = false;
    arg["mute"] = true;
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(options_.endpoints.contentHost + QStringLiteral("/2/files/upload"));
    request.headers.append({QByteArray("Content-Type"), QByteArray("application/octet-stream")});
    request.headers.append({QByteArray("Dropbox-API-Arg"), d_db::apiArg(arg)});
    request.body = std::move(bytes);
    HttpResponse r = co_await send(std::move(request));
    co_return r;
}

QCoro::Task<HttpResponse> DropboxClient::download(QString path) {
    Json arg = Json::object();
    arg["path"] = json::toStd(path);
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(options_.endpoints.contentHost + QStringLiteral("/2/files/download"));
    request.headers.append({QByteArray("Dropbox-API-Arg"), d_db::apiArg(arg)});
    HttpResponse r = co_await send(std::move(request));
    co_return r;
}

QCoro::Task<DropboxClient::TextRead> DropboxClient::readText(QString path) {
    const HttpResponse r = co_await download(path);
    TextRead out;
    if (r.status == 409) co_return out;
    if (r.status == 401) throw d_db::authFailed();
    if (r.status != 200) throw HttpException(QStringLiteral("Download failed: %1").arg(r.status));
    out.text = r.body;
    if (const std::optional<Json> result = json::parse(r.header("dropbox-api-result")); result && result->is_object()) {
        if ((*result).contains("content_hash") && (*result)["content_hash"].is_string()) {
            out.contentHash = json::toQ((*result)["content_hash"].get<std::string>());
        }
        if ((*result).contains("rev") && (*result)["rev"].is_string()) out.rev = json::toQ((*result)["rev"].get<std::string>());
    }
    co_return out;
}

QCoro::Task<void> DropboxClient::writeText(QString path, QByteArray bytes, WriteMode mode) {
    const HttpResponse r = co_await upload(path, std::move(bytes), mode);
    if (r.status == 200) co_return;
    if (r.status == 401) throw d_db::authFailed();
    if (r.status == 409 && mode.kind != WriteMode::overwrite && d_db::summaryOf(r.body).contains(QLatin1String("conflict"))) {
        // Another device wrote the file since it was read.
        throw HttpException(QStringLiteral("412 Precondition Failed: %1 changed on Dropbox (expected rev %2)")
                                .arg(path, mode.rev.isEmpty() ? QStringLiteral("none") : mode.rev));
    }
    throw HttpException(QStringLiteral("Upload failed: %1 %2").arg(r.status).arg(QString::fromUtf8(r.body)));
}

QCoro::Task<void> DropboxClient::uploadFile(QString path, QString localFile) {
    auto readFile = [localFile] { return sync_files::readAll(localFile); };
    QByteArray bytes = co_await sync_files::run(std::move(readFile));
    const WriteMode replace;
    co_await writeText(path, std::move(bytes), replace);
}

QCoro::Task<void> DropboxClient::downloadFile(QString path, QString localFile) {
    const HttpResponse r = co_await download(path);
    if (r.status == 409) throw DropboxNotFound(QStringLiteral("File not found: ") + path);
    if (r.status == 401) throw d_db::authFailed();
    if (r.status != 200) throw HttpException(QStringLiteral("Download failed: %1").arg(r.status));
    auto store = [localFile, body = r.body] {
        sync_files::makeFolders(QFileInfo(localFile).absolutePath());
        atomic_file::replaceFile(localFile, body);
    };
    co_await sync_files::run(std::move(store));
}
