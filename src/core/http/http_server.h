#pragma once
// A small HTTP/1.1 server on a TCP or TLS listening socket. Each request is
// handed to the handler as soon as its head is read; the handler pulls the
// body under its own limit and answers in one piece or as a stream. Keep-
// alive with an idle and a header time-out, a cap on connections, and
// back-pressure: a stream waits while the client reads slowly.
#include "core/http/http_request_reader.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QSslConfiguration>

#include <chrono>
#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;
class HttpConnection;

struct HttpServerLimits {
    HttpReaderLimits reader;
    int maxConnections = 64;
    // From a connection's first byte of a request to the end of its head.
    std::chrono::milliseconds headerTimeout{10'000};
    // A kept-alive connection with no request under way; also the longest
    // wait for the next piece of a body.
    std::chrono::milliseconds idleTimeout{30'000};
    // A stream's write waits while more than this is queued to the client.
    qint64 outputHighWater = 256 * 1024;
    // A stream that would queue more than this to a client that does not
    // read drops the connection: events and tokens do not wait for it.
    qint64 outputCap = 1024 * 1024;
};

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// The body could not be read whole: the client went away, sent a malformed
// body, or stalled past the time-out.
class HttpBodyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One request and its response. Shared by the handler and the connection;
// it outlives the connection, whose loss it reports.
class HttpExchange : public QObject {
    Q_OBJECT
public:
    const HttpRequestHead& request() const { return head_; }
    QHostAddress peerAddress() const { return peer_; }
    bool encrypted() const { return encrypted_; }

    // The next decoded piece of the body, nullopt once it has all been
    // read. Throws HttpBodyError.
    QCoro::Task<std::optional<QByteArray>> readChunk();

    // The whole response at once, with an exact Content-Length.
    void respond(int status, const HttpHeaders& headers, const QByteArray& body);
    // A response of unknown length: chunked on HTTP/1.1, else ended by
    // closing the connection.
    void beginStream(int status, const HttpHeaders& headers);
    // Queues bytes of a stream; false once the client is gone. Past the
    // connection's output cap the connection is dropped and this is false.
    bool write(const QByteArray& bytes);
    // Waits until the queue has drained below the high-water mark; false
    // when the client went away meanwhile.
    QCoro::Task<bool> writable();
    void end();
    // Completes when the client has gone or the response has been sent.
    QCoro::Task<void> finished();

    bool responseStarted() const { return started_; }
    bool responseEnded() const { return ended_; }
    bool clientGone() const { return gone_; }

Q_SIGNALS:
    void progressed();

private:
    friend class HttpConnection;
    HttpExchange(HttpConnection* connection, HttpRequestHead head, QHostAddress peer, bool encrypted);
    void detach();
    void detachAfterEnd();
    // Emits progressed() from the event loop, once for every cause since the
    // last: a waiter is resumed by a queued call, and a second emission
    // before it ran queued a call to the waiter that had gone by then.
    void noteProgress();
    void writeRaw(const QByteArray& bytes);

    QPointer<HttpConnection> connection_;
    HttpRequestHead head_;
    QHostAddress peer_;
    bool encrypted_ = false;
    bool started_ = false;
    bool ended_ = false;
    bool gone_ = false;
    bool flushed_ = false;
    bool chunkedOut_ = false;
    bool continueSent_ = false;
    bool progressPosted_ = false;
};

class HttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<QCoro::Task<void>(std::shared_ptr<HttpExchange>)>;

    explicit HttpServer(Handler handler, HttpServerLimits limits = {},
                        std::shared_ptr<TimerSource> timers = TimerSource::system(), QObject* parent = nullptr);
    ~HttpServer() override;

    // Port 0 picks a free one. False with the reason when it cannot bind.
    bool listen(const QHostAddress& address, quint16 port, QString* error);
    // TLS only: a plain-text client gets no answer.
    bool listenTls(const QHostAddress& address, quint16 port, const QSslConfiguration& tls, QString* error);
    bool isListening() const;
    quint16 port() const;
    // Stops listening and drops every open connection.
    void close();

    int connectionCount() const { return connections_; }
    const HttpServerLimits& limits() const { return limits_; }

Q_SIGNALS:
    void connectionCountChanged();

private:
    friend class HttpConnection;
    bool bind(std::unique_ptr<QTcpServer> server, const QHostAddress& address, quint16 port, QString* error);
    void acceptPending();
    void connectionClosed();

    Handler handler_;
    HttpServerLimits limits_;
    std::shared_ptr<TimerSource> timers_;
    std::unique_ptr<QTcpServer> server_;
    bool tls_ = false;
    int connections_ = 0;
};

// The reason phrase of a status code.
QByteArray httpReason(int status);
