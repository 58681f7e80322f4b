#include "services/notifications/notification_service.h"

#include "platform/desktop_notifications.h"
#include "services/notifications/reminder_scheduler.h"
#include "services/notifications/system_notification_scheduler.h"
#include "utils/bilingual.h"
#include "utils/instance_slot.h"
#include "utils/json.h"

#include <QtCore/QDebug>

using NotificationServiceSlot = InstanceSlot<NotificationService, NotificationService*>;

namespace tessik::detail_notification_service {

// A moment delivered is remembered this long: the schedule and the reminder
// scheduler reach it within milliseconds of each other.
constexpr qint64 kDeliveredKeptMs = 24LL * 60 * 60 * 1000;

std::optional<QString> textMember(const Json& o, const char* key, bool& wrongType) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) {
        wrongType = true;
        return std::nullopt;
    }
    return json::toQ(it->get<std::string>());
}

}  // namespace tessik::detail_notification_service

NotificationService& NotificationService::instance() {
    if (NotificationService* borrowed = NotificationServiceSlot::current()) return *borrowed;
    static NotificationService service;
    return service;
}

void NotificationService::setInstanceForTests(NotificationService* service) {
    NotificationServiceSlot::exchange(service);
}

NotificationService::NotificationService(std::shared_ptr<TimerSource> timers, std::shared_ptr<const Clock> clock)
    : timers_(std::move(timers)), clock_(std::move(clock)) {}

NotificationService::~NotificationService() { NotificationServiceSlot::releaseIf(this); }

QCoro::Task<void> NotificationService::init() {
    if (initialized_) co_return;
    try {
        // Taps arrive on the desktop's handle; Qt reads the system's zones itself.
        DesktopNotifications::instance().setTapHandler([this](const QString& payload) { deliverTap(payload); });
        platform_ = true;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[NotificationService] the desktop's notifications are not reachable:" << e.what();
    }
    initialized_ = true;
    // The freedesktop service asks for no permission: it shows what it is handed.
    qInfo().noquote() << "[NotificationService] initialised";
    co_return;
}

void NotificationService::setHandlers(TapHandler onTap, InAppHandler onInAppReminder) {
    onTap_ = std::move(onTap);
    onInApp_ = std::move(onInAppReminder);
}

void NotificationService::clearHandlers() {
    onTap_ = {};
    onInApp_ = {};
}

