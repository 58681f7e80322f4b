// Child process of the password-change crash test: opens a vault with the old
// password and changes it to the new one, killing itself with SIGKILL when
// the change reaches the named step (no step: the change runs to the end).
//   rotation_kill_helper <vault> <old> <new> <iterations> [step]
#include "foundation/keychain/vault_keychain.h"
#include "platform/keychain.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/mk_sealed_registry.h"
#include "services/enc_store/rotation.h"
#include "utils/coro.h"

#include <QtCore/QCoreApplication>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 5) return 2;
    const QString vault = QString::fromLocal8Bit(argv[1]);
    const QString oldPassword = QString::fromLocal8Bit(argv[2]);
    const QString newPassword = QString::fromLocal8Bit(argv[3]);
    const int iterations = QString::fromLocal8Bit(argv[4]).toInt();
    const QString stopAt = argc > 5 ? QString::fromLocal8Bit(argv[5]) : QString();

    auto memory = std::make_unique<MemoryKeychain>();
    VaultKeychain vaultKeychain(memory.get());
    MkSealedRegistry::instance().add({QStringLiteral("reminders"), QStringLiteral("*.enc"), false});

    EncryptedRepo::Options options;
    options.newVaultIterations = iterations;
    options.recoveryIterations = iterations;
    options.notePasswordIterations = iterations;
    options.keychain = &vaultKeychain;
    auto prompt = [oldPassword](QString) -> QCoro::Task<std::optional<QString>> { co_return oldPassword; };
    auto repo = EncryptedRepo::create(prompt, {}, options);

    VaultRotation::setRotationStepHook([stopAt](const QString& step) {
        std::fprintf(stdout, "step %s\n", qPrintable(step));
        std::fflush(stdout);
        if (step == stopAt) std::raise(SIGKILL);
    });
    try {
        coro::waitFor(repo->init(vault));
        coro::waitFor(repo->rotation().changeMasterPassword(oldPassword, newPassword));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
