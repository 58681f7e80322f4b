#include "app/home_page/agenda/agenda_controller.h"

#include "app/home_page/home_page_context.h"
#include "app/home_page/reminders/home_page_reminders.h"
#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/index_record.h"
#include "services/notifications/reminder_history_service.h"
#include "services/notifications/reminder_store.h"
#include "utils/bilingual.h"
#include "widgets/agenda/agenda_model.h"
#include "widgets/agenda/repeat_chip_popover.h"
#include "widgets/agenda/time_chip_popover.h"
#include "widgets/dialogs/confirm_dialog.h"

#include <QtCore/QCoreApplication>
#include <QtQuick/QQuickItem>

namespace detail_agenda_controller {

QVariantMap cardOf(const CalReminderItem& item, const QDateTime& now, const QHash<QString, QString>& noteTitles,
                   bool selected) {
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const bool overdue = agenda::isOverdue(item, nowMs);
    QVariantMap m;
    m.insert(QStringLiteral("kind"), QStringLiteral("card"));
    m.insert(QStringLiteral("key"), agenda::itemKey(item));
    m.insert(QStringLiteral("title"), item.title);
    m.insert(QStringLiteral("time"), overdue ? agenda::formatOverdueTime(item.timeMs, now)
                                             : agenda::formatHumanTime(item.timeMs, item.allDay, now));
    m.insert(QStringLiteral("overdue"), overdue);
    m.insert(QStringLiteral("recurring"), item.recurring);
    m.insert(QStringLiteral("standalone"), item.standalone);
    m.insert(QStringLiteral("dueDate"), item.dueDate);
    m.insert(QStringLiteral("color"), item.color);
    m.insert(QStringLiteral("selected"), selected);
    m.insert(QStringLiteral("link"), item.standalone && !item.noteId.isEmpty() ? noteTitles.value(item.noteId) : QString());
    return m;
}

}  // namespace detail_agenda_controller

AgendaController::AgendaController(HomePageContext& context, AgendaActions& actions, AgendaControllerHooks hooks,
                                   QObject* parent)
    : QObject(parent), context_(context), actions_(actions), hooks_(std::move(hooks)) {
    context_.whenListedNotesChange(this, [this] {
        if (shown_) refresh();
    });
    context_.whenRebuildRequested(this, [this] {
        if (shown_) refresh();
    });
}

AgendaController::~AgendaController() { *alive_ = false; }

void AgendaController::setShown(bool shown) {
    if (shown_ == shown) return;
    shown_ = shown;
    if (shown_) refresh();
}

void AgendaController::refresh() {
    const QDateTime now = context_.services().clock->nowLocal();
    const qint64 nowMs = now.toMSecsSinceEpoch();
    ReminderStore& store = ReminderStore::instance();
    const std::optional<QList<StandaloneReminder>> pending =
        store.loadedForVault() ? std::optional(store.listPending()) : std::nullopt;
    sorted_ = agenda::collect(context_.listedNotes(), pending, nowMs);
    filtered_ = agenda::filtered(sorted_, typeFilter_, query_);
    todayHeader_ = agenda::formatTodayHeader(now.date());

    QHash<QString, QString> noteTitles;
    for (const auto& n : context_.listedNotes()) noteTitles.insert(n->id(), n->meta().title);
    rows_.clear();
    const auto groups = agenda::grouped(filtered_, now);
    for (int g = 0; g < agenda::kGroupCount; ++g) {
        const QList<CalReminderItem>& items = groups[size_t(g)];
        if (items.isEmpty()) continue;
        rows_.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("group")},
                                 {QStringLiteral("key"), QStringLiteral("group_%1").arg(g)},
                                 {QStringLiteral("title"), agenda::groupTitle(agenda::Group(g))},
                                 {QStringLiteral("count"), int(items.size())},
                                 {QStringLiteral("error"), g == int(agenda::Group::needsAction)}});
        for (int i = 0; i < items.size() && i < groupLimit_; ++i) {
            rows_.append(detail_agenda_controller::cardOf(items[i], now, noteTitles, selected_.contains(agenda::itemKey(items[i]))));
        }
        if (items.size() > groupLimit_) {
            rows_.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("more")},
                                     {QStringLiteral("key"), QStringLiteral("more_%1").arg(g)},
                                     {QStringLiteral("title"), bilingual(QStringLiteral("Show all (%1)"), QStringLiteral("显示全部 (%1)"))
                                                                   .arg(items.size() - groupLimit_)}});
        }
    }

    const std::optional<QList<StandaloneReminder>> all = store.loadedForVault() ? std::optional(store.listAll()) : std::nullopt;
    const QList<agenda::CompletedRow> done =
        agenda::completedRows(all, ReminderHistoryService::instance().getRecent(agenda::kHistoryLooked), nowMs,
                              agenda::pendingNoteKeys(context_.listedNotes()));
    offersClearAll_ = false;
    if (all) {
        for (const StandaloneReminder& r : *all) {
            offersClearAll_ = offersClearAll_ || r.status == ReminderStatus::completed || r.status == ReminderStatus::dismissed;
        }
    }
    completedRows_.clear();
    for (int i = 0; i < done.size() && i < completedLimit_; ++i) {
        const agenda::CompletedRow& r = done[i];
        completedRows_.append(QVariantMap{{QStringLiteral("key"), r.reminderId.isEmpty() ? r.noteId + QLatin1Char(':') + QString::number(r.remindAtMs) : r.reminderId},
                                          {QStringLiteral("title"), r.title},
                                          {QStringLiteral("time"), agenda::formatHumanTime(r.remindAtMs, r.isAllDay, now)},
                                          {QStringLiteral("completed"), r.isCompleted},
                                          {QStringLiteral("reminderId"), r.reminderId}});
    }
    completedMore_ = std::max(0, int(done.size()) - completedLimit_);
    completedLine_ = QString::number(done.size()) + QLatin1Char(' ') +
                     bilingual(QStringLiteral("Completed / Dismissed"), QStringLiteral("已完成 / 已忽略")).toLower();
    Q_EMIT changed();
}

