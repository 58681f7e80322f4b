#include "core/vault/sandbox_migration_check.h"

#include "core/app_settings/settings_service.h"
#include "core/vault/vault_registry.h"
#include "utils/platform_utils.h"

QCoro::Task<std::optional<SandboxMigrationResult>> checkSandboxMigration(SandboxMigrationCheckDeps deps) {
    if (!deps.sandboxed.value_or(isMacSandbox())) co_return std::nullopt;
    SettingsService& settings = deps.settings ? *deps.settings : SettingsService::instance();
    AppSettings app = co_await settings.loadApp();
    if (app.sandboxMigrationDontShowAgain) co_return std::nullopt;

    VaultRegistry fallback(&settings);
    VaultRegistry& registry = deps.registry ? *deps.registry : fallback;
    QStringList inside;
    const QStringList recent = co_await registry.listRecent();
    for (const QString& p : recent) {
        if (isInsideSandboxContainer(p)) inside << p;
    }
    if (inside.isEmpty() || !deps.showDialog) co_return std::nullopt;

    QCoro::Task<std::optional<SandboxMigrationResult>> shown =
        deps.showDialog(inside, static_cast<int>(app.sandboxMigrationDismissCount));
    const std::optional<SandboxMigrationResult> answer = co_await std::move(shown);
    if (!answer || answer->action == MigrationAction::later) {
        // Read again: the dialog may have run for a while.
        AppSettings latest = co_await settings.loadApp();
        latest.sandboxMigrationDismissCount += 1;
        latest.sandboxMigrationDontShowAgain = answer ? answer->dontShowAgain : false;
        co_await settings.saveApp(latest);
    }
    co_return answer;
}
