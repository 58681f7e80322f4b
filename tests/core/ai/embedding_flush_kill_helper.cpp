// Child process of the vector-file kill test: opens the vault and flushes its
// embedding store over and over, every vector of round k holding the value k
// and the model "gen-k", printing "flushed k" after each round, until killed.
//   embedding_flush_kill_helper <vault> <password> <iterations> <notes> <dims>
#include "core/ai/embedding/embedding_store.h"
#include "foundation/keychain/vault_keychain.h"
#include "platform/keychain.h"
#include "services/enc_store/encrypted_repo.h"
#include "utils/coro.h"

#include <QtCore/QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 6) return 2;
    const QString vault = QString::fromLocal8Bit(argv[1]);
    const QString password = QString::fromLocal8Bit(argv[2]);
    const int iterations = QString::fromLocal8Bit(argv[3]).toInt();
    const int notes = QString::fromLocal8Bit(argv[4]).toInt();
    const int dims = QString::fromLocal8Bit(argv[5]).toInt();

    auto memory = std::make_unique<MemoryKeychain>();
    VaultKeychain vaultKeychain(memory.get());
    EncryptedRepo::Options options;
    options.newVaultIterations = iterations;
    options.recoveryIterations = iterations;
    options.notePasswordIterations = iterations;
    options.keychain = &vaultKeychain;
    auto prompt = [password](QString) -> QCoro::Task<std::optional<QString>> { co_return password; };
    auto repo = EncryptedRepo::create(prompt, {}, options);
    try {
        coro::waitFor(repo->init(vault));
        EmbeddingStore store;
        coro::waitFor(store.init(vault, EmbeddingSeal::ofRepo(repo)));
        for (int round = 1;; ++round) {
            const QString model = QStringLiteral("gen-%1").arg(round);
            for (int n = 0; n < notes; ++n) {
                store.put(QStringLiteral("note-%1").arg(n), std::vector<float>(size_t(dims), float(round)), model);
            }
            coro::waitFor(store.flush());
            std::fprintf(stdout, "flushed %d\n", round);
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
}
