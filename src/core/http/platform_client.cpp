#include "core/http/platform_client.h"

#include "utils/errors.h"
#include "utils/instance_slot.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QTimer>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslError>
#include <QtNetwork/QSslSocket>
#include <QtNetwork/QTcpSocket>

#include <coroutine>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

namespace tessik::detail_platform_client {

IoError timeoutError(const QString& detail) {
    return IoError(QStringLiteral("The server did not answer in time: %1").arg(detail),
                   QStringLiteral("服务器响应超时：%1").arg(detail), QStringLiteral("timeout"));
}

IoError unreachableError(const QString& detail) {
    return IoError(QStringLiteral("The server could not be reached: %1").arg(detail),
                   QStringLiteral("无法连接服务器：%1").arg(detail), QStringLiteral("network_error"));
}

IoError brokenOffError(const QString& detail) {
    return IoError(QStringLiteral("The connection broke off: %1").arg(detail),
                   QStringLiteral("连接中断：%1").arg(detail), QStringLiteral("network_error"));
}

IoError certificateError(const QString& detail) {
    return IoError(QStringLiteral("The server's certificate was not accepted: %1").arg(detail),
                   QStringLiteral("服务器证书未通过验证：%1").arg(detail), QStringLiteral("tls_error"));
}

// "AB:CD:…" of a hex digest, as the user compares it with the server's owner.
QString groupedHex(const QByteArray& hex) {
    QStringList pairs;
    const QString upper = QString::fromLatin1(hex).toUpper();
    for (qsizetype i = 0; i + 1 < upper.size(); i += 2) pairs << upper.mid(i, 2);
    return pairs.join(QLatin1Char(':'));
}

IoError certificateChangedError(const QByteArray& pinned, const QByteArray& presented) {
    return IoError(QStringLiteral("The server's certificate changed since it was trusted, so the connection was refused. "
                                  "Trusted SHA-256: %1. Presented SHA-256: %2")
                       .arg(groupedHex(pinned), groupedHex(presented)),
                   QStringLiteral("服务器证书自信任后已更换，连接已被拒绝。已信任的 SHA-256：%1。服务器出示的 SHA-256：%2")
                       .arg(groupedHex(pinned), groupedHex(presented)),
                   QStringLiteral("tls_certificate_changed"));
}

IoError badAnswerError(const QString& detail) {
    return IoError(QStringLiteral("The server's answer could not be read: %1").arg(detail),
                   QStringLiteral("无法读取服务器的响应：%1").arg(detail), QStringLiteral("network_error"));
}

IoError badRequestError(const QString& detail) {
    return IoError(QStringLiteral("The request could not be sent: %1").arg(detail),
                   QStringLiteral("无法发送请求：%1").arg(detail), QStringLiteral("network_error"));
}

// A reused connection the server had closed before it answered anything: the
// request goes again once, on a new connection.
struct StaleConnection {};

constexpr qsizetype kMaxHeadBytes = 256 * 1024;
constexpr qsizetype kOneWriteBytes = 256 * 1024;
constexpr int kMaxRedirects = 20;
constexpr size_t kIdlePerServer = 4;

struct Origin {
    bool tls = false;
    QString host;
    quint16 port = 0;
    QByteArray pin;

