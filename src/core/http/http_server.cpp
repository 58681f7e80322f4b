#include "core/http/http_server.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QLoggingCategory>
#include <QtNetwork/QSslServer>
#include <QtNetwork/QSslSocket>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

Q_LOGGING_CATEGORY(lcHttpServer, "http.server")

QByteArray httpReason(int status) {
    switch (status) {
        case 100: return "Continue";
        case 200: return "OK";
        case 201: return "Created";
        case 204: return "No Content";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        case 505: return "HTTP Version Not Supported";
        default: return status < 400 ? "OK" : "Error";
    }
}

// One accepted socket: reads requests one after another and hands each to
// the server's handler. Owned by the server's QObject tree; deletes itself
// once the socket has closed.
class HttpConnection : public QObject {
public:
    HttpConnection(HttpServer* server, QTcpSocket* socket)
        : QObject(server), server_(server), socket_(socket), reader_(server->limits_.reader) {
        socket_->setParent(this);
        socket_->setReadBufferSize(64 * 1024);
        encrypted_ = qobject_cast<QSslSocket*>(socket_) != nullptr;
        connect(socket_, &QTcpSocket::readyRead, this, [this] { onReadable(); });
        connect(socket_, &QTcpSocket::bytesWritten, this, [this] { onWritten(); });
        connect(socket_, &QTcpSocket::disconnected, this, [this] { onGone(); });
        connect(socket_, &QTcpSocket::errorOccurred, this, [this] {
            if (socket_->state() != QAbstractSocket::ConnectedState) onGone();
        });
        startIdle();
        if (socket_->bytesAvailable() > 0) onReadable();
    }

    void dropNow() {
        if (closed_) return;
        socket_->abort();
        onGone();
    }

    // Called by the exchange.
    void writeBytes(const QByteArray& bytes) {
        if (!closed_) socket_->write(bytes);
    }
    qint64 queued() const { return closed_ ? 0 : socket_->bytesToWrite(); }
    bool highWater() const { return queued() > server_->limits_.outputHighWater; }
    // Whether `more` bytes fit under the cap, once what the client's socket
    // takes now has gone to it: a burst to a client that reads is not held
    // against it.
    bool fits(qint64 more) {
        if (closed_) return false;
        const qint64 cap = server_->limits_.outputCap;
        if (socket_->bytesToWrite() + more <= cap) return true;
        socket_->flush();
        return socket_->bytesToWrite() + more <= cap;
    }

    // Reads from the socket into the body; false when nothing came.
    bool pullBody() {
        if (closed_) return false;
        const QByteArray bytes = socket_->read(64 * 1024);
        if (bytes.isEmpty()) return false;
        reader_.feed(bytes);
        return true;
    }
    HttpRequestReader& reader() { return reader_; }
    void startBodyWait(HttpExchange* exchange) {
        bodyTimer_ = server_->timers_->startSingleShot(server_->limits_.idleTimeout, [this, exchange] {
            bodyTimedOut_ = true;
            exchange->noteProgress();
        });
    }
    void stopBodyWait() { bodyTimer_.reset(); }
    bool bodyTimedOut() const { return bodyTimedOut_; }

    void responseEnded(bool keepAlive) {
        keepAliveAfter_ = keepAlive && reader_.state() == HttpRequestReader::State::done;
        if (socket_->bytesToWrite() == 0) afterResponse();
        else awaitingFlush_ = true;
    }

private:
    void startIdle() {
        headerTimer_.reset();
        idleTimer_ = server_->timers_->startSingleShot(server_->limits_.idleTimeout, [this] { dropNow(); });
    }

    void onReadable() {
        if (closed_) return;
        if (closing_) {
            // Refused: one answer, then the close. What the client still
            // sends is read and dropped, not refused again.
            socket_->skip(socket_->bytesAvailable());
            return;
        }
        if (exchange_) {
            // The body is pulled by the handler; otherwise the bytes wait in
            // the socket, or tell us the client closed.
            if (exchange_->request().chunked || exchange_->request().contentLength) exchange_->noteProgress();
            return;
        }
        const QByteArray bytes = socket_->read(64 * 1024);
        if (!bytes.isEmpty()) reader_.feed(bytes);
        advance();
    }

    void advance() {
        if (closed_ || exchange_) return;
        switch (reader_.state()) {
            case HttpRequestReader::State::head:
                if (reader_.begun() && !headerTimer_) {
                    idleTimer_.reset();
                    headerTimer_ = server_->timers_->startSingleShot(server_->limits_.headerTimeout,
                                                                     [this] { refuse(408, "Request Timeout"); });
                }
                if (socket_->bytesAvailable() > 0) onReadable();
                return;
            case HttpRequestReader::State::failed:
                refuse(reader_.errorStatus(), reader_.errorText().toUtf8());
                return;
            case HttpRequestReader::State::body:
            case HttpRequestReader::State::done:
                dispatch();
                return;
        }
    }

