#include "app/home_page/agenda/agenda_actions.h"

#include "app/home_page/home_page_context.h"
#include "app/home_page/page_snack.h"
#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/index_record.h"
#include "services/notifications/reminder_scheduler.h"
#include "services/notifications/reminder_store.h"
#include "services/notifications/system_notification_scheduler.h"
#include "utils/bilingual.h"
#include "widgets/agenda/agenda_model.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QPointer>

namespace detail_agenda_actions {

// What a note-side dismissal changed, to put back.
struct NoteUndo {
    QString noteId;
    QString title;
    std::optional<IndexRecord> before;
    std::optional<QString> archiveId;
};

// One done item of a batch dismissal.
struct UndoEntry {
    CalReminderItem item;
    std::optional<StandaloneReminder> oldReminder;
    NoteUndo note;
};

std::optional<IndexRecord> recordOf(const QString& noteId) {
    try {
        if (const auto repo = EncryptedRepo::to()) return repo->recordCopy(noteId);
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

QCoro::Task<void> writeRecord(QString noteId, std::function<void(IndexRecord&)> change) {
    QList<QPair<QString, EncryptedRepo::Updater>> updates;
    updates.append(qMakePair(noteId, EncryptedRepo::Updater(std::move(change))));
    co_await EncryptedRepo::to()->batchUpdateMeta(std::move(updates));
}

// The note's five reminder fields as they were; the archive the dismissal
// made goes, so the completed tab does not keep a dismissal that was undone.
QCoro::Task<void> undoNoteDismissal(NoteUndo undo, qint64 nowMs) {
    if (undo.archiveId) co_await ReminderStore::instance().remove(*undo.archiveId);
    if (!undo.before) co_return;
    const IndexRecord previous = *undo.before;
    const EncryptedRepo::Updater change = [previous](IndexRecord& r) {
        r.remindAtMs = previous.remindAtMs;
        r.remindFiredMs = previous.remindFiredMs;
        r.recurringPattern = previous.recurringPattern;
        r.recurringEndMs = previous.recurringEndMs;
        r.recurringDays = previous.recurringDays;
    };
    co_await writeRecord(undo.noteId, change);
    if (previous.remindAtMs && !previous.remindFiredMs && *previous.remindAtMs > nowMs) {
        ReminderScheduler::instance().upsertReminder(undo.noteId, QDateTime::fromMSecsSinceEpoch(*previous.remindAtMs),
                                                     QStringLiteral("note"), undo.title);
    }
}

// The stored reminder with this occurrence dismissed (a repeating one) or
// the whole reminder dismissed.
StandaloneReminder dismissed(StandaloneReminder r, qint64 occurrenceMs, qint64 nowMs) {
    if (r.isRecurring()) {
        r.exceptions.append(OccurrenceException{occurrenceMs, QStringLiteral("dismissed"), nowMs, std::nullopt, std::nullopt});
    } else {
        r.status = ReminderStatus::dismissed;
        r.dismissedMs = nowMs;
    }
    r.updatedMs = nowMs;
    return r;
}

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The undo steps run as coroutines of their own, with their values copied
// into the frame: the snack's action that starts them is gone by then.
QCoro::Task<void> undoStandalone(HomePageContext* page, std::weak_ptr<bool> alive, StandaloneReminder previous,
                                 QString reason) {
    try {
        co_await ReminderStore::instance().update(previous);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Agenda] undo not stored:" << e.what();
        co_return;
    }
    SystemNotificationScheduler::instance().rebuildSchedule(reason);
    if (!alive.expired()) page->requestRebuild();
}

QCoro::Task<void> undoNote(HomePageContext* page, std::weak_ptr<bool> alive, std::function<QCoro::Task<void>()> scan,
                           NoteUndo undo) {
    try {
        co_await undoNoteDismissal(undo, page->services().clock->nowMs());
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Agenda] undo not stored:" << e.what();
        co_return;
    }
    SystemNotificationScheduler::instance().rebuildSchedule(QStringLiteral("note_reminder_undo_dismiss"));
    if (alive.expired()) co_return;
    co_await scan();
    if (!alive.expired()) page->requestRebuild();
}

QCoro::Task<void> undoBatch(HomePageContext* page, std::weak_ptr<bool> alive, std::function<QCoro::Task<void>()> scan,
                            QList<UndoEntry> entries) {
    for (const UndoEntry& e : entries) {
        try {
            if (e.oldReminder) {
                co_await ReminderStore::instance().update(*e.oldReminder);
            } else {
                co_await undoNoteDismissal(e.note, page->services().clock->nowMs());
            }
        } catch (const std::exception& ex) {
            qWarning().noquote() << "[Agenda] undo of a batch item failed:" << ex.what();
        }
    }
    SystemNotificationScheduler::instance().rebuildSchedule(QStringLiteral("batch_undo_dismiss"));
    if (alive.expired()) co_return;
    co_await scan();
    if (!alive.expired()) page->requestRebuild();
}

}  // namespace detail_agenda_actions


