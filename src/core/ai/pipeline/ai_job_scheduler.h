#pragma once
// The queue of background AI work that belongs to a note (writing, ghost
// text, extraction, templates): at most two jobs at once, first in first out,
// a failed job retried twice after 500 and 1000 ms, a newer job of the same
// note and label replacing the older one, and every job of a note cancelled
// when the user leaves it. The work itself is the caller's function; the
// scheduler only orders, starts, retries and cancels.
//
// Threading: the UI thread's event loop; nothing is locked.
#include "utils/clock.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

enum class AiJobStatus { pending, running, completed, failed, cancelled };

class AiJob {
public:
    using Run = std::function<QCoro::Task<void>(std::shared_ptr<AiJob> job)>;

    AiJob(QString id, QString noteKey, QString label, Run run);

    const QString& id() const { return id_; }
    // Empty for a job bound to no note.
    const QString& noteKey() const { return noteKey_; }
    const QString& label() const { return label_; }
    AiJobStatus status() const { return status_; }
    int attempts() const { return attempts_; }
    int maxRetries() const { return maxRetries_; }
    bool isCancelled() const { return cancelled_; }
    const QDateTime& createdAt() const { return createdAt_; }
    const std::optional<QDateTime>& startedAt() const { return startedAt_; }
    const std::optional<QDateTime>& completedAt() const { return completedAt_; }

    // Called once when the work ended while the job was not cancelled.
    std::function<void()> onComplete;
    // Called once when the job failed for good.
    std::function<void(std::exception_ptr error)> onError;

    // A pending or running job becomes cancelled; a finished one keeps its
    // status. The work keeps going until it reads isCancelled().
    void cancel();

private:
    friend class AiJobScheduler;
    QString id_;
    QString noteKey_;
    QString label_;
    Run run_;
    int maxRetries_ = 2;
    int attempts_ = 0;
    AiJobStatus status_ = AiJobStatus::pending;
    bool cancelled_ = false;
    std::shared_ptr<const Clock> clock_;
    QDateTime createdAt_;
    std::optional<QDateTime> startedAt_;
    std::optional<QDateTime> completedAt_;
};

struct AiJobStats {
    QString jobId;
    QString label;
    AiJobStatus status = AiJobStatus::pending;
    int attempts = 0;
    QDateTime startedAt;
    QDateTime endedAt;
};

class AiJobScheduler {
public:
    static constexpr int kMaxConcurrent = 2;
    static constexpr int kMaxStats = 100;

    static AiJobScheduler& instance();
    explicit AiJobScheduler(std::shared_ptr<const Clock> clock = Clock::system(),
                            std::shared_ptr<TimerSource> timers = TimerSource::system());
    ~AiJobScheduler();
    AiJobScheduler(const AiJobScheduler&) = delete;
    AiJobScheduler& operator=(const AiJobScheduler&) = delete;

    // "aj_<ms since epoch>_<counter>".
    QString nextJobId();
    std::shared_ptr<AiJob> makeJob(QString noteKey, QString label, AiJob::Run run);
    // Queues the job; with `supersede`, first cancels the jobs of the same
    // note and label (a job of no note never supersedes).
    std::shared_ptr<AiJob> enqueue(std::shared_ptr<AiJob> job, bool supersede = false);
    // Running or queued; an unknown id, or a job in its retry pause, is left alone.
    void cancel(const QString& jobId);
    void cancelAllForNote(const QString& noteKey);

    QStringList runningIds() const;
    QStringList queuedIds() const;
    const QList<AiJobStats>& stats() const { return stats_; }

private:
    void processQueue();
    QCoro::Task<void> startJob(std::shared_ptr<AiJob> job);
    void cancelMatching(const std::function<bool(const AiJob&)>& match, bool process);
    void recordStats(const AiJob& job);
    QDateTime now() const { return clock_->nowLocal(); }

    std::shared_ptr<const Clock> clock_;
    std::shared_ptr<TimerSource> timers_;
    QList<std::shared_ptr<AiJob>> queue_;
    QList<std::shared_ptr<AiJob>> running_;  // in the order they started
    std::map<QString, std::unique_ptr<TimerSource::Handle>> pauses_;
    QList<AiJobStats> stats_;
    quint64 counter_ = 0;
    std::shared_ptr<bool> alive_;
};
