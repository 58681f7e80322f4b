#pragma once
// The desktop's notification facility: a notification is shown at once
// under an integer id, and a new one under the same id takes the place of
// the old. Nothing here blocks the caller; a desktop that does not answer
// is logged and the notification is dropped.
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

struct DesktopNotification {
    quint32 id = 0;
    QString title;
    QString body;
};

class DesktopNotifications {
public:
    virtual ~DesktopNotifications() = default;
    virtual void show(const DesktopNotification& notification) = 0;
    virtual void withdraw(quint32 id) = 0;

    static DesktopNotifications& instance();
    // Replaces the process-wide facility (tests); nullptr returns to the
    // desktop's own.
    static void setInstance(std::unique_ptr<DesktopNotifications> notifications);
};

// Notifications kept in a list: tests, and what the in-app view can read.
class MemoryDesktopNotifications : public DesktopNotifications {
public:
    void show(const DesktopNotification& notification) override;
    void withdraw(quint32 id) override;

    // Every notification shown, in order, replaced ones included.
    const QList<DesktopNotification>& shown() const { return shown_; }
    // Those on screen now: the last of each id not withdrawn.
    QList<DesktopNotification> onScreen() const;

private:
    QList<DesktopNotification> shown_;
    QList<quint32> withdrawn_;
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
    struct State;
    static void send(const std::shared_ptr<State>& state, const DesktopNotification& notification);
    std::shared_ptr<State> state_;
};