AgendaActions::AgendaActions(HomePageContext& context, Scan scan) : context_(context), scan_(std::move(scan)) {}

AgendaActions::~AgendaActions() {
    *alive_ = false;
    if (undoLive_) *undoLive_ = false;
}

void AgendaActions::offerUndo(const QString& text, const QString& label, std::chrono::milliseconds window,
                              std::function<QCoro::Task<void>()> undo) {
    // The page's snack keeps a message with an action until it is pressed;
    // the undo window ends it here, and a press after that does nothing.
    if (undoLive_) *undoLive_ = false;
    auto live = std::make_shared<bool>(true);
    undoLive_ = live;
    SnackMessage snack;
    snack.text = text;
    snack.actionLabel = label;
    std::weak_ptr<bool> alive = alive_;
    snack.onAction = [live, undo = std::move(undo)] {
        if (!*live) return;
        *live = false;
        QCoro::connect(undo(), QCoreApplication::instance(), [] {});
    };
    context_.showSnack(std::move(snack), window);
    PageSnack* shown = context_.snack();
    const quint64 serial = shown ? shown->serial() : 0;
    QPointer<PageSnack> guard(shown);
    undoTimer_ = context_.services().timers->startSingleShot(window, [live, guard, serial] {
        *live = false;
        if (guard && guard->serial() == serial) guard->dismiss();
    });
}

QCoro::Task<void> AgendaActions::dismiss(CalReminderItem item) {
    std::weak_ptr<bool> alive = alive_;
    const qint64 now = context_.services().clock->nowMs();
    const QString text = bilingual(QStringLiteral("Reminder dismissed"), QStringLiteral("提醒已完成"));
    const QString undoLabel = bilingual(QStringLiteral("Undo"), QStringLiteral("撤销"));
    if (item.standalone && !item.reminderId.isEmpty()) {
        const std::optional<StandaloneReminder> before = ReminderStore::instance().get(item.reminderId);
        if (!before) co_return;
        try {
            co_await ReminderStore::instance().update(detail_agenda_actions::dismissed(*before, item.timeMs, now));
        } catch (const std::exception& e) {
            qWarning().noquote() << "[Agenda] dismissal not stored:" << e.what();
            co_return;
        }
        SystemNotificationScheduler::instance().rebuildSchedule(QStringLiteral("standalone_dismissed"));
        if (alive.expired()) co_return;
        context_.requestRebuild();
        HomePageContext* page = &context_;
        const StandaloneReminder previous = *before;
        offerUndo(text, undoLabel, kUndoWindow, [page, alive, previous] {
            return detail_agenda_actions::undoStandalone(page, alive, previous, QStringLiteral("standalone_undo_dismiss"));
        });
    } else if (!item.noteId.isEmpty()) {
        detail_agenda_actions::NoteUndo undo{item.noteId, item.title, detail_agenda_actions::recordOf(item.noteId), std::nullopt};
        try {
            undo.archiveId = co_await ReminderScheduler::instance().dismissReminder(item.noteId);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[Agenda] dismissal not stored:" << e.what();
            co_return;
        }
        if (alive.expired()) co_return;
        co_await scan_();
        if (alive.expired()) co_return;
        context_.requestRebuild();
        if (!undo.before) co_return;
        HomePageContext* page = &context_;
        Scan scan = scan_;
        offerUndo(text, undoLabel, kUndoWindow,
                  [page, alive, scan, undo] { return detail_agenda_actions::undoNote(page, alive, scan, undo); });
    }
}