void NotificationService::deliverTap(const QString& payload) const {
    if (payload.isEmpty()) return;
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

QString NotificationService::buildPayload(const std::optional<QString>& linkedNoteId, const QString& id,
                                          const QString& type) {
    if (type != u"standalone") return id;
    Json o = Json::object();
    o["type"] = "standalone";
    o["reminderId"] = json::toStd(id);
    if (linkedNoteId && !linkedNoteId->isEmpty()) o["linkedNoteId"] = json::toStd(*linkedNoteId);
    return QString::fromUtf8(json::dump(o));
}

ReminderPayload NotificationService::parsePayload(const QString& payload) {
    namespace d = tessik::detail_notification_service;
    ReminderPayload plain;
    plain.noteId = payload;
    if (!payload.startsWith(u'{')) return plain;
    const std::optional<Json> parsed = json::parse(payload);
    if (!parsed || !parsed->is_object()) return plain;
    bool wrong = false;
    ReminderPayload out;
    out.type = d::textMember(*parsed, "type", wrong).value_or(QStringLiteral("note"));
    out.noteId = d::textMember(*parsed, "noteId", wrong);
    out.reminderId = d::textMember(*parsed, "reminderId", wrong);
    out.linkedNoteId = d::textMember(*parsed, "linkedNoteId", wrong);
    return wrong ? plain : out;
}

bool NotificationService::desktopOn() const {
    return initialized_ && platform_ && SystemNotificationScheduler::instance().enabled();
}

bool NotificationService::firstDelivery(const QString& id, qint64 atMs) {
    namespace d = tessik::detail_notification_service;
    const qint64 now = clock_->nowMs();
    for (auto it = delivered_.begin(); it != delivered_.end();) {
        it = now - it.value() > d::kDeliveredKeptMs ? delivered_.erase(it) : std::next(it);
    }
    const QString key = id + u'@' + QString::number(atMs);
    if (delivered_.contains(key)) return false;
    delivered_.insert(key, now);
    return true;
}

void NotificationService::showPlatformNotification(const QString& body, quint32 id, const QString& payload,
                                                   const QString& title) {
    if (!platform_) return;
    try {
        DesktopNotification n;
        n.id = id;
        n.title = title;
        n.body = body;
        n.payload = payload;
        DesktopNotifications::instance().show(n);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[NotificationService] not shown:" << e.what();
    }
}

QCoro::Task<void> NotificationService::scheduleZonedNotification(quint32 id, QString title, QString body, QString payload,
                                                                QDateTime at) {
    if (!initialized_ || !platform_) co_return;
    DesktopNotification n;
    n.id = id;
    n.title = title;
    n.body = body;
    n.payload = payload;
    try {
        if (DesktopNotifications::instance().scheduleAt(n, at.toMSecsSinceEpoch())) scheduled_.insert(id);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[NotificationService] not scheduled:" << e.what();
    }
}

QCoro::Task<void> NotificationService::cancelScheduledNotifications() {
    const QSet<quint32> ids = std::exchange(scheduled_, {});
    if (!initialized_ || !platform_) co_return;
    for (const quint32 id : ids) {
        try {
            DesktopNotifications::instance().withdraw(id);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[NotificationService] not withdrawn:" << e.what();
        }
    }
}

QCoro::Task<void> NotificationService::showScheduledNotification(std::optional<QString> linkedNoteId, QString id,
                                                                 QString title, quint32 notificationId,
                                                                 QString privacyLevel, qint64 remindAtMs, QString type) {
    const bool standalone = type == u"standalone";
    InAppReminderArrival arrival;
    arrival.id = id;
    arrival.title = title;
    arrival.reminderType = type;
    arrival.noteId = standalone ? linkedNoteId : std::optional<QString>(id);
    if (standalone) arrival.reminderId = id;
    arrival.remindAtMs = remindAtMs;
    arrival.isStandalone = standalone;
    deliverInAppReminder(arrival);
    // Shown now, it is no longer pending: a later withdrawal of what is
    // scheduled must not take it off the screen.
    scheduled_.remove(notificationId);
    if (!desktopOn()) {
        qInfo().noquote() << "[NotificationService] only the in-app panel gets" << id;
        co_return;
    }
    if (!firstDelivery(id, remindAtMs)) co_return;
    const NotificationContent content = buildNotificationContent(title, privacyLevel, type, clock_->nowLocal());
    showPlatformNotification(content.body, notificationId, buildPayload(linkedNoteId, id, type), content.title);
}

QCoro::Task<void> NotificationService::showReminderNotification(QString noteId, QString title, QString type,
                                                                QString privacyLevel, std::optional<qint64> occurrenceMs) {
    InAppReminderArrival arrival;
    arrival.id = noteId;
    arrival.noteId = noteId;
    arrival.title = title;
    arrival.reminderType = type;
    arrival.remindAtMs = clock_->nowMs();
    deliverInAppReminder(arrival);
    if (!desktopOn()) {
        qInfo().noquote() << "[NotificationService] only the in-app panel gets" << noteId;
        co_return;
    }
    if (!firstDelivery(noteId, occurrenceMs.value_or(arrival.remindAtMs))) co_return;
    const NotificationContent content = buildNotificationContent(title, privacyLevel, type, clock_->nowLocal());
    showPlatformNotification(content.body, notifIdFor(type + u'_' + noteId), noteId, content.title);
}

quint32 NotificationService::notifIdFor(const QString& key) {
    const auto [it, added] = notifIds_.try_emplace(key, nextNotifId_);
    if (added) ++nextNotifId_;
    return it->second;
}

// ---- Task alerts -------------------------------------------------------------------

void NotificationService::scheduleAllTaskReminders(const QList<TaskReminderEntry>& entries) {
    cancelAllReminders();
    for (const TaskReminderEntry& e : entries) {
        if (e.reminderMinutes && *e.reminderMinutes > 0) scheduleTaskReminder(e.dueDate, e.noteId, e.title, *e.reminderMinutes);
    }
}

void NotificationService::scheduleTaskReminder(const QDateTime& due, const QString& taskId, const QString& title,
                                               int minutesBefore) {
    if (!initialized_) return;
    cancelTaskReminder(taskId);
    const qint64 at = due.toMSecsSinceEpoch() - qint64(minutesBefore) * 60 * 1000;
    const qint64 now = clock_->nowMs();
    if (!due.isValid() || at < now) {
        qInfo().noquote() << "[NotificationService] task alert time passed:" << taskId;
        return;
    }
    TaskAlert alert;
    alert.atMs = at;
    alert.timer = timers_->startSingleShot(std::chrono::milliseconds(at - now), [this, taskId, title, due, at] {
        auto it = taskAlerts_.find(taskId);
        if (it == taskAlerts_.end()) return;
        // The timer is running this call: keep its handle alive until it returns.
        std::unique_ptr<TimerSource::Handle> running = std::move(it->second.timer);
        taskAlerts_.erase(it);
        showTaskAlert(taskId, title, due, at);
    });
    taskAlerts_[taskId] = std::move(alert);
}

void NotificationService::cancelTaskReminder(const QString& taskId) {
    auto it = taskAlerts_.find(taskId);
    if (it == taskAlerts_.end()) return;
    std::unique_ptr<TimerSource::Handle> timer = std::move(it->second.timer);
    taskAlerts_.erase(it);
}

void NotificationService::cancelAllReminders() {
    std::map<QString, TaskAlert> gone = std::move(taskAlerts_);
    taskAlerts_.clear();
}

QStringList NotificationService::taskAlertIds() const {
    QStringList out;
    for (const auto& [id, a] : taskAlerts_) out << id;
    return out;
}

std::optional<qint64> NotificationService::taskAlertAtMs(const QString& taskId) const {
    const auto it = taskAlerts_.find(taskId);
    if (it == taskAlerts_.end()) return std::nullopt;
    return it->second.atMs;
}

void NotificationService::showTaskAlert(const QString& taskId, const QString& title, const QDateTime& due, qint64 at) {
    if (!desktopOn()) return;
    // A task note's alert is the reminder scheduler's too, which shows it
    // within the user's privacy level: it alone shows it.
    if (ReminderScheduler::instance().coversAlert(taskId, at)) return;
    if (!firstDelivery(taskId, at)) return;
    const QString time = due.toLocalTime().toString(QStringLiteral("HH:mm"));
    const QString body = bilingual(u'"' + title + QStringLiteral("\" is due at ") + time,
                                   QStringLiteral("「") + title + QStringLiteral("」将于 ") + time + QStringLiteral(" 到期"));
    showPlatformNotification(body, notifIdFor(QStringLiteral("task_") + taskId), taskId,
                             bilingual(QStringLiteral("Task due soon"), QStringLiteral("任务即将到期")));
}

// ---- Pins ----------------------------------------------------------------------------

QCoro::Task<bool> NotificationService::pinToStatusBar(QString noteId) {
    Q_UNUSED(noteId);
    co_return false;
}

QCoro::Task<void> NotificationService::unpinFromStatusBar(QString noteId) {
    if (!initialized_) co_return;
    const auto it = notifIds_.find(QStringLiteral("pin_") + noteId);
    if (it != notifIds_.end() && platform_) DesktopNotifications::instance().withdraw(it->second);
    pinned_.remove(noteId);
}