    static Origin of(const QUrl& url, const QByteArray& pin) {
        Origin o;
        o.tls = url.scheme() == QLatin1String("https");
        o.host = url.host(QUrl::FullyEncoded);
        o.port = quint16(url.port(o.tls ? 443 : 80));
        o.pin = pin.toLower();
        return o;
    }
    QString key() const {
        return (tls ? QStringLiteral("https://") : QStringLiteral("http://")) + host + QLatin1Char(':') +
               QString::number(port) + QLatin1Char('#') + QString::fromLatin1(pin);
    }
};

// One socket to one server and the bytes read from it not used yet. Every
// signal of the socket, and the time-out, wakes the one coroutine waiting on it.
class Connection : public QObject {
public:
    // Plain http gets a plain socket: a TLS socket left unencrypted relays
    // every read and write through an inner socket and queued calls.
    explicit Connection(Origin origin)
        : origin_(std::move(origin)),
          tls_(origin_.tls ? new QSslSocket(this) : nullptr),
          socket_(tls_ ? static_cast<QTcpSocket*>(tls_) : new QTcpSocket(this)) {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] {
            timedOut_ = true;
            wake();
        });
        connect(socket_, &QAbstractSocket::connected, this, [this] {
            // Without it the last small piece of a request waits for the
            // server's delayed acknowledgement.
            socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            progress();
        });
        connect(socket_, &QIODevice::readyRead, this, [this] { progress(); });
        // Bytes going out keep the time-out away; no waiter waits on them.
        connect(socket_, &QIODevice::bytesWritten, this, [this] { restartTimeout(); });
        connect(socket_, &QAbstractSocket::disconnected, this, [this] { wake(); });
        connect(socket_, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
            if (!failed_) {
                failed_ = true;
                error_ = e;
                errorText_ = socket_->errorString();
            }
            wake();
        });
        if (tls_) {
            connect(tls_, &QSslSocket::encrypted, this, [this] { progress(); });
            connect(tls_, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) { checkPin(errors); });
        }
    }

    ~Connection() override {
        socket_->disconnect(this);
        socket_->abort();
    }

    const Origin& origin() const { return origin_; }
    bool reused() const { return reused_; }
    void markReused() { reused_ = true; }
    QByteArray& buffer() { return in_; }
    // Whether this exchange got any byte of an answer.
    bool received() const { return receivedAny_; }
    QMetaObject::Connection onClosed(std::function<void()> closed) {
        return connect(socket_, &QAbstractSocket::disconnected, this, std::move(closed));
    }

    // Fit for the next request: still connected, nothing unasked-for waiting.
    bool reusable() const {
        return !failed_ && socket_->state() == QAbstractSocket::ConnectedState && in_.isEmpty() &&
               socket_->bytesAvailable() == 0;
    }

    // Starts an exchange; a zero time-out waits forever.
    void arm(std::chrono::milliseconds timeout) {
        receivedAny_ = false;
        timeout_ = timeout;
        timedOut_ = false;
        if (timeout.count() > 0) timer_.start(timeout);
        else timer_.stop();
    }
    void disarm() {
        timeout_ = std::chrono::milliseconds(0);
        timer_.stop();
    }

    void cancel() {
        cancelled_ = true;
        socket_->abort();
        wake();
    }
    bool cancelled() const { return cancelled_; }

    QCoro::Task<void> open() {
        if (tls_) tls_->connectToHostEncrypted(origin_.host, origin_.port);
        else socket_->connectToHost(origin_.host, origin_.port);
        for (;;) {
            if (tls_ ? tls_->isEncrypted() : socket_->state() == QAbstractSocket::ConnectedState) co_return;
            if (failed_ || socket_->state() == QAbstractSocket::UnconnectedState) throw openFailure();
            if (timedOut_) throw timeoutError(QStringLiteral("no connection to %1 within %2 ms").arg(origin_.host).arg(timeout_.count()));
            co_await changed();
        }
    }

    void write(const QByteArray& bytes) { socket_->write(bytes); }

    // Waits until more bytes are in `buffer`; false once the connection has
    // ended (or was cancelled) with none.
    QCoro::Task<bool> more() {
        for (;;) {
            if (cancelled_) co_return false;
            if (pull()) co_return true;
            if (timedOut_) throw timeoutError(QStringLiteral("no data for %1 ms").arg(timeout_.count()));
            if (failed_ || socket_->state() == QAbstractSocket::UnconnectedState) co_return false;
            co_await changed();
        }
    }

    // Why the connection ended; a clean close by the server gives no text.
    QString endText() const {
        return failed_ && error_ != QAbstractSocket::RemoteHostClosedError ? errorText_
                                                                            : QStringLiteral("the server closed the connection");
    }