    void refuse(int status, const QByteArray& text) {
        idleTimer_.reset();
        headerTimer_.reset();
        QByteArray body = "{\"error\":\"" + text + "\"}";
        QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + httpReason(status) +
                         "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                         QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        socket_->write(out);
        keepAliveAfter_ = false;
        closing_ = true;
        if (socket_->bytesToWrite() == 0) afterResponse();
        else awaitingFlush_ = true;
    }

    void dispatch() {
        idleTimer_.reset();
        headerTimer_.reset();
        bodyTimedOut_ = false;
        // Freed from the event loop: the last holder may let go inside one of
        // the exchange's own signals.
        exchange_ = std::shared_ptr<HttpExchange>(new HttpExchange(this, reader_.head(), socket_->peerAddress(), encrypted_),
                                                  [](HttpExchange* e) { e->deleteLater(); });
        runHandler(server_->handler_, exchange_);
    }

    static QCoro::Task<void> runHandler(HttpServer::Handler handler, std::shared_ptr<HttpExchange> exchange) {
        try {
            co_await handler(exchange);
        } catch (const std::exception& e) {
            qCWarning(lcHttpServer).noquote() << "handler failed:" << QString::fromUtf8(e.what());
            if (!exchange->responseStarted()) {
                exchange->respond(500, {{"Content-Type", "application/json; charset=utf-8"}},
                                  QByteArrayLiteral("{\"error\":\"Internal server error\"}"));
            }
        }
        // A handler that never answered still frees the connection.
        if (!exchange->responseStarted()) {
            exchange->respond(500, {{"Content-Type", "application/json; charset=utf-8"}},
                              QByteArrayLiteral("{\"error\":\"Internal server error\"}"));
        } else if (!exchange->responseEnded()) {
            exchange->end();
        }
    }

    void onWritten() {
        if (exchange_) exchange_->noteProgress();
        if (awaitingFlush_ && socket_->bytesToWrite() == 0) {
            awaitingFlush_ = false;
            afterResponse();
        }
    }

    void afterResponse() {
        if (exchange_) {
            auto done = std::move(exchange_);
            done->detachAfterEnd();
        }
        if (closing_ || !keepAliveAfter_) {
            socket_->disconnectFromHost();
            return;
        }
        const QByteArray rest = reader_.takeRemainder();
        reader_ = HttpRequestReader(server_->limits_.reader);
        startIdle();
        if (!rest.isEmpty()) reader_.feed(rest);
        advance();
    }

    void onGone() {
        if (closed_) return;
        closed_ = true;
        idleTimer_.reset();
        headerTimer_.reset();
        bodyTimer_.reset();
        if (exchange_) {
            auto lost = std::move(exchange_);
            lost->detach();
        }
        server_->connectionClosed();
        deleteLater();
    }

    friend class HttpExchange;
    HttpServer* server_;
    QTcpSocket* socket_;
    HttpRequestReader reader_;
    std::shared_ptr<HttpExchange> exchange_;
    std::unique_ptr<TimerSource::Handle> idleTimer_;
    std::unique_ptr<TimerSource::Handle> headerTimer_;
    std::unique_ptr<TimerSource::Handle> bodyTimer_;
    bool encrypted_ = false;
    bool closed_ = false;
    bool closing_ = false;
    bool awaitingFlush_ = false;
    bool keepAliveAfter_ = false;
    bool bodyTimedOut_ = false;
};

HttpExchange::HttpExchange(HttpConnection* connection, HttpRequestHead head, QHostAddress peer, bool encrypted)
    : connection_(connection), head_(std::move(head)), peer_(std::move(peer)), encrypted_(encrypted) {}

void HttpExchange::detach() {
    connection_ = nullptr;
    gone_ = true;
    noteProgress();
}

void HttpExchange::detachAfterEnd() {
    connection_ = nullptr;
    flushed_ = true;
    noteProgress();
}

void HttpExchange::noteProgress() {
    if (progressPosted_) return;
    progressPosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            progressPosted_ = false;
            Q_EMIT progressed();
        },
        Qt::QueuedConnection);
}

void HttpExchange::writeRaw(const QByteArray& bytes) {
    if (connection_) connection_->writeBytes(bytes);
}

QCoro::Task<std::optional<QByteArray>> HttpExchange::readChunk() {
    for (;;) {
        if (!connection_) throw HttpBodyError("client went away");
        HttpRequestReader& reader = connection_->reader();
        if (reader.state() == HttpRequestReader::State::failed) {
            throw HttpBodyError(reader.errorText().toStdString());
        }
        QByteArray piece = reader.takeBody();
        if (!piece.isEmpty()) co_return piece;
        if (reader.bodyComplete()) co_return std::nullopt;
        if (head_.expectContinue && !continueSent_ && !started_) {
            continueSent_ = true;
            writeRaw("HTTP/1.1 100 Continue\r\n\r\n");
        }
        if (connection_->pullBody()) continue;
        connection_->startBodyWait(this);
        co_await qCoro(this, &HttpExchange::progressed);
        if (connection_) {
            connection_->stopBodyWait();
            if (connection_->bodyTimedOut()) {
                connection_->dropNow();
                throw HttpBodyError("body timed out");
            }
        }
    }
}

