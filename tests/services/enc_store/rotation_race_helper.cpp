// Child process of the password-change race test: opens a vault and, until it
// is killed, changes the master password back and forth between two
// passwords while index saves run in between.
//   rotation_race_helper <vault> <first password> <second password> <iterations>
// Prints "changed <n>" after each change and "saved <n>" after each save.
#include "foundation/keychain/vault_keychain.h"
#include "platform/keychain.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/rotation.h"
#include "utils/coro.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include <cstdio>

namespace {

QCoro::Task<void> changeForever(std::shared_ptr<EncryptedRepo> repo, QString current, QString other) {
    for (int n = 1;; ++n) {
        co_await repo->rotation().changeMasterPassword(current, other);
        std::swap(current, other);
        std::fprintf(stdout, "changed %d %s\n", n, qPrintable(current));
        std::fflush(stdout);
    }
}

QCoro::Task<void> saveForever(std::shared_ptr<EncryptedRepo> repo, QStringList ids) {
    for (int n = 1;; ++n) {
        const QString title = QStringLiteral("title %1").arg(n);
        // Named, not a temporary in the co_await: g++ 12 destroys such a
        // temporary twice, which frees the title the record still shares.
        EncryptedRepo::Updater retitle = [title](IndexRecord& r) { r.title = title; };
        co_await repo->updateIndexMeta(ids[n % ids.size()], std::move(retitle));
        std::fprintf(stdout, "saved %d\n", n);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 5) return 2;
    const QString vault = QString::fromLocal8Bit(argv[1]);
    const QString first = QString::fromLocal8Bit(argv[2]);
    const QString second = QString::fromLocal8Bit(argv[3]);
    const int iterations = QString::fromLocal8Bit(argv[4]).toInt();

    auto memory = std::make_unique<MemoryKeychain>();
    VaultKeychain vaultKeychain(memory.get());
    EncryptedRepo::Options options;
    options.newVaultIterations = iterations;
    options.recoveryIterations = iterations;
    options.notePasswordIterations = iterations;
    options.keychain = &vaultKeychain;
    auto prompt = [first](QString) -> QCoro::Task<std::optional<QString>> { co_return first; };
    auto repo = EncryptedRepo::create(prompt, {}, options);
    QStringList ids;
    try {
        coro::waitFor(repo->init(vault));
        for (const IndexRecord& r : coro::waitFor(repo->list())) ids << r.id;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    auto fail = [](QCoro::Task<void> t) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "failed: %s\n", e.what());
            QCoreApplication::exit(1);
        }
    };
    fail(changeForever(repo, first, second));
    fail(saveForever(repo, ids));
    return app.exec();
}
