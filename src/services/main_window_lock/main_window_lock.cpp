#include "services/main_window_lock/main_window_lock.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSysInfo>
#include <QtCore/QThread>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
}

MainWindowLock::~MainWindowLock() {
    if (server_) server_->close();
    if (held_) {
        // Removed while still locked: a start that opened it meanwhile finds
        // its file gone and opens afresh.
        ::unlink(QFile::encodeName(lockPath_).constData());
        ::close(fd_);
    }
}

bool MainWindowLock::tryAcquire() {
    if (held_) return true;
    failure_.clear();
    // The kernel drops the flock with its process, so a file left by a
    // holder that died is free again: no age, no process check, and nothing
    // to sync to disk. QLockFile, which earlier builds used, flocks the same
    // file, so the two still keep each other out.
    const QByteArray path = QFile::encodeName(lockPath_);
    for (int attempt = 0; attempt < 5 && !held_; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            failure_ = lockPath_ + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        // The holder before us may have removed the file between our open
        // and our lock; a lock on that file guards nothing.
        struct stat opened {}, named {};
        if (::fstat(fd, &opened) == 0 && ::stat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev &&
            opened.st_ino == named.st_ino) {
            fd_ = fd;
            held_ = true;
        } else {
            ::close(fd);
        }
    }
    if (!held_) return false;
    // It names this process and host for as long as the window lives.
    ::fchmod(fd_, 0600);
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QByteArray names = QByteArray::number(QCoreApplication::applicationPid()) + '\n' + program.toUtf8() + '\n' +
                             QSysInfo::machineHostName().toUtf8() + '\n';
    if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, names.constData(), size_t(names.size()), 0) != names.size()) {
        qWarning("[MainWindowLock] could not name the holder in its lock file");
    }
    return true;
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
