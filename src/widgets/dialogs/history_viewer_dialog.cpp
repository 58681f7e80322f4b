#include "widgets/dialogs/history_viewer_dialog.h"

#include "services/enc_store/encrypted_repo.h"
#include "services/file_service/file_service.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>

namespace tessik::detail_history_viewer_dialog {

QCoro::Task<std::optional<Json>> readStoredDocument(QString noteId) {
    try {
        std::shared_ptr<EncryptedRepo> repo = EncryptedRepo::to();
        if (!repo) co_return std::nullopt;
        std::optional<Json> doc =
            co_await repo->readPrimaryJson(noteId, std::nullopt, FileService::instance().getCachedNpPassword(noteId));
        co_return doc;
    } catch (...) {
        // The comparison then says the content is not available.
    }
    co_return std::nullopt;
}

QString errorText(const std::exception_ptr& failure) { return failureMessage(failure); }

// True when the last choice (the action) is taken.
QCoro::Task<bool> confirmOver(QPointer<QQuickItem> where, ConfirmDialogOptions options) {
    const QString action = options.choices.isEmpty() ? QString() : options.choices.last().id;
    if (!where) co_return false;
    const QString chosen = co_await showConfirmDialog(where.data(), std::move(options));
    co_return chosen == action;
}

QCoro::Task<bool> refuse() { co_return false; }

}  // namespace tessik::detail_history_viewer_dialog

namespace dhv = tessik::detail_history_viewer_dialog;

HistoryViewerDialogState::HistoryViewerDialogState(HistoryViewerInputs inputs, HistoryViewerDeps deps,
                                                   DialogColors colors, QObject* parent)
    : DialogController(std::move(colors), parent), inputs_(std::move(inputs)), deps_(std::move(deps)) {
    if (!deps_.history) deps_.history = NoteHistoryService::current();
    if (!deps_.readCurrent) deps_.readCurrent = [](QString id) { return dhv::readStoredDocument(std::move(id)); };
    if (!deps_.clock) deps_.clock = Clock::system();
    if (!deps_.confirm) deps_.confirm = [](ConfirmDialogOptions) { return dhv::refuse(); };
    const std::pair<const char*, std::pair<const char*, const char*>> texts[] = {
        {"title", {"Note History", "笔记历史"}},
        {"back", {"Back", "返回"}},
        {"close", {"Close", "关闭"}},
        {"retry", {"Retry", "重试"}},
        {"empty", {"No history snapshots available", "暂无历史快照"}},
        {"emptyHint", {"Snapshots are automatically saved when you edit", "编辑时会自动保存快照"}},
        {"selectVersion", {"Select a version to compare", "选择一个版本进行对比"}},
        {"unavailable", {"Content not available", "内容不可用"}},
        {"comparing", {"Comparing", "对比中"}},
        {"current", {"Current", "当前版本"}},
        {"delete", {"Delete", "删除"}},
        {"markImportant", {"Mark as important", "标记为重要"}},
        {"unmarkImportant", {"Remove important mark", "取消重要标记"}},
        {"restore", {"Restore this version", "恢复此版本"}},
    };
    for (const auto& [key, pair] : texts) texts_[QString::fromLatin1(key)] = dialogText(pair.first, pair.second);
    connect(this, &DialogController::layoutChanged, this, &HistoryViewerDialogState::changed);
}

HistoryViewerDialogState::~HistoryViewerDialogState() = default;

// ---- Formats ---------------------------------------------------------------------

QString HistoryViewerDialogState::formatDateKey(const QDateTime& entry, const QDateTime& now) {
    const QDate day = entry.date();
    const QDate today = now.date();
    if (day == today) return dialogText("Today", "今天");
    // The calendar's day before: midnight less 24 hours is two days back
    // after a night that lost an hour to daylight saving.
    const QDate yesterday = today.addDays(-1);
    if (day == yesterday) return dialogText("Yesterday", "昨天");
    if (entry.msecsTo(now) / (86400LL * 1000) < 7) {
        return bilingual(QLocale(QLocale::English).toString(day, QStringLiteral("dddd")),
                         QLocale(QLocale::Chinese, QLocale::China).toString(day, QStringLiteral("dddd")));
    }
    return bilingual(QLocale(QLocale::English).toString(day, QStringLiteral("MMM d")),
                     QStringLiteral("%1月%2日").arg(day.month()).arg(day.day()));
}

QString HistoryViewerDialogState::formatDateTime(const QDateTime& t) {
    return bilingual(QLocale(QLocale::English).toString(t, QStringLiteral("MMM d HH:mm")),
                     QStringLiteral("%1月%2日 ").arg(t.date().month()).arg(t.date().day()) + t.toString(QStringLiteral("HH:mm")));
}