bool AgendaController::offersBatchDelete() const {
    for (const CalReminderItem& i : filtered_) {
        if (i.standalone && selected_.contains(agenda::itemKey(i))) return true;
    }
    return false;
}

void AgendaController::setTab(const QString& tab) {
    completedTab_ = tab == u"completed";
    completedLimit_ = agenda::kCompletedStart;
    refresh();
}

void AgendaController::toggleSearch() {
    searchShown_ = !searchShown_;
    if (!searchShown_) {
        query_.clear();
        typeFilter_ = QStringLiteral("all");
    }
    refresh();
}

void AgendaController::setQuery(const QString& query) {
    if (query_ == query) return;
    query_ = query;
    refresh();
}

void AgendaController::setTypeFilter(const QString& filter) {
    typeFilter_ = filter;
    refresh();
}

void AgendaController::showAllInGroups() {
    groupLimit_ += agenda::kGroupStep;
    refresh();
}

void AgendaController::showMoreCompleted() {
    completedLimit_ += agenda::kCompletedStep;
    refresh();
}

std::optional<CalReminderItem> AgendaController::itemOf(const QString& key) const {
    for (const CalReminderItem& i : sorted_) {
        if (agenda::itemKey(i) == key) return i;
    }
    return std::nullopt;
}

QList<CalReminderItem> AgendaController::selectedFiltered() const {
    QList<CalReminderItem> out;
    for (const CalReminderItem& i : filtered_) {
        if (selected_.contains(agenda::itemKey(i))) out.append(i);
    }
    return out;
}

void AgendaController::tap(const QString& key) {
    if (multiSelect_) {
        toggleSelected(key);
        return;
    }
    itemAction(key, QStringLiteral("edit"));
}

void AgendaController::longPress(const QString& key) {
    if (multiSelect_) return;
    multiSelect_ = true;
    selected_ = {key};
    refresh();
}

void AgendaController::toggleSelected(const QString& key) {
    if (selected_.contains(key)) {
        selected_.remove(key);
        if (selected_.isEmpty()) multiSelect_ = false;
    } else {
        selected_.insert(key);
        multiSelect_ = true;
    }
    refresh();
}

void AgendaController::selectAll() {
    for (const CalReminderItem& i : filtered_) selected_.insert(agenda::itemKey(i));
    refresh();
}

void AgendaController::endSelection() {
    multiSelect_ = false;
    selected_.clear();
}

void AgendaController::cancelSelection() {
    endSelection();
    refresh();
}

