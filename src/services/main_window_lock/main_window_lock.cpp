#include "services/main_window_lock/main_window_lock.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSysInfo>
#include <QtCore/QThread>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <algorithm>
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
const QByteArray kEnding = QByteArrayLiteral("ending\n");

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
                // A window that is going would show itself only to vanish.
                if (!ending_) Q_EMIT raiseRequested();
                socket->write(ending_ ? d::kEnding : d::kRaised);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

void MainWindowLock::setEnding() { ending_ = true; }

MainWindowLock::HolderAnswer MainWindowLock::askHolder(int timeoutMs) {
    namespace d = tessik::detail_main_window_lock;
    QDeadlineTimer deadline(std::max(1, timeoutMs));
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(std::max<qint64>(1, deadline.remainingTime()))) return HolderAnswer::none;
    socket.write(d::kRaise);
    socket.waitForBytesWritten(std::max<qint64>(1, deadline.remainingTime()));
    while (!socket.canReadLine() && !deadline.hasExpired() &&
           socket.waitForReadyRead(std::max<qint64>(1, deadline.remainingTime()))) {
    }
    const QByteArray line = socket.canReadLine() ? socket.readLine(64) : QByteArray();
    socket.abort();
    if (line == d::kRaised) return HolderAnswer::raised;
    if (line == d::kEnding) return HolderAnswer::ending;
    return HolderAnswer::none;
}

MainWindowLock::Claim MainWindowLock::claim(std::chrono::milliseconds patience) {
    QDeadlineTimer deadline(patience);
    bool saidEnding = false;
    for (bool first = true;; first = false) {
        if (tryAcquire()) {
            if (!first) qInfo("[MainWindowLock] took the lock once the window before let go of it");
            return Claim::acquired;
        }
        if (!failure_.isEmpty()) return Claim::failed;
        // Short asks between looks at the lock: a holder that is ending lets
        // go while a long ask would still wait for its answer.
        const qint64 left = deadline.remainingTime();
        const HolderAnswer answer = askHolder(int(std::clamp<qint64>(left, 1, 500)));
        if (answer == HolderAnswer::raised) return Claim::raised;
        if (answer == HolderAnswer::ending) saidEnding = true;
        if (deadline.hasExpired()) {
            // One last look: it may have let go during the ask.
            if (tryAcquire()) return Claim::acquired;
            if (!failure_.isEmpty()) return Claim::failed;
            return saidEnding ? Claim::stillEnding : Claim::unresponsive;
        }
        QThread::msleep(std::clamp<qint64>(deadline.remainingTime(), 1, 50));
    }
}

QString MainWindowLock::refusal(Claim claim) const {
    switch (claim) {
    case Claim::failed:
        return QStringLiteral("Tessik Notes cannot start: its lock file cannot be opened (%1).\n"
                              "Tessik Notes 无法启动：无法打开其锁文件（%1）。")
            .arg(failure_);
    case Claim::stillEnding:
        return QStringLiteral("Tessik Notes cannot start yet: the window that was open is still closing. "
                              "Wait until it has closed, then start Tessik Notes again.\n"
                              "Tessik Notes 暂时无法启动：之前打开的窗口仍在关闭。请等它关闭后再启动 Tessik Notes。");
    case Claim::unresponsive:
        return QStringLiteral("Tessik Notes cannot start: it is already running but does not respond. "
                              "Close the running Tessik Notes (or wait for it to end), then start it again.\n"
                              "Tessik Notes 无法启动：它已在运行，但没有响应。请关闭正在运行的 Tessik Notes"
                              "（或等待它结束），然后再启动。");
    case Claim::acquired:
    case Claim::raised:
        break;
    }
    return {};
}
