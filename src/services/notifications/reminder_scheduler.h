#pragma once
// In-app timers of note reminders and task due alerts while the app runs.
// A note has at most one timer of each kind: its reminder ("remind_at") and
// its due alert ("due_date" less "reminder_minutes") fire apart, and only the
// reminder is marked fired in the index, with a compare-and-set so that one
// another device fired first is not shown twice. A repeating reminder moves
// on to its first occurrence after now. Also snoozes and dismisses note
// reminders, archiving each dismissed occurrence as a standalone reminder.
#include "utils/clock.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class ReminderScheduler {
public:
    static ReminderScheduler& instance();
    // Borrowed; nullptr returns to the process's own.
    static void setInstanceForTests(ReminderScheduler* scheduler);

    explicit ReminderScheduler(std::shared_ptr<TimerSource> timers = TimerSource::system(),
                               std::shared_ptr<const Clock> clock = Clock::system());
    ~ReminderScheduler();

    // Re-arms the note's timer of that kind ("note" or "task"); a time
    // already passed arms nothing. The reminder stands for a due alert at
    // its very moment.
    void upsertReminder(const QString& noteId, const QDateTime& when, const QString& kind, const QString& title);
    // Both of the note's timers, or the one of that kind.
    void cancelReminder(const QString& noteId);
    void cancelReminder(const QString& noteId, const QString& kind);
    void cancelAllReminders();
    // Re-arms everything from the open vault's index and deals with the
    // reminders that passed while the app was not running: shown as missed
    // up to 7 whole days late, marked fired silently beyond. Never throws.
    QCoro::Task<void> resyncFromIndex();
    // Index and store errors reach the caller.
    QCoro::Task<void> snoozeReminder(QString noteId, QString title, std::chrono::milliseconds duration);
    // The id of the standalone reminder that archives the dismissed
    // occurrence, or none.
    QCoro::Task<std::optional<QString>> dismissReminder(QString noteId);

    // Called after a timer fired (note id, kind); the home page refreshes.
    std::function<void(const QString& noteId, const QString& kind)> onReminderFired;

    bool isArmed(const QString& noteId) const;
    // When the note's timer fires (its reminder's first), in ms since the epoch.
    std::optional<qint64> armedAtMs(const QString& noteId) const;
    std::optional<qint64> armedAtMs(const QString& noteId, const QString& kind) const;
    QStringList armedKinds(const QString& noteId) const;
    QStringList armedIds() const;
    // Whether this scheduler fires (or is firing) an alert of the note at
    // that moment, and so shows it.
    bool coversAlert(const QString& noteId, qint64 atMs) const;
    // Timers whose firing (index write, notification) has not ended yet.
    int firingsUnderWay() const { return int(firing_.size()); }

    // What a fired reminder's notification may reveal; the home page sets it
    // from the settings.
    void setPrivacyLevel(const QString& level) { privacyLevel_ = level; }
    QString privacyLevel() const { return privacyLevel_; }

private:
    struct Armed {
        qint64 atMs = 0;
        QString title;
        quint64 serial = 0;
        std::unique_ptr<TimerSource::Handle> timer;
    };
    std::map<QString, Armed>& timersOf(const QString& kind) { return kind == u"task" ? tasks_ : notes_; }
    QCoro::Task<void> onTimerFired(QString noteId, QString title, QString kind, qint64 atMs, quint64 serial);
    QCoro::Task<void> fireMissedReminder(QString noteId, QString title, qint64 remindAtMs);
    QCoro::Task<std::optional<QString>> archiveNoteLevelReminder(QString noteId, qint64 remindAtMs, QString title);

    std::shared_ptr<TimerSource> timers_;
    std::shared_ptr<const Clock> clock_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::map<QString, Armed> notes_;
    std::map<QString, Armed> tasks_;
    QSet<QString> firing_;
    quint64 nextSerial_ = 0;
    QString privacyLevel_ = QStringLiteral("strict");
};