QVariantList AgendaController::menuEntries(const QString& key) const {
    const std::optional<CalReminderItem> item = itemOf(key);
    if (!item) return {};
    auto entry = [](const char* value, const QString& label, const char* icon) {
        return QVariantMap{{QStringLiteral("value"), QString::fromLatin1(value)},
                           {QStringLiteral("label"), label},
                           {QStringLiteral("icon"), QString::fromLatin1(icon)}};
    };
    QVariantList out;
    out << entry("edit", bilingual(QStringLiteral("Edit reminder"), QStringLiteral("编辑提醒")), "edit");
    if (!item->noteId.isEmpty()) {
        out << entry("open", bilingual(QStringLiteral("Open note"), QStringLiteral("打开笔记")), item->standalone ? "link" : "description");
    }
    out << entry("dismiss", bilingual(QStringLiteral("Dismiss reminder"), QStringLiteral("完成提醒")), "check");
    out << entry("snooze_1h", bilingual(QStringLiteral("Snooze 1 hour"), QStringLiteral("延后 1 小时")), "snooze");
    out << entry("snooze_tomorrow", bilingual(QStringLiteral("Snooze to tomorrow 9 AM"), QStringLiteral("延后到明天早上 9:00")), "snooze");
    out << entry("snooze_monday", bilingual(QStringLiteral("Snooze to next Monday 9 AM"), QStringLiteral("延后到下周一早上 9:00")), "snooze");
    if (item->recurring) out << entry("skip", bilingual(QStringLiteral("Skip this time"), QStringLiteral("跳过本次")), "skip_next");
    out << entry("reschedule", bilingual(QStringLiteral("Reschedule"), QStringLiteral("改期")), "schedule");
    if (item->standalone) out << entry("delete", bilingual(QStringLiteral("Delete"), QStringLiteral("删除")), "delete");
    return out;
}

void AgendaController::cardSnooze(const QString& key, const QString& choice) {
    const std::optional<CalReminderItem> item = itemOf(key);
    if (!item) return;
    const std::optional<QDateTime> target = HomePageReminders::calSnoozeTarget(choice, context_.services().clock->nowLocal());
    if (!target) return;
    QCoro::connect(actions_.snoozeFromCard(*item, *target), QCoreApplication::instance(), [](bool) {});
}

void AgendaController::itemAction(const QString& key, const QString& action) {
    const std::optional<CalReminderItem> found = itemOf(key);
    if (!found) return;
    const CalReminderItem item = *found;
    QObject* owner = QCoreApplication::instance();
    if (action == u"dismiss") {
        QCoro::connect(actions_.dismiss(item), owner, [] {});
    } else if (action == u"skip") {
        QCoro::connect(actions_.skipOnce(item), owner, [] {});
    } else if (action.startsWith(QStringLiteral("snooze_"))) {
        const std::optional<QDateTime> target =
            HomePageReminders::calSnoozeTarget(action.mid(7), context_.services().clock->nowLocal());
        if (!target) return;
        auto run = [](AgendaActions* actions, CalReminderItem i, QDateTime t) -> QCoro::Task<void> {
            try {
                co_await actions->snoozeTo(i, t);
            } catch (const std::exception& e) {
                qWarning().noquote() << "[Agenda] snooze not stored:" << e.what();
            }
        };
        QCoro::connect(run(&actions_, item, *target), owner, [] {});
    } else if (action == u"delete") {
        if (item.standalone) QCoro::connect(actions_.deleteStandalone(item.reminderId), owner, [] {});
    } else if (action == u"open") {
        if (hooks_.openNote && !item.noteId.isEmpty()) hooks_.openNote(item.noteId);
    } else if (action == u"edit" || action == u"reschedule") {
        if (action == u"edit" && hooks_.openNote && !item.noteId.isEmpty()) hooks_.openNote(item.noteId);
        if (item.standalone && hooks_.editStandalone) {
            QCoro::connect(hooks_.editStandalone(item.reminderId), owner, [] {});
        } else if (hooks_.rescheduleItem) {
            QCoro::connect(hooks_.rescheduleItem(item), owner, [] {});
        }
    }
}

void AgendaController::batchComplete() {
    const QList<CalReminderItem> targets = selectedFiltered();
    if (targets.isEmpty()) return;
    endSelection();
    QCoro::connect(actions_.batchDismiss(targets), this, [this](const AgendaActions::Counts&) { refresh(); });
    refresh();
}

