// Reminders that fire while the app is in front are listed by the floating
// reminder panel, newest first, each once.
#include "app/home_page/home_page_state.h"

#include "app/home_page/reminders/home_page_reminders.h"

#include "services/notifications/notification_service.h"
#include "services/notifications/system_notification_scheduler.h"
#include "services/notifications/reminder_scheduler.h"

void HomePageState::applyNotificationSettings() {
    const AppSettings& s = pageSettings_;
    SystemNotificationScheduler& system = SystemNotificationScheduler::instance();
    system.updateEnabled(s.systemNotificationsEnabled);
    system.setPrivacyLevel(s.notificationPrivacyLevel);
    ReminderScheduler::instance().setPrivacyLevel(s.notificationPrivacyLevel);
}

void HomePageState::onInAppReminder(const InAppReminderArrival& arrival) {
    if (!mounted_) return;
    for (const InAppReminderInfo& known : inAppReminders_) {
        if (known.id == arrival.id) return;
    }
    InAppReminderInfo info;
    info.id = arrival.id;
    info.title = arrival.title;
    info.reminderType = arrival.reminderType;
    info.noteId = arrival.noteId;
    info.reminderId = arrival.reminderId;
    info.firedAt = services_.clock->nowLocal();
    info.remindAtMs = arrival.remindAtMs;
    info.standalone = arrival.isStandalone;
    inAppReminders_.prepend(info);
    showFiredReminders();
    Q_EMIT inAppRemindersChanged();
}

void HomePageState::showFiredReminders() {
    HomePageReminders* reminders = part<HomePageReminders>();
    if (!reminders) return;
    QList<FiredReminderCard> cards;
    for (const InAppReminderInfo& i : inAppReminders_) {
        cards << FiredReminderCard{i.id, i.title, i.reminderType, i.noteId, i.reminderId, i.firedAt.toMSecsSinceEpoch(),
                                   i.remindAtMs, i.standalone};
    }
    reminders->floatingPanel()->setEntries(std::move(cards));
}

void HomePageState::removeInAppReminder(const QString& key) {
    if (!mounted_) return;
    for (qsizetype i = 0; i < inAppReminders_.size(); ++i) {
        if (inAppReminders_[i].id != key) continue;
        inAppReminders_.removeAt(i);
        showFiredReminders();
        Q_EMIT inAppRemindersChanged();
        return;
    }
}
