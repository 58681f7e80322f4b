#include "services/window_channel/local_window_channel.h"

#include "platform/runtime_dir.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTimer>
#include <QtCore/QtEndian>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <openssl/crypto.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace detail_local_window_channel {

WindowCallError callError(const QString& en, const QString& zh, const QString& code) {
    return WindowCallError(en, zh, code);
}

WindowCallError windowGone() {
    return callError(QStringLiteral("The other window is gone"), QStringLiteral("另一个窗口已关闭"),
                     window_errors::kWindowGone);
}

WindowCallError unknownMethod(const QString& method) {
    return callError(QStringLiteral("Unknown method: ") + method, QStringLiteral("未知方法：") + method,
                     QStringLiteral("no_handler"));
}

// From the system's generator: the window host draws its tokens before the
// first frame, and a first draw from OpenSSL's would set its whole provider
// stack up there (about 3 ms), which nothing else at that point needs.
QByteArray randomHex(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    for (int i = 0; i < bytes; i += 4) {
        const quint32 word = QRandomGenerator::system()->generate();
        std::memcpy(raw.data() + i, &word, size_t(std::min(4, bytes - i)));
    }
    return raw.toHex();
}

bool sameSecret(const QByteArray& a, const QByteArray& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

bool isOwnPrivateDir(const QByteArray& native) {
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

}  // namespace detail_local_window_channel

using namespace detail_local_window_channel;

std::optional<uint> localPeerUid(qintptr socketDescriptor) {
    if (socketDescriptor < 0) return std::nullopt;
#ifdef SO_PEERCRED
    struct ucred cred {};
    socklen_t len = sizeof(cred);
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
        return std::nullopt;
    }
    return static_cast<uint>(cred.uid);
#else
    uid_t uid = 0;
    gid_t gid = 0;
    if (::getpeereid(static_cast<int>(socketDescriptor), &uid, &gid) != 0) return std::nullopt;
    return static_cast<uint>(uid);
#endif
}

// ---- Ticket ------------------------------------------------------------------------

Json WindowTicket::toJson() const {
    Json out = Json::object();
    out["server"] = json::toStd(server);
    out["secret"] = secret.toStdString();
    if (placement) {
        const QRect& f = placement->frame;
        out["frame"] = Json::array({f.x(), f.y(), f.width(), f.height()});
        out["title"] = json::toStd(placement->title);
    }
    return out;
}

std::optional<WindowTicket> WindowTicket::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const std::optional<QString> server = json::optStr(value.value("server", Json()));
    const std::optional<QString> secret = json::optStr(value.value("secret", Json()));
    if (!server || !secret || server->isEmpty() || secret->size() < 32) return std::nullopt;
    WindowTicket ticket{*server, secret->toLatin1(), std::nullopt};
    // A frame that is not four integers of a sane size is left to the
    // window's own default.
    const Json frame = value.value("frame", Json());
    if (frame.is_array() && frame.size() == 4 &&
        std::all_of(frame.begin(), frame.end(), [](const Json& v) { return v.is_number_integer(); })) {
        const QRect rect(frame[0].get<int>(), frame[1].get<int>(), frame[2].get<int>(), frame[3].get<int>());
        if (rect.width() >= 100 && rect.height() >= 100 && rect.width() <= 16384 && rect.height() <= 16384) {
            ticket.placement = WindowPlacement{rect, json::optStr(value.value("title", Json())).value_or(QString())};
        }
    }
    return ticket;
}

std::optional<WindowTicket> WindowTicket::readLine(QIODevice& device) {
    const QByteArray line = device.readLine(8192).trimmed();
    if (line.isEmpty()) return std::nullopt;
    const std::optional<Json> parsed = json::parse(line);
    if (!parsed) return std::nullopt;
    return fromJson(*parsed);
}

std::optional<WindowTicket> WindowTicket::readFromStdin() {
    if (::isatty(STDIN_FILENO)) return std::nullopt;
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) return std::nullopt;
    return readLine(in);
}

// ---- Link --------------------------------------------------------------------------

struct WindowLink::Reply {
    bool ok = false;
    Json value;
    QString en, zh, code;
};

WindowLink::WindowLink(QLocalSocket* socket, std::shared_ptr<HandlerTable> handlers, int peerWindowId,
                       QByteArray alreadyRead, QObject* parent)
    : QObject(parent), socket_(socket), handlers_(std::move(handlers)), peerWindowId_(peerWindowId),
      buffer_(std::move(alreadyRead)) {
    if (!handlers_) handlers_ = std::make_shared<HandlerTable>();
    socket_->setParent(this);
    connect(socket_, &QLocalSocket::readyRead, this, &WindowLink::onReadyRead);
    connect(socket_, &QLocalSocket::disconnected, this, [this] {
        failPending();
        Q_EMIT disconnected();
    });
    // Calls sent right behind the handshake.
    if (!buffer_.isEmpty() || socket_->bytesAvailable() > 0) QTimer::singleShot(0, this, &WindowLink::onReadyRead);
}