void AgendaController::batchSnooze(const QString& choice) {
    const std::optional<QDateTime> target = HomePageReminders::calSnoozeTarget(choice, context_.services().clock->nowLocal());
    if (!target) return;
    const QList<CalReminderItem> targets = selectedFiltered();
    endSelection();
    QCoro::connect(actions_.batchSnooze(targets, *target), this, [this](const AgendaActions::Counts&) { refresh(); });
    refresh();
}

void AgendaController::batchDelete(QQuickItem* host) { QCoro::connect(runBatchDelete(host), this, [] {}); }

QCoro::Task<void> AgendaController::runBatchDelete(QPointer<QQuickItem> host) {
    QList<CalReminderItem> targets;
    for (const CalReminderItem& i : selectedFiltered()) {
        if (i.standalone && !i.reminderId.isEmpty()) targets.append(i);
    }
    if (targets.isEmpty() || !host) co_return;
    std::weak_ptr<bool> alive = alive_;
    ConfirmDialogOptions o;
    o.title = bilingual(QStringLiteral("Delete"), QStringLiteral("删除"));
    o.text = bilingual(QStringLiteral("Delete %1 reminders? This cannot be undone."), QStringLiteral("删除 %1 个提醒？此操作无法撤销。"))
                 .arg(targets.size());
    o.choices = {{QStringLiteral("cancel"), bilingual(QStringLiteral("Cancel"), QStringLiteral("取消"))},
                 {QStringLiteral("delete"), bilingual(QStringLiteral("Delete"), QStringLiteral("删除")), QStringLiteral("danger")}};
    const QString chosen = co_await showConfirmDialog(host, o);
    if (alive.expired() || chosen != u"delete") co_return;
    co_await actions_.batchDelete(targets);
    if (alive.expired()) co_return;
    endSelection();
    refresh();
}

void AgendaController::restore(const QString& reminderId) {
    QCoro::connect(actions_.restore(reminderId), this, [this] { refresh(); });
}

void AgendaController::clearAll(QQuickItem* host) { QCoro::connect(runClearAll(host), this, [] {}); }

QCoro::Task<void> AgendaController::runClearAll(QPointer<QQuickItem> host) {
    if (!host) co_return;
    std::weak_ptr<bool> alive = alive_;
    ConfirmDialogOptions o;
    o.title = bilingual(QStringLiteral("Clear all"), QStringLiteral("全部清除"));
    o.text = bilingual(QStringLiteral("Clear all completed reminders? This cannot be undone."),
                       QStringLiteral("确定要清除所有已完成的提醒吗？此操作无法撤销。"));
    o.choices = {{QStringLiteral("cancel"), bilingual(QStringLiteral("Cancel"), QStringLiteral("取消"))},
                 {QStringLiteral("clear"), bilingual(QStringLiteral("Clear all"), QStringLiteral("全部清除")), QStringLiteral("danger")}};
    const QString chosen = co_await showConfirmDialog(host, o);
    if (alive.expired() || chosen != u"clear") co_return;
    co_await actions_.clearFinished();
    if (!alive.expired()) refresh();
}

void AgendaController::newReminder() {
    if (hooks_.newReminder) hooks_.newReminder();
}

// ---- Edit mode ----------------------------------------------------------------------

void AgendaController::enterEditMode() {
    QList<EditableReminderRow> rows;
    // Without a vault's index (locked meanwhile) the note rows start without their rule.
    std::shared_ptr<EncryptedRepo> repo;
    try {
        repo = EncryptedRepo::to();
    } catch (const std::exception&) {
    }
    for (const CalReminderItem& item : sorted_) {
        RowRepeat repeat;
        if (item.standalone) {
            if (const auto r = ReminderStore::instance().get(item.reminderId)) {
                repeat = {r->recurringPattern, r->recurringDays, r->recurringEndMs};
            }
        } else if (!item.dueDate && repo) {
            if (const auto rec = repo->recordCopy(item.noteId)) {
                repeat.pattern = rec->recurringPattern ? std::optional<QString>(*rec->recurringPattern) : std::nullopt;
                repeat.days = rec->recurringDays ? std::optional<QString>(*rec->recurringDays) : std::nullopt;
                repeat.endMs = rec->recurringEndMs;
            }
        }
        rows.append(EditableReminderRow::fromAgendaItem(item, repeat));
    }
    const bool entering = !session_;
    session_ = std::make_unique<AgendaEditSession>(std::move(rows));
    focusKey_.clear();
    if (entering && hooks_.editModeChanged) hooks_.editModeChanged(true);
    editorChanged();
}

