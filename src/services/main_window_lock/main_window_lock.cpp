#include "services/main_window_lock/main_window_lock.h"

#include "foundation/io/private_files.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QThread>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace tessik::detail_main_window_lock {

const QByteArray kRaise = QByteArrayLiteral("raise\n");
const QByteArray kRaised = QByteArrayLiteral("raised\n");

// Only this user's processes may ask (the folder is private already).
bool peerIsThisUser(qintptr fd) {
    struct ucred cred {};
    socklen_t len = sizeof(cred);
    if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::getuid();
}

}  // namespace tessik::detail_main_window_lock

MainWindowLock::MainWindowLock(QString supportDir, QString runtimeDir, QObject* parent)
    : QObject(parent), lockPath_(QDir(supportDir).filePath(QStringLiteral("main_window.lock"))) {
    const QByteArray key =
        QCryptographicHash::hash(QDir(supportDir).absolutePath().toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    socketPath_ = QDir(runtimeDir).filePath(QStringLiteral("main-") + QString::fromLatin1(key));
    lock_ = std::make_unique<QLockFile>(lockPath_);
    // Held for the life of the window: never stale by age, only when its
    // process is gone.
    lock_->setStaleLockTime(0);
}

MainWindowLock::~MainWindowLock() {
    if (server_) server_->close();
    if (held_) lock_->unlock();
}

bool MainWindowLock::tryAcquire() {
    if (held_) return true;
    // tryLock takes over the file of a holder whose process is gone.
    held_ = lock_->tryLock(0);
    // It names this process and host for as long as the window lives.
    if (held_) private_files::narrow(lockPath_);
    return held_;
}

bool MainWindowLock::listen() {
    if (!held_) return false;
    if (!server_) {
        server_ = new QLocalServer(this);
        // No access option: the socket's folder is private and answer()
        // checks each peer, and with one Qt binds in a temporary folder of
        // its own and moves the socket out, a folder made on every start.
        connect(server_, &QLocalServer::newConnection, this, &MainWindowLock::answer);
    }
    // A socket file left behind belongs to a holder that is gone: we hold the lock.
    QLocalServer::removeServer(socketPath_);
    return server_->listen(socketPath_);
}

void MainWindowLock::answer() {
    namespace d = tessik::detail_main_window_lock;
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!d::peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > 64) socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(64);
            if (line == d::kRaise) {
                Q_EMIT raiseRequested();
                socket->write(d::kRaised);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

bool MainWindowLock::askHolderToRaise(int timeoutMs) {
    namespace d = tessik::detail_main_window_lock;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath_);
        if (socket.waitForConnected(std::max<qint64>(1, std::min<qint64>(500, deadline.remainingTime())))) {
            socket.write(d::kRaise);
            socket.waitForBytesWritten(1000);
            while (!socket.canReadLine() && socket.waitForReadyRead(std::max<qint64>(1, deadline.remainingTime()))) {
            }
            const bool confirmed = socket.canReadLine() && socket.readLine(64) == d::kRaised;
            socket.disconnectFromServer();
            if (confirmed) return true;
        }
        QThread::msleep(50);
    }
    return false;
}
