#include "core/ai/pipeline/ai_job_scheduler.h"

#include "core/ai/ai_log.h"
#include "utils/errors.h"

#include <QtCore/QDebug>

namespace tessik::detail_ai_job_scheduler {

QString errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppError& e) {
        return e.en();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace tessik::detail_ai_job_scheduler

AiJob::AiJob(QString id, QString noteKey, QString label, Run run)
    : id_(std::move(id)), noteKey_(std::move(noteKey)), label_(std::move(label)), run_(std::move(run)),
      clock_(Clock::system()), createdAt_(clock_->nowLocal()) {}

void AiJob::cancel() {
    cancelled_ = true;
    if (status_ == AiJobStatus::pending || status_ == AiJobStatus::running) {
        status_ = AiJobStatus::cancelled;
        completedAt_ = clock_->nowLocal();
    }
}

AiJobScheduler& AiJobScheduler::instance() {
    static AiJobScheduler scheduler;
    return scheduler;
}

AiJobScheduler::AiJobScheduler(std::shared_ptr<const Clock> clock, std::shared_ptr<TimerSource> timers)
    : clock_(std::move(clock)), timers_(std::move(timers)), alive_(std::make_shared<bool>(true)) {}

AiJobScheduler::~AiJobScheduler() { *alive_ = false; }

QString AiJobScheduler::nextJobId() {
    return QStringLiteral("aj_%1_%2").arg(clock_->nowMs()).arg(counter_++);
}

std::shared_ptr<AiJob> AiJobScheduler::makeJob(QString noteKey, QString label, AiJob::Run run) {
    auto job = std::make_shared<AiJob>(nextJobId(), std::move(noteKey), std::move(label), std::move(run));
    job->clock_ = clock_;
    job->createdAt_ = now();
    return job;
}

std::shared_ptr<AiJob> AiJobScheduler::enqueue(std::shared_ptr<AiJob> job, bool supersede) {
    job->clock_ = clock_;
    if (supersede && !job->noteKey().isEmpty()) {
        const QString note = job->noteKey();
        const QString label = job->label();
        cancelMatching([&](const AiJob& j) { return j.noteKey() == note && j.label() == label; }, false);
    }
    job->status_ = AiJobStatus::pending;
    queue_.append(job);
    processQueue();
    return job;
}

void AiJobScheduler::cancel(const QString& jobId) {
    for (qsizetype i = 0; i < running_.size(); ++i) {
        if (running_[i]->id() != jobId) continue;
        std::shared_ptr<AiJob> job = running_.takeAt(i);
        job->cancel();
        recordStats(*job);
        processQueue();
        return;
    }
    for (qsizetype i = 0; i < queue_.size(); ++i) {
        if (queue_[i]->id() != jobId) continue;
        std::shared_ptr<AiJob> job = queue_.takeAt(i);
        job->cancel();
        recordStats(*job);
        return;
    }
}

void AiJobScheduler::cancelAllForNote(const QString& noteKey) {
    cancelMatching([&](const AiJob& j) { return j.noteKey() == noteKey; }, true);
}

void AiJobScheduler::cancelMatching(const std::function<bool(const AiJob&)>& match, bool process) {
    bool freedSlot = false;
    for (qsizetype i = 0; i < running_.size();) {
        if (!match(*running_[i])) {
            ++i;
            continue;
        }
        std::shared_ptr<AiJob> job = running_.takeAt(i);
        job->cancel();
        recordStats(*job);
        freedSlot = true;
    }
    for (qsizetype i = 0; i < queue_.size();) {
        if (!match(*queue_[i])) {
            ++i;
            continue;
        }
        std::shared_ptr<AiJob> job = queue_.takeAt(i);
        job->cancel();
        recordStats(*job);
    }
    if (process && freedSlot) processQueue();
}

QStringList AiJobScheduler::runningIds() const {
    QStringList out;
    for (const auto& j : running_) out << j->id();
    return out;
}

QStringList AiJobScheduler::queuedIds() const {
    QStringList out;
    for (const auto& j : queue_) out << j->id();
    return out;
}

void AiJobScheduler::processQueue() {
    while (running_.size() < kMaxConcurrent && !queue_.isEmpty()) {
        std::shared_ptr<AiJob> job = queue_.takeFirst();
        if (job->isCancelled()) continue;
        // Eager: runs up to the work's first wait, so the running list has
        // grown before the loop looks again.
        startJob(job);
    }
}

QCoro::Task<void> AiJobScheduler::startJob(std::shared_ptr<AiJob> job) {
    using tessik::detail_ai_job_scheduler::errorText;
    const std::shared_ptr<bool> alive = alive_;
    job->status_ = AiJobStatus::running;
    job->startedAt_ = now();
    running_.append(job);

    std::exception_ptr failure;
    try {
        AiJob::Run run = job->run_;
        co_await run(job);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) co_return;

    std::exception_ptr fromOnError;
    if (!failure) {
        if (!job->isCancelled()) {
            job->status_ = AiJobStatus::completed;
            job->completedAt_ = now();
            if (job->onComplete) job->onComplete();
        }
    } else if (!job->isCancelled()) {
        if (job->attempts_ >= job->maxRetries_) {
            job->status_ = AiJobStatus::failed;
            job->completedAt_ = now();
            qCDebug(lcAi).noquote() << "[AiJobScheduler] Job " + job->id() + " failed: " + errorText(failure);
            try {
                if (job->onError) job->onError(failure);
            } catch (...) {
                fromOnError = std::current_exception();
            }
        } else {
            ++job->attempts_;
            job->status_ = AiJobStatus::pending;
            qCDebug(lcAi).noquote() << QStringLiteral("[AiJobScheduler] Retrying job %1 (attempt %2/%3)")
                                           .arg(job->id())
                                           .arg(job->attempts_)
                                           .arg(job->maxRetries_);
            running_.removeOne(job);
            // The slot is free during the pause, but nothing starts in it
            // until something runs the queue; after it the job goes first.
            const QString id = job->id();
            auto fire = [this, alive, job, id] {
                if (!*alive) return;
                auto it = pauses_.find(id);
                std::unique_ptr<TimerSource::Handle> own;
                if (it != pauses_.end()) {
                    own = std::move(it->second);
                    pauses_.erase(it);
                }
                if (!job->isCancelled()) queue_.prepend(job);
                recordStats(*job);
                processQueue();
            };
            pauses_[id] = timers_->startSingleShot(std::chrono::milliseconds(500 * job->attempts_), std::move(fire));
            co_return;
        }
    }
    running_.removeOne(job);
    recordStats(*job);
    processQueue();
    if (fromOnError) {
        qCDebug(lcAi).noquote() << "[AiJobScheduler] onError of job " + job->id() + " failed: " + errorText(fromOnError);
    }
}

void AiJobScheduler::recordStats(const AiJob& job) {
    AiJobStats s;
    s.jobId = job.id();
    s.label = job.label();
    s.status = job.status();
    s.attempts = job.attempts();
    s.startedAt = job.startedAt().value_or(job.createdAt());
    s.endedAt = job.completedAt().value_or(now());
    stats_.append(s);
    while (stats_.size() > kMaxStats) stats_.removeFirst();
}
