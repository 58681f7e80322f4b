#include "services/enc_store/vault_context.h"

#include "foundation/keychain/vault_keychain.h"

#include <QtCore/QFile>

#include <algorithm>

#include <sys/stat.h>
#include <time.h>

std::optional<VaultContext::FileStamp> VaultContext::stampOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    FileStamp s;
    s.device = static_cast<qint64>(st.st_dev);
    s.inode = static_cast<qint64>(st.st_ino);
    s.size = static_cast<qint64>(st.st_size);
    s.mtimeNs = static_cast<qint64>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    s.ctimeNs = static_cast<qint64>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    return s;
}

// Times without a fraction of a second come from a coarse clock (up to 2 s).
bool VaultContext::stampSettled(const FileStamp& s) {
    constexpr qint64 kFineSettleNs = 50'000'000;
    constexpr qint64 kCoarseSettleNs = 2'100'000'000;
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const qint64 nowNs = static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    const qint64 newest = std::max(s.mtimeNs, s.ctimeNs);
    const bool coarse = s.mtimeNs % 1'000'000'000 == 0 && s.ctimeNs % 1'000'000'000 == 0;
    return nowNs - newest > (coarse ? kCoarseSettleNs : kFineSettleNs);
}

QCoro::Task<void> VaultContext::writeAtomic(QString path, QByteArray data) const {
    WriteAtomic writer = write;
    co_await writer(std::move(path), std::move(data));
}

VaultKeychain& VaultContext::keychain() const {
    return options.keychain ? *options.keychain : VaultKeychain::instance();
}
