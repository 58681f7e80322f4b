#pragma once
// Where fired reminders reach the main window: a tapped system notification
// and a reminder shown inside the app. The reminder subsystem delivers them;
// the home page installs the handlers.
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <functional>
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

    // A task's due alert: replaces the alert of that id and arms an in-app
    // timer at due minus the minutes when that lies ahead.
    void scheduleTaskReminder(const QDateTime& due, const QString& alertId, const QString& text, int minutesBefore);
    void cancelTaskReminder(const QString& alertId);

private:
    TapHandler onTap_;
    InAppHandler onInApp_;
};

// Keeps the system notifications of reminders in step with the stored ones.
class SystemNotificationScheduler {
public:
    static SystemNotificationScheduler& instance();
    static void setInstanceForTests(SystemNotificationScheduler* scheduler);

    virtual ~SystemNotificationScheduler() = default;
    // Nothing is scheduled until reminders exist.
    virtual QCoro::Task<void> rebuildSchedule(QString reason);
};
