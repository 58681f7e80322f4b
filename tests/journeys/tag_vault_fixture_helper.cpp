// Adds tagged notes and a small tag graph to a vault the application made,
// with the application's own store, in a process of its own: the tags work,
// home and 2024 (under work), and the notes Plan (work, 2024), Memo (work),
// Cake (home) and Loose (untagged). The password comes on standard input.
//
//   tag_vault_fixture_helper <folder>        stdin: the vault password
#include "core/tags/tag_service.h"
#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/encrypted_repo.h"
#include "utils/coro.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTextStream>

#include <cstdio>

int main(int argc, char** argv) {
    crypto_core::initForProcess();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: tag_vault_fixture_helper <folder> (password on stdin)\n");
        return 2;
    }
    try {
        QTextStream in(stdin);
        const QString password = in.readLine();
        auto repo = EncryptedRepo::create([password](QString) -> QCoro::Task<std::optional<QString>> { co_return password; });
        coro::waitFor(repo->init(args[1]));
        coro::waitFor(repo->ensureUnlocked(QStringLiteral("fixture")));
        TagServiceV2 store;
        coro::waitFor(store.loadForVault(args[1]));
        coro::waitFor(store.createTag(QStringLiteral("work"), QStringLiteral("work")));
        coro::waitFor(store.createTag(QStringLiteral("home"), QStringLiteral("home")));
        coro::waitFor(store.createTag(QStringLiteral("2024"), QStringLiteral("2024"), {QStringLiteral("work")}));
        const QList<QPair<QString, QStringList>> notes{{QStringLiteral("Plan"), {QStringLiteral("work"), QStringLiteral("2024")}},
                                                       {QStringLiteral("Memo"), {QStringLiteral("work")}},
                                                       {QStringLiteral("Cake"), {QStringLiteral("home")}},
                                                       {QStringLiteral("Loose"), {}}};
        for (const auto& [title, tags] : notes) coro::waitFor(repo->createNote(QStringLiteral("note"), tags, title));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
}