QCoro::Task<void> AgendaActions::skipOnce(CalReminderItem item) {
    if (!item.recurring || item.reminderId.isEmpty()) co_return;
    std::weak_ptr<bool> alive = alive_;
    const std::optional<StandaloneReminder> before = ReminderStore::instance().get(item.reminderId);
    if (!before || !before->isRecurring()) co_return;
    const qint64 now = context_.services().clock->nowMs();
    StandaloneReminder r = *before;
    r.exceptions.append(OccurrenceException{item.timeMs, QStringLiteral("skipped"), now, std::nullopt, std::nullopt});
    r.updatedMs = now;
    try {
        co_await ReminderStore::instance().update(r);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Agenda] skip not stored:" << e.what();
        co_return;
    }
    SystemNotificationScheduler::instance().rebuildSchedule(QStringLiteral("standalone_skipped"));
    if (alive.expired()) co_return;
    context_.requestRebuild();
    HomePageContext* page = &context_;
    offerUndo(bilingual(QStringLiteral("Occurrence skipped"), QStringLiteral("已跳过本次提醒")),
              bilingual(QStringLiteral("Undo"), QStringLiteral("撤销")), kUndoWindow,
              [page, alive, previous = *before] {
                  return detail_agenda_actions::undoStandalone(page, alive, previous, QStringLiteral("standalone_undo_skip"));
              });
}

QCoro::Task<void> AgendaActions::snoozeTo(CalReminderItem item, QDateTime target) {
    std::weak_ptr<bool> alive = alive_;
    const QDateTime now = context_.services().clock->nowLocal();
    if (item.standalone && !item.reminderId.isEmpty()) {
        const std::optional<StandaloneReminder> before = ReminderStore::instance().get(item.reminderId);
        if (!before) co_return;
        StandaloneReminder r = *before;
        if (r.isRecurring()) {
            r.exceptions.append(OccurrenceException{item.timeMs, QStringLiteral("snoozed"), now.toMSecsSinceEpoch(),
                                                    std::nullopt, target.toMSecsSinceEpoch()});
        } else {
            r.startMs = target.toMSecsSinceEpoch();
        }
        r.updatedMs = now.toMSecsSinceEpoch();
        co_await ReminderStore::instance().update(r);
    } else if (!item.noteId.isEmpty()) {
        co_await ReminderScheduler::instance().snoozeReminder(item.noteId, item.title,
                                                              std::chrono::milliseconds(now.msecsTo(target)));
    } else {
        co_return;
    }
    SystemNotificationScheduler::instance().rebuildSchedule(QStringLiteral("snoozed_from_menu"));
    if (alive.expired()) co_return;
    context_.requestRebuild();
    // The note list holds the note's old time until it is read again.
    if (!item.standalone) co_await scan_();
}

QCoro::Task<bool> AgendaActions::snoozeFromCard(CalReminderItem item, QDateTime target) {
    std::weak_ptr<bool> alive = alive_;
    QString failure;
    try {
        co_await snoozeTo(std::move(item), std::move(target));
    } catch (const std::exception& e) {
        failure = detail_agenda_actions::errorText(e);
        qWarning().noquote() << "[Agenda] snooze not stored:" << failure;
    }
    if (alive.expired()) co_return failure.isEmpty();
    if (!failure.isEmpty()) {
        context_.showSnack(bilingual(QStringLiteral("Failed to snooze reminder: "), QStringLiteral("延后提醒失败：")) + failure,
                           std::nullopt);
        co_return false;
    }
    context_.showSnack(bilingual(QStringLiteral("Reminder snoozed"), QStringLiteral("已延后提醒")), kSnoozedShown);
    co_return true;
}

QCoro::Task<void> AgendaActions::deleteStandalone(QString reminderId) {
    std::weak_ptr<bool> alive = alive_;
    try {
        co_await ReminderStore::instance().remove(reminderId);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Agenda] reminder not deleted:" << e.what();
        co_return;
    }
    SystemNotificationScheduler::instance().rebuildSchedule(QStringLiteral("standalone_deleted"));
    if (!alive.expired()) context_.requestRebuild();
}

