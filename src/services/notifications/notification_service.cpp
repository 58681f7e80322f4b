#include "services/notifications/notification_service.h"

#include "services/notifications/reminder_scheduler.h"

#include <atomic>

namespace tessik::detail_notification_service {
std::atomic<SystemNotificationScheduler*> g_scheduler{nullptr};
}

NotificationService& NotificationService::instance() {
    static NotificationService service;
    return service;
}

void NotificationService::setHandlers(TapHandler onTap, InAppHandler onInAppReminder) {
    onTap_ = std::move(onTap);
    onInApp_ = std::move(onInAppReminder);
}

void NotificationService::clearHandlers() {
    onTap_ = {};
    onInApp_ = {};
}

void NotificationService::deliverTap(const Json& payload) const {
    if (onTap_) onTap_(payload);
}

void NotificationService::deliverInAppReminder(const InAppReminderArrival& arrival) const {
    if (onInApp_) onInApp_(arrival);
}

void NotificationService::scheduleTaskReminder(const QDateTime& due, const QString& alertId, const QString& text,
                                               int minutesBefore) {
    ReminderScheduler::instance().upsertReminder(alertId, due.addSecs(-qint64(minutesBefore) * 60), QStringLiteral("task"),
                                                 text);
}

void NotificationService::cancelTaskReminder(const QString& alertId) {
    ReminderScheduler::instance().cancelReminder(alertId);
}

SystemNotificationScheduler& SystemNotificationScheduler::instance() {
    if (auto* s = tessik::detail_notification_service::g_scheduler.load()) return *s;
    static SystemNotificationScheduler scheduler;
    return scheduler;
}

void SystemNotificationScheduler::setInstanceForTests(SystemNotificationScheduler* scheduler) {
    tessik::detail_notification_service::g_scheduler.store(scheduler);
}

QCoro::Task<void> SystemNotificationScheduler::rebuildSchedule(QString reason) { co_return; }
