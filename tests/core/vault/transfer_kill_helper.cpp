// Child process for the kill test: moves every note of the source vault into
// the target vault one after the other, as the note menus' move does (read,
// write into the target, then trash the source), printing each id once it
// is in the trash, until it is killed or done.
//
//   transfer_kill_helper <source> <target>   stdin: source password, target password
#include "core/vault/cross_vault_transfer.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_trash.h"
#include "utils/coro.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTextStream>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) return 2;
    QTextStream in(stdin);
    const QString sourcePw = in.readLine();
    const QString targetPw = in.readLine();
    try {
        auto repo = EncryptedRepo::create([sourcePw](QString) -> QCoro::Task<std::optional<QString>> { co_return sourcePw; });
        coro::waitFor(repo->init(QString::fromLocal8Bit(argv[1])));
        coro::waitFor(repo->ensureUnlocked(QStringLiteral("move")));
        EncryptedRepo::setCurrent(repo);
        const QString target = QString::fromLocal8Bit(argv[2]);
        const SecureBytes mk = coro::waitFor(CrossVaultTransfer::verifyTargetVaultPassword(target, targetPw));
        std::fprintf(stdout, "ready\n");
        std::fflush(stdout);
        for (const IndexRecord& r : coro::waitFor(repo->list())) {
            NoteTransferPackage package = coro::waitFor(CrossVaultTransfer::exportNoteFromCurrentVault(r.id));
            coro::waitFor(CrossVaultTransfer::importNoteToVault(std::move(package), true, mk, target));
            coro::waitFor(repo->trash().moveToTrash(r.id));
            std::fprintf(stdout, "%s\n", qPrintable(r.id));
            std::fflush(stdout);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
}
