#pragma once
// The application's small WebDAV client: request URLs under one base URL,
// Basic authentication on every request, the few WebDAV requests sync needs,
// and status codes turned into results or errors (AuthRequired for 401,
// HttpException naming the request and status otherwise).
#include "core/http/platform_client.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <chrono>
#include <memory>
#include <optional>

struct WebDavText {
    std::optional<QByteArray> text;  // UTF-8
    std::optional<QString> etag;
};

class WebDavClient {
public:
    // `pinnedCertSha256`: the hex SHA-256 of a self-signed server's
    // certificate the user accepted; empty trusts only the system's roots.
    WebDavClient(QString baseUrl, QString user, QString password, QByteArray pinnedCertSha256 = {});
    ~WebDavClient();
    WebDavClient(const WebDavClient&) = delete;
    WebDavClient& operator=(const WebDavClient&) = delete;

    static constexpr std::chrono::seconds kTimeout{30};
    // The body of both PROPFIND requests.
    static QByteArray propfindBody();

    QCoro::Task<WebDavText> readTextWithEtag(QString path);
    // The same GET sent with "If-None-Match" `etag`: nullopt when the server
    // answers that the file still has that tag (304).
    QCoro::Task<std::optional<WebDavText>> readTextUnlessTagged(QString path, QString etag);
    QCoro::Task<std::optional<QString>> headEtag(QString path);
    QCoro::Task<void> writeText(QString path, QByteArray text, std::optional<QString> ifMatch = std::nullopt);
    QCoro::Task<bool> dirExists(QString path);
    QCoro::Task<void> ensureDir(QString path);
    // `ensureDir` of every prefix: "a", "a/b", "a/b/c".
    QCoro::Task<void> ensureAllDirs(QString path);
    QCoro::Task<bool> fileExists(QString path);
    QCoro::Task<void> deleteRemote(QString path);
    QCoro::Task<void> move(QString from, QString to);
    // To "<path>.~sync.tmp", then moved over the path: a reader sees the old
    // file or the new one.
    QCoro::Task<void> uploadBytes(QString path, QByteArray bytes);
    QCoro::Task<void> uploadFile(QString path, QString localFile);
    // The body lands in a temporary sibling renamed over the local file.
    QCoro::Task<void> downloadFile(QString path, QString localFile);
    // Names directly inside the folder, percent-decoded, each once; a
    // sub-folder as "name/" when `markDirsWithSlash`.
    QCoro::Task<QStringList> listDirectory(QString path, bool markDirsWithSlash = false);
    void close();
    bool isClosed() const { return closed_; }
    // How long a request may wait for its answer to begin (30 s).
    void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

    QUrl urlFor(const QString& path) const;
    // The names a multistatus answer lists inside `folderPath` (the request
    // URL's path, ending in "/").
    static QStringList namesIn(const QByteArray& multistatus, const QString& folderPath, bool markDirsWithSlash);

private:
    QCoro::Task<HttpResponse> send(QByteArray method, QString path, HttpHeaders headers, QByteArray body = {});

    QString baseUrl_;
    QByteArray authorization_;
    QByteArray pinned_;
    std::shared_ptr<HttpClient> http_;
    bool closed_ = false;
    std::chrono::milliseconds timeout_ = kTimeout;
};