QString HistoryViewerDialogState::triggerLabel(const QString& trigger) {
    if (trigger == QLatin1String("manual")) return dialogText("Manual save", "手动保存");
    if (trigger == QLatin1String("periodic")) return dialogText("Periodic checkpoint", "定期检查点");
    if (trigger == QLatin1String("focusLoss")) return dialogText("Focus loss", "焦点丢失");
    if (trigger == QLatin1String("beforeSwitch")) return dialogText("Before switch", "切换前");
    if (trigger == QLatin1String("exit")) return dialogText("Exit", "退出");
    if (trigger == QLatin1String(NoteHistoryService::kBeforeRestore)) return dialogText("Before restore", "恢复前");
    if (trigger == QLatin1String(NoteHistoryService::kBeforeSync)) return dialogText("Before sync", "同步前");
    return trigger;
}

QString HistoryViewerDialogState::formatSize(qint64 bytes) {
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
    if (bytes > 1048575) return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

// ---- What the view shows ---------------------------------------------------------

QString HistoryViewerDialogState::headerTitle() const {
    if (compact() && selected_) return formatDateTime(selected_->time());
    return texts_.value(QStringLiteral("title")).toString() + QStringLiteral(" · ") + inputs_.noteTitle;
}

QString HistoryViewerDialogState::countText() const {
    if (!history_ || showBack()) return {};
    return QString::number(entryCount()) + dialogText(" snapshots", " 个快照");
}

QVariantList HistoryViewerDialogState::rows() const {
    QVariantList out;
    if (!history_) return out;
    const QDateTime now = deps_.clock->nowLocal();
    // Groups in the order each is first met; entries keep their stored order.
    QList<std::pair<QString, QVariantList>> groups;
    for (const SnapshotMeta& s : history_->snapshots) {
        const QDateTime t = s.time();
        const QString key = formatDateKey(t, now);
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == key; });
        if (it == groups.end()) {
            groups.append({key, {}});
            it = groups.end() - 1;
        }
        QVariantMap entry;
        entry[QStringLiteral("kind")] = QStringLiteral("entry");
        entry[QStringLiteral("filename")] = s.filename;
        entry[QStringLiteral("time")] = t.toString(QStringLiteral("HH:mm"));
        entry[QStringLiteral("subtitle")] = triggerLabel(s.trigger) + QStringLiteral(" · ") + formatSize(s.size);
        entry[QStringLiteral("important")] = s.important;
        entry[QStringLiteral("selected")] = selected_ && selected_->filename == s.filename;
        it->second.append(entry);
    }
    for (const auto& [key, entries] : groups) {
        QVariantMap heading;
        heading[QStringLiteral("kind")] = QStringLiteral("heading");
        heading[QStringLiteral("label")] = key;
        out.append(heading);
        out.append(entries);
    }
    return out;
}

QString HistoryViewerDialogState::comparison() const {
    if (!selected_) return QStringLiteral("none");
    if (snapshotLoading_) return QStringLiteral("loading");
    if (selectedContent_ && currentContent_) return QStringLiteral("diff");
    return QStringLiteral("unavailable");
}

QString HistoryViewerDialogState::comparingLabel() const {
    if (!selected_) return {};
    return texts_.value(QStringLiteral("comparing")).toString() + QStringLiteral(": ") + formatDateTime(selected_->time()) +
           QStringLiteral(" ↔ ") + texts_.value(QStringLiteral("current")).toString();
}

void HistoryViewerDialogState::recomputeDiff() {
    diffView_.clear();
    stats_ = DiffStats();
    if (comparison() != QLatin1String("diff")) return;
    // Old text is the stored version, new text the current content: added
    // lines are those a restore would take away.
    const QList<DiffLineData> lines = computeLcsDiff(extractTextFromDraft(*selectedContent_), extractTextFromDraft(*currentContent_));
    stats_ = computeDiffStats(lines);
    for (const DiffLineData& l : lines) {
        QVariantMap row;
        const bool added = l.type == DiffType::added;
        const bool removed = l.type == DiffType::removed;
        row[QStringLiteral("kind")] = added ? QStringLiteral("added") : removed ? QStringLiteral("removed") : QStringLiteral("unchanged");
        row[QStringLiteral("text")] = (added ? QStringLiteral("+ ") : removed ? QStringLiteral("- ") : QStringLiteral("  ")) + l.text;
        diffView_.append(row);
    }
}

void HistoryViewerDialogState::showFailure(const QString& text) {
    snackText_ = dialogText("Operation failed: ", "操作失败: ") + text;
    Q_EMIT changed();
}