QString AgendaActions::batchDismissedMessage(const Counts& c) {
    if (c.failed == 0) {
        return bilingual(QStringLiteral("%1 reminders dismissed"), QStringLiteral("已完成 %1 个提醒")).arg(c.done);
    }
    return bilingual(QStringLiteral("%1 reminders dismissed, %2 failed"), QStringLiteral("已完成 %1 个提醒，%2 个失败"))
        .arg(c.done)
        .arg(c.failed);
}

QCoro::Task<AgendaActions::Counts> AgendaActions::batchDismiss(QList<CalReminderItem> targets) {
    std::weak_ptr<bool> alive = alive_;
    Counts counts;
    QList<detail_agenda_actions::UndoEntry> entries;
    for (const CalReminderItem& item : targets) {
        const qint64 now = context_.services().clock->nowMs();
        try {
            if (item.standalone && !item.reminderId.isEmpty()) {
                const std::optional<StandaloneReminder> before = ReminderStore::instance().get(item.reminderId);
                if (!before) continue;
                co_await ReminderStore::instance().update(detail_agenda_actions::dismissed(*before, item.timeMs, now));
                entries.append(detail_agenda_actions::UndoEntry{item, before, {}});
            } else if (!item.noteId.isEmpty()) {
                detail_agenda_actions::NoteUndo undo{item.noteId, item.title, detail_agenda_actions::recordOf(item.noteId), std::nullopt};
                undo.archiveId = co_await ReminderScheduler::instance().dismissReminder(item.noteId);
                entries.append(detail_agenda_actions::UndoEntry{item, std::nullopt, undo});
            } else {
                continue;
            }
            ++counts.done;
        } catch (const std::exception& e) {
            qWarning().noquote() << "[Agenda] batch dismissal of" << agenda::itemKey(item) << "failed:" << e.what();
            ++counts.failed;
        }
        if (alive.expired()) co_return counts;
    }
    SystemNotificationScheduler::instance().rebuildSchedule(QStringLiteral("batch_dismissed"));
    co_await scan_();
    if (alive.expired()) co_return counts;
    context_.requestRebuild();
    if (counts.done == 0) {
        if (counts.failed > 0) context_.showSnack(batchDismissedMessage(counts), std::nullopt);
        co_return counts;
    }
    HomePageContext* page = &context_;
    Scan scan = scan_;
    offerUndo(batchDismissedMessage(counts), bilingual(QStringLiteral("Undo all"), QStringLiteral("全部撤销")),
              kBatchUndoWindow,
              [page, alive, scan, entries] { return detail_agenda_actions::undoBatch(page, alive, scan, entries); });
    co_return counts;
}

QCoro::Task<AgendaActions::Counts> AgendaActions::batchSnooze(QList<CalReminderItem> targets, QDateTime target) {
    Counts counts;
    std::weak_ptr<bool> alive = alive_;
    for (const CalReminderItem& item : targets) {
        try {
            co_await snoozeTo(item, target);
            ++counts.done;
        } catch (const std::exception& e) {
            qWarning().noquote() << "[Agenda] batch snooze failed:" << e.what();
            ++counts.failed;
        }
        if (alive.expired()) co_return counts;
    }
    if (counts.failed > 0) {
        context_.showSnack(bilingual(QStringLiteral("%1 reminders snoozed, %2 failed"), QStringLiteral("已推迟 %1 个提醒，%2 个失败"))
                               .arg(counts.done)
                               .arg(counts.failed),
                           std::nullopt);
    }
    co_return counts;
}

QCoro::Task<AgendaActions::Counts> AgendaActions::batchDelete(QList<CalReminderItem> targets) {
    Counts counts;
    std::weak_ptr<bool> alive = alive_;
    for (const CalReminderItem& item : targets) {
        if (!item.standalone || item.reminderId.isEmpty()) continue;
        try {
            co_await ReminderStore::instance().remove(item.reminderId);
            ++counts.done;
        } catch (const std::exception& e) {
            qWarning().noquote() << "[Agenda] batch deletion failed:" << e.what();
            ++counts.failed;
        }
        if (alive.expired()) co_return counts;
    }
    SystemNotificationScheduler::instance().rebuildSchedule(QStringLiteral("batch_deleted"));
    context_.requestRebuild();
    if (counts.failed > 0) {
        context_.showSnack(bilingual(QStringLiteral("%1 reminders deleted, %2 failed"), QStringLiteral("已删除 %1 个提醒，%2 个失败"))
                               .arg(counts.done)
                               .arg(counts.failed),
                           std::nullopt);
    }
    co_return counts;
}

