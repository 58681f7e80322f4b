#pragma once
// The HTTP client of the sync backends (WebDAV, Dropbox) and the AI providers.
#include <QCoro/QCoroTask>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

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
    QByteArray pinnedCertSha256{};
};

struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    QByteArray body;

    // The first header of that name, compared without case; empty when absent.
    QByteArray header(const QByteArray& name) const;
};

// An answer read as it arrives: the status and headers first, then the body
// piece by piece. Destroying it stops the transfer.
class HttpStream {
public:
    virtual ~HttpStream() = default;

    int status() const { return status_; }
    const HttpHeaders& headers() const { return headers_; }
    // The next piece of the body; nullopt once the body has ended or the
    // stream was cancelled. A connection that breaks off midway throws
    // IoError "network_error".
    virtual QCoro::Task<std::optional<QByteArray>> next() = 0;
    // Stops the transfer; a waiting or later `next` gives nullopt.
    virtual void cancel() = 0;
    // The rest of the body (an error answer's text).
    QCoro::Task<QByteArray> readAll();

protected:
    int status_ = 0;
    HttpHeaders headers_;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;

    // Every HTTP status is an answer. Only a request that got no answer
    // (refused, unreachable, TLS failure, timeout) throws IoError, with the
    // code "timeout", "tls_error" or "network_error".
    virtual QCoro::Task<HttpResponse> send(HttpRequest request) = 0;
    // A streamed request: `request.timeout` bounds only the wait for the
    // status and headers (IoError "timeout"); the body may take as long as it
    // takes. By default the whole answer is read with `send` and handed over
    // in one piece.
    virtual QCoro::Task<std::unique_ptr<HttpStream>> openStream(HttpRequest request);
};

namespace tessik::detail_platform_client {
class ConnectionPool;
}

// HTTP/1.1 of our own over Qt's sockets: each small request leaves in one
// low-delay write (no wait for the server's delayed acknowledgement), and
// connections are kept per server for the next request. Use it on the thread
// that created it.
class SocketHttpClient : public HttpClient {
public:
    SocketHttpClient();
    ~SocketHttpClient() override;

    QCoro::Task<HttpResponse> send(HttpRequest request) override;
    QCoro::Task<std::unique_ptr<HttpStream>> openStream(HttpRequest request) override;

private:
    // Shared with the requests and streams under way, which hand their
    // connections back to it.
    std::shared_ptr<tessik::detail_platform_client::ConnectionPool> pool_;
};

// The client the sync backends and the AI providers use: the one installed by a
// `ScopedHttpClientOverride` when there is one, else a `SocketHttpClient`.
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