private:
    struct Awaiter {
        Connection* connection;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) noexcept { connection->waiting_ = h; }
        void await_resume() const noexcept {}
    };
    Awaiter changed() { return Awaiter{this}; }

    // Posted, never run inside the socket's own signal, which still uses the
    // socket when it returns.
    void wake() {
        if (auto h = std::exchange(waiting_, {})) {
            QMetaObject::invokeMethod(this, [h] { h.resume(); }, Qt::QueuedConnection);
        }
    }

    void restartTimeout() {
        if (timeout_.count() > 0 && !timedOut_) timer_.start(timeout_);
    }
    void progress() {
        restartTimeout();
        wake();
    }

    bool pull() {
        if (socket_->bytesAvailable() <= 0) return false;
        const QByteArray got = socket_->readAll();
        if (got.isEmpty()) return false;
        receivedAny_ = true;
        in_ += got;
        return true;
    }

    // The certificate is always verified; one the system does not trust
    // passes only when it is exactly the pinned one.
    void checkPin(const QList<QSslError>& errors) {
        if (origin_.pin.isEmpty()) return;
        const QSslCertificate peer = tls_->peerCertificate();
        if (peer.isNull()) return;
        const QByteArray presented = peer.digest(QCryptographicHash::Sha256).toHex();
        if (presented != origin_.pin) {
            // Another certificate than the one trusted: refused with both named.
            presented_ = presented;
            return;
        }
        for (const QSslError& e : errors) {
            if (e.certificate().isNull() || e.certificate() != peer) return;
        }
        tls_->ignoreSslErrors();
    }

    IoError openFailure() const {
        if (!presented_.isEmpty()) return certificateChangedError(origin_.pin, presented_);
        switch (error_) {
            case QAbstractSocket::SslHandshakeFailedError:
            case QAbstractSocket::SslInternalError:
            case QAbstractSocket::SslInvalidUserDataError:
                return certificateError(errorText_);
            default:
                return unreachableError(failed_ ? errorText_ : QStringLiteral("the connection to %1 was closed").arg(origin_.host));
        }
    }

    Origin origin_;
    QSslSocket* tls_;  // null for plain http
    QTcpSocket* socket_;
    QTimer timer_;
    std::chrono::milliseconds timeout_{0};
    QByteArray in_;
    std::coroutine_handle<> waiting_;
    QAbstractSocket::SocketError error_ = QAbstractSocket::UnknownSocketError;
    QString errorText_;
    QByteArray presented_;  // an untrusted certificate that is not the pinned one
    bool failed_ = false;
    bool timedOut_ = false;
    bool cancelled_ = false;
    bool reused_ = false;
    bool receivedAny_ = false;
};

// The socket object may be in the middle of its own signal when let go.
std::shared_ptr<Connection> makeConnection(Origin origin) {
    return std::shared_ptr<Connection>(new Connection(std::move(origin)), [](Connection* c) {
        c->disarm();
        c->disconnect();
        c->deleteLater();
    });
}

// Connections idle between requests, per server. One the server closes
// while idle leaves at once.
class ConnectionPool : public std::enable_shared_from_this<ConnectionPool> {
public:
    std::shared_ptr<Connection> take(const Origin& origin) {
        auto it = idle_.find(origin.key());
        if (it == idle_.end()) return {};
        std::vector<Idle>& list = it->second;
        while (!list.empty()) {
            Idle idle = std::move(list.back());
            list.pop_back();
            QObject::disconnect(idle.watch);
            if (idle.connection->reusable()) {
                idle.connection->markReused();
                return idle.connection;
            }
        }
        return {};
    }

    void giveBack(std::shared_ptr<Connection> connection) {
        if (!connection->reusable()) return;
        connection->disarm();
        const QString key = connection->origin().key();
        std::vector<Idle>& list = idle_[key];
        if (list.size() >= kIdlePerServer) return;
        Connection* raw = connection.get();
        std::weak_ptr<ConnectionPool> self = weak_from_this();
        Idle idle;
        idle.connection = std::move(connection);
        idle.watch = raw->onClosed([self, key, raw] {
            if (auto pool = self.lock()) pool->drop(key, raw);
        });
        list.push_back(std::move(idle));
    }

private:
    struct Idle {
        std::shared_ptr<Connection> connection;
        QMetaObject::Connection watch;
    };

    void drop(const QString& key, Connection* raw) {
        auto it = idle_.find(key);
        if (it == idle_.end()) return;
        std::erase_if(it->second, [raw](const Idle& idle) { return idle.connection.get() == raw; });
    }

    std::map<QString, std::vector<Idle>> idle_;
};

