#pragma once
// Where fired reminders reach the main window: a tapped system notification
// and a reminder shown inside the app. The reminder subsystem delivers them;
// the home page installs the handlers.
#include "utils/clock.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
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

class NotificationService {
public:
    using TapHandler = std::function<void(const Json& payload)>;
    using InAppHandler = std::function<void(const InAppReminderArrival& arrival)>;

    static NotificationService& instance();

    void setHandlers(TapHandler onTap, InAppHandler onInAppReminder);
    void clearHandlers();
    bool hasHandlers() const { return bool(onTap_) || bool(onInApp_); }

    // Called by the reminder side when a notification is tapped or a
    // reminder fires while the app is in front.
    void deliverTap(const Json& payload) const;
    void deliverInAppReminder(const InAppReminderArrival& arrival) const;

    // Title and body for the level ("strict", "normal" or "full"; anything
    // else is taken as "strict") and the type ("note", "task" or
    // "standalone"), in the interface language; "full" shows `now`.
    static NotificationContent buildNotificationContent(const QString& title, const QString& privacyLevel,
                                                        const QString& type, const QDateTime& now);
    // A reminder that fired: the in-app panel gets it, and the desktop too
    // while system notifications are on, under one id per type and note so
    // that a new one takes the place of the last.
    void showReminderNotification(const InAppReminderArrival& arrival,
                                  const QString& privacyLevel = QStringLiteral("strict"));
    void setClockForTests(std::shared_ptr<const Clock> clock) { clock_ = std::move(clock); }

    // A task's due alert: replaces the alert of that id and arms an in-app
    // timer at due minus the minutes when that lies ahead.
    void scheduleTaskReminder(const QDateTime& due, const QString& alertId, const QString& text, int minutesBefore);
    void cancelTaskReminder(const QString& alertId);

private:
    // 1, 2, 3, … per distinct key for the life of the process.
    quint32 notifIdFor(const QString& key);

    TapHandler onTap_;
    InAppHandler onInApp_;
    std::shared_ptr<const Clock> clock_ = Clock::system();
    std::map<QString, quint32> notifIds_;
    quint32 nextNotifId_ = 1;
};

// Keeps the system notifications of reminders in step with the stored ones.
// The user's switch and privacy level live here; the home page sets both
// from the settings when it starts and at every change.
class SystemNotificationScheduler {
public:
    static SystemNotificationScheduler& instance();
    static void setInstanceForTests(SystemNotificationScheduler* scheduler);

    virtual ~SystemNotificationScheduler() = default;
    // Nothing is scheduled ahead yet: reminders reach the desktop when they
    // fire (NotificationService::showReminderNotification).
    virtual QCoro::Task<void> rebuildSchedule(QString reason);

    // Unchanged: nothing. On: asks for a rebuild. Off: nothing more reaches
    // the desktop.
    void updateEnabled(bool enabled);
    bool enabled() const { return enabled_; }
    // Applies from the next notification on.
    void setPrivacyLevel(const QString& level) { privacyLevel_ = level; }
    QString privacyLevel() const { return privacyLevel_; }

private:
    bool enabled_ = true;
    QString privacyLevel_ = QStringLiteral("strict");
};
