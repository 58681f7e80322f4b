#pragma once
// Floors that benchmarks measure themselves against: the same bytes sealed
// with raw OpenSSL and written the way our atomic writer does (temporary
// file, fsync, rename, directory fsync), with nothing of ours in between.
#include "foundation/crypto/secure_bytes.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QString>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace bench_floor {

// Nonce, tag and ciphertext of `plain` under AES-256-GCM.
inline QByteArray rawSeal(const SecureBytes& key, const QByteArray& plain) {
    QByteArray out(28 + plain.size(), Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    RAND_bytes(nonce, 12);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0, fin = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce);
    EVP_EncryptUpdate(ctx, nonce + 28, &len, reinterpret_cast<const unsigned char*>(plain.constData()),
                      static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(ctx, nonce + 28 + len, &fin);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, nonce + 12);
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

inline void rawSealAndAtomicWrite(const SecureBytes& key, const QByteArray& plain, const QString& path) {
    const QByteArray sealed = rawSeal(key, plain);
    const QByteArray tmp = QFile::encodeName(path + QStringLiteral(".tmp"));
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) std::abort();
    bool ok = ::write(fd, sealed.constData(), sealed.size()) == sealed.size();
    ok = ok && ::fsync(fd) == 0;
    ::close(fd);
    ok = ok && ::rename(tmp.constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok) std::abort();
    const int dirFd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    ::fsync(dirFd);
    ::close(dirFd);
}

// The file's bytes read whole and opened from rawSeal's layout; empty when
// they do not open.
inline QByteArray rawReadAndOpen(const SecureBytes& key, const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray sealed = f.readAll();
    if (sealed.size() < 28) return {};
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    QByteArray plain(sealed.size() - 28, Qt::Uninitialized);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0, fin = 0;
    EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce);
    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &len, nonce + 28, static_cast<int>(plain.size()));
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, const_cast<unsigned char*>(nonce + 12));
    const bool ok = EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + len, &fin) == 1;
    EVP_CIPHER_CTX_free(ctx);
    return ok ? plain : QByteArray();
}

}  // namespace bench_floor
