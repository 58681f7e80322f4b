#pragma once
// The launch-time offer to move vaults out of an application sandbox
// container. Where the application runs unconfined (as here) there is
// nothing to offer and the check ends at once.
#include <QCoro/QCoroTask>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

class SettingsService;
class VaultRegistry;

enum class MigrationAction { migrate, later };

struct SandboxMigrationResult {
    MigrationAction action = MigrationAction::later;
    bool dontShowAgain = false;
    QMap<QString, QString> migratedPaths;  // old folder -> new folder
};

struct SandboxMigrationCheckDeps {
    // isMacSandbox() when unset.
    std::optional<bool> sandboxed;
    SettingsService* settings = nullptr;  // the process-wide store when null
    VaultRegistry* registry = nullptr;    // a registry over `settings` when null
    // Shows the migration dialog for these folders and the dismissal count.
    std::function<QCoro::Task<std::optional<SandboxMigrationResult>>(QStringList vaultPaths, int dismissCount)>
        showDialog;
};

// Runs the check; the dialog's answer when it was shown, else nothing. A
// postponed or unanswered dialog counts one more dismissal and stores the
// "don't remind me again" choice.
QCoro::Task<std::optional<SandboxMigrationResult>> checkSandboxMigration(SandboxMigrationCheckDeps deps);
