#pragma once
// The HTTP client of the sync backends (WebDAV, Dropbox).
#include <QCoro/QCoroTask>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QUrl>

#include <chrono>
#include <memory>
#include <utility>

class QNetworkAccessManager;

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method = "GET";  // also PROPFIND, MKCOL, MOVE, …
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    // No bytes moving for this long fails the request; zero waits forever.
    std::chrono::milliseconds timeout{std::chrono::seconds(60)};
    // The certificate is always verified. A server whose certificate the
    // system does not trust (self-signed) passes only when the SHA-256 of its
    // certificate (DER) is exactly this.
    QByteArray pinnedCertSha256;
};

struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    QByteArray body;

    // The first header of that name, compared without case; empty when absent.
    QByteArray header(const QByteArray& name) const;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;

    // Every HTTP status is an answer. Only a request that got no answer
    // (refused, unreachable, TLS failure, timeout) throws IoError, with the
    // code "timeout", "tls_error" or "network_error".
    virtual QCoro::Task<HttpResponse> send(HttpRequest request) = 0;
};

// Qt's network stack. Use it on the thread that created it.
class NetworkAccessHttpClient : public HttpClient {
public:
    NetworkAccessHttpClient();
    ~NetworkAccessHttpClient() override;

    QCoro::Task<HttpResponse> send(HttpRequest request) override;

private:
    std::unique_ptr<QNetworkAccessManager> manager_;
};

// The client the sync backends use: the one installed by a
// `ScopedHttpClientOverride` when there is one, else Qt's network stack.
// (No platform here offers a separate sandboxed networking stack.)
std::shared_ptr<HttpClient> createPlatformHttpClient();

// Installs a client for every `createPlatformHttpClient` call while it lives
// (tests, or a proxying client). Overrides nest.
class ScopedHttpClientOverride {
public:
    explicit ScopedHttpClientOverride(std::shared_ptr<HttpClient> client);
    ~ScopedHttpClientOverride();
    ScopedHttpClientOverride(const ScopedHttpClientOverride&) = delete;
    ScopedHttpClientOverride& operator=(const ScopedHttpClientOverride&) = delete;

private:
    std::shared_ptr<HttpClient> previous_;
};