std::shared_ptr<WindowLink> WindowLink::make(QLocalSocket* socket, std::shared_ptr<HandlerTable> handlers,
                                             int peerWindowId, QByteArray alreadyRead) {
    // Released from inside its own signals (a disconnect drops the link), so
    // deleted by the event loop.
    return std::shared_ptr<WindowLink>(
        new WindowLink(socket, std::move(handlers), peerWindowId, std::move(alreadyRead)),
        [](WindowLink* link) {
            link->close();
            link->deleteLater();
        });
}

WindowLink::~WindowLink() {
    *alive_ = false;
    failPending();
    socket_->disconnect(this);
    socket_->abort();
}

bool WindowLink::isConnected() const { return socket_->state() == QLocalSocket::ConnectedState; }

void WindowLink::close() {
    // Called as the process ends: the last answers go out before the line.
    socket_->flush();
    if (socket_->bytesToWrite() > 0) socket_->waitForBytesWritten(1000);
    socket_->disconnectFromServer();
}

QByteArray WindowLink::frame(const Json& value) {
    const QByteArray body = json::dump(value);
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian<quint32>(static_cast<quint32>(body.size()), out.data());
    out.append(body);
    return out;
}

std::optional<QByteArray> WindowLink::takeFrame(QByteArray& buffer, qint64 maxBytes, bool* tooLarge) {
    if (tooLarge) *tooLarge = false;
    if (buffer.size() < 4) return std::nullopt;
    const qint64 length = qFromBigEndian<quint32>(buffer.constData());
    if (length > maxBytes) {
        if (tooLarge) *tooLarge = true;
        return std::nullopt;
    }
    if (buffer.size() < 4 + length) return std::nullopt;
    QByteArray body = buffer.mid(4, length);
    buffer.remove(0, 4 + length);
    return body;
}

void WindowLink::send(const Json& value) {
    if (!isConnected()) return;
    socket_->write(frame(value));
    socket_->flush();
}

void WindowLink::onReadyRead() {
    std::weak_ptr<bool> alive = alive_;
    buffer_.append(socket_->readAll());
    for (;;) {
        bool tooLarge = false;
        std::optional<QByteArray> body = takeFrame(buffer_, kMaxFrameBytes, &tooLarge);
        if (tooLarge) {
            qWarning().noquote() << "[WindowChannel] frame too large; connection closed";
            socket_->abort();
            return;
        }
        if (!body) return;
        const std::optional<Json> parsed = json::parse(*body);
        if (!parsed || !parsed->is_object()) {
            qWarning().noquote() << "[WindowChannel] malformed frame; connection closed";
            socket_->abort();
            return;
        }
        handleFrame(*parsed);
        if (alive.expired()) return;
    }
}

void WindowLink::handleFrame(const Json& f) {
    const QString kind = json::str(f, "t");
    const Json id = f.value("id", Json());
    if (!id.is_number_integer()) return;
    if (kind == QLatin1String("call")) {
        const std::optional<QString> method = json::optStr(f.value("method", Json()));
        if (!method) return;
        answer(id.get<qint64>(), *method, f.value("args", Json()));
    } else if (kind == QLatin1String("reply")) {
        auto promise = pending_.take(id.get<qint64>());
        if (!promise) return;
        auto reply = std::make_shared<Reply>();
        reply->ok = f.value("ok", false) == true;
        reply->value = f.value("value", Json());
        reply->en = json::str(f, "en");
        reply->zh = json::str(f, "zh");
        reply->code = json::str(f, "code");
        promise->addResult(reply);
        promise->finish();
    }
}

void WindowLink::answer(qint64 id, QString method, Json args) {
    Handler handler = handlers_->value(method);
    QPointer<WindowLink> self(this);
    auto run = [](QPointer<WindowLink> self, Handler handler, qint64 id, QString method,
                  Json args) -> QCoro::Task<void> {
        Json reply = Json::object();
        reply["t"] = "reply";
        reply["id"] = id;
        try {
            if (!handler) throw unknownMethod(method);
            Json value = co_await handler(std::move(args));
            reply["ok"] = true;
            reply["value"] = std::move(value);
        } catch (const AppError& e) {
            reply["ok"] = false;
            reply["en"] = json::toStd(e.en());
            reply["zh"] = json::toStd(e.zh());
            reply["code"] = json::toStd(e.code());
        } catch (const std::exception& e) {
            reply["ok"] = false;
            reply["en"] = e.what();
            reply["zh"] = e.what();
            reply["code"] = "";
        }
        if (self) self->send(reply);
    };
    // The handler starts within this call: it can tell which window asks.
    const AnsweringWindow caller(peerWindowId_);
    run(self, std::move(handler), id, std::move(method), std::move(args));
}

