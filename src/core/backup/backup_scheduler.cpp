#include "core/backup/backup_scheduler.h"

#include "core/app_settings/app_settings.h"
#include "utils/bilingual.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDebug>
#include <QtCore/QPromise>

#include <algorithm>

using std::chrono::duration_cast;
using std::chrono::milliseconds;

struct BackupScheduler::Shared {
    Shared(BackupService s, BackupSchedulerOptions o, ScheduleClock* c)
        : service(std::move(s)), options(std::move(o)), clock(c) {}

    BackupService service;
    BackupSchedulerOptions options;
    ScheduleClock* clock;

    std::unique_ptr<ScheduleClock::Timer> dailyTimer;
    std::unique_ptr<ScheduleClock::Timer> delayedRunTimer;
    std::unique_ptr<ScheduleClock::Timer> retryTimer;
    std::optional<QDateTime> nextRun;
    int hour = 0;
    int minute = 0;
    // Bumped by startDailyAt and dispose, so a run that ends re-arms only the
    // schedule it belongs to.
    quint64 generation = 0;
    int running = 0;
    bool disposed = false;
};

namespace {

AppError asAppError(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AppError& e) {
        return e;
    } catch (const std::exception& e) {
        const QString what = QString::fromLocal8Bit(e.what());
        return AppError(what, what, QStringLiteral("backup_failed"));
    } catch (...) {
        return AppError(QStringLiteral("Unknown error"), QStringLiteral("未知错误"), QStringLiteral("backup_failed"));
    }
}

}  // namespace

QString backupCompleteMessage(const QString& archivePath) {
    return bilingual(QStringLiteral("Backup complete: ") + archivePath, QStringLiteral("备份完成：") + archivePath);
}

QString backupFailedMessage(const AppError& error) {
    return bilingual(QStringLiteral("Backup failed: ") + error.en(), QStringLiteral("备份失败：") + error.zh());
}

BackupService backupServiceFromSettings(const QString& vaultPath, const AppSettings& settings, ScheduleClock* clock) {
    BackupOptions options;
    options.backupsDir = settings.backupDir.value_or(QString()).trimmed();
    options.retention = std::chrono::hours(24) * settings.backupKeepDays;
    options.maxCount = static_cast<int>(std::clamp<qint64>(settings.backupMaxCount, 0, 1'000'000));
    options.zipLevel = static_cast<int>(std::clamp<qint64>(settings.backupZipLevel, 0, 9));
    return BackupService(vaultPath, options, clock);
}

BackupScheduler::BackupScheduler(BackupService service, BackupSchedulerOptions options, ScheduleClock* clock)
    : d_(std::make_shared<Shared>(std::move(service), std::move(options), clock ? clock : &ScheduleClock::system())) {}

BackupScheduler::~BackupScheduler() { dispose(); }

const BackupService& BackupScheduler::service() const { return d_->service; }

BackupScheduler::State BackupScheduler::state() const {
    if (d_->disposed) return State::disposed;
    if (d_->running > 0) return State::running;
    return d_->dailyTimer ? State::armed : State::idle;
}

std::optional<QDateTime> BackupScheduler::nextRunAt() const { return d_->nextRun; }

void BackupScheduler::startDailyAt(int hour, int minute) {
    if (d_->disposed) return;
    d_->hour = std::clamp(hour, 0, 23);
    d_->minute = std::clamp(minute, 0, 59);
    ++d_->generation;
    arm(d_);
}

void BackupScheduler::arm(const std::shared_ptr<Shared>& d) {
    const qint64 nowMs = duration_cast<milliseconds>(d->clock->now().time_since_epoch()).count();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::LocalTime);
    QDateTime target(now.date(), QTime(d->hour, d->minute), Qt::LocalTime);
    // A fixed day: across a daylight-saving change the run moves by an hour that day.
    if (target.toMSecsSinceEpoch() <= nowMs) target = target.addSecs(86400);
    const milliseconds delay(target.toMSecsSinceEpoch() - nowMs);

    std::weak_ptr<Shared> weak = d;
    const quint64 generation = d->generation;
    d->nextRun = target;
    d->dailyTimer = d->clock->startTimer(delay, [weak, generation] {
        auto self = weak.lock();
        if (!self || self->disposed || self->generation != generation) return;
        self->nextRun.reset();
        qDebug() << "[Backup] daily run";
        // Runs on by itself; its frame owns what it needs.
        auto task = dailyRun(self, generation);
    });
}

