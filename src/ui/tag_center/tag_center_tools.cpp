// The tag center's tools: the dialogs of the sidebar's tools section and
// what the page does when they close.
#include "ui/tag_center/tag_center_page.h"

#include "core/tags/tag_service.h"
#include "ui/tag_center/dialogs/tag_analytics_dialog.h"
#include "ui/tag_center/dialogs/tag_import_export.h"
#include "ui/tag_center/dialogs/tag_recycle_bin.h"
#include "utils/bilingual.h"

namespace tessik::detail_tag_center_tools {

QString tr2(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

}  // namespace tessik::detail_tag_center_tools

namespace dtct = tessik::detail_tag_center_tools;

void TagCenterPage::openMergeWizard() { track(showMergeWizard(std::nullopt)); }

QCoro::Task<void> TagCenterPage::showMergeWizard(std::optional<QStringList> preselected) {
    std::weak_ptr<bool> alive = alive_;
    const QList<TaggedNote> notes = notes_.value_or(QList<TaggedNote>());
    if (notes.isEmpty()) {
        showSnack(dtct::tr2("No notes available for merge operation", "没有可用于合并操作的笔记"));
        co_return;
    }
    std::optional<TagMergeResult> result;
    if (mergeRunner_) {
        auto running = mergeRunner_(preselected, notes);
        result = co_await std::move(running);
    } else {
        QQuickWindow* w = window();
        QPointer<QQuickItem> context = w ? w->contentItem() : nullptr;
        if (!context) co_return;
        auto showing = TagMergeWizard::show(context, preselected, notes);
        result = co_await std::move(showing);
    }
    if (!result || alive.expired() || !isOpen()) co_return;
    loadStatistics();
    loadNoteCounts();
    rebuild();
    QString text = chinese() ? QStringLiteral("合并成功，已更新 %1 篇笔记至「%2」").arg(result->notesUpdated).arg(result->targetTag)
                             : QStringLiteral("Merge complete. %1 notes updated to \"%2\".").arg(result->notesUpdated).arg(result->targetTag);
    if (!result->notDeleted.isEmpty()) {
        // The store kept these: some of their notes could not be changed (locked by a password).
        text += chinese() ? QStringLiteral("；未能删除（部分笔记无法修改）：%1").arg(result->notDeleted.join(QStringLiteral("、")))
                          : QStringLiteral(" Not deleted, as some of their notes could not be changed: %1")
                                .arg(result->notDeleted.join(QStringLiteral(", ")));
    }
    showSnack(text, !result->notDeleted.isEmpty(), result->notDeleted.isEmpty() ? 2500 : 5000);
}

void TagCenterPage::openRecycleBin() { track(showRecycleBin()); }

QCoro::Task<void> TagCenterPage::showRecycleBin() {
    std::weak_ptr<bool> alive = alive_;
    QQuickWindow* w = window();
    QPointer<QQuickItem> context = w ? w->contentItem() : nullptr;
    if (!context) co_return;
    auto showing = TagRecycleBin::show(context);
    co_await std::move(showing);
    if (alive.expired() || !isOpen()) co_return;
    loadStatistics();
    rebuild();
}

void TagCenterPage::openBatchAiTags() { track(showBatchAiTagRecommendDialog()); }

QCoro::Task<void> TagCenterPage::showBatchAiTagRecommendDialog() {
    if (!notes_) co_return;
    std::weak_ptr<bool> alive = alive_;
    QList<TaggedNote> untagged;
    for (const TaggedNote& n : *notes_) {
        if (n.tagsOrNone().isEmpty()) untagged << n;
    }
    if (untagged.isEmpty()) {
        showSnack(dtct::tr2("All notes already have tags", "所有笔记都已打标签"), false, 2000);
        co_return;
    }
    BatchAiTagResult result;
    if (batchRunner_) {
        auto running = batchRunner_(untagged);
        result = co_await std::move(running);
    } else {
        QQuickWindow* w = window();
        QPointer<QQuickItem> context = w ? w->contentItem() : nullptr;
        if (!context) co_return;
        auto showing = BatchAiTagRecommendDialog::show(context, untagged, timers_ ? timers_ : TimerSource::system());
        result = co_await std::move(showing);
    }
    if (alive.expired()) co_return;
    // Handed on even when the page has closed meanwhile: the undo belongs to the page below.
    if (result.transaction && batchApplied_) batchApplied_(result.transaction);
    if (!isOpen()) co_return;
    if (result.applied) {
        loadStatistics();
        loadNoteCounts();
        rebuild();
    }
    if (result.closedByApply) {
        const QString n = QString::number(result.count);
        showSnack(chinese() ? QStringLiteral("已为笔记应用 ") + n + QStringLiteral(" 个标签")
                            : QStringLiteral("Applied ") + n + QStringLiteral(" tags to notes"),
                  false, 2000);
    }
}

void TagCenterPage::openImportExport() {
    QQuickWindow* w = window();
    if (!w) return;
    // The tag updates an import causes refresh the page.
    auto showing = TagImportExportDialog::show(w->contentItem());
    Q_UNUSED(showing)
}

void TagCenterPage::openAnalytics() {
    QQuickWindow* w = window();
    if (!w) return;
    auto showing = TagAnalyticsDialog::show(w->contentItem(), notes_);
    Q_UNUSED(showing)
}