QCoro::Task<Json> WindowLink::invokeMethod(QString method, Json args) {
    if (!isConnected()) throw windowGone();
    const qint64 id = nextCallId_++;
    auto promise = std::make_shared<QPromise<std::shared_ptr<Reply>>>();
    promise->start();
    QFuture<std::shared_ptr<Reply>> future = promise->future();
    pending_.insert(id, promise);
    Json call = Json::object();
    call["t"] = "call";
    call["id"] = id;
    call["method"] = json::toStd(method);
    call["args"] = std::move(args);
    send(call);
    const std::shared_ptr<Reply> reply = co_await future;
    if (!reply) throw windowGone();
    if (!reply->ok) throw WindowCallError(reply->en, reply->zh, reply->code);
    Json value = reply->value;
    co_return value;
}

void WindowLink::failPending() {
    auto pending = std::move(pending_);
    pending_.clear();
    for (const auto& p : pending) {
        // An empty reply, not a null result: the waiting call then fails
        // as "gone" instead of reading a result that is not there.
        p->addResult(std::shared_ptr<Reply>());
        p->finish();
    }
}

void WindowLink::setMethodHandler(const QString& method, Handler handler) {
    handlers_->insert(method, std::move(handler));
}

void WindowLink::removeMethodHandler(const QString& method) { handlers_->remove(method); }

std::shared_ptr<WindowLink> WindowLink::connectToMainWindow(const WindowTicket& ticket, int windowId,
                                                            int timeoutMs) {
    auto refused = [](const QString& why) {
        return WindowCallError(QStringLiteral("Cannot reach the main window: ") + why,
                               QStringLiteral("无法连接主窗口：") + why, QStringLiteral("not_connected"));
    };
    auto* socket = new QLocalSocket();
    socket->connectToServer(ticket.server);
    if (!socket->waitForConnected(timeoutMs)) {
        const QString why = socket->errorString();
        delete socket;
        throw refused(why);
    }
    // Only a main window of our own user gets the secret.
    const std::optional<uint> uid = localPeerUid(socket->socketDescriptor());
    if (!uid || *uid != static_cast<uint>(::geteuid())) {
        delete socket;
        throw refused(QStringLiteral("socket of another user"));
    }
    Json hello = Json::object();
    hello["t"] = "hello";
    hello["secret"] = ticket.secret.toStdString();
    hello["window_id"] = windowId;
    socket->write(frame(hello));
    socket->flush();
    QByteArray buffer;
    std::optional<QByteArray> body;
    while (!body) {
        if (!socket->waitForReadyRead(timeoutMs)) {
            delete socket;
            throw refused(QStringLiteral("refused"));
        }
        buffer.append(socket->readAll());
        bool tooLarge = false;
        body = takeFrame(buffer, kMaxHelloBytes, &tooLarge);
        if (tooLarge) break;
    }
    const std::optional<Json> welcome = body ? json::parse(*body) : std::nullopt;
    if (!welcome || json::str(*welcome, "t") != QLatin1String("welcome")) {
        delete socket;
        throw refused(QStringLiteral("refused"));
    }
    return make(socket, nullptr, 0, buffer);
}

// ---- Host --------------------------------------------------------------------------

class WindowHost::Incoming : public WindowChannel {
public:
    explicit Incoming(std::shared_ptr<WindowLink::HandlerTable> table) : table_(std::move(table)) {}
    QCoro::Task<Json> invokeMethod(QString method, Json) override {
        throw WindowCallError(QStringLiteral("Name the window to call: ") + method,
                              QStringLiteral("请指定要调用的窗口：") + method, QStringLiteral("no_target"));
        co_return Json();
    }
    void setMethodHandler(const QString& method, Handler handler) override { table_->insert(method, handler); }
    void removeMethodHandler(const QString& method) override { table_->remove(method); }

private:
    std::shared_ptr<WindowLink::HandlerTable> table_;
};

WindowHost::WindowHost() : WindowHost(Options{}) {}

WindowChannel& WindowHost::incoming() { return *incoming_; }