QVariantList AgendaController::editorRows() const {
    QVariantList out;
    if (!session_) return out;
    const QDateTime now = context_.services().clock->nowLocal();
    for (const EditableReminderRow& r : session_->rows()) {
        const bool repeatShown = (r.recurringPattern && !r.recurringPattern->isEmpty()) || r.titleEditable();
        out.append(QVariantMap{
            {QStringLiteral("key"), r.key},
            {QStringLiteral("kind"), r.kind},
            {QStringLiteral("title"), r.title},
            {QStringLiteral("editable"), r.titleEditable()},
            {QStringLiteral("completed"), r.isCompleted},
            {QStringLiteral("timeText"), time_chip_popover::chipText(r.timeMs, r.isAllDay, now)},
            {QStringLiteral("allDay"), r.isAllDay},
            {QStringLiteral("timeOverdue"), time_chip_popover::isOverdue(r.timeMs, r.isAllDay, now.toMSecsSinceEpoch())},
            {QStringLiteral("repeatShown"), repeatShown},
            {QStringLiteral("repeatEnabled"), r.kind != u"task_due"},
            {QStringLiteral("repeatText"), repeat_chip_popover::chipLabel(r.recurringPattern)},
            {QStringLiteral("repeats"), bool(r.recurringPattern && !r.recurringPattern->isEmpty())},
            {QStringLiteral("pattern"), r.recurringPattern.value_or(QString())},
            {QStringLiteral("color"), r.color.value_or(QString())},
            {QStringLiteral("hasNote"), bool(r.noteId)},
        });
    }
    return out;
}

void AgendaController::editorChanged() {
    // A row deleted takes its open popover with it.
    const auto gone = [this](const QObject* p, const QString& key) { return p && (!session_ || !session_->row(key)); };
    if (gone(timePopover_, timePopover_ ? timePopover_->key() : QString()) ||
        gone(repeatPopover_, repeatPopover_ ? repeatPopover_->key() : QString())) {
        closePopovers();
    }
    Q_EMIT changed();
    Q_EMIT editorRowsChanged();
    Q_EMIT dirtyChanged();
}

void AgendaController::editorToggleComplete(const QString& key) {
    if (!session_) return;
    session_->toggleComplete(key);
    editorChanged();
}

void AgendaController::editorSetTitle(const QString& key, const QString& title) {
    if (!session_) return;
    EditableReminderRow* r = session_->row(key);
    if (!r || !r->titleEditable() || r->title == title) return;
    r->title = title;
    r->isModified = true;
    Q_EMIT dirtyChanged();
}

void AgendaController::editorQuickTime(const QString& key, const QString& choice) {
    if (!session_) return;
    EditableReminderRow* r = session_->row(key);
    if (!r) return;
    using time_chip_popover::Quick;
    const Quick q = choice == u"tonight"    ? Quick::tonight
                    : choice == u"tomorrow" ? Quick::tomorrow
                    : choice == u"nextWeek" ? Quick::nextWeek
                                            : Quick::oneHour;
    r->timeMs = time_chip_popover::quickTime(q, context_.services().clock->nowLocal()).toMSecsSinceEpoch();
    r->isAllDay = false;
    r->isModified = true;
    editorChanged();
}

void AgendaController::editorSetRepeat(const QString& key, const QString& pattern) {
    if (!session_) return;
    EditableReminderRow* r = session_->row(key);
    if (!r || r->kind == u"task_due") return;
    if (pattern.isEmpty()) {
        r->recurringPattern = std::nullopt;
        r->recurringDays = std::nullopt;
        r->recurringEndMs = std::nullopt;
    } else {
        r->recurringPattern = pattern;
        if (pattern != u"custom") r->recurringDays = std::nullopt;
    }
    r->isModified = true;
    editorChanged();
}

void AgendaController::toggleTimePopover(const QString& key) {
    const bool wasOpen = timePopover_ && timePopover_->key() == key;
    closePopovers();
    if (wasOpen || !session_) return;
    const EditableReminderRow* r = session_->row(key);
    if (!r) return;
    QPointer<AgendaController> self(this);
    // The row is looked up at each change: it may have gone meanwhile.
    timePopover_ = new TimeChipPopoverState(
        key, r->timeMs, r->endMs, r->isAllDay, context_.services().clock,
        [self, key](qint64 startMs, std::optional<qint64> endMs, bool allDay) {
            if (!self || !self->session_) return;
            EditableReminderRow* row = self->session_->row(key);
            if (!row) return;
            row->timeMs = startMs;
            row->endMs = endMs;
            row->isAllDay = allDay;
            row->isModified = true;
            self->editorChanged();
        },
        this);
    Q_EMIT popoversChanged();
}