// Decodes a body as it arrives: of a known length, chunked, or up to the
// end of the connection.
class BodyReader {
public:
    enum class Mode { none, length, chunked, untilClose };

    void start(Mode mode, qint64 length) {
        mode_ = mode;
        left_ = length;
        done_ = mode == Mode::none || (mode == Mode::length && length == 0);
    }
    Mode mode() const { return mode_; }
    bool done() const { return done_; }
    // Ends a body that runs up to the end of the connection.
    void ended() {
        if (mode_ == Mode::untilClose) done_ = true;
    }

    // Takes from `in` what belongs to the body and returns it decoded.
    QByteArray take(QByteArray& in) {
        QByteArray out;
        while (!done_ && !in.isEmpty()) {
            switch (mode_) {
                case Mode::none: done_ = true; break;
                case Mode::untilClose: out += std::exchange(in, QByteArray()); break;
                case Mode::length: {
                    const qsizetype n = qsizetype(std::min<qint64>(left_, in.size()));
                    takeFront(in, n, out);
                    left_ -= n;
                    if (left_ == 0) done_ = true;
                    break;
                }
                case Mode::chunked:
                    if (!chunkStep(in, out)) return out;
                    break;
            }
        }
        return out;
    }

private:
    enum class Chunk { size, data, dataEnd, trailer };

    static void takeFront(QByteArray& in, qsizetype n, QByteArray& out) {
        if (n == in.size()) {
            if (out.isEmpty()) out = std::exchange(in, QByteArray());
            else out += std::exchange(in, QByteArray());
            return;
        }
        out.append(in.constData(), n);
        in.remove(0, n);
    }

    // One step of the chunked coding; false when it needs more bytes.
    bool chunkStep(QByteArray& in, QByteArray& out) {
        if (chunk_ == Chunk::data) {
            const qsizetype n = qsizetype(std::min<qint64>(left_, in.size()));
            takeFront(in, n, out);
            left_ -= n;
            if (left_ == 0) chunk_ = Chunk::dataEnd;
            return true;
        }
        if (chunk_ == Chunk::dataEnd) {
            if (in.size() < 2) return false;
            if (!in.startsWith("\r\n")) throw badAnswerError(QStringLiteral("a chunk does not end where its size says"));
            in.remove(0, 2);
            chunk_ = Chunk::size;
            return true;
        }
        const qsizetype eol = in.indexOf("\r\n");
        if (eol < 0) {
            if (in.size() > 4096) throw badAnswerError(QStringLiteral("a chunk's size line is too long"));
            return false;
        }
        const QByteArray line = in.left(eol);
        in.remove(0, eol + 2);
        if (chunk_ == Chunk::trailer) {
            if (line.isEmpty()) done_ = true;
            return true;
        }
        const qsizetype semicolon = line.indexOf(';');
        const QByteArray digits = (semicolon < 0 ? line : line.left(semicolon)).trimmed();
        bool ok = false;
        const qint64 size = digits.toLongLong(&ok, 16);
        if (!ok || size < 0 || digits.isEmpty() || digits.size() > 15) throw badAnswerError(QStringLiteral("a chunk's size is not a number"));
        if (size == 0) {
            chunk_ = Chunk::trailer;
        } else {
            left_ = size;
            chunk_ = Chunk::data;
        }
        return true;
    }

    Mode mode_ = Mode::none;
    Chunk chunk_ = Chunk::size;
    qint64 left_ = 0;
    bool done_ = true;
};

// A request whose status and headers are in; its body is read from
// `connection` through `reader`.
struct Exchange {
    std::shared_ptr<ConnectionPool> pool;
    std::shared_ptr<Connection> connection;
    int status = 0;
    HttpHeaders headers;
    BodyReader reader;
    bool keepAlive = false;