void HttpExchange::respond(int status, const HttpHeaders& headers, const QByteArray& body) {
    if (started_) return;
    started_ = true;
    ended_ = true;
    if (!connection_) return;
    const bool keepAlive = head_.keepAlive;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + httpReason(status) + "\r\n";
    for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    // A body the handler left unread cannot be skipped safely: close.
    const bool reusable = keepAlive && connection_->reader().state() == HttpRequestReader::State::done;
    out += reusable ? (head_.versionMinor == 0 ? "Connection: keep-alive\r\n" : "") : "Connection: close\r\n";
    out += "\r\n";
    if (head_.method != "HEAD") out += body;
    writeRaw(out);
    connection_->responseEnded(reusable);
}

void HttpExchange::beginStream(int status, const HttpHeaders& headers) {
    if (started_) return;
    started_ = true;
    if (!connection_) return;
    chunkedOut_ = head_.versionMinor == 1;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + httpReason(status) + "\r\n";
    for (const auto& [name, value] : headers) {
        if (name.toLower() == "connection") continue;
        out += name + ": " + value + "\r\n";
    }
    out += chunkedOut_ ? "Transfer-Encoding: chunked\r\n" : "Connection: close\r\n";
    out += "\r\n";
    writeRaw(out);
}

bool HttpExchange::write(const QByteArray& bytes) {
    if (!started_ || ended_ || !connection_) return false;
    if (bytes.isEmpty()) return true;
    if (!connection_->fits(bytes.size() + 16)) {
        qCInfo(lcHttpServer) << "dropping a client that does not read:" << connection_->queued() << "bytes queued";
        connection_->dropNow();
        return false;
    }
    if (chunkedOut_) writeRaw(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
    else writeRaw(bytes);
    return true;
}

QCoro::Task<bool> HttpExchange::writable() {
    while (connection_ && connection_->highWater()) co_await qCoro(this, &HttpExchange::progressed);
    co_return connection_ != nullptr;
}

void HttpExchange::end() {
    if (!started_ || ended_) return;
    ended_ = true;
    if (!connection_) return;
    if (chunkedOut_) {
        writeRaw("0\r\n\r\n");
        connection_->responseEnded(head_.keepAlive);
    } else {
        connection_->responseEnded(false);
    }
}

QCoro::Task<void> HttpExchange::finished() {
    while (!gone_ && !flushed_) co_await qCoro(this, &HttpExchange::progressed);
}

HttpServer::HttpServer(Handler handler, HttpServerLimits limits, std::shared_ptr<TimerSource> timers, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), limits_(limits), timers_(std::move(timers)) {}

HttpServer::~HttpServer() { close(); }

bool HttpServer::bind(std::unique_ptr<QTcpServer> server, const QHostAddress& address, quint16 port, QString* error) {
    close();
    server->setListenBacklogSize(64);
    if (!server->listen(address, port)) {
        if (error) *error = server->errorString();
        return false;
    }
    server_ = std::move(server);
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, [this] { acceptPending(); });
    return true;
}

bool HttpServer::listen(const QHostAddress& address, quint16 port, QString* error) {
    tls_ = false;
    return bind(std::make_unique<QTcpServer>(), address, port, error);
}

bool HttpServer::listenTls(const QHostAddress& address, quint16 port, const QSslConfiguration& tls, QString* error) {
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(tls);
    server->setHandshakeTimeout(static_cast<int>(limits_.headerTimeout.count()));
    tls_ = true;
    return bind(std::move(server), address, port, error);
}

bool HttpServer::isListening() const { return server_ && server_->isListening(); }

quint16 HttpServer::port() const { return server_ ? server_->serverPort() : 0; }

void HttpServer::close() {
    if (server_) {
        server_->close();
        server_.reset();
    }
    for (HttpConnection* c : findChildren<HttpConnection*>(Qt::FindDirectChildrenOnly)) c->dropNow();
}

void HttpServer::acceptPending() {
    while (server_ && server_->hasPendingConnections()) {
        QTcpSocket* socket = server_->nextPendingConnection();
        if (!socket) break;
        if (connections_ >= limits_.maxConnections) {
            socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json; charset=utf-8\r\n"
                          "Content-Length: 31\r\nRetry-After: 1\r\nConnection: close\r\n\r\n"
                          "{\"error\":\"Service Unavailable\"}");
            socket->disconnectFromHost();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            continue;
        }
        ++connections_;
        new HttpConnection(this, socket);
        Q_EMIT connectionCountChanged();
    }
}

void HttpServer::connectionClosed() {
    --connections_;
    Q_EMIT connectionCountChanged();
}
