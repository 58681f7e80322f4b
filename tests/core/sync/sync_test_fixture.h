#pragma once
// A vault folder, an in-memory remote and the engine's shared context, for
// the tests of the sync engine's parts.
#include "core/sync/encrypted_index_codec.h"
#include "core/sync/memory_sync_client.h"
#include "core/sync/sync_engine_context.h"
#include "foundation/crypto/crypto_core.h"
#include "support/coro.h"
#include "utils/clock.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <array>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>

namespace sync_test {

inline QCoro::Task<SecureBytes> giveKey(SecureBytes key) { co_return key; }

// A codec whose key is `key`, as if the open vault's master key.
inline std::shared_ptr<EncryptedIndexCodec> codecFor(const SecureBytes& key) {
    return std::make_shared<EncryptedIndexCodec>([key] { return giveKey(key); }, [] {});
}

inline QString sha256Hex(const QByteArray& bytes) { return crypto_core::sha256Hex(bytes); }

class SyncFixture : public ::testing::Test {
protected:
    static constexpr qint64 kNow = 1'750'000'000'000;
    static constexpr qint64 kDay = 24LL * 3600 * 1000;

    void SetUp() override {
        vault = QDir(tmp.path()).filePath(QStringLiteral("vault"));
        QDir().mkpath(vault + QStringLiteral("/notes"));
        ctx = std::make_shared<SyncEngineContext>();
        ctx->client = client;
        ctx->codec = codec;
        ctx->vaultId = QStringLiteral("v1");
        ctx->vaultDir = vault;
        ctx->clock = clock;
        ctx->callbacks.onLog = [this](const QString& m) { logs << m; };
        ctx->callbacks.onError = [this](const QString& m) { errors << m; };
        ctx->callbacks.onProgress = [this](int a, int b, int c, int d) { progress.push_back({a, b, c, d}); };
    }

    void TearDown() override {
        drainPendingWork([] {});
    }

    QString path(const QString& rel) const { return vault + QLatin1Char('/') + rel; }
    void write(const QString& rel, const QByteArray& bytes) const {
        QDir().mkpath(QFileInfo(path(rel)).absolutePath());
        QFile f(path(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(rel);
        f.write(bytes);
    }
    QByteArray read(const QString& rel) const {
        QFile f(path(rel));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool exists(const QString& rel) const { return QFileInfo::exists(path(rel)); }
    // Sets the file's modification time to `ms`.
    void touchAt(const QString& rel, qint64 ms) const {
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = ms / 1000;
        times[0].tv_nsec = times[1].tv_nsec = (ms % 1000) * 1000000;
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path(rel)).constData(), times, 0), 0);
    }
    MemorySyncClient::Remote& remote() { return client->remote(QStringLiteral("v1")); }
    // The sealed remote index, opened.
    Json remoteIndex() {
        if (!remote().index) return Json();
        return runSync(codec->decodeAsync(*remote().index));
    }

    QTemporaryDir tmp;
    QString vault;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kNow);
    std::shared_ptr<MemorySyncClient> client = std::make_shared<MemorySyncClient>();
    SecureBytes key = crypto_core::randKey();
    std::shared_ptr<EncryptedIndexCodec> codec = codecFor(key);
    std::shared_ptr<SyncEngineContext> ctx;
    QStringList logs;
    QStringList errors;
    std::vector<std::array<int, 4>> progress;
};

}  // namespace sync_test
