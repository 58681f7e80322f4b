#include "import/whole_vault_import.h"

#include "core/backup/backup_restore.h"
#include "core/vault/vault_folder_checks.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

bool whole_vault_import::looksLikePackage(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = f.read(4);
    return head.size() >= 4 && head.startsWith("PK");
}

bool whole_vault_import::insideVault(const QString& folder, const QString& vault) {
    auto resolved = [](const QString& p) {
        // A folder still to be made: its nearest existing parent decides.
        QFileInfo info(QDir::cleanPath(QDir(p).absolutePath()));
        QStringList rest;
        while (!info.exists() && info.absoluteFilePath() != info.absolutePath()) {
            rest.prepend(info.fileName());
            info = QFileInfo(info.absolutePath());
        }
        const QString base = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
        return QDir::cleanPath(rest.isEmpty() ? base : base + QLatin1Char('/') + rest.join(QLatin1Char('/')));
    };
    const QString f = resolved(folder);
    const QString v = resolved(vault);
    return f == v || f.startsWith(v + QLatin1Char('/'));
}

QCoro::Task<WholeVaultImportOutcome> importWholeVaultPackage(WholeVaultImportSteps steps) {
    auto report = [&steps](const QString& text) {
        if (steps.report) steps.report(text);
    };
    std::optional<QString> file;
    std::optional<QString> folder;
    try {
        file = co_await steps.chooseFile();
    } catch (const std::exception&) {
        report(bilingual(QStringLiteral("Dialog launch failed: Filename contains illegal characters or system restriction"),
                         QStringLiteral("对话框启动失败：文件名包含非法字符或系统限制")));
        co_return WholeVaultImportOutcome::failed;
    }
    if (!file || file->isEmpty()) co_return WholeVaultImportOutcome::cancelled;
    if (!whole_vault_import::looksLikePackage(*file)) {
        report(bilingual(QStringLiteral("Not a valid backup package (nbk/zip)"), QStringLiteral("不是有效的备份包（nbk/zip）")));
        co_return WholeVaultImportOutcome::refused;
    }
    try {
        folder = co_await steps.chooseFolder();
    } catch (const std::exception&) {
        folder.reset();
    }
    if (!folder || folder->isEmpty()) co_return WholeVaultImportOutcome::cancelled;
    if (steps.openVaultFolder && whole_vault_import::insideVault(*folder, *steps.openVaultFolder)) {
        report(bilingual(QStringLiteral("The open vault cannot take a package: choose a folder outside it"),
                         QStringLiteral("不能导入到当前打开的笔记库：请选择库以外的文件夹")));
        co_return WholeVaultImportOutcome::refused;
    }

    // A folder holding a vault already would get this one's keys over its
    // notes: the user says so first.
    bool holdsVault = false;
    try {
        holdsVault = isVaultRoot(*folder);
    } catch (...) {
        report(bilingual(QStringLiteral("Import failed: "), QStringLiteral("导入失败：")) + failureMessage(std::current_exception()));
        co_return WholeVaultImportOutcome::failed;
    }
    if (holdsVault) {
        bool unpack = false;
        try {
            unpack = steps.askUnpackOverVault && co_await steps.askUnpackOverVault(*folder);
        } catch (const std::exception&) {
            unpack = false;
        }
        if (!unpack) co_return WholeVaultImportOutcome::cancelled;
    }

    // The chosen folder takes the package: made when missing, and otherwise
    // its files of the same names replaced and the others left.
    RestoreOptions options;
    options.archivePath = *file;
    const QFileInfo target(QDir::cleanPath(*folder));
    options.destinationDir = target.absolutePath();
    options.folderName = target.fileName();
    options.intoChosenFolder = true;
    options.identityTaken = steps.identityTaken;
    std::exception_ptr failure;
    RestoreResult restored;
    try {
        restored = co_await restoreBackup(std::move(options));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        report(bilingual(QStringLiteral("Import failed: "), QStringLiteral("导入失败：")) + failureMessage(failure));
        co_return WholeVaultImportOutcome::failed;
    }
    bool switchNow = false;
    try {
        switchNow = steps.askSwitch && co_await steps.askSwitch(restored.vaultPath);
    } catch (const std::exception&) {
        switchNow = false;
    }
    if (switchNow && steps.openVault) {
        try {
            co_await steps.openVault(restored.vaultPath);
        } catch (const std::exception&) {
            // Opening reports its own failures; the vault is imported either way.
        }
    } else {
        report(bilingual(QStringLiteral("Backup imported. You can switch to it later."),
                         QStringLiteral("已导入备份，可在稍后手动切换到该库")));
    }
    co_return WholeVaultImportOutcome::imported;
}
