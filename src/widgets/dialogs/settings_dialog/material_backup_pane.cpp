#include "widgets/dialogs/settings_dialog/material_backup_pane.h"

#include "core/sticker/material_library_backup.h"
#include "core/sticker/material_library_service.h"
#include "foundation/io/atomic_file.h"
#include "platform/file_open_dialog.h"
#include "utils/bilingual.h"
#include "utils/coro.h"
#include "utils/errors.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QFile>

namespace tessik::detail_material_backup_pane {

FileKinds zipKinds() { return FileKinds{bilingual(QStringLiteral("ZIP archive"), QStringLiteral("ZIP 压缩包")), {QStringLiteral("zip")}}; }

}  // namespace tessik::detail_material_backup_pane

namespace dmbp = tessik::detail_material_backup_pane;

MaterialBackupPaneState::MaterialBackupPaneState(SettingsPaneContext& context, MaterialLibraryService* library,
                                                 std::function<qint64()> nowMs, QObject* parent)
    : QObject(parent), context_(context), library_(library), nowMs_(std::move(nowMs)) {}

MaterialLibraryService& MaterialBackupPaneState::library() const {
    return library_ ? *library_ : MaterialLibraryService::instance();
}

void MaterialBackupPaneState::say(std::optional<QString> text, bool ok) {
    message_ = std::move(text);
    ok_ = ok;
    Q_EMIT changed();
}

QString MaterialBackupPaneState::unavailable() const {
    return bilingual(QStringLiteral("Material Library is unavailable — the device keychain may not be ready."),
                     QStringLiteral("素材库当前不可用 — 设备密钥环可能未就绪。"));
}

void MaterialBackupPaneState::exportBackup() { QCoro::connect(runExport(), this, [] {}); }

void MaterialBackupPaneState::importBackup() { QCoro::connect(runImport(), this, [] {}); }

QCoro::Task<void> MaterialBackupPaneState::runExport() {
    if (exporting_ || importing_) co_return;
    std::weak_ptr<bool> alive = context_.alive();
    exporting_ = true;
    say(std::nullopt, false);
    const auto finish = [this, alive](std::optional<QString> text, bool ok) {
        if (alive.expired()) return;
        exporting_ = false;
        say(std::move(text), ok);
    };
    MaterialLibraryService& lib = library();
    if (!lib.isReady() || !FileOpenDialog::hasInstance()) {
        finish(unavailable(), false);
        co_return;
    }
    try {
        const qint64 now = nowMs_ ? nowMs_() : QDateTime::currentMSecsSinceEpoch();
        auto picking = FileOpenDialog::instance().pickSaveFile(
            bilingual(QStringLiteral("Export Material Library backup"), QStringLiteral("导出素材库备份")),
            QStringLiteral("material_library_backup_%1.zip").arg(now), dmbp::zipKinds());
        const std::optional<QString> path = co_await std::move(picking);
        if (alive.expired()) co_return;
        if (!path || path->trimmed().isEmpty()) {
            finish(std::nullopt, false);
            co_return;
        }
        const QList<MaterialLibraryItem> items = co_await lib.listItems();
        if (items.isEmpty()) {
            finish(bilingual(QStringLiteral("Material Library is empty — nothing to export."), QStringLiteral("素材库为空，没有需要导出的内容。")),
                   false);
            co_return;
        }
        MaterialLibraryBackup backup(lib);
        auto exporting = backup.exportZip();
        const std::optional<QByteArray> zip = co_await std::move(exporting);
        if (!zip || zip->isEmpty()) throw StateError(unavailable());
        co_await AtomicWriter().write(path->trimmed(), *zip);
        finish(bilingual(QStringLiteral("Material Library exported."), QStringLiteral("素材库已导出。")), true);
    } catch (...) {
        const QString why = failureMessage(std::current_exception());
        qDebug().noquote() << "[settings] Material Library export failed: " + why;
        finish(bilingual(QStringLiteral("Export failed: "), QStringLiteral("导出失败：")) + why, false);
    }
}

QCoro::Task<void> MaterialBackupPaneState::runImport() {
    if (exporting_ || importing_) co_return;
    std::weak_ptr<bool> alive = context_.alive();
    importing_ = true;
    say(std::nullopt, false);
    const auto finish = [this, alive](std::optional<QString> text, bool ok) {
        if (alive.expired()) return;
        importing_ = false;
        say(std::move(text), ok);
    };
    MaterialLibraryService& lib = library();
    if (!lib.isReady() || !FileOpenDialog::hasInstance()) {
        finish(unavailable(), false);
        co_return;
    }
    const QString failed = bilingual(QStringLiteral("Import failed: "), QStringLiteral("导入失败："));
    try {
        auto picking = FileOpenDialog::instance().pickFile(dmbp::zipKinds());
        const std::optional<QString> path = co_await std::move(picking);
        if (alive.expired()) co_return;
        if (!path || path->trimmed().isEmpty()) {
            finish(std::nullopt, false);
            co_return;
        }
        const QString tooLarge = bilingual(QStringLiteral("the file is too large for a library backup"), QStringLiteral("文件过大，不是素材库备份"));
        auto read = [file = path->trimmed(), tooLarge] {
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly)) throw IoError(f.errorString());
            // A library holds at most 100 images of 2 MiB: anything far larger is no backup of it.
            if (f.size() > MaterialLibraryBackup::kMaxArchiveBytes) throw IoError(tooLarge);
            return f.readAll();
        };
        auto reading = coro::inBackground(std::move(read));
        QByteArray bytes = co_await std::move(reading);
        MaterialLibraryBackup backup(lib);
        auto importing = backup.importZip(std::move(bytes));
        const MaterialLibraryBackupReport r = co_await std::move(importing);
        if (r.error) {
            qDebug().noquote() << "[settings] Material Library import failed: " + *r.error;
            finish(failed + *r.error, false);
            co_return;
        }
        finish(bilingual(QStringLiteral("Import complete: %1 added · %2 skipped · %3 failed."),
                         QStringLiteral("导入完成：新增 %1 · 跳过 %2 · 失败 %3。"))
                   .arg(r.imported)
                   .arg(r.skipped)
                   .arg(r.failed),
               true);
    } catch (...) {
        const QString why = failureMessage(std::current_exception());
        qDebug().noquote() << "[settings] Material Library import failed: " + why;
        finish(failed + why, false);
    }
}
