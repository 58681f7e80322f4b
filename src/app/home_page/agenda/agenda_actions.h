#pragma once
// What the agenda, the calendar's cards and the fired-reminder panel do to
// one reminder or to several: dismiss, skip one occurrence, snooze, delete,
// restore, clear the finished ones and write an edit session. Writes go
// through the standalone store, the note's index record and the reminder
// scheduler, then the system schedule is rebuilt. Dismissals and skips offer
// "Undo" for 3 s (5 s after a batch), restoring what was there before.
#include "widgets/agenda/agenda_edit_models.h"
#include "widgets/agenda/calendar_day_cell.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <chrono>
#include <functional>
#include <memory>

class HomePageContext;

class AgendaActions {
public:
    static constexpr std::chrono::milliseconds kUndoWindow{3000};
    static constexpr std::chrono::milliseconds kBatchUndoWindow{5000};
    static constexpr std::chrono::milliseconds kSavedShown{2000};

    using Scan = std::function<QCoro::Task<void>()>;
    AgendaActions(HomePageContext& context, Scan scan);
    ~AgendaActions();

    // A repeating standalone reminder loses this occurrence, a one-time one
    // is dismissed, a note's goes through the scheduler (archived, advanced
    // or cleared); "Reminder dismissed" offers Undo.
    QCoro::Task<void> dismiss(CalReminderItem item);
    // Only a repeating reminder: its occurrence is skipped, with Undo.
    QCoro::Task<void> skipOnce(CalReminderItem item);
    // A repeating standalone reminder's occurrence snoozed to the time, a
    // one-time one moved there, a note's snoozed by the scheduler. No undo.
    QCoro::Task<void> snoozeTo(CalReminderItem item, QDateTime target);
    // A card's snooze button: snoozeTo, then "Reminder snoozed" for 2 s, or
    // the failure said; false when it failed.
    QCoro::Task<bool> snoozeFromCard(CalReminderItem item, QDateTime target);
    static constexpr std::chrono::milliseconds kSnoozedShown{2000};
    // At once, no undo.
    QCoro::Task<void> deleteStandalone(QString reminderId);

    struct Counts {
        int done = 0;
        int failed = 0;
    };
    // One item after another. An item that fails is counted and the rest go
    // on; the message says both counts and "Undo all" restores the done ones.
    QCoro::Task<Counts> batchDismiss(QList<CalReminderItem> targets);
    QCoro::Task<Counts> batchSnooze(QList<CalReminderItem> targets, QDateTime target);
    // The standalone targets only.
    QCoro::Task<Counts> batchDelete(QList<CalReminderItem> targets);

    // The completed tab: a finished reminder made active again, or an
    // archived note reminder put back on its note.
    QCoro::Task<void> restore(QString reminderId);
    // Every completed or dismissed standalone reminder.
    QCoro::Task<Counts> clearFinished();

    // One pass: deletions, created rows, changed rows, each guarded alone;
    // "Saved N changes" or "Saved N, F failed".
    QCoro::Task<Counts> saveEdits(AgendaEditSession session);
    static QString savedMessage(const Counts& counts);
    static QString batchDismissedMessage(const Counts& counts);

    // Whether the last Undo offered can still be pressed.
    bool undoOpen() const { return undoLive_ && *undoLive_; }

private:
    void offerUndo(const QString& text, const QString& label, std::chrono::milliseconds window,
                   std::function<QCoro::Task<void>()> undo);

    HomePageContext& context_;
    Scan scan_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<bool> undoLive_;
    std::unique_ptr<TimerSource::Handle> undoTimer_;
};
