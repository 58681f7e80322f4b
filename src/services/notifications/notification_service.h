#pragma once
// The one wrapper around the desktop's notification facility: the privacy
// texts of reminders, notifications shown now or handed over for a time
// ahead, the payload a tap hands back, the taps themselves, and the timers of
// task due alerts (task notes and task blocks). Every reminder that fires
// also reaches the in-app handler, which lists it in the floating panel.
#include "utils/clock.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

struct InAppReminderArrival {
    QString id;
    bool isStandalone = false;
    std::optional<QString> noteId;
    qint64 remindAtMs = 0;
    std::optional<QString> reminderId;
    QString reminderType;
    QString title;
};

// What a reminder's notification may reveal, by the user's privacy level.
struct NotificationContent {
    QString title;
    QString body;
    bool operator==(const NotificationContent&) const = default;
};

// A tapped notification's payload, read back.
struct ReminderPayload {
    std::optional<QString> linkedNoteId;
    std::optional<QString> noteId;
    std::optional<QString> reminderId;
    QString type = QStringLiteral("note");
    bool operator==(const ReminderPayload&) const = default;
};

// One task note's due date, for its task alert.
struct TaskReminderEntry {
    QDateTime dueDate;
    QString noteId;
    std::optional<int> reminderMinutes;
    QString title;
};

class NotificationService {
public:
    using TapHandler = std::function<void(const QString& payload)>;
    using InAppHandler = std::function<void(const InAppReminderArrival& arrival)>;

    static NotificationService& instance();
    // Borrowed; nullptr returns to the process's own.
    static void setInstanceForTests(NotificationService* service);

    explicit NotificationService(std::shared_ptr<TimerSource> timers = TimerSource::system(),
                                 std::shared_ptr<const Clock> clock = Clock::system());
    ~NotificationService();

    // Once per process (later calls return at once): the desktop facility
    // with its tap handler. Marked initialised even when that fails.
    QCoro::Task<void> init();
    bool isInitialized() const { return initialized_; }

    void setHandlers(TapHandler onTap, InAppHandler onInAppReminder);
    void clearHandlers();
    bool hasHandlers() const { return bool(onTap_) || bool(onInApp_); }
    // A tap on a notification that carried `payload`; an empty one does nothing.
    void deliverTap(const QString& payload) const;
    void deliverInAppReminder(const InAppReminderArrival& arrival) const;

    // Title and body for the level ("strict", "normal" or "full"; anything
    // else is taken as "strict") and the type ("note", "task" or
    // "standalone"), in the interface language; "full" shows `now`.
    static NotificationContent buildNotificationContent(const QString& title, const QString& privacyLevel,
                                                        const QString& type, const QDateTime& now);
    // The note id itself for note and task reminders; for a standalone one
    // {"type":"standalone","reminderId":…[,"linkedNoteId":…]}.
    static QString buildPayload(const std::optional<QString>& linkedNoteId, const QString& id, const QString& type);
    // Anything that is not such an object is a note id.
    static ReminderPayload parsePayload(const QString& payload);

    // Hands a notification to the desktop for `at` and records its id; a
    // desktop without a schedule keeps nothing (the caller's in-app timer
    // shows it when due).
    QCoro::Task<void> scheduleZonedNotification(quint32 id, QString title, QString body, QString payload, QDateTime at);
    // Withdraws every id recorded as scheduled and not yet shown.
    QCoro::Task<void> cancelScheduledNotifications();
    QSet<quint32> scheduledIds() const { return scheduled_; }

    // A scheduled item falls due: the in-app handler, then the desktop under
    // `notificationId` (taking the place of the desktop's own copy).
    QCoro::Task<void> showScheduledNotification(std::optional<QString> linkedNoteId, QString id, QString title,
                                                quint32 notificationId, QString privacyLevel, qint64 remindAtMs,
                                                QString type);
    // A note reminder or task alert of the reminder scheduler fired for the
    // occurrence at `occurrenceMs`: the in-app handler, then the desktop
    // under one id per type and note, so that a new one takes the place of
    // the last.
    QCoro::Task<void> showReminderNotification(QString noteId, QString title, QString type,
                                               QString privacyLevel = QStringLiteral("strict"),
                                               std::optional<qint64> occurrenceMs = std::nullopt);
    void setClockForTests(std::shared_ptr<const Clock> clock) { clock_ = std::move(clock); }
    void setTimersForTests(std::shared_ptr<TimerSource> timers) { timers_ = std::move(timers); }

    // ---- Task alerts -----------------------------------------------------
    // Replaces every task alert timer with those of the entries that have
    // minutes above 0.
    void scheduleAllTaskReminders(const QList<TaskReminderEntry>& entries);
    // Replaces the alert of that id and arms it at due minus the minutes
    // when that lies ahead; nothing before init.
    void scheduleTaskReminder(const QDateTime& due, const QString& taskId, const QString& title, int minutesBefore);
    void cancelTaskReminder(const QString& taskId);
    void cancelAllReminders();
    QStringList taskAlertIds() const;
    std::optional<qint64> taskAlertAtMs(const QString& taskId) const;

    // ---- Status bar pins (not offered on this platform) --------------------
    bool isPinned(const QString& noteId) const { return pinned_.contains(noteId); }
    QCoro::Task<bool> pinToStatusBar(QString noteId);
    QCoro::Task<void> unpinFromStatusBar(QString noteId);

private:
    struct TaskAlert {
        qint64 atMs = 0;
        std::unique_ptr<TimerSource::Handle> timer;
    };
    void showPlatformNotification(const QString& body, quint32 id, const QString& payload, const QString& title);
    void showTaskAlert(const QString& taskId, const QString& title, const QDateTime& due, qint64 atMs);
    // True the first time an alert of `id` for the moment `atMs` reaches the
    // desktop: the reminder scheduler, the schedule and the task alerts may
    // each hold the same moment.
    bool firstDelivery(const QString& id, qint64 atMs);
    bool desktopOn() const;
    // 1, 2, 3, … per distinct key for the life of the process.
    quint32 notifIdFor(const QString& key);

    std::shared_ptr<TimerSource> timers_;
    std::shared_ptr<const Clock> clock_;
    bool initialized_ = false;
    bool platform_ = false;
    TapHandler onTap_;
    InAppHandler onInApp_;
    std::map<QString, quint32> notifIds_;
    quint32 nextNotifId_ = 1;
    QSet<QString> pinned_;
    QSet<quint32> scheduled_;
    std::map<QString, TaskAlert> taskAlerts_;
    QHash<QString, qint64> delivered_;
};
