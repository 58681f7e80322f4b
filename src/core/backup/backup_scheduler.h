#pragma once
// Runs a vault's backup and pruning once a day at a local hour and minute,
// retrying a failed run after 8, 16 and 32 seconds. Failures never escape:
// each failed attempt goes to `onError` and the daily timer stays armed.
#include "core/backup/backup_service.h"
#include "core/backup/schedule_clock.h"
#include "utils/errors.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppSettings;

struct BackupSchedulerOptions {
    // Told "Backup complete: <archive path>" after a good run.
    std::function<void(const QString&)> onSuccess;
    // Told the error of every failed attempt.
    std::function<void(const AppError&)> onError;
    BackupService::ProgressFn onProgress;
    bool retryOnFail = true;
    int maxRetries = 3;
    std::chrono::milliseconds retryDelay = std::chrono::seconds(8);  // doubled after each retry
};

class BackupScheduler {
public:
    enum class State { idle, armed, running, disposed };

    explicit BackupScheduler(BackupService service, BackupSchedulerOptions options = {},
                             ScheduleClock* clock = &ScheduleClock::system());
    ~BackupScheduler();
    BackupScheduler(const BackupScheduler&) = delete;
    BackupScheduler& operator=(const BackupScheduler&) = delete;

    // Replaces any pending daily timer with one for the next hour:minute
    // (clamped to 0–23 and 0–59) in local time.
    void startDailyAt(int hour, int minute);
    // One backup and pruning now, without retries; completes when done.
    QCoro::Task<void> runOnce();
    // The same, started by a timer after `delay` (the run shortly after a vault opens).
    void runOnceAfter(std::chrono::milliseconds delay);
    // Cancels every pending timer; a run under way finishes but arms nothing.
    void dispose();

    State state() const;
    // Local time of the armed daily run.
    std::optional<QDateTime> nextRunAt() const;
    const BackupService& service() const;

    // The scheduler the home page makes when a vault opens: service from the
    // settings, retries on, no callbacks; when automatic backup is on it is
    // armed for the set time and one backup runs 10 seconds later.
    static std::unique_ptr<BackupScheduler> forOpenedVault(const QString& vaultPath, const AppSettings& settings,
                                                           ScheduleClock* clock = &ScheduleClock::system());
    // The replacement after the settings are saved: retries as set, results
    // passed to `notify` only when "notifyOnBackup" is on, no immediate run.
    static std::unique_ptr<BackupScheduler> forSavedSettings(const QString& vaultPath, const AppSettings& settings,
                                                             std::function<void(const QString&)> notify,
                                                             ScheduleClock* clock = &ScheduleClock::system());

    static constexpr std::chrono::seconds kRunAfterOpen{10};

private:
    struct Shared;
    static void arm(const std::shared_ptr<Shared>& d);
    static QCoro::Task<void> dailyRun(std::shared_ptr<Shared> d, quint64 generation);
    static QCoro::Task<void> runAttempts(std::shared_ptr<Shared> d, bool retry);
    static QCoro::Task<bool> wait(std::shared_ptr<Shared> d, std::chrono::milliseconds delay);

    std::shared_ptr<Shared> d_;
};

// The texts of a run's outcome, in the interface language.
QString backupCompleteMessage(const QString& archivePath);
QString backupFailedMessage(const AppError& error);

// The service of a vault with the backup settings: folder (the trimmed
// "backupDir", else the default), retention in days, count cap and level.
BackupService backupServiceFromSettings(const QString& vaultPath, const AppSettings& settings,
                                        ScheduleClock* clock = &ScheduleClock::system());