QCoro::Task<void> AgendaActions::restore(QString reminderId) {
    std::weak_ptr<bool> alive = alive_;
    const std::optional<StandaloneReminder> stored = ReminderStore::instance().get(reminderId);
    if (!stored) co_return;
    const qint64 now = context_.services().clock->nowMs();
    try {
        if (stored->source == ReminderSource::linkedNote && stored->linkedNoteId) {
            const QString noteId = *stored->linkedNoteId;
            const qint64 at = stored->startMs;
            const EncryptedRepo::Updater change = [at](IndexRecord& r) {
                r.remindAtMs = at;
                r.remindFiredMs = std::nullopt;
            };
            co_await detail_agenda_actions::writeRecord(noteId, change);
            if (at > now) {
                ReminderScheduler::instance().upsertReminder(noteId, QDateTime::fromMSecsSinceEpoch(at), QStringLiteral("note"),
                                                             stored->title);
            }
            co_await ReminderStore::instance().remove(reminderId);
        } else {
            StandaloneReminder r = *stored;
            r.status = ReminderStatus::active;
            r.dismissedMs = std::nullopt;
            r.completedMs = std::nullopt;
            r.updatedMs = now;
            co_await ReminderStore::instance().update(r);
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Agenda] restore failed:" << e.what();
        co_return;
    }
    SystemNotificationScheduler::instance().rebuildSchedule(QStringLiteral("reminder_restored"));
    if (alive.expired()) co_return;
    co_await scan_();
    if (!alive.expired()) context_.requestRebuild();
}

QCoro::Task<AgendaActions::Counts> AgendaActions::clearFinished() {
    Counts counts;
    std::weak_ptr<bool> alive = alive_;
    for (const StandaloneReminder& r : ReminderStore::instance().listAll()) {
        if (r.status != ReminderStatus::completed && r.status != ReminderStatus::dismissed) continue;
        try {
            co_await ReminderStore::instance().remove(r.id);
            ++counts.done;
        } catch (const std::exception& e) {
            qWarning().noquote() << "[Agenda] clearing failed:" << e.what();
            ++counts.failed;
            break;
        }
        if (alive.expired()) co_return counts;
    }
    context_.requestRebuild();
    co_return counts;
}

QString AgendaActions::savedMessage(const Counts& c) {
    if (c.failed == 0) return bilingual(QStringLiteral("Saved %1 changes"), QStringLiteral("已保存 %1 项变更")).arg(c.done);
    return bilingual(QStringLiteral("Saved %1, %2 failed"), QStringLiteral("已保存 %1 项，%2 项失败")).arg(c.done).arg(c.failed);
}