void AgendaController::toggleRepeatPopover(const QString& key) {
    const bool wasOpen = repeatPopover_ && repeatPopover_->key() == key;
    closePopovers();
    if (wasOpen || !session_) return;
    const EditableReminderRow* r = session_->row(key);
    if (!r || r->kind == u"task_due") return;
    QPointer<AgendaController> self(this);
    repeatPopover_ = new RepeatChipPopoverState(
        key, r->recurringPattern, r->recurringDays, r->recurringEndMs, context_.services().clock,
        [self, key](std::optional<QString> pattern, std::optional<QString> days, std::optional<qint64> endMs) {
            if (!self || !self->session_) return;
            EditableReminderRow* row = self->session_->row(key);
            if (!row) return;
            row->recurringPattern = std::move(pattern);
            row->recurringDays = std::move(days);
            row->recurringEndMs = endMs;
            row->isModified = true;
            self->editorChanged();
        },
        this);
    Q_EMIT popoversChanged();
}

void AgendaController::closePopovers() {
    if (!timePopover_ && !repeatPopover_) return;
    // The view may still read the old one while it closes.
    if (timePopover_) timePopover_->deleteLater();
    if (repeatPopover_) repeatPopover_->deleteLater();
    timePopover_ = nullptr;
    repeatPopover_ = nullptr;
    Q_EMIT popoversChanged();
}

void AgendaController::editorDelete(const QString& key) {
    if (!session_) return;
    session_->deleteRow(key);
    editorChanged();
}

void AgendaController::editorAddRow() {
    if (!session_) return;
    focusKey_ = session_->addNewRow(context_.services().clock->nowLocal()).key;
    editorChanged();
}

void AgendaController::editorSubmitTitle(const QString& key) {
    if (!session_) return;
    const QList<EditableReminderRow>& rows = session_->rows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].key != key) continue;
        if (i + 1 < rows.size()) {
            focusKey_ = rows[i + 1].key;
            editorChanged();
            return;
        }
        break;
    }
    editorAddRow();
}

void AgendaController::editorSave() {
    if (saving_ || !session_) return;
    QCoro::connect(save(), this, [] {});
}

QCoro::Task<void> AgendaController::save() {
    if (saving_ || !session_) co_return;
    std::weak_ptr<bool> alive = alive_;
    saving_ = true;
    Q_EMIT changed();
    co_await actions_.saveEdits(*session_);
    if (alive.expired()) co_return;
    saving_ = false;
    leaveEditMode();
}

void AgendaController::leaveEditMode() {
    closePopovers();
    const bool leaving = bool(session_);
    session_.reset();
    if (leaving && hooks_.editModeChanged) hooks_.editModeChanged(false);
    focusKey_.clear();
    refresh();
    Q_EMIT editorRowsChanged();
    Q_EMIT dirtyChanged();
}

void AgendaController::editorCancel(QQuickItem* host) { QCoro::connect(runCancel(host), this, [] {}); }

QCoro::Task<void> AgendaController::runCancel(QPointer<QQuickItem> host) {
    if (!session_) co_return;
    if (!session_->isDirty() || !host) {
        leaveEditMode();
        co_return;
    }
    std::weak_ptr<bool> alive = alive_;
    ConfirmDialogOptions o;
    o.title = bilingual(QStringLiteral("Discard changes?"), QStringLiteral("放弃修改？"));
    o.text = bilingual(QStringLiteral("You have unsaved changes. Discard them?"), QStringLiteral("有未保存的修改，确定放弃吗？"));
    o.choices = {{QStringLiteral("cancel"), bilingual(QStringLiteral("Cancel"), QStringLiteral("取消"))},
                 {QStringLiteral("discard"), bilingual(QStringLiteral("Discard"), QStringLiteral("放弃")), QStringLiteral("filled")}};
    const QString chosen = co_await showConfirmDialog(host, o);
    if (alive.expired() || chosen != u"discard") co_return;
    leaveEditMode();
}
