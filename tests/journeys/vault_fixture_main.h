#pragma once
// The frame every vault maker shares: the folder of a vault the application
// made as the first argument, the password on standard input, the vault's
// own store opened and unlocked for `fill`. The process's exit status: 2 when
// the arguments do not fit (`usage` printed), 1 when the filling failed.
#include "services/enc_store/encrypted_repo.h"
#include "utils/coro.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>
#include <QtCore/QTextStream>

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>

namespace vault_fixture {

inline int run(int argc, char** argv, const char* usage, const std::function<bool(const QStringList&)>& argumentsFit,
               const std::function<void(const std::shared_ptr<EncryptedRepo>&, const QStringList&)>& fill) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || !argumentsFit(args)) {
        std::fprintf(stderr, "usage: %s (password on stdin)\n", usage);
        return 2;
    }
    try {
        QTextStream in(stdin);
        const QString password = in.readLine();
        auto repo = EncryptedRepo::create([password](QString) -> QCoro::Task<std::optional<QString>> { co_return password; });
        coro::waitFor(repo->init(args[1]));
        coro::waitFor(repo->ensureUnlocked(QStringLiteral("fixture")));
        fill(repo, args);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
}

}  // namespace vault_fixture