QCoro::Task<AgendaActions::Counts> AgendaActions::saveEdits(AgendaEditSession session) {
    std::weak_ptr<bool> alive = alive_;
    Counts counts;
    bool notesWritten = false;
    ReminderStore& store = ReminderStore::instance();
    // Each list is taken as its step begins: edits made meanwhile wait for
    // the next save.
    const QStringList deleted = session.deletedKeys();
    for (const QString& key : deleted) {
        try {
            if (store.get(key)) {
                co_await store.remove(key);
                ++counts.done;
                continue;
            }
            QStringList parts = key.split(QLatin1Char('_'));
            if (parts.size() < 2) continue;
            parts.removeLast();
            const QString noteId = parts.join(QLatin1Char('_'));
            bool listed = false;
            for (const std::shared_ptr<NoteEntry>& n : context_.listedNotes()) listed = listed || n->id() == noteId;
            if (!listed) continue;
            const EncryptedRepo::Updater change = [](IndexRecord& r) {
                r.remindAtMs = std::nullopt;
                r.remindFiredMs = std::nullopt;
                r.recurringPattern = std::nullopt;
                r.recurringDays = std::nullopt;
                r.recurringEndMs = std::nullopt;
            };
            co_await detail_agenda_actions::writeRecord(noteId, change);
            ReminderScheduler::instance().cancelReminder(noteId);
            notesWritten = true;
            ++counts.done;
        } catch (const std::exception& e) {
            qWarning().noquote() << "[Agenda] Delete" << key << ":" << detail_agenda_actions::errorText(e);
            ++counts.failed;
        }
        if (alive.expired()) co_return counts;
    }
    const QList<EditableReminderRow> created = session.createdRows();
    for (const EditableReminderRow& row : created) {
        const qint64 now = context_.services().clock->nowMs();
        StandaloneReminder r;
        r.id = row.key;
        r.title = row.title.trimmed();
        r.startMs = row.timeMs.value_or(now);
        r.endMs = row.endMs;
        r.isAllDay = row.isAllDay;
        r.alertsBefore = {0};
        r.recurringPattern = row.recurringPattern;
        r.recurringDays = row.recurringDays;
        r.recurringEndMs = row.recurringEndMs;
        r.color = row.color;
        r.createdMs = now;
        r.updatedMs = now;
        try {
            co_await store.create(r);
            ++counts.done;
        } catch (const std::exception& e) {
            qWarning().noquote() << "[Agenda]" << row.title << ":" << detail_agenda_actions::errorText(e);
            ++counts.failed;
        }
        if (alive.expired()) co_return counts;
    }
    const QList<EditableReminderRow> modified = session.modifiedRows();
    for (const EditableReminderRow& row : modified) {
        const qint64 now = context_.services().clock->nowMs();
        try {
            if (row.kind == u"standalone" && row.reminderId) {
                const std::optional<StandaloneReminder> loaded = store.get(*row.reminderId);
                if (!loaded) continue;
                StandaloneReminder r = *loaded;
                const bool ruleChanged = r.recurringPattern != row.recurringPattern || r.recurringDays != row.recurringDays;
                r.title = row.title;
                if (row.timeMs) r.startMs = *row.timeMs;
                r.endMs = row.endMs;
                r.isAllDay = row.isAllDay;
                r.recurringPattern = row.recurringPattern;
                r.recurringDays = row.recurringDays;
                r.recurringEndMs = row.recurringEndMs;
                r.updatedMs = now;
                if (ruleChanged) r.exceptions.clear();
                if (row.isCompleted && r.status == ReminderStatus::active) {
                    if (r.isRecurring()) {
                        r.exceptions.append(
                            OccurrenceException{r.startMs, QStringLiteral("completed"), now, std::nullopt, std::nullopt});
                    } else {
                        r.status = ReminderStatus::completed;
                        r.completedMs = now;
                    }
                } else if (!row.isCompleted && r.status == ReminderStatus::completed) {
                    r.status = ReminderStatus::active;
                    r.completedMs = std::nullopt;
                }
                co_await store.update(r);
            } else if (row.kind == u"note" && row.noteId) {
                const EditableReminderRow copy = row;
                const EncryptedRepo::Updater change = [copy](IndexRecord& r) {
                    r.remindAtMs = copy.timeMs;
                    r.remindFiredMs = std::nullopt;
                    r.recurringPattern = copy.recurringPattern;
                    r.recurringDays = copy.recurringDays;
                    r.recurringEndMs = copy.recurringEndMs;
                };
                co_await detail_agenda_actions::writeRecord(*row.noteId, change);
                notesWritten = true;
            } else if (row.kind == u"task_due" && row.noteId) {
                const std::optional<qint64> due = row.timeMs;
                const EncryptedRepo::Updater change = [due](IndexRecord& r) { r.dueDateMs = due; };
                co_await detail_agenda_actions::writeRecord(*row.noteId, change);
                notesWritten = true;
            } else {
                continue;
            }
            ++counts.done;
        } catch (const std::exception& e) {
            qWarning().noquote() << "[Agenda]" << row.title << ":" << detail_agenda_actions::errorText(e);
            ++counts.failed;
        }
        if (alive.expired()) co_return counts;
    }
    if (counts.done > 0) {
        QCoro::connect(ReminderScheduler::instance().resyncFromIndex(), QCoreApplication::instance(), [] {});
        SystemNotificationScheduler::instance().rebuildSchedule(QStringLiteral("agenda_quick_editor_save"));
        if (notesWritten) co_await scan_();
    }
    if (alive.expired()) co_return counts;
    context_.showSnack(savedMessage(counts), counts.failed == 0 ? std::optional(kSavedShown) : std::nullopt);
    co_return counts;
}
