#pragma once
// A queued text writer keyed by file path. Requests for one path are
// coalesced (800 ms after the last one); the paths then wait in one queue
// and are written one at a time, each at least 2 s after its previous write
// unless forced, skipped when the SHA-256 of the text equals that of the
// text last written there, and replacing the file atomically. Every request
// completes when its text, or a newer text for the same path, is on disk
// (true) or was skipped (false); a failed write fails the requests it
// carried and is tried again after a growing pause.
//
// Forced requests skip the debounce too: the repository awaits each of its
// writes, and an 800 ms wait per file would outrun the quit's flush.
#include "utils/clock.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <chrono>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>

class SaveManager {
public:
    using Writer = std::function<QCoro::Task<void>(QString path, QByteArray data)>;
    using AfterWrite = std::function<void(const QString& path, const QString& text)>;

    struct Options {
        // Called (as a separate task) after each successful write.
        AfterWrite afterWrite;
        std::chrono::milliseconds debounce{800};
        std::chrono::milliseconds minGap{2000};
        // Pauses before a failed path is tried again: doubling from the first
        // up to the last.
        std::chrono::milliseconds firstRetryPause{1000};
        std::chrono::milliseconds maxRetryPause{60000};
        // writeAtomic when empty.
        Writer writer;
        std::shared_ptr<TimerSource> timers = TimerSource::system();
        std::shared_ptr<const Clock> clock = Clock::system();
    };

    // Temporary siblings older than this are removed before a path is written.
    static constexpr qint64 kStaleTmpAgeSecs = 6 * 3600;

    SaveManager();
    explicit SaveManager(Options options);
    ~SaveManager();
    SaveManager(const SaveManager&) = delete;
    SaveManager& operator=(const SaveManager&) = delete;

    // True when written, false when skipped as unchanged; a failed write
    // fails every request it carried. After dispose: StateError.
    QCoro::Task<bool> save(QString path, QString text, bool force = false);
    // Writes now every path whose latest text is not on disk yet (without
    // the skip and the gap) and completes when the writer is idle.
    QCoro::Task<void> flushAll();
    // Cancels every timer and drops every pending text unwritten; their
    // requests fail with StateError "save_manager_disposed". Owners flush first.
    void dispose();
    bool isDisposed() const { return disposed_; }

    // Whether a path has a text that is not on disk yet.
    bool hasUnwritten(const QString& path) const;
    // Whether any text waits or is being written.
    bool hasWork() const;

    // The atomic write of the default writer: stale temporary siblings of
    // the path are removed first, then the process's atomic writer replaces
    // the file (temporary sibling, sync, rename). A failure leaves the old
    // file in place.
    static QCoro::Task<void> writeAtomic(QString path, QByteArray bytes);
    // Removes the atomic writer's temporary siblings of `path` whose last
    // change is older than `maxAgeSecs`; failures are ignored. Blocking.
    static int purgeTmpSiblings(const QString& path, qint64 maxAgeSecs = kStaleTmpAgeSecs);

private:
    struct Pending;
    void enqueue(const QString& path);
    void pump();
    QCoro::Task<void> writerLoop();
    QCoro::Task<void> sleep(qint64 ms);
    void armDebounce(const std::shared_ptr<Pending>& p);
    void armRetry(const std::shared_ptr<Pending>& p);
    static void completeAll(Pending& p, bool written, std::exception_ptr failure = nullptr);
    static QString hashOf(const QString& text);
    void notifyIdle();

    Options options_;
    QHash<QString, std::shared_ptr<Pending>> pending_;
    std::deque<QString> queue_;
    bool pumping_ = false;
    bool disposed_ = false;
    quint64 nextSeq_ = 0;
    QHash<QString, QString> lastHash_;
    QHash<QString, qint64> lastWrittenMs_;
    std::vector<std::function<void()>> idleWaiters_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // The write loop while it waits out a gap, and the timer that wakes it.
    std::coroutine_handle<> sleeper_;
    std::unique_ptr<TimerSource::Handle> sleepTimer_;
};
