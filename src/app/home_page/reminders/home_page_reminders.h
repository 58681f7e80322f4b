#pragma once
// The reminder side of the home page: binds the reminder services to each
// vault it opens or switches to, answers a tapped notification by bringing
// the window up on the note, refreshes the library 300 ms after a reminder
// fired, hands the task notes' due dates to the task alerts after every
// scan, sets a note's reminder from the note menu, and gives the AI chat the
// vault's reminders and a way to make one.
#include "app/home_page/agenda/agenda_controller.h"
#include "app/home_page/home_page_part.h"
#include "app/home_page/reminders/home_page_reminders_peers.h"
#include "utils/timer_source.h"
#include "services/notifications/reminder_store.h"
#include "widgets/agenda/calendar_day_cell.h"
#include "widgets/dialogs/note_reminder_result.h"
#include "widgets/reminder_floating_panel.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class NoteEntry;

// What the quick reminder dialog starts from: the calendar's day at 09:00,
// or the chat's note and title.
struct QuickReminderInputs {
    std::optional<QDateTime> initialDate;
    std::optional<QString> linkedNoteId;
    std::optional<QString> linkedNoteTitle;
    // Edit mode when set.
    std::optional<StandaloneReminder> existing;
};

class HomePageReminders : public HomePagePart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the home page")
    Q_PROPERTY(ReminderFloatingPanelModel* floatingPanel READ floatingPanel CONSTANT)
    Q_PROPERTY(AgendaController* agenda READ agenda CONSTANT)

public:
    static constexpr std::chrono::milliseconds kRefreshDelay{300};

    HomePageReminders(HomePageContext& context, std::unique_ptr<HomePageRemindersPeers> peers);
    ~HomePageReminders() override;

    // ---- Binding to a vault --------------------------------------------------
    // After the vault's first scan: the notification service, the history,
    // the standalone store (and, on a switch, the receipts), the fired
    // callback, the switch and privacy level, then the timers re-armed from
    // the index (not awaited). Failures are logged.
    QCoro::Task<void> bindToVault(QString folder, bool encrypted, bool switching);
    // Before a switch: the schedule, the store and the receipts let go.
    QCoro::Task<void> unbindFromVault();

    // ---- Taps and fired reminders -------------------------------------------
    void handleNotificationClick(const QString& payload);
    // The library lists the vault again 300 ms after the last firing.
    void reminderFired(const QString& noteId, const QString& kind);
    // Every task note's due date to the task alerts (finished tasks left out).
    void scheduleTaskReminders();

    // ---- The note menu ----------------------------------------------------------
    using NoteReminderDialog = std::function<QCoro::Task<std::optional<NoteReminderResult>>(NoteReminderDialogInputs)>;
    // The note reminder dialog; without one the menu offers no reminder.
    void setNoteReminderDialog(NoteReminderDialog dialog) { noteReminderDialog_ = std::move(dialog); }
    bool offersNoteReminder() const { return bool(noteReminderDialog_); }
    // The dialog opens on the note's time and its record's repeat rule.
    QCoro::Task<void> setReminderForNote(std::shared_ptr<NoteEntry> note);
    // Writes the dialog's answer: the reminder and its rule, or none.
    QCoro::Task<void> applyNoteReminder(std::shared_ptr<NoteEntry> note, NoteReminderResult result);

    // ---- The AI chat -----------------------------------------------------------
    QString buildReminderContextForAi() const;
    using QuickReminderDialog = std::function<QCoro::Task<std::optional<StandaloneReminder>>(QuickReminderInputs)>;
    void setQuickReminderDialog(QuickReminderDialog dialog) { quickReminderDialog_ = std::move(dialog); }
    // Opens the quick reminder dialog linked to the active note; returns at once.
    void aiCreateReminder(const QString& title);
    bool offersQuickReminder() const { return bool(quickReminderDialog_); }

    // ---- The calendar and the shortcut -----------------------------------------
    // A new standalone reminder from the dialog, stored, the schedule rebuilt
    // and the page redrawn; a failed write is told in the snack bar.
    QCoro::Task<void> createStandaloneReminder(std::optional<QDateTime> initialDate);
    // Returns at once.
    void showQuickReminderDialog(std::optional<QDateTime> initialDate);

    // ---- Fired reminders --------------------------------------------------------
    // The floating panel's cards: the page's list of fired reminders.
    ReminderFloatingPanelModel* floatingPanel() const { return floatingPanel_; }
    // A card's View, Done ("complete") or close; the card goes at once.
    QCoro::Task<void> handleFloatingReminderAction(FiredReminderCard card, QString action);
    QCoro::Task<void> handleFloatingReminderSnooze(FiredReminderCard card, SnoozeDuration duration);
    // ---- The calendar's reminder cards -----------------------------------------
    // A repeating standalone reminder loses this occurrence, a one-time one is
    // dismissed, a note's goes through the scheduler; "Reminder dismissed"
    // offers Undo.
    QCoro::Task<void> dismissCalReminder(CalReminderItem item);
    // A repeating standalone reminder's occurrence snoozed to the time, a
    // one-time one moved there, a note's snoozed by the scheduler; then
    // "Reminder snoozed" for 2 s, or the failure.
    QCoro::Task<void> snoozeCalReminderTo(CalReminderItem item, QDateTime target);
    // The quick dialog on a standalone reminder, the note dialog on a note's.
    QCoro::Task<void> rescheduleCalReminder(CalReminderItem item);
    // The card menu's snooze choices: "1h", "tomorrow" (09:00) or "monday" (next Monday 09:00).
    static std::optional<QDateTime> calSnoozeTarget(const QString& choice, const QDateTime& now);

    // The quick reminder dialog on a stored standalone reminder; a confirmed
    // edit is written and scheduled. Nothing for an id the store lacks.
    QCoro::Task<void> editStandaloneReminder(QString reminderId);
    AgendaActions& actions() const { return *actions_; }
    // The agenda list mode.
    AgendaController* agenda() const { return agenda_; }

    void disposeStep(HomeDisposeStep step) override;

private:
    QCoro::Task<void> createFromChat(QString title);

    std::unique_ptr<HomePageRemindersPeers> peers_;
    std::unique_ptr<AgendaActions> actions_;
    AgendaController* agenda_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<TimerSource::Handle> refresh_;
    NoteReminderDialog noteReminderDialog_;
    QuickReminderDialog quickReminderDialog_;
    ReminderFloatingPanelModel* floatingPanel_ = nullptr;
};