    QByteArray header(const QByteArray& name) const {
        for (const auto& [key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
        }
        return {};
    }
    // The body is over: a connection fit for more goes back to the pool.
    void finish() {
        if (connection && keepAlive && reader.done()) pool->giveBack(connection);
        connection.reset();
    }
};

bool validToken(const QByteArray& token) {
    if (token.isEmpty()) return false;
    for (const char c : token) {
        if (c <= ' ' || c >= 127 || std::string_view("()<>@,;:\\\"/[]?={}").find(c) != std::string_view::npos) return false;
    }
    return true;
}

QByteArray requestHead(const HttpRequest& request) {
    if (!validToken(request.method)) throw badRequestError(QStringLiteral("the method is not valid"));
    QByteArray target = request.url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/')) target.prepend('/');
    QUrl authority = request.url;
    authority.setUserInfo(QString());
    QByteArray head;
    head.reserve(512);
    head += request.method + ' ' + target + " HTTP/1.1\r\nHost: " + authority.authority(QUrl::FullyEncoded).toLatin1() + "\r\n";
    bool agent = false;
    for (const auto& [name, value] : request.headers) {
        if (!validToken(name)) throw badRequestError(QStringLiteral("a header name is not valid"));
        // A line break in a value would start a header of its own.
        if (value.contains('\r') || value.contains('\n') || value.contains('\0')) {
            throw badRequestError(QStringLiteral("the value of %1 holds a line break").arg(QString::fromLatin1(name)));
        }
        const QByteArray lower = name.toLower();
        if (lower == "host" || lower == "content-length" || lower == "transfer-encoding" || lower == "connection") continue;
        agent = agent || lower == "user-agent";
        head += name + ": " + value + "\r\n";
    }
    if (!agent) head += "User-Agent: TessikNotes\r\n";
    const bool bodyMethod = request.method == "POST" || request.method == "PUT" || request.method == "PATCH";
    if (!request.body.isEmpty() || bodyMethod) head += "Content-Length: " + QByteArray::number(request.body.size()) + "\r\n";
    head += "\r\n";
    return head;
}

// Reads the status line and headers from the start of `head`.
void parseHead(const QByteArray& head, Exchange& out, bool& http10) {
    const QList<QByteArray> lines = head.split('\n');
    const QByteArray statusLine = lines.value(0).trimmed();
    if (!statusLine.startsWith("HTTP/1.")) throw badAnswerError(QStringLiteral("it is not HTTP/1.x"));
    http10 = statusLine.startsWith("HTTP/1.0");
    const qsizetype space = statusLine.indexOf(' ');
    bool ok = false;
    const int status = space < 0 ? 0 : statusLine.mid(space + 1, 3).toInt(&ok);
    if (!ok || status < 100 || status > 999) throw badAnswerError(QStringLiteral("no status"));
    out.status = status;
    out.headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) continue;
        if ((line.startsWith(' ') || line.startsWith('\t')) && !out.headers.isEmpty()) {
            out.headers.last().second += ' ' + line.trimmed();  // a folded line goes on
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) throw badAnswerError(QStringLiteral("a header line has no name"));
        out.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
}

// Sends `request` on `connection` and reads the answer's status and headers.
QCoro::Task<void> exchangeOn(std::shared_ptr<Connection> connection, const HttpRequest& request, Exchange& out) {
    const QByteArray head = requestHead(request);
    connection->arm(request.timeout);
    if (!connection->reused()) co_await connection->open();
    // A small body goes with the head in one write: one segment, no waiting.
    if (request.body.size() <= kOneWriteBytes) {
        connection->write(head + request.body);
    } else {
        connection->write(head);
        connection->write(request.body);
    }
    QByteArray& in = connection->buffer();
    for (;;) {
        const qsizetype end = in.indexOf("\r\n\r\n");
        if (end >= 0) {
            bool http10 = false;
            parseHead(in.left(end), out, http10);
            in.remove(0, end + 4);
            if (out.status >= 100 && out.status < 200 && out.status != 101) continue;  // interim answer
            const QByteArray connectionHeader = out.header("Connection").toLower();
            out.keepAlive = http10 ? connectionHeader.contains("keep-alive") : !connectionHeader.contains("close");
            const QByteArray coding = out.header("Transfer-Encoding").toLower();
            const QByteArray length = out.header("Content-Length");
            if (request.method == "HEAD" || out.status == 204 || out.status == 304 || out.status == 101) {
                out.reader.start(BodyReader::Mode::none, 0);
            } else if (!coding.isEmpty() && coding != "identity") {
                if (!coding.trimmed().endsWith("chunked")) throw badAnswerError(QStringLiteral("unknown transfer coding"));
                out.reader.start(BodyReader::Mode::chunked, 0);
            } else if (!length.isEmpty()) {
                bool ok = false;
                const qint64 n = length.toLongLong(&ok);
                if (!ok || n < 0) throw badAnswerError(QStringLiteral("the length is not a number"));
                out.reader.start(BodyReader::Mode::length, n);
            } else {
                out.reader.start(BodyReader::Mode::untilClose, 0);
                out.keepAlive = false;
            }
            co_return;
        }
        if (in.size() > kMaxHeadBytes) throw badAnswerError(QStringLiteral("the headers are too long"));
        if (!co_await connection->more()) {
            if (connection->reused() && !connection->received()) throw StaleConnection();
            throw brokenOffError(connection->endText());
        }
    }
}

