#include "services/notifications/notification_service.h"

#include "platform/desktop_notifications.h"
#include "services/notifications/reminder_scheduler.h"
#include "utils/bilingual.h"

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

NotificationContent NotificationService::buildNotificationContent(const QString& title, const QString& privacyLevel,
                                                                 const QString& type, const QDateTime& now) {
    const QString app = QStringLiteral("Tessik Notes");
    if (privacyLevel == u"normal") {
        if (type == u"task") return {bilingual(QStringLiteral("Task Due Soon"), QStringLiteral("任务即将到期")), title};
        return {bilingual(QStringLiteral("Note Reminder"), QStringLiteral("笔记提醒")), title};
    }
    if (privacyLevel == u"full") {
        return {title.isEmpty() ? app : title, now.toString(QStringLiteral("HH:mm"))};
    }
    return {app, bilingual(QStringLiteral("You have a pending reminder"), QStringLiteral("你有一个待处理提醒"))};
}

quint32 NotificationService::notifIdFor(const QString& key) {
    const auto [it, added] = notifIds_.try_emplace(key, nextNotifId_);
    if (added) ++nextNotifId_;
    return it->second;
}

void NotificationService::showReminderNotification(const InAppReminderArrival& arrival, const QString& privacyLevel) {
    deliverInAppReminder(arrival);
    if (!SystemNotificationScheduler::instance().enabled()) return;
    const NotificationContent content =
        buildNotificationContent(arrival.title, privacyLevel, arrival.reminderType, clock_->nowLocal());
    DesktopNotification n;
    n.id = notifIdFor(arrival.reminderType + u'_' + arrival.id);
    n.title = content.title;
    n.body = content.body;
    DesktopNotifications::instance().show(n);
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

void SystemNotificationScheduler::updateEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (enabled) rebuildSchedule(QStringLiteral("enabled_changed"));
}
