#include "core/secure_temp_manager/secure_temp_manager.h"

#include "foundation/io/process_pools.h"
#include "utils/coro.h"
#include "utils/errors.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QUuid>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kRootName = QStringLiteral("tessik_secure_temp");

IoError tempError(const QString& what, const QString& path, int err) {
    const QString reason = QString::fromLocal8Bit(std::strerror(err));
    return IoError(QStringLiteral("Cannot create the private temporary %1 %2: %3").arg(what, path, reason),
                   QStringLiteral("无法创建私有临时%1 %2：%3")
                       .arg(what == QLatin1String("file") ? QStringLiteral("文件") : QStringLiteral("文件夹"), path,
                            reason),
                   QStringLiteral("temp_failed"));
}

// The shared root must be a real folder of this user, or another user could
// have prepared it (a link elsewhere, or a folder they can read).
void ensurePrivateRoot(const QString& root) {
    const QByteArray p = QFile::encodeName(root);
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST) throw tempError(QStringLiteral("folder"), root, errno);
    struct stat st {};
    if (::lstat(p.constData(), &st) != 0) throw tempError(QStringLiteral("folder"), root, errno);
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) throw tempError(QStringLiteral("folder"), root, EPERM);
    if ((st.st_mode & 0777) != 0700) ::chmod(p.constData(), 0700);
}

QString makeTempDir(const QString& parent, const QString& prefix) {
    QByteArray templ = QFile::encodeName(QDir(parent).filePath(prefix + QStringLiteral("XXXXXX")));
    if (!::mkdtemp(templ.data())) throw tempError(QStringLiteral("folder"), parent, errno);
    return QFile::decodeName(templ);
}

bool isRealDir(const QString& path) {
    const QFileInfo fi(path);
    return fi.isDir() && !fi.isSymLink();
}

// A session folder is named "<session>-<pid>-<random>": its process still
// runs (another window, a second start), or it was left by one that ended.
// A name without a process (an older version's) counts as left.
bool ownerRuns(const QString& folderName) {
    const QStringList parts = folderName.split(QLatin1Char('-'));
    if (parts.size() != 3) return false;
    bool ok = false;
    const qint64 pid = parts[1].toLongLong(&ok);
    return ok && pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

QThreadPool* tempPool() {
    static QThreadPool* pool = newProcessPool(1);
    return pool;
}

}  // namespace

SecureTempManager& SecureTempManager::instance() {
    static SecureTempManager manager;
    return manager;
}

SecureTempManager::SecureTempManager(QString systemTemp)
    : systemTemp_(systemTemp.isEmpty() ? QDir::tempPath() : std::move(systemTemp)),
      sessionId_(QUuid::createUuid().toString(QUuid::WithoutBraces).left(8)) {}

QString SecureTempManager::rootPath() const { return QDir(systemTemp_).filePath(kRootName); }

std::optional<QString> SecureTempManager::sessionDir() const {
    QMutexLocker lock(&mutex_);
    return sessionDir_;
}

QString SecureTempManager::sanitizeFileName(const QString& name) {
    QString base = name;
    const qsizetype cut = std::max(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0) base = base.mid(cut + 1);
    QString out;
    for (QChar ch : base) {
        const char16_t c = ch.unicode();
        if (c < 0x20 || c == 0x7f || c == u':') continue;
        out.append(ch);
    }
    out = out.trimmed();
    while (out.startsWith(QLatin1Char('.'))) out.remove(0, 1);  // no hidden files, no "." or ".."
    while (out.toUtf8().size() > 200) out.chop(1);
    return out.isEmpty() ? QStringLiteral("file") : out;
}

QString SecureTempManager::ensureSessionDirLocked() {
    if (sessionDir_ && isRealDir(*sessionDir_)) return *sessionDir_;
    const QString root = rootPath();
    ensurePrivateRoot(root);
    sessionDir_ = makeTempDir(root, sessionId_ + QLatin1Char('-') + QString::number(::getpid()) + QLatin1Char('-'));
    return *sessionDir_;
}

QCoro::Task<QString> SecureTempManager::createTrackedFile(QString name, QString folderPrefix) {
    const QString safe = sanitizeFileName(name);
    const QString prefix = folderPrefix.isEmpty() ? QString() : sanitizeFileName(folderPrefix);
    auto make = [this, safe, prefix] {
        QMutexLocker lock(&mutex_);
        const QString session = ensureSessionDirLocked();
        const QString folder = makeTempDir(session, prefix);
        tracked_.insert(folder);
        const QString path = QDir(folder).filePath(safe);
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) throw tempError(QStringLiteral("file"), path, errno);
        ::fchmod(fd, 0600);
        ::close(fd);
        return path;
    };
    const QString path = co_await coro::inBackground(tempPool(), std::move(make));
    co_return path;
}

void SecureTempManager::removeTrackedFile(const QString& path) {
    if (path.isEmpty()) return;
    const QString folder = QFileInfo(path).absolutePath();
    QMutexLocker lock(&mutex_);
    if (!tracked_.remove(folder)) return;
    if (isRealDir(folder)) QDir(folder).removeRecursively();
}

QCoro::Task<QString> SecureTempManager::writeTrackedFile(QString name, QByteArray bytes, QString folderPrefix) {
    const QString path = co_await createTrackedFile(std::move(name), std::move(folderPrefix));
    auto write = [path, bytes] {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) throw tempError(QStringLiteral("file"), path, errno);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                const int err = errno;
                ::close(fd);
                throw tempError(QStringLiteral("file"), path, err);
            }
            done += n;
        }
        ::fsync(fd);
        ::close(fd);
    };
    co_await coro::inBackground(tempPool(), std::move(write));
    co_return path;
}

QCoro::Task<void> SecureTempManager::setStrictPermissions(QString file) {
    auto change = [file] { ::chmod(QFile::encodeName(file).constData(), 0600); };
    co_await coro::inBackground(tempPool(), std::move(change));
}

QCoro::Task<int> SecureTempManager::cleanupAll() {
    auto clean = [this] {
        QMutexLocker lock(&mutex_);
        int removed = 0;
        for (const QString& folder : std::as_const(tracked_)) {
            if (!isRealDir(folder)) continue;
            if (QDir(folder).removeRecursively()) ++removed;
        }
        tracked_.clear();
        if (sessionDir_ && isRealDir(*sessionDir_)) QDir(*sessionDir_).removeRecursively();
        sessionDir_.reset();
        return removed;
    };
    const int removed = co_await coro::inBackground(tempPool(), std::move(clean));
    qDebug().noquote() << "[SecureTemp] cleaned up" << removed << "folder(s)";
    co_return removed;
}

QCoro::Task<int> SecureTempManager::cleanupOrphans() {
    auto sweep = [this] {
        QMutexLocker lock(&mutex_);
        const QString root = rootPath();
        if (!isRealDir(root)) return 0;
        int removed = 0;
        const auto entries = QDir(root).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QFileInfo& e : entries) {
            if (e.isSymLink() || !e.isDir()) continue;
            if (sessionDir_ && e.absoluteFilePath() == *sessionDir_) continue;
            if (ownerRuns(e.fileName())) continue;
            if (QDir(e.absoluteFilePath()).removeRecursively()) ++removed;
        }
        if (QDir(root).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) QDir().rmdir(root);
        return removed;
    };
    try {
        const int removed = co_await coro::inBackground(tempPool(), std::move(sweep));
        co_return removed;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[SecureTemp] cleanupOrphans failed:" << e.what();
        co_return 0;
    }
}
