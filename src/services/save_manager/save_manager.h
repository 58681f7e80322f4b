#pragma once
// A queued text writer keyed by file path: requests for one path are
// coalesced (800 ms after the last one), written at least 2 s apart unless
// forced, skipped when the text equals the last one written there, and
// replace the file atomically. Every request completes when its text, or a
// newer text for the same path, is on disk or was skipped.
#include "utils/clock.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <chrono>
#include <functional>
#include <memory>

class SaveManager {
public:
    using Writer = std::function<QCoro::Task<void>(QString path, QByteArray data)>;
    using AfterWrite = std::function<void(const QString& path)>;

    struct Options {
        AfterWrite afterWrite;
        std::chrono::milliseconds debounce{800};
        std::chrono::milliseconds minGap{2000};
        // FileService's atomic writer when empty.
        Writer writer;
        std::shared_ptr<TimerSource> timers = TimerSource::system();
        std::shared_ptr<const Clock> clock = Clock::system();
    };

    SaveManager();
    explicit SaveManager(Options options);
    ~SaveManager();
    SaveManager(const SaveManager&) = delete;
    SaveManager& operator=(const SaveManager&) = delete;

    // True when written, false when skipped as unchanged; a failed write
    // fails every request it carried.
    QCoro::Task<bool> save(QString path, QString text, bool force = false);

    // Writes every text still waiting now (no debounce, no gap) and completes
    // once no write is waiting or running.
    QCoro::Task<void> flushAll();
    // Cancels the timers and drops the texts still waiting; their requests
    // fail ("save_manager_disposed") instead of hanging. Writes already
    // running finish. Later requests fail the same way.
    void dispose();
    // Whether a text is waiting or being written.
    bool hasWork() const;

private:
    struct Outcome;
    struct PathState;
    void arm(const QString& path, std::chrono::milliseconds delay);
    void fire(const QString& path);
    QCoro::Task<void> writeNow(QString path);
    void notifyIfIdle();

    Options options_;
    QHash<QString, std::shared_ptr<PathState>> paths_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool disposed_ = false;
    struct IdleWaiters;
    std::shared_ptr<IdleWaiters> idleWaiters_;
};