// ---- Operations ------------------------------------------------------------------

QCoro::Task<void> HistoryViewerDialogState::load() {
    std::weak_ptr<bool> alive = alive_;
    loading_ = true;
    error_.reset();
    Q_EMIT changed();
    std::optional<HistoryMeta> loaded;
    std::optional<Json> current;
    std::optional<QString> failure;
    try {
        if (!deps_.history) {
            throw StateError(QStringLiteral("Note history is not available"), QStringLiteral("笔记历史不可用"));
        }
        // Both at once: the current content's read does not wait for the index.
        QCoro::Task<std::optional<Json>> reading = deps_.readCurrent(inputs_.noteId);
        QCoro::Task<HistoryMeta> listing = deps_.history->getHistory(inputs_.vaultPath, inputs_.noteId);
        loaded = co_await std::move(listing);
        current = co_await std::move(reading);
    } catch (...) {
        failure = dhv::errorText(std::current_exception());
    }
    if (alive.expired() || !isOpen()) co_return;
    loading_ = false;
    if (failure) {
        error_ = *failure;
        Q_EMIT changed();
        co_return;
    }
    history_ = std::move(loaded);
    currentContent_ = std::move(current);
    selected_.reset();
    selectedContent_.reset();
    recomputeDiff();
    Q_EMIT changed();
    // A compact dialog opens on its list; a wide one compares the newest version at once.
    if (history_ && !history_->snapshots.isEmpty() && wide()) co_await select(history_->snapshots.first().filename);
}

QCoro::Task<void> HistoryViewerDialogState::select(QString filename) {
    if (!history_) co_return;
    const auto it = std::find_if(history_->snapshots.cbegin(), history_->snapshots.cend(),
                                 [&](const SnapshotMeta& s) { return s.filename == filename; });
    if (it == history_->snapshots.cend()) co_return;
    std::weak_ptr<bool> alive = alive_;
    selected_ = *it;
    selectedContent_.reset();
    snapshotLoading_ = true;
    recomputeDiff();
    Q_EMIT changed();
    std::optional<Json> doc;
    std::optional<QString> failure;
    try {
        QCoro::Task<Json> loading = deps_.history->loadSnapshot(filename, inputs_.noteId, inputs_.vaultPath);
        doc = co_await std::move(loading);
    } catch (...) {
        failure = dhv::errorText(std::current_exception());
    }
    // Quick clicks through the list show only the last one chosen.
    if (alive.expired() || !isOpen() || !selected_ || selected_->filename != filename) co_return;
    snapshotLoading_ = false;
    if (failure) {
        error_ = dialogText("Failed to load snapshot: ", "加载快照失败：") + *failure;
    } else {
        selectedContent_ = std::move(doc);
    }
    recomputeDiff();
    Q_EMIT changed();
}

