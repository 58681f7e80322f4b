#pragma once
// In-app timers of note reminders and task due alerts: each id has at most
// one armed timer, which hands the reminder to NotificationService when it
// fires. The stored reminders and the system notifications live elsewhere.
#include "utils/clock.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <map>
#include <optional>
#include <memory>

struct IndexRecord;

class ReminderScheduler {
public:
    static ReminderScheduler& instance();
    // Borrowed; nullptr returns to the process's own.
    static void setInstanceForTests(ReminderScheduler* scheduler);

    explicit ReminderScheduler(std::shared_ptr<TimerSource> timers = TimerSource::system(),
                               std::shared_ptr<const Clock> clock = Clock::system());
    ~ReminderScheduler();

    // Replaces the id's timer; a time already passed arms nothing.
    void upsertReminder(const QString& id, const QDateTime& when, const QString& kind, const QString& title);
    void cancelReminder(const QString& id);
    void cancelAll();
    // Note reminders re-armed from the open vault's index (a sync may have
    // brought new ones or taken some away); task alerts stay.
    QCoro::Task<void> resyncFromIndex();
    void resyncFromRecords(const QList<IndexRecord>& records);

    bool isArmed(const QString& id) const { return armed_.count(id) > 0; }
    // When the id's timer fires, in ms since the epoch.
    std::optional<qint64> armedAtMs(const QString& id) const;
    QStringList armedIds() const;

    // What a fired reminder's notification may reveal; the home page sets it
    // from the settings.
    void setPrivacyLevel(const QString& level) { privacyLevel_ = level; }
    QString privacyLevel() const { return privacyLevel_; }

private:
    struct Armed {
        qint64 atMs = 0;
        QString kind;
        QString title;
        std::unique_ptr<TimerSource::Handle> timer;
    };
    void fire(const QString& id);

    std::shared_ptr<TimerSource> timers_;
    std::shared_ptr<const Clock> clock_;
    std::map<QString, Armed> armed_;
    QString privacyLevel_ = QStringLiteral("strict");
};
