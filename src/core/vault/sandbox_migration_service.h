#pragma once
// Moving vaults out of an application sandbox container into a folder the
// user chose. Linux builds run unconfined, so there is never anything to
// move: every operation is a no-op that says so in the debug log.
#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <functional>

class SandboxMigrationService {
public:
    using Progress = std::function<void(int copied, int total)>;

    // Whether vaults can sit inside a sandbox container on this system.
    static bool isMigrationNeeded();
    // Copies nothing here: the vault already lives where the user put it.
    static QCoro::Task<void> migrateVault(QString targetPath, Progress progress, QString sourcePath);
    // True when the source vault is in place (nothing was moved).
    static QCoro::Task<bool> verifyMigration(QString sourcePath, QString targetPath);
};
