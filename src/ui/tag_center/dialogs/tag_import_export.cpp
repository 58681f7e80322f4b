#include "ui/tag_center/dialogs/tag_import_export.h"

#include "core/tags/tag_export.h"
#include "core/tags/tag_service.h"
#include "platform/file_open_dialog.h"
#include "utils/bilingual.h"
#include "utils/coro.h"
#include "utils/errors.h"
#include "widgets/dialogs/quick_folder_picker.h"

namespace tessik::detail_tag_import_export {

QString tr2(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

}  // namespace tessik::detail_tag_import_export

namespace dtie = tessik::detail_tag_import_export;

TagImportExportState::TagImportExportState(TagServiceV2* store, QObject* parent)
    : DialogController(DialogTheme::current(), parent), store_(store) {
    pickSave_ = [](QString title, QString name) -> QCoro::Task<std::optional<QString>> {
        ensureFileOpenDialog();
        auto picking = FileOpenDialog::instance().pickSaveFile(title, name);
        co_return co_await std::move(picking);
    };
    pickOpen_ = []() -> QCoro::Task<std::optional<QString>> {
        ensureFileOpenDialog();
        auto picking =
            FileOpenDialog::instance().pickFile({dtie::tr2("JSON Files", "JSON 文件"), {QStringLiteral("json")}});
        co_return co_await std::move(picking);
    };
}

TagImportExportState::~TagImportExportState() { *alive_ = false; }

TagServiceV2& TagImportExportState::store() const { return store_ ? *store_ : TagServiceV2::instance(); }

bool TagImportExportState::chinese() const { return interfaceIsChinese(); }

QDateTime TagImportExportState::now() const { return now_ ? now_() : QDateTime::currentDateTime(); }

void TagImportExportState::setStatus(std::optional<QString> text, bool error) {
    status_ = std::move(text);
    statusIsError_ = error;
    Q_EMIT changed();
}

void TagImportExportState::startExport() {
    auto running = exportTags();
    Q_UNUSED(running)
}

void TagImportExportState::startImport() {
    auto running = importTags();
    Q_UNUSED(running)
}

QCoro::Task<void> TagImportExportState::exportTags() {
    if (exporting_) co_return;
    std::weak_ptr<bool> alive = alive_;
    exporting_ = true;
    setStatus(std::nullopt, false);
    std::optional<QString> status;
    bool error = false;
    try {
        const QDateTime at = now();
        const TagExportData data = TagExportData::collect(store(), at);
        const QByteArray bytes = tag_export::encode(data);
        auto picking = pickSave_(dtie::tr2("Export Tags", "导出标签"), tag_export::fileName(at.date()));
        const std::optional<QString> path = co_await std::move(picking);
        if (path && !path->isEmpty()) {
            // Off the UI thread: a large vault's file is written without a stall.
            const QString target = *path;
            auto writing = coro::inBackground(nullptr, [target, bytes] { tag_export::writeFile(target, bytes); });
            co_await std::move(writing);
            status = chinese() ? QStringLiteral("已导出 %1 个标签到 %2").arg(data.tags.size()).arg(target)
                               : QStringLiteral("Exported %1 tags to %2").arg(data.tags.size()).arg(target);
        }
    } catch (...) {
        status = dtie::tr2("Export failed: ", "导出失败：") + failureMessage(std::current_exception());
        error = true;
    }
    if (alive.expired()) co_return;
    exporting_ = false;
    if (!isOpen()) co_return;
    setStatus(status, error);
}

QCoro::Task<void> TagImportExportState::importTags() {
    if (importing_) co_return;
    std::weak_ptr<bool> alive = alive_;
    importing_ = true;
    setStatus(std::nullopt, false);
    std::optional<QString> status;
    bool error = false;
    try {
        auto picking = pickOpen_();
        const std::optional<QString> path = co_await std::move(picking);
        if (path && !path->isEmpty()) {
            const QString source = *path;
            const QDateTime at = now();
            // The whole file is read and checked before anything is merged.
            auto reading = coro::inBackground(nullptr, [source, at] { return tag_export::readFile(source, at); });
            TagExportData data = co_await std::move(reading);
            auto importing = tag_export::importData(store(), std::move(data), at.toMSecsSinceEpoch());
            const TagImportResult r = co_await std::move(importing);
            QString text = chinese() ? QStringLiteral("已导入 %1 个标签，%2 个样式，跳过 %3 个").arg(r.added).arg(r.styles).arg(r.skipped)
                                     : QStringLiteral("Imported %1 tags, %2 styles. %3 skipped.").arg(r.added).arg(r.styles).arg(r.skipped);
            if (!r.errors.isEmpty()) {
                text += QStringLiteral("\nErrors: ") + r.errors.join(QStringLiteral(", "));
                error = true;
            }
            status = text;
        }
    } catch (...) {
        status = dtie::tr2("Import failed: ", "导入失败：") + failureMessage(std::current_exception());
        error = true;
    }
    if (alive.expired()) co_return;
    importing_ = false;
    if (!isOpen()) co_return;
    setStatus(status, error);
}

namespace TagImportExportDialog {

QCoro::Task<void> show(QQuickItem* context) {
    auto* state = new TagImportExportState();
    DialogPresentation how;
    how.dismissOnOutsideTap = true;
    auto showing = runDialog<bool>(context, state, QStringLiteral("ui/tag_center/dialogs/TagImportExportDialog.qml"), how, false);
    co_await std::move(showing);
}

}  // namespace TagImportExportDialog
