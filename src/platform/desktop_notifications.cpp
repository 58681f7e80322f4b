#include "platform/desktop_notifications.h"

#include "utils/bilingual.h"

#include <QtCore/QDebug>
#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>

#include <optional>

namespace tessik::detail_desktop_notifications {

QMutex g_mutex;
std::unique_ptr<DesktopNotifications> g_instance;

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

}  // namespace tessik::detail_desktop_notifications

namespace dn = tessik::detail_desktop_notifications;

DesktopNotifications& DesktopNotifications::instance() {
    QMutexLocker lock(&dn::g_mutex);
    if (!dn::g_instance) dn::g_instance = std::make_unique<FreedesktopNotifications>();
    return *dn::g_instance;
}

void DesktopNotifications::setInstance(std::unique_ptr<DesktopNotifications> notifications) {
    QMutexLocker lock(&dn::g_mutex);
    dn::g_instance = std::move(notifications);
}

// ---- In memory -------------------------------------------------------------------

void MemoryDesktopNotifications::show(const DesktopNotification& notification) {
    withdrawn_.removeAll(notification.id);
    scheduled_.remove(notification.id);
    pending_.remove(notification.id);
    shown_.append(notification);
}

void MemoryDesktopNotifications::withdraw(quint32 id) {
    withdrawals_.append(id);
    scheduled_.remove(id);
    pending_.remove(id);
    if (!withdrawn_.contains(id)) withdrawn_.append(id);
}

bool MemoryDesktopNotifications::scheduleAt(const DesktopNotification& notification, qint64 atMs) {
    if (!schedules) return false;
    scheduled_.insert(notification.id, atMs);
    pending_.insert(notification.id, notification);
    return true;
}

bool MemoryDesktopNotifications::tap(quint32 id) {
    for (const DesktopNotification& n : onScreen()) {
        if (n.id != id) continue;
        tapped(n.payload);
        return true;
    }
    return false;
}

QList<DesktopNotification> MemoryDesktopNotifications::onScreen() const {
    QList<DesktopNotification> out;
    for (const DesktopNotification& n : shown_) {
        if (withdrawn_.contains(n.id)) continue;
        bool replaced = false;
        for (DesktopNotification& kept : out) {
            if (kept.id == n.id) {
                kept = n;
                replaced = true;
            }
        }
        if (!replaced) out.append(n);
    }
    return out;
}

// ---- freedesktop -----------------------------------------------------------------

struct FreedesktopNotifications::State {
    // Unknown until the service has answered; servers that read the body as
    // markup need a note's "<" and "&" escaped.
    std::optional<bool> bodyMarkup;
    bool asking = false;
    bool failureLogged = false;
    bool listening = false;
    QList<DesktopNotification> waiting;
    // Our id → the id the service gave its notification.
    QHash<quint32, quint32> serverIds;
    // The service's id → the payload a tap hands back.
    QHash<quint32, QString> payloads;
    // Ours sent and not yet answered, and those of them withdrawn meanwhile:
    // closed as soon as the service names them.
    QHash<quint32, int> inFlight;
    QSet<quint32> withdrawOnReply;
    // A notification shown again before the service named the last one
    // waits for that name, so that it replaces it instead of standing beside it.
    QHash<quint32, DesktopNotification> next;
};

namespace tessik::detail_desktop_notifications {

void close(quint32 serverId) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    call << serverId;
    QDBusConnection::sessionBus().asyncCall(call);
}

}  // namespace tessik::detail_desktop_notifications

void FreedesktopSignals::actionInvoked(uint id, const QString& actionKey) {
    if (onAction) onAction(id, actionKey);
}

void FreedesktopSignals::notificationClosed(uint id, uint reason) {
    Q_UNUSED(reason);
    if (onClosed) onClosed(id);
}

FreedesktopNotifications::FreedesktopNotifications()
    : state_(std::make_shared<State>()), signals_(std::make_unique<FreedesktopSignals>()) {
    std::weak_ptr<State> weak = state_;
    signals_->onAction = [this, weak](quint32 serverId, const QString& action) {
        std::shared_ptr<State> state = weak.lock();
        if (!state || action != u"default") return;
        const QString payload = state->payloads.value(serverId);
        if (!payload.isEmpty()) tapped(payload);
    };
    signals_->onClosed = [weak](quint32 serverId) {
        std::shared_ptr<State> state = weak.lock();
        if (!state) return;
        state->payloads.remove(serverId);
        for (auto it = state->serverIds.begin(); it != state->serverIds.end();) {
            it = it.value() == serverId ? state->serverIds.erase(it) : std::next(it);
        }
    };
}

FreedesktopNotifications::~FreedesktopNotifications() = default;

