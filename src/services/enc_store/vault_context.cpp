#include "services/enc_store/vault_context.h"

#include "foundation/keychain/vault_keychain.h"

#include <QtCore/QFile>

#include <sys/stat.h>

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

QCoro::Task<void> VaultContext::writeAtomic(QString path, QByteArray data) const {
    WriteAtomic writer = write;
    co_await writer(std::move(path), std::move(data));
}

VaultKeychain& VaultContext::keychain() const {
    return options.keychain ? *options.keychain : VaultKeychain::instance();
}
