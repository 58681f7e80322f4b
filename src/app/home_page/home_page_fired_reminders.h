#pragma once
// Reminders that fire while the app is in front, newest first, each once, as
// the floating reminder panel lists them; and the notification switch and
// privacy level the schedulers take from the page's settings.
#include "services/notifications/notification_service.h"
#include "widgets/reminder_floating_panel.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <optional>

class HomePageContext;

// A fired reminder shown by the floating reminder panel.
struct InAppReminderInfo {
    QString id;
    QString title;
    QString reminderType;
    std::optional<QString> noteId;
    std::optional<QString> reminderId;
    QDateTime firedAt;
    qint64 remindAtMs = 0;
    bool standalone = false;
};

class HomePageFiredReminders : public QObject {
    Q_OBJECT

public:
    // `show` hands the cards to the floating panel, when the page has one.
    HomePageFiredReminders(HomePageContext& context, std::function<void(QList<FiredReminderCard>)> show,
                           QObject* parent = nullptr);

    const QList<InAppReminderInfo>& inAppReminders() const { return inAppReminders_; }
    int inAppReminderCount() const { return int(inAppReminders_.size()); }
    void onInAppReminder(const InAppReminderArrival& arrival);
    // The first card with that id leaves the floating panel.
    void removeInAppReminder(const QString& key);
    // The notification switch and privacy level to both schedulers.
    void applyNotificationSettings();

Q_SIGNALS:
    void inAppRemindersChanged();

private:
    // The floating panel's cards follow the list.
    void showFiredReminders();

    HomePageContext& context_;
    std::function<void(QList<FiredReminderCard>)> show_;
    QList<InAppReminderInfo> inAppReminders_;
};