WindowHost::WindowHost(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), handlers_(std::make_shared<WindowLink::HandlerTable>()),
      incoming_(std::make_unique<Incoming>(handlers_)) {
    secretHex_ = randomHex(32);
}

WindowHost::~WindowHost() {
    links_.clear();
    for (const QPointer<QProcess>& p : std::as_const(processes_)) {
        if (!p) continue;
        p->disconnect(this);
        // A running sub-window closes itself once its pings go unanswered;
        // destroying the QProcess would kill it mid-save.
        if (p->state() != QProcess::NotRunning) p->setParent(nullptr);
    }
    if (server_) server_->close();
}

QString WindowHost::ensurePrivateFolder(const QString& base) {
    const QString wanted = QDir(base).filePath(QStringLiteral("tessik-notes-%1").arg(::geteuid()));
    const QByteArray native = QFile::encodeName(wanted);
    if (::mkdir(native.constData(), 0700) == 0 || errno == EEXIST) {
        if (isOwnPrivateDir(native)) {
            ::chmod(native.constData(), 0700);
            return wanted;
        }
    }
    // The name is taken by someone else (or is a link): a fresh folder instead.
    QByteArray templ = QFile::encodeName(wanted + QStringLiteral("-XXXXXX"));
    if (!::mkdtemp(templ.data())) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        throw IoError(QStringLiteral("Cannot create a private folder in %1: %2").arg(base, reason),
                      QStringLiteral("无法在 %1 中创建私有文件夹：%2").arg(base, reason), QStringLiteral("write_failed"));
    }
    return QFile::decodeName(templ);
}

void WindowHost::listen() {
    if (server_ && server_->isListening()) return;
    // The application's private socket folder (shared with the single-window
    // lock), or a private one under the given base.
    folder_ = options_.runtimeBase.isEmpty() ? AppRuntimeDir::path() : ensurePrivateFolder(options_.runtimeBase);
    serverPath_ = QDir(folder_).filePath(
        QStringLiteral("main-%1-%2.sock").arg(QCoreApplication::applicationPid()).arg(QString::fromLatin1(randomHex(6))));
    server_ = new QLocalServer(this);
    // No access option: with one Qt binds in a temporary folder of its own
    // and moves the socket out, a folder made and removed on every start.
    // The folder is private, so narrowing the socket afterwards leaves no gap.
    if (!server_->listen(serverPath_)) {
        const QString reason = server_->errorString();
        throw IoError(QStringLiteral("Cannot open the window channel: ") + reason,
                      QStringLiteral("无法打开窗口通道：") + reason, QStringLiteral("listen_failed"));
    }
    ::chmod(QFile::encodeName(serverPath_).constData(), 0600);
    connect(server_, &QLocalServer::newConnection, this, &WindowHost::onNewConnection);
}

bool WindowHost::isListening() const { return server_ && server_->isListening(); }

WindowTicket WindowHost::ticket() const { return WindowTicket{serverPath_, secretHex_, std::nullopt}; }

int WindowHost::reserveWindowId() {
    const int id = nextWindowId_++;
    expected_.insert(id);
    return id;
}

int WindowHost::createWindow(const Json& arguments, std::optional<WindowPlacement> placement) {
    if (!isListening()) listen();
    const int id = reserveWindowId();
    auto* process = new QProcess(this);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    const QString program = options_.program.isEmpty() ? QCoreApplication::applicationFilePath() : options_.program;
    process->setProgram(program);
    process->setArguments({QStringLiteral("multi_window"), QString::number(id), json::dumpString(arguments)});
    connect(process, &QProcess::finished, this, [this, id] { dropWindow(id); });
    connect(process, &QProcess::errorOccurred, this, [this, id](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) dropWindow(id);
    });
    processes_.insert(id, process);
    arguments_.insert(id, arguments);
    process->start();
    if (!process->waitForStarted(5000)) {
        dropWindow(id);
        throw WindowCallError(QStringLiteral("Failed to create window: ") + process->errorString(),
                              QStringLiteral("创建窗口失败：") + process->errorString(), QStringLiteral("spawn_failed"));
    }
    WindowTicket handed = ticket();
    handed.placement = std::move(placement);
    process->write(json::dump(handed.toJson()) + '\n');
    process->closeWriteChannel();
    return id;
}

QList<int> WindowHost::subWindowIds() const {
    QSet<int> ids;
    for (auto it = processes_.cbegin(); it != processes_.cend(); ++it) {
        if (it.value() && it.value()->state() != QProcess::NotRunning) ids.insert(it.key());
    }
    for (auto it = links_.cbegin(); it != links_.cend(); ++it) {
        if (it.value()->isConnected()) ids.insert(it.key());
    }
    QList<int> out(ids.begin(), ids.end());
    std::sort(out.begin(), out.end());
    return out;
}