// One request on a kept connection or a new one. A kept one the server had
// closed meanwhile gives way to a new one, once.
QCoro::Task<Exchange> exchangeOnce(std::shared_ptr<ConnectionPool> pool, const HttpRequest& request) {
    const Origin origin = Origin::of(request.url, request.pinnedCertSha256);
    for (int attempt = 0;; ++attempt) {
        std::shared_ptr<Connection> connection = attempt == 0 ? pool->take(origin) : nullptr;
        if (!connection) connection = makeConnection(origin);
        Exchange out;
        out.pool = pool;
        out.connection = connection;
        bool stale = false;
        try {
            co_await exchangeOn(connection, request, out);
        } catch (const StaleConnection&) {
            stale = true;
        }
        if (!stale) co_return out;
    }
}

// The rest of the body, with the request's time-out still running.
QCoro::Task<QByteArray> readBody(Exchange& ex) {
    QByteArray body;
    for (;;) {
        QByteArray piece = ex.reader.take(ex.connection->buffer());
        if (body.isEmpty()) body = std::move(piece);
        else body += piece;
        if (ex.reader.done()) break;
        if (!co_await ex.connection->more()) {
            ex.reader.ended();
            if (!ex.reader.done()) throw brokenOffError(ex.connection->endText());
        }
    }
    ex.finish();
    co_return body;
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The request again at the redirect's address, or nullopt where it is not
// followed: no address, another kind of address, or https to http.
std::optional<HttpRequest> redirected(const HttpRequest& request, int status, const QByteArray& location) {
    if (location.isEmpty()) return std::nullopt;
    const QUrl next = request.url.resolved(QUrl::fromEncoded(location, QUrl::TolerantMode));
    if (!next.isValid() || (next.scheme() != QLatin1String("http") && next.scheme() != QLatin1String("https"))) return std::nullopt;
    if (request.url.scheme() == QLatin1String("https") && next.scheme() == QLatin1String("http")) return std::nullopt;
    HttpRequest again = request;
    again.url = next;
    const bool sameServer = Origin::of(next, {}).key() == Origin::of(request.url, {}).key();
    if (!sameServer) {
        // Credentials and a pin belong to the server they were given for.
        again.pinnedCertSha256.clear();
        again.headers.removeIf([](const auto& h) {
            return h.first.compare("Authorization", Qt::CaseInsensitive) == 0 || h.first.compare("Cookie", Qt::CaseInsensitive) == 0;
        });
    }
    const bool toGet = (status == 303 && request.method != "HEAD") || ((status == 301 || status == 302) && request.method == "POST");
    if (toGet) {
        again.method = "GET";
        again.body.clear();
        again.headers.removeIf([](const auto& h) { return h.first.compare("Content-Type", Qt::CaseInsensitive) == 0; });
    }
    return again;
}

// The answer's status and headers, redirects followed.
QCoro::Task<Exchange> exchangeFollowing(std::shared_ptr<ConnectionPool> pool, HttpRequest request) {
    for (int hop = 0;; ++hop) {
        Exchange ex = co_await exchangeOnce(pool, request);
        if (!isRedirect(ex.status) || hop == kMaxRedirects) co_return ex;
        std::optional<HttpRequest> next = redirected(request, ex.status, ex.header("Location"));
        if (!next) co_return ex;
        co_await readBody(ex);
        request = std::move(*next);
    }
}

class SocketStream final : public HttpStream {
public:
    explicit SocketStream(Exchange ex) : ex_(std::move(ex)) {
        status_ = ex_.status;
        headers_ = ex_.headers;
    }

    ~SocketStream() override { cancel(); }

    QCoro::Task<std::optional<QByteArray>> next() override {
        for (;;) {
            if (cancelled_ || !ex_.connection) co_return std::nullopt;
            std::shared_ptr<Connection> connection = ex_.connection;
            QByteArray piece = ex_.reader.take(connection->buffer());
            if (ex_.reader.done()) ex_.finish();
            if (!piece.isEmpty()) co_return piece;
            if (!ex_.connection) co_return std::nullopt;
            const bool more = co_await connection->more();
            if (cancelled_) co_return std::nullopt;
            if (!more) {
                ex_.reader.ended();
                if (!ex_.reader.done()) {
                    ex_.connection.reset();
                    throw brokenOffError(connection->endText());
                }
            }
        }
    }

    void cancel() override {
        if (cancelled_) return;
        cancelled_ = true;
        // A body not read to its end leaves the connection unfit for more.
        if (ex_.connection) std::exchange(ex_.connection, nullptr)->cancel();
    }

private:
    Exchange ex_;
    bool cancelled_ = false;
};

class BufferedStream final : public HttpStream {
public:
    explicit BufferedStream(HttpResponse response) : body_(std::move(response.body)) {
        status_ = response.status;
        headers_ = std::move(response.headers);
    }
    QCoro::Task<std::optional<QByteArray>> next() override {
        if (done_) co_return std::nullopt;
        done_ = true;
        if (body_.isEmpty()) co_return std::nullopt;
        co_return std::exchange(body_, QByteArray());
    }
    void cancel() override { done_ = true; }

private:
    QByteArray body_;
    bool done_ = false;
};

}  // namespace tessik::detail_platform_client

