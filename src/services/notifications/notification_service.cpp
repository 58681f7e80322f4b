#include "services/notifications/notification_service.h"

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

SystemNotificationScheduler& SystemNotificationScheduler::instance() {
    if (auto* s = tessik::detail_notification_service::g_scheduler.load()) return *s;
    static SystemNotificationScheduler scheduler;
    return scheduler;
}

void SystemNotificationScheduler::setInstanceForTests(SystemNotificationScheduler* scheduler) {
    tessik::detail_notification_service::g_scheduler.store(scheduler);
}

QCoro::Task<void> SystemNotificationScheduler::rebuildSchedule(QString reason) { co_return; }
