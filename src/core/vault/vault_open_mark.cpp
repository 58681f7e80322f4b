#include "core/vault/vault_open_mark.h"

#include "utils/bilingual.h"
#include "utils/json.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSysInfo>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

struct VaultOpenMark::Taken {
    int fd = -1;
    VaultOpenMarkInfo info;
    ~Taken() {
        if (fd >= 0) ::close(fd);
    }
};

namespace tessik::detail_vault_open_mark {

QString userName() {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name) return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

QByteArray readAll(int fd) {
    QByteArray out;
    char buf[4096];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n <= 0) break;
        out.append(buf, n);
        at += n;
        if (out.size() > 65536) break;
    }
    return out;
}

std::optional<VaultOpenMarkInfo> parse(const QByteArray& text) {
    const std::optional<Json> j = json::parse(text);
    if (!j || !j->is_object()) return std::nullopt;
    VaultOpenMarkInfo info;
    info.user = json::str(*j, "user");
    info.host = json::str(*j, "host");
    info.pid = j->value("pid", qint64(0));
    info.openedMs = j->value("opened_ms", qint64(0));
    info.seenMs = j->value("seen_ms", info.openedMs);
    return info;
}

bool writeInfo(int fd, const VaultOpenMarkInfo& info) {
    Json j = Json::object();
    j["user"] = json::toStd(info.user);
    j["host"] = json::toStd(info.host);
    j["pid"] = info.pid;
    j["opened_ms"] = info.openedMs;
    j["seen_ms"] = info.seenMs;
    const QByteArray text = json::dump(j);
    if (::ftruncate(fd, 0) != 0) return false;
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t n = ::pwrite(fd, text.constData() + done, size_t(text.size() - done), off_t(done));
        if (n <= 0) return false;
        done += n;
    }
    return ::fsync(fd) == 0;
}

// Whether another open of the file holds a lock on it, by asking; for a
// mark this user may only read.
bool heldByAnother(int fd) {
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
    return fl.l_type != F_UNLCK;
}

}  // namespace tessik::detail_vault_open_mark

VaultOpenMark::Outcome VaultOpenMark::take(const QString& vaultDir, qint64 nowMs) {
    namespace d = tessik::detail_vault_open_mark;
    const QByteArray file = QFile::encodeName(QDir(vaultDir).filePath(QLatin1String(kFileName)));
    Outcome out;
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A folder of another user, or one that cannot be written: only
        // whether someone holds it can be told.
        const int ro = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
        if (ro >= 0) {
            if (d::heldByAnother(ro)) out.heldBy = d::parse(d::readAll(ro)).value_or(VaultOpenMarkInfo{});
            ::close(ro);
        }
        return out;
    }
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        out.heldBy = d::parse(d::readAll(fd)).value_or(VaultOpenMarkInfo{});
        ::close(fd);
        return out;
    }
    VaultOpenMarkInfo mine;
    mine.user = d::userName();
    mine.host = QSysInfo::machineHostName();
    mine.pid = qint64(::getpid());
    mine.openedMs = nowMs;
    mine.seenMs = nowMs;
    // The lock was free. A mark of this machine is then one whose process
    // ended; one of another machine that was seen lately may be open there,
    // on a share that passes no locks.
    const std::optional<VaultOpenMarkInfo> before = d::parse(d::readAll(fd));
    if (before && before->host != mine.host && nowMs - before->seenMs < kStaleAfterMs) {
        out.heldBy = *before;
        ::close(fd);
        return out;
    }
    d::writeInfo(fd, mine);
    out.taken = std::make_shared<Taken>();
    out.taken->fd = fd;
    out.taken->info = mine;
    return out;
}

void VaultOpenMark::refresh(const std::shared_ptr<Taken>& taken, qint64 nowMs) {
    if (!taken || taken->fd < 0) return;
    taken->info.seenMs = nowMs;
    tessik::detail_vault_open_mark::writeInfo(taken->fd, taken->info);
}

void VaultOpenMark::release(const std::shared_ptr<Taken>& taken) {
    if (!taken || taken->fd < 0) return;
    // Emptied, not removed: an open of the old file by another app at this
    // moment would lock a file nobody else sees.
    if (::ftruncate(taken->fd, 0) == 0) ::fsync(taken->fd);
    ::close(taken->fd);
    taken->fd = -1;
}

QString VaultOpenMark::describe(const VaultOpenMarkInfo& info) {
    const QString who = info.user.isEmpty() ? bilingual(QStringLiteral("another user"), QStringLiteral("另一位用户")) : info.user;
    const QString where = info.host.isEmpty() ? bilingual(QStringLiteral("another computer"), QStringLiteral("另一台电脑")) : info.host;
    return bilingual(QStringLiteral("%1 on %2").arg(who, where), QStringLiteral("%2 上的 %1").arg(who, where));
}