void FreedesktopNotifications::listen() {
    if (state_->listening) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // A tap is the notification's "default" action.
    const bool action = bus.connect(dn::kService, dn::kPath, dn::kInterface, QStringLiteral("ActionInvoked"),
                                    signals_.get(), SLOT(actionInvoked(uint, QString)));
    const bool closed = bus.connect(dn::kService, dn::kPath, dn::kInterface, QStringLiteral("NotificationClosed"),
                                    signals_.get(), SLOT(notificationClosed(uint, uint)));
    state_->listening = action && closed;
    if (!state_->listening) qWarning() << "[Notifications] taps on notifications are not heard";
}

void FreedesktopNotifications::show(const DesktopNotification& notification) {
    listen();
    if (state_->bodyMarkup) {
        send(state_, notification);
        return;
    }
    state_->waiting.append(notification);
    askCapabilities();
}

void FreedesktopNotifications::askCapabilities() {
    if (state_->asking) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // A desktop without a session bus has no notifications to offer: a state, not a failure.
        if (!state_->failureLogged) qInfo() << "[Notifications] no session bus: desktop notifications are off";
        state_->failureLogged = true;
        state_->waiting.clear();
        return;
    }
    state_->asking = true;
    QDBusMessage call =
        QDBusMessage::createMethodCall(dn::kService, dn::kPath, dn::kInterface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    std::weak_ptr<State> weak = state_;
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [weak](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        std::shared_ptr<State> state = weak.lock();
        if (!state) return;
        state->asking = false;
        QDBusPendingReply<QStringList> reply = *w;
        QList<DesktopNotification> waiting = std::move(state->waiting);
        state->waiting.clear();
        if (reply.isError()) {
            // Asked again with the next notification: a service may start later.
            if (!state->failureLogged) {
                qWarning().noquote() << "[Notifications] the desktop's notification service did not answer:"
                                     << reply.error().message();
            }
            state->failureLogged = true;
            return;
        }
        state->failureLogged = false;
        state->bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
        for (const DesktopNotification& n : waiting) send(state, n);
    });
}

void FreedesktopNotifications::send(const std::shared_ptr<State>& state, const DesktopNotification& notification) {
    if (state->inFlight.contains(notification.id)) {
        state->next.insert(notification.id, notification);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(dn::kService, dn::kPath, dn::kInterface, QStringLiteral("Notify"));
    const quint32 replaces = state->serverIds.value(notification.id, 0);
    const QString body = *state->bodyMarkup ? notification.body.toHtmlEscaped() : notification.body;
    const QStringList actions{QStringLiteral("default"), bilingual(QStringLiteral("Open"), QStringLiteral("打开"))};
    call << QStringLiteral("Tessik Notes") << replaces << QString() << notification.title << body << actions
         << QVariantMap() << qint32(-1);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call));
    std::weak_ptr<State> weak = state;
    const quint32 ours = notification.id;
    const QString payload = notification.payload;
    ++state->inFlight[ours];
    state->withdrawOnReply.remove(ours);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [weak, ours, payload, replaces](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        std::shared_ptr<State> alive = weak.lock();
        if (!alive) return;
        if (--alive->inFlight[ours] <= 0) alive->inFlight.remove(ours);
        QDBusPendingReply<quint32> reply = *w;
        if (reply.isError()) {
            qWarning().noquote() << "[Notifications] a notification was refused:" << reply.error().message();
            alive->bodyMarkup.reset();
            // Asked again with the capabilities at the next notification.
            if (alive->next.contains(ours)) alive->waiting.append(alive->next.take(ours));
            return;
        }
        if (replaces && replaces != reply.value()) alive->payloads.remove(replaces);
        if (alive->withdrawOnReply.contains(ours) && !alive->inFlight.contains(ours)) {
            alive->withdrawOnReply.remove(ours);
            alive->serverIds.remove(ours);
            dn::close(reply.value());
            return;
        }
        alive->serverIds.insert(ours, reply.value());
        alive->payloads.insert(reply.value(), payload);
        if (const auto queued = alive->next.constFind(ours); queued != alive->next.constEnd()) {
            const DesktopNotification again = *queued;
            alive->next.erase(queued);
            send(alive, again);
        }
    });
}

void FreedesktopNotifications::withdraw(quint32 id) {
    state_->waiting.removeIf([id](const DesktopNotification& n) { return n.id == id; });
    // Sent but not yet answered: closed once the service names it.
    state_->next.remove(id);
    if (state_->inFlight.contains(id)) state_->withdrawOnReply.insert(id);
    const auto it = state_->serverIds.constFind(id);
    if (it == state_->serverIds.constEnd()) return;
    state_->payloads.remove(it.value());
    const quint32 serverId = it.value();
    state_->serverIds.erase(it);
    dn::close(serverId);
}