QCoro::Task<bool> HistoryViewerDialogState::runBusy(std::function<QCoro::Task<void>()> work) {
    std::weak_ptr<bool> alive = alive_;
    busy_ = true;
    Q_EMIT changed();
    std::optional<QString> failure;
    try {
        QCoro::Task<void> running = work();
        co_await std::move(running);
    } catch (...) {
        failure = dhv::errorText(std::current_exception());
    }
    if (alive.expired()) co_return false;
    busy_ = false;
    if (failure) {
        showFailure(*failure);
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> HistoryViewerDialogState::restore() {
    if (!selected_ || !selectedContent_ || busy_) co_return;
    std::weak_ptr<bool> alive = alive_;
    ConfirmDialogOptions question;
    question.title = dialogText("Restore this version", "恢复此版本");
    question.text = dialogText("Restore this version? Current content will be replaced.", "恢复此版本？当前内容将被替换。");
    question.choices = {ConfirmChoice{QStringLiteral("cancel"), dialogText("Cancel", "取消")},
                        ConfirmChoice{QStringLiteral("restore"), dialogText("Restore this version", "恢复此版本"), QStringLiteral("filled")}};
    QCoro::Task<bool> asking = deps_.confirm(question);
    const bool yes = co_await std::move(asking);
    if (!yes || alive.expired() || !isOpen() || !selectedContent_) co_return;
    Json doc = *selectedContent_;
    std::function<QCoro::Task<void>()> work = [this, doc = std::move(doc)]() mutable -> QCoro::Task<void> {
        if (inputs_.onRestore) return inputs_.onRestore(std::move(doc));
        return []() -> QCoro::Task<void> { co_return; }();
    };
    QCoro::Task<bool> running = runBusy(std::move(work));
    const bool done = co_await std::move(running);
    if (!done || alive.expired()) co_return;
    const std::function<void(QString)> message = deps_.showMessage;
    if (isOpen()) finish();
    if (message) message(dialogText("Version restored successfully", "版本已成功恢复"));
}

QCoro::Task<void> HistoryViewerDialogState::toggleImportant() {
    if (!selected_ || !history_ || busy_) co_return;
    std::weak_ptr<bool> alive = alive_;
    const QString filename = selected_->filename;
    const bool important = !selected_->important;
    std::function<QCoro::Task<void>()> work = [this, filename, important] {
        return deps_.history->toggleSnapshotImportant(filename, important, inputs_.noteId, inputs_.vaultPath);
    };
    QCoro::Task<bool> running = runBusy(std::move(work));
    const bool done = co_await std::move(running);
    if (!done || alive.expired()) co_return;
    for (SnapshotMeta& s : history_->snapshots) {
        if (s.filename != filename) continue;
        s = s.copyWith(important);
        if (selected_ && selected_->filename == filename) selected_ = s;
    }
    Q_EMIT changed();
}

QCoro::Task<void> HistoryViewerDialogState::deleteSelected() {
    if (!selected_ || !history_ || busy_) co_return;
    std::weak_ptr<bool> alive = alive_;
    const QString filename = selected_->filename;
    ConfirmDialogOptions question;
    question.title = dialogText("Delete snapshot", "删除快照");
    question.text = dialogText("Are you sure you want to delete this snapshot? This action cannot be undone.",
                               "确定要删除此快照吗？此操作无法撤销。");
    question.choices = {ConfirmChoice{QStringLiteral("cancel"), dialogText("Cancel", "取消")},
                        ConfirmChoice{QStringLiteral("delete"), dialogText("Delete", "删除"), QStringLiteral("danger")}};
    QCoro::Task<bool> asking = deps_.confirm(question);
    const bool yes = co_await std::move(asking);
    if (!yes || alive.expired() || !isOpen() || !history_) co_return;
    std::function<QCoro::Task<void>()> work = [this, filename] {
        return deps_.history->deleteSnapshot(filename, inputs_.noteId, inputs_.vaultPath);
    };
    QCoro::Task<bool> running = runBusy(std::move(work));
    const bool done = co_await std::move(running);
    if (!done || alive.expired()) co_return;
    history_->snapshots.removeIf([&](const SnapshotMeta& s) { return s.filename == filename; });
    selected_.reset();
    selectedContent_.reset();
    recomputeDiff();
    Q_EMIT changed();
    if (!history_->snapshots.isEmpty()) co_await select(history_->snapshots.first().filename);
}

void HistoryViewerDialogState::retry() { QCoro::connect(load(), this, [] {}); }

void HistoryViewerDialogState::selectEntry(const QString& filename) { QCoro::connect(select(filename), this, [] {}); }

void HistoryViewerDialogState::back() {
    selected_.reset();
    selectedContent_.reset();
    snapshotLoading_ = false;
    recomputeDiff();
    Q_EMIT changed();
}

void HistoryViewerDialogState::restoreSelected() { QCoro::connect(restore(), this, [] {}); }

void HistoryViewerDialogState::toggleSelectedImportant() { QCoro::connect(toggleImportant(), this, [] {}); }

void HistoryViewerDialogState::deleteSelectedEntry() { QCoro::connect(deleteSelected(), this, [] {}); }

void HistoryViewerDialogState::dragBy(double dx, double dy) {
    if (compact()) return;
    dragX_ += dx;
    dragY_ += dy;
    Q_EMIT changed();
}

void HistoryViewerDialogState::close() { finish(); }

namespace HistoryViewerDialog {

QCoro::Task<void> show(QQuickItem* context, HistoryViewerInputs inputs, HistoryViewerDeps deps) {
    QPointer<QQuickItem> where = context;
    if (!deps.confirm) {
        deps.confirm = [where](ConfirmDialogOptions options) { return dhv::confirmOver(where, std::move(options)); };
    }
    auto* dialog = new HistoryViewerDialogState(std::move(inputs), std::move(deps), DialogTheme::current());
    DialogPresentation how;
    how.barrier = QColor(0, 0, 0, 46);
    how.dismissOnOutsideTap = true;
    std::function<bool()> read = [] { return true; };
    QFuture<bool> done = dialogResult<bool>(dialog, read, false);
    if (!presentDialog(context, dialog, QStringLiteral("widgets/dialogs/HistoryViewerDialog.qml"), how)) {
        delete dialog;
        co_return;
    }
    dialog->retry();
    const bool closed = co_await done;
    Q_UNUSED(closed)
}

}  // namespace HistoryViewerDialog