QCoro::Task<void> BackupScheduler::dailyRun(std::shared_ptr<Shared> d, quint64 generation) {
    auto attempts = runAttempts(d, d->options.retryOnFail);
    co_await std::move(attempts);
    // Re-arm only the schedule this run belongs to.
    if (!d->disposed && d->generation == generation) arm(d);
}

QCoro::Task<void> BackupScheduler::runOnce() {
    auto attempts = runAttempts(d_, false);
    co_await std::move(attempts);
}

void BackupScheduler::runOnceAfter(std::chrono::milliseconds delay) {
    if (d_->disposed) return;
    std::weak_ptr<Shared> weak = d_;
    d_->delayedRunTimer = d_->clock->startTimer(delay, [weak] {
        auto self = weak.lock();
        if (!self || self->disposed) return;
        auto task = runAttempts(self, false);
    });
}

void BackupScheduler::dispose() {
    if (d_->disposed) return;
    d_->disposed = true;
    ++d_->generation;
    d_->nextRun.reset();
    // Dropping the timers cancels them; a retry wait then ends at once.
    d_->dailyTimer.reset();
    d_->delayedRunTimer.reset();
    d_->retryTimer.reset();
}

QCoro::Task<bool> BackupScheduler::wait(std::shared_ptr<Shared> d, std::chrono::milliseconds delay) {
    // The timer's callback owns the promise: cancelling the timer destroys it,
    // which finishes the future as cancelled.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    d->retryTimer = d->clock->startTimer(delay, [promise = std::move(promise)] { promise->finish(); });
    co_await future;
    co_return !future.isCanceled() && !d->disposed;
}

QCoro::Task<void> BackupScheduler::runAttempts(std::shared_ptr<Shared> d, bool retry) {
    ++d->running;
    auto delay = d->options.retryDelay;
    std::optional<QString> archive;
    for (int attempt = 0;; ++attempt) {
        std::exception_ptr failure;
        try {
            auto backup = d->service.createBackup(d->options.onProgress);
            QString written = co_await std::move(backup);
            auto prune = d->service.purgeOld();
            co_await std::move(prune);
            archive = std::move(written);
        } catch (...) {
            failure = std::current_exception();
        }
        if (archive) break;
        const AppError error = asAppError(failure);
        qWarning().noquote() << "[Backup] attempt" << attempt + 1 << "failed:" << error.en();
        if (d->options.onError) d->options.onError(error);
        if (!retry || attempt >= d->options.maxRetries || d->disposed) break;
        auto pause = wait(d, delay);
        const bool resumed = co_await std::move(pause);
        if (!resumed) break;
        delay *= 2;
    }
    --d->running;
    if (archive) {
        qDebug().noquote() << "[Backup] run complete:" << *archive;
        if (d->options.onSuccess) d->options.onSuccess(backupCompleteMessage(*archive));
    }
}

std::unique_ptr<BackupScheduler> BackupScheduler::forOpenedVault(const QString& vaultPath, const AppSettings& settings,
                                                                 ScheduleClock* clock) {
    BackupSchedulerOptions options;
    options.retryOnFail = true;
    auto scheduler = std::make_unique<BackupScheduler>(backupServiceFromSettings(vaultPath, settings, clock), options, clock);
    if (settings.autoBackupEnabled) {
        scheduler->startDailyAt(static_cast<int>(std::clamp<qint64>(settings.autoBackupHour, 0, 23)),
                                static_cast<int>(std::clamp<qint64>(settings.autoBackupMinute, 0, 59)));
        scheduler->runOnceAfter(kRunAfterOpen);
    }
    return scheduler;
}

std::unique_ptr<BackupScheduler> BackupScheduler::forSavedSettings(const QString& vaultPath, const AppSettings& settings,
                                                                   std::function<void(const QString&)> notify,
                                                                   ScheduleClock* clock) {
    BackupSchedulerOptions options;
    options.retryOnFail = settings.backupRetryOnFail;
    const bool show = settings.notifyOnBackup && notify;
    options.onSuccess = [show, notify](const QString& message) {
        if (show) notify(message);
    };
    options.onError = [show, notify](const AppError& error) {
        if (show) notify(backupFailedMessage(error));
    };
    auto scheduler = std::make_unique<BackupScheduler>(backupServiceFromSettings(vaultPath, settings, clock), options, clock);
    if (settings.autoBackupEnabled) {
        scheduler->startDailyAt(static_cast<int>(std::clamp<qint64>(settings.autoBackupHour, 0, 23)),
                                static_cast<int>(std::clamp<qint64>(settings.autoBackupMinute, 0, 59)));
    }
    return scheduler;
}
