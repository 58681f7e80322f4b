#pragma once
// The next upcoming reminders of the open vault (pending note reminders,
// task due alerts, active standalone reminders with their alert offsets),
// at most 48, handed to the desktop and each given an in-app timer that
// shows it when it falls due. Rebuilt from scratch 200 ms after the last
// request. The desktop here keeps no schedule of its own: the in-app timers,
// armed again whenever a vault opens, are what show each item on time.
#include "utils/clock.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

struct IndexRecord;
struct StandaloneReminder;

struct ScheduledItem {
    // The note id for "note" and "task", the reminder's id for "standalone".
    QString id;
    QString title;
    qint64 timeMs = 0;
    quint32 notificationId = 0;
    QString type;
    std::optional<QString> linkedNoteId;
    bool operator==(const ScheduledItem&) const = default;
};

// Collects the upcoming items of records and standalone reminders after `nowMs`.
class UpcomingItems {
public:
    static constexpr int kMaxItems = 48;
    explicit UpcomingItems(qint64 nowMs) : nowMs_(nowMs) {}
    void addRecord(const IndexRecord& record);
    void addStandalone(const StandaloneReminder& reminder);
    // The earliest kMaxItems, in time order.
    QList<ScheduledItem> take();

private:
    void add(const QString& id, const QString& title, qint64 timeMs, const QString& type,
             const std::optional<QString>& linkedNoteId);
    qint64 nowMs_;
    QList<ScheduledItem> items_;
};

class SystemNotificationScheduler {
public:
    static constexpr std::chrono::milliseconds kDebounce{200};

    static SystemNotificationScheduler& instance();
    // Borrowed; nullptr returns to the process's own.
    static void setInstanceForTests(SystemNotificationScheduler* scheduler);

    explicit SystemNotificationScheduler(std::shared_ptr<TimerSource> timers = TimerSource::system(),
                                         std::shared_ptr<const Clock> clock = Clock::system());
    virtual ~SystemNotificationScheduler();

    // Asks for a rebuild 200 ms later; another ask meanwhile restarts the
    // wait. Completes at once; the reason is only logged.
    virtual QCoro::Task<void> rebuildSchedule(QString reason);
    bool rebuildPending() const { return debounce_ != nullptr; }

    // Unchanged: nothing. On: asks for a rebuild. Off: everything scheduled goes.
    void updateEnabled(bool enabled);
    bool enabled() const { return enabled_; }
    // Applies from the next rebuild on.
    void setPrivacyLevel(const QString& level) { privacyLevel_ = level; }
    QString privacyLevel() const { return privacyLevel_; }

    // The note's items and their timers go; callers follow with a rebuild.
    void cancelForNote(const QString& noteId);
    // Before a vault switch.
    QCoro::Task<void> cancelAllForVault();
    // When the page closes: the debounce too.
    void dispose();

    const QList<ScheduledItem>& scheduledItems() const { return scheduled_; }
    int armedCount() const { return int(armed_.size()); }

    // FNV-1a over the UTF-16 code units, 31 bits kept at every step.
    static quint32 fnv31(const QString& text);
    // fnv31 of "<id>:<time ms>".
    static quint32 notificationIdFor(const QString& id, qint64 timeMs);
    static QString itemPayload(const ScheduledItem& item);

private:
    QCoro::Task<void> doRebuild(QString reason);
    QCoro::Task<void> cancelAll();
    void clearArmed();
    QCoro::Task<void> onZonedTimerFire(ScheduledItem item);
    void arm(const ScheduledItem& item, std::chrono::milliseconds delay);

    std::shared_ptr<TimerSource> timers_;
    std::shared_ptr<const Clock> clock_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<TimerSource::Handle> debounce_;
    std::map<quint32, std::unique_ptr<TimerSource::Handle>> armed_;
    QList<ScheduledItem> scheduled_;
    bool enabled_ = true;
    QString privacyLevel_ = QStringLiteral("strict");
    // Each rebuild takes the next; an earlier one still under way stops.
    quint64 generation_ = 0;
};