std::shared_ptr<WindowLink> WindowHost::link(int windowId) const { return links_.value(windowId); }

QList<std::shared_ptr<WindowLink>> WindowHost::connectedLinks() const {
    QList<int> ids;
    for (auto it = links_.cbegin(); it != links_.cend(); ++it) {
        if (it.value()->isConnected()) ids << it.key();
    }
    std::sort(ids.begin(), ids.end());
    QList<std::shared_ptr<WindowLink>> out;
    for (int id : std::as_const(ids)) out << links_.value(id);
    return out;
}

QList<int> WindowHost::openWindowIds() const {
    QList<int> out;
    for (int id : subWindowIds()) {
        const std::shared_ptr<WindowLink> l = links_.value(id);
        if (!l || l->isConnected()) out << id;
    }
    return out;
}

std::optional<Json> WindowHost::argumentsOf(int windowId) const {
    const auto it = arguments_.constFind(windowId);
    if (it == arguments_.constEnd()) return std::nullopt;
    return *it;
}

QCoro::Task<Json> WindowHost::invokeMethod(int windowId, QString method, Json args) {
    std::shared_ptr<WindowLink> l = links_.value(windowId);
    if (!l || !l->isConnected()) throw windowGone();
    Json value = co_await l->invokeMethod(std::move(method), std::move(args));
    co_return value;
}

void WindowHost::dropWindow(int windowId) {
    const bool known = expected_.remove(windowId);
    if (QPointer<QProcess> p = processes_.take(windowId)) p->deleteLater();
    links_.remove(windowId);
    arguments_.remove(windowId);
    if (known) Q_EMIT windowClosed(windowId);
}

void WindowHost::onNewConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        const std::optional<uint> uid = localPeerUid(socket->socketDescriptor());
        if (!uid || *uid != static_cast<uint>(::geteuid())) {
            qWarning().noquote() << "[WindowChannel] refused a connection from another user";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        helloBuffers_.insert(socket, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onHelloData(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            if (helloBuffers_.remove(socket) > 0) socket->deleteLater();
        });
        QPointer<QLocalSocket> guard(socket);
        QTimer::singleShot(options_.helloTimeoutMs, this, [this, guard] {
            if (guard && helloBuffers_.remove(guard.data()) > 0) {
                qWarning().noquote() << "[WindowChannel] connection gave no hello in time; closed";
                guard->abort();
                guard->deleteLater();
            }
        });
        if (socket->bytesAvailable() > 0) onHelloData(socket);
    }
}

void WindowHost::onHelloData(QLocalSocket* socket) {
    auto it = helloBuffers_.find(socket);
    if (it == helloBuffers_.end()) return;
    it->append(socket->readAll());
    bool tooLarge = false;
    std::optional<QByteArray> body = WindowLink::takeFrame(*it, WindowLink::kMaxHelloBytes, &tooLarge);
    if (!body && !tooLarge) return;
    QByteArray rest = *it;
    helloBuffers_.erase(it);
    auto refuse = [socket](const char* why) {
        qWarning().noquote() << "[WindowChannel] refused a connection:" << why;
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
    };
    if (tooLarge) return refuse("oversized hello");
    const std::optional<Json> hello = json::parse(*body);
    if (!hello || json::str(*hello, "t") != QLatin1String("hello")) return refuse("no hello");
    const std::optional<QString> secret = json::optStr(hello->value("secret", Json()));
    if (!secret || !sameSecret(secret->toLatin1(), secretHex_)) return refuse("wrong secret");
    const Json idValue = hello->value("window_id", Json());
    if (!idValue.is_number_integer()) return refuse("no window id");
    const qint64 id = idValue.get<qint64>();
    if (id <= 0 || id > std::numeric_limits<int>::max() || !expected_.contains(static_cast<int>(id))) {
        return refuse("unknown window id");
    }
    const int windowId = static_cast<int>(id);
    if (std::shared_ptr<WindowLink> old = links_.value(windowId); old && old->isConnected()) {
        return refuse("window already connected");
    }
    socket->disconnect(this);
    auto link = WindowLink::make(socket, handlers_, windowId, rest);
    Json welcome = Json::object();
    welcome["t"] = "welcome";
    socket->write(WindowLink::frame(welcome));
    socket->flush();
    links_.insert(windowId, link);
    connect(link.get(), &WindowLink::disconnected, this, [this, windowId] {
        // A window this host started is dropped when its process ends.
        if (!processes_.contains(windowId)) dropWindow(windowId);
    });
    Q_EMIT windowConnected(windowId);
}