QByteArray HttpResponse::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

QCoro::Task<QByteArray> HttpStream::readAll() {
    QByteArray out;
    for (;;) {
        std::optional<QByteArray> piece = co_await next();
        if (!piece) break;
        out += *piece;
    }
    co_return out;
}

QCoro::Task<std::unique_ptr<HttpStream>> HttpClient::openStream(HttpRequest request) {
    HttpResponse response = co_await send(std::move(request));
    std::unique_ptr<HttpStream> stream = std::make_unique<tessik::detail_platform_client::BufferedStream>(std::move(response));
    co_return stream;
}

SocketHttpClient::SocketHttpClient() : pool_(std::make_shared<tessik::detail_platform_client::ConnectionPool>()) {}

SocketHttpClient::~SocketHttpClient() = default;

QCoro::Task<HttpResponse> SocketHttpClient::send(HttpRequest request) {
    namespace d = tessik::detail_platform_client;
    std::shared_ptr<d::ConnectionPool> pool = pool_;
    d::Exchange ex = co_await d::exchangeFollowing(pool, std::move(request));
    HttpResponse response;
    response.status = ex.status;
    response.headers = ex.headers;
    response.body = co_await d::readBody(ex);
    co_return response;
}

QCoro::Task<std::unique_ptr<HttpStream>> SocketHttpClient::openStream(HttpRequest request) {
    namespace d = tessik::detail_platform_client;
    std::shared_ptr<d::ConnectionPool> pool = pool_;
    d::Exchange ex = co_await d::exchangeFollowing(pool, std::move(request));
    // The time-out bounded the wait for the headers; the body takes its time.
    ex.connection->disarm();
    std::unique_ptr<HttpStream> stream = std::make_unique<d::SocketStream>(std::move(ex));
    co_return stream;
}

std::shared_ptr<HttpClient> createPlatformHttpClient() {
    if (auto replaced = InstanceSlot<HttpClient, std::shared_ptr<HttpClient>>::current()) return replaced;
    return std::make_shared<SocketHttpClient>();
}

ScopedHttpClientOverride::ScopedHttpClientOverride(std::shared_ptr<HttpClient> client)
    : previous_(InstanceSlot<HttpClient, std::shared_ptr<HttpClient>>::exchange(std::move(client))) {}

ScopedHttpClientOverride::~ScopedHttpClientOverride() {
    InstanceSlot<HttpClient, std::shared_ptr<HttpClient>>::exchange(std::move(previous_));
}
