#pragma once
// The desktop's notification facility: a notification is shown at once
// under an integer id, and a new one under the same id takes the place of
// the old. Each carries a payload text handed back when the user taps it
// (its "default" action). Nothing here blocks the caller; a desktop that
// does not answer is logged and the notification is dropped.
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

struct DesktopNotification {
    quint32 id = 0;
    QString title;
    QString body;
    // Handed back on a tap; empty: a tap does nothing.
    QString payload;
};

class DesktopNotifications {
public:
    using TapHandler = std::function<void(const QString& payload)>;

    virtual ~DesktopNotifications() = default;
    virtual void show(const DesktopNotification& notification) = 0;
    virtual void withdraw(quint32 id) = 0;
    // Hands the notification to the desktop for an absolute time; false
    // where the desktop keeps no schedule (the freedesktop service), whose
    // caller shows it itself when it falls due.
    virtual bool scheduleAt(const DesktopNotification& notification, qint64 atMs) { return false; }

    // The user tapped a notification that carried this payload.
    void setTapHandler(TapHandler onTap) { onTap_ = std::move(onTap); }

    static DesktopNotifications& instance();
    // Replaces the process-wide facility (tests); nullptr returns to the
    // desktop's own.
    static void setInstance(std::unique_ptr<DesktopNotifications> notifications);

protected:
    void tapped(const QString& payload) const {
        if (onTap_ && !payload.isEmpty()) onTap_(payload);
    }

private:
    TapHandler onTap_;
};

// Notifications kept in a list: tests, and what the in-app view can read.
// By default it keeps no schedule, as this platform's desktop; a test of a
// desktop that does turns `schedules` on.
class MemoryDesktopNotifications : public DesktopNotifications {
public:
    void show(const DesktopNotification& notification) override;
    void withdraw(quint32 id) override;
    bool scheduleAt(const DesktopNotification& notification, qint64 atMs) override;

    // Every notification shown, in order, replaced ones included.
    const QList<DesktopNotification>& shown() const { return shown_; }
    // Those on screen now: the last of each id not withdrawn.
    QList<DesktopNotification> onScreen() const;
    // Every withdrawal, in order.
    const QList<quint32>& withdrawals() const { return withdrawals_; }
    // Scheduled ahead and not withdrawn, by id.
    QHash<quint32, qint64> scheduled() const { return scheduled_; }
    // The user taps the notification on screen under `id`; false when none is.
    bool tap(quint32 id);

    bool schedules = false;

private:
    QList<DesktopNotification> shown_;
    QList<quint32> withdrawn_;
    QList<quint32> withdrawals_;
    QHash<quint32, qint64> scheduled_;
    QHash<quint32, DesktopNotification> pending_;
};

// Hears the freedesktop service's signals on the session bus.
class FreedesktopSignals : public QObject {
    Q_OBJECT

public:
    std::function<void(quint32 serverId, const QString& action)> onAction;
    std::function<void(quint32 serverId)> onClosed;

public Q_SLOTS:
    void actionInvoked(uint id, const QString& actionKey);
    void notificationClosed(uint id, uint reason);
};

// The freedesktop notification service on the session bus (every Linux
// desktop offers one). Its ids are its own: ours map to the last it gave.
class FreedesktopNotifications : public DesktopNotifications {
public:
    FreedesktopNotifications();
    ~FreedesktopNotifications() override;
    void show(const DesktopNotification& notification) override;
    void withdraw(quint32 id) override;

private:
    void askCapabilities();
    void listen();
    struct State;
    static void send(const std::shared_ptr<State>& state, const DesktopNotification& notification);
    std::shared_ptr<State> state_;
    std::unique_ptr<FreedesktopSignals> signals_;
};
