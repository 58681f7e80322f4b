#pragma once
// The few calls of the Dropbox HTTP API v2 that sync needs: metadata,
// listings, folders, deletions and single-request transfers. Every call
// carries the current access token and renews it once when the service
// rejects it; a rate limit is waited out a bounded number of times.
#include "core/http/platform_client.h"
#include "core/sync/sync_client.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Where the Dropbox API is reached; build settings, aimed at a local server
// by tests.
struct DropboxEndpoints {
    QString appKey;
    QString apiHost;      // "https://api.dropboxapi.com"
    QString contentHost;  // "https://content.dropboxapi.com"
    static DropboxEndpoints fromBuild();
};

struct DropboxEntry {
    QString name;
    bool isFolder = false;
};

struct DropboxFileMetadata {
    QString contentHash;
    QString rev;
};

// A missing path: the engine's one not-found kind, so a missing remote file
// is tolerated here as on the other backends.
class DropboxNotFound : public RemoteNotFound {
public:
    explicit DropboxNotFound(const QString& summary);
};

class DropboxConflict : public AppError {
public:
    explicit DropboxConflict(const QString& summary);
};

namespace dropbox_auth {
// The access token the refresh token gives now. AppError "Token refresh
// failed: <status> <body>" for any other answer than 200.
QCoro::Task<QString> refreshAccessToken(QString refreshToken, DropboxEndpoints endpoints,
                                        std::shared_ptr<HttpClient> http);
}  // namespace dropbox_auth

class DropboxClient {
public:
    static constexpr int kMaxRateLimitWaits = 5;
    static constexpr std::chrono::seconds kMaxRateLimitWait{60};

    struct Options {
        DropboxEndpoints endpoints = DropboxEndpoints::fromBuild();
        std::shared_ptr<HttpClient> http;  // the platform's when null
        // How a rate-limit wait is spent (tests record it instead).
        std::function<QCoro::Task<void>(std::chrono::milliseconds)> wait;
    };

    // How an upload treats a file already there: replace it, refuse when one
    // exists, or replace only the revision given.
    struct WriteMode {
        enum Kind { overwrite, add, update } kind = overwrite;
        QString rev;
    };

    DropboxClient(QString accessToken, std::function<QCoro::Task<QString>()> refresher, Options options);

    QCoro::Task<Json> rpc(QString endpoint, Json args);
    // Nothing for a folder or a missing path.
    QCoro::Task<std::optional<DropboxFileMetadata>> getMetadata(QString path);
    // Every page, in order.
    QCoro::Task<QList<DropboxEntry>> listFolder(QString path);
    // An existing folder counts as made.
    QCoro::Task<void> createFolder(QString path);
    QCoro::Task<void> deleteFile(QString path);

    struct TextRead {
        std::optional<QByteArray> text;
        std::optional<QString> contentHash;
        std::optional<QString> rev;
    };
    // Both absent for a missing file.
    QCoro::Task<TextRead> readText(QString path);
    // A refused `add` or `update` raises HttpException "412 …".
    QCoro::Task<void> writeText(QString path, QByteArray bytes, WriteMode mode);
    QCoro::Task<void> uploadFile(QString path, QString localFile);
    // Lands in the local file atomically; DropboxNotFound for a missing one.
    QCoro::Task<void> downloadFile(QString path, QString localFile);

    const QString& accessToken() const { return accessToken_; }

private:
    struct Sent {
        HttpResponse response;
        bool refreshed = false;
    };
    // Sends, renews the token once on 401 and waits out 429s.
    QCoro::Task<HttpResponse> send(HttpRequest request);
    QCoro::Task<HttpResponse> upload(QString path, QByteArray bytes, WriteMode mode);
    QCoro::Task<HttpResponse> download(QString path);
    HttpRequest authorized(HttpRequest request) const;

    QString accessToken_;
    std::function<QCoro::Task<QString>()> refresher_;
    Options options_;
};
