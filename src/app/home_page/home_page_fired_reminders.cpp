#include "app/home_page/home_page_fired_reminders.h"

#include "app/home_page/home_page_context.h"
#include "services/notifications/reminder_scheduler.h"
#include "services/notifications/system_notification_scheduler.h"

#include <utility>

HomePageFiredReminders::HomePageFiredReminders(HomePageContext& context,
                                               std::function<void(QList<FiredReminderCard>)> show, QObject* parent)
    : QObject(parent), context_(context), show_(std::move(show)) {}

void HomePageFiredReminders::applyNotificationSettings() {
    const AppSettings& s = context_.pageSettings();
    SystemNotificationScheduler& system = SystemNotificationScheduler::instance();
    system.updateEnabled(s.systemNotificationsEnabled);
    system.setPrivacyLevel(s.notificationPrivacyLevel);
    ReminderScheduler::instance().setPrivacyLevel(s.notificationPrivacyLevel);
}

void HomePageFiredReminders::onInAppReminder(const InAppReminderArrival& arrival) {
    if (!context_.isMounted()) return;
    for (const InAppReminderInfo& known : inAppReminders_) {
        if (known.id == arrival.id) return;
    }
    InAppReminderInfo info;
    info.id = arrival.id;
    info.title = arrival.title;
    info.reminderType = arrival.reminderType;
    info.noteId = arrival.noteId;
    info.reminderId = arrival.reminderId;
    info.firedAt = context_.services().clock->nowLocal();
    info.remindAtMs = arrival.remindAtMs;
    info.standalone = arrival.isStandalone;
    inAppReminders_.prepend(info);
    showFiredReminders();
    Q_EMIT inAppRemindersChanged();
}

void HomePageFiredReminders::showFiredReminders() {
    QList<FiredReminderCard> cards;
    for (const InAppReminderInfo& i : inAppReminders_) {
        cards << FiredReminderCard{i.id, i.title, i.reminderType, i.noteId, i.reminderId, i.firedAt.toMSecsSinceEpoch(),
                                   i.remindAtMs, i.standalone};
    }
    show_(std::move(cards));
}

void HomePageFiredReminders::removeInAppReminder(const QString& key) {
    if (!context_.isMounted()) return;
    for (qsizetype i = 0; i < inAppReminders_.size(); ++i) {
        if (inAppReminders_[i].id != key) continue;
        inAppReminders_.removeAt(i);
        showFiredReminders();
        Q_EMIT inAppRemindersChanged();
        return;
    }
}
