#include "services/save_manager/save_manager.h"

#include "services/file_service/file_service.h"
#include "utils/coro.h"
#include "utils/errors.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QPromise>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>

#include <algorithm>
#include <coroutine>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace detail_save_manager {

struct Outcome {
    bool written = false;
    std::exception_ptr failure;
};

StateError disposedError() {
    return StateError(QStringLiteral("The save scheduler was closed before the text was written"),
                      QStringLiteral("保存调度器在写入前已关闭"), QStringLiteral("save_manager_disposed"));
}

// The atomic writer leaves "<name>.<pid>-<random>.tmp" beside its target.
// Listing a folder once per written path would make a flush of many files
// in one folder quadratic, so each folder's siblings are listed at most
// once an hour and looked up by target name.
struct FolderScan {
    qint64 scannedAtMs = 0;
    QHash<QString, QStringList> siblingsByTarget;
};
QMutex g_scanMutex;
QHash<QString, FolderScan> g_scans;
constexpr qint64 kRescanMs = 3600LL * 1000;

FolderScan scanFolder(const QString& folder, qint64 now) {
    static const QRegularExpression ours(QStringLiteral("^(.+)\\.\\d+-\\d+\\.tmp$"));
    FolderScan scan;
    scan.scannedAtMs = now;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::System);
    for (const QString& name : names) {
        const QRegularExpressionMatch m = ours.match(name);
        if (m.hasMatch()) scan.siblingsByTarget[m.captured(1)].append(name);
    }
    return scan;
}

}  // namespace detail_save_manager

using detail_save_manager::Outcome;

struct SaveManager::Pending {
    QString path;
    std::optional<QString> text;
    bool force = false;
    bool queued = false;
    quint64 seq = 0;  // order of the latest request, kept by flushAll
    std::unique_ptr<TimerSource::Handle> timer;
    std::unique_ptr<TimerSource::Handle> retry;
    qint64 retryPauseMs = 0;
    std::vector<std::shared_ptr<QPromise<Outcome>>> completers;
};

SaveManager::SaveManager() : SaveManager(Options{}) {}

SaveManager::SaveManager(Options options) : options_(std::move(options)) {
    if (!options_.writer) options_.writer = &SaveManager::writeAtomic;
    if (!options_.timers) options_.timers = TimerSource::system();
    if (!options_.clock) options_.clock = Clock::system();
}

SaveManager::~SaveManager() {
    dispose();
    alive_.reset();
    // A write loop waiting out a gap ends now, finding the manager gone: its
    // timer goes with the manager, and the loop would otherwise wait for ever.
    sleepTimer_.reset();
    if (std::coroutine_handle<> sleeper = std::exchange(sleeper_, {})) sleeper.resume();
}

QString SaveManager::hashOf(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool SaveManager::hasUnwritten(const QString& path) const {
    const std::shared_ptr<Pending> p = pending_.value(path);
    if (!p || !p->text) return false;
    if (p->timer || p->queued) return true;
    const auto last = lastHash_.constFind(path);
    return last == lastHash_.constEnd() || *last != hashOf(*p->text);
}

bool SaveManager::hasWork() const {
    if (pumping_ || !queue_.empty()) return true;
    for (auto it = pending_.cbegin(); it != pending_.cend(); ++it) {
        if (hasUnwritten(it.key())) return true;
    }
    return false;
}

QCoro::Task<bool> SaveManager::save(QString path, QString text, bool force) {
    if (disposed_) throw detail_save_manager::disposedError();
    std::shared_ptr<Pending>& slot = pending_[path];
    if (!slot) {
        slot = std::make_shared<Pending>();
        slot->path = path;
    }
    std::shared_ptr<Pending> p = slot;
    p->text = std::move(text);
    p->seq = ++nextSeq_;
    if (force) p->force = true;
    auto promise = std::make_shared<QPromise<Outcome>>();
    promise->start();
    QFuture<Outcome> future = promise->future();
    p->completers.push_back(promise);
    if (force) {
        p->timer.reset();
        enqueue(path);
    } else {
        armDebounce(p);
    }
    const Outcome out = co_await future;
    if (out.failure) std::rethrow_exception(out.failure);
    co_return out.written;
}

void SaveManager::armDebounce(const std::shared_ptr<Pending>& p) {
    std::weak_ptr<bool> alive = alive_;
    const QString path = p->path;
    p->timer = options_.timers->startSingleShot(options_.debounce, [this, alive, path] {
        if (alive.expired()) return;
        if (std::shared_ptr<Pending> q = pending_.value(path)) {
            auto own = std::move(q->timer);
            enqueue(path);
        }
    });
}

void SaveManager::armRetry(const std::shared_ptr<Pending>& p) {
    const qint64 first = options_.firstRetryPause.count();
    p->retryPauseMs = p->retryPauseMs == 0 ? first : std::min<qint64>(p->retryPauseMs * 2, options_.maxRetryPause.count());
    std::weak_ptr<bool> alive = alive_;
    const QString path = p->path;
    p->retry = options_.timers->startSingleShot(std::chrono::milliseconds(p->retryPauseMs), [this, alive, path] {
        if (alive.expired()) return;
        if (std::shared_ptr<Pending> q = pending_.value(path)) {
            auto own = std::move(q->retry);
            enqueue(path);
        }
    });
}

void SaveManager::enqueue(const QString& path) {
    std::shared_ptr<Pending> p = pending_.value(path);
    if (!p || p->queued) return;
    p->queued = true;
    queue_.push_back(path);
    pump();
}

void SaveManager::pump() {
    if (pumping_) return;
    pumping_ = true;
    writerLoop();
}

void SaveManager::completeAll(Pending& p, bool written, std::exception_ptr failure) {
    auto completers = std::move(p.completers);
    p.completers.clear();
    for (const auto& c : completers) {
        c->addResult(Outcome{written, failure});
        c->finish();
    }
}

QCoro::Task<void> SaveManager::sleep(qint64 ms) {
    // Resumed from the timer's own callback, so a driven clock still reads
    // the due time when the write starts. The manager holds the timer and
    // the waiting loop, so its destructor can end the wait.
    struct Awaiter {
        SaveManager& self;
        qint64 ms;
        bool await_ready() const noexcept { return ms <= 0; }
        void await_suspend(std::coroutine_handle<> h) {
            self.sleeper_ = h;
            SaveManager* owner = &self;
            self.sleepTimer_ = self.options_.timers->startSingleShot(std::chrono::milliseconds(ms), [owner] {
                auto keep = std::move(owner->sleepTimer_);
                if (std::coroutine_handle<> sleeper = std::exchange(owner->sleeper_, {})) sleeper.resume();
            });
        }
        void await_resume() const noexcept {}
    };
    Awaiter awaiter{*this, ms};
    co_await awaiter;
}

QCoro::Task<void> SaveManager::writerLoop() {
    std::weak_ptr<bool> alive = alive_;
    while (!queue_.empty()) {
        const QString path = queue_.front();
        queue_.pop_front();
        std::shared_ptr<Pending> p = pending_.value(path);
        if (!p) continue;
        p->queued = false;
        p->retry.reset();
        QString text = p->text.value_or(QString());
        const bool force = p->force;
        QString hash = hashOf(text);
        const auto last = lastHash_.constFind(path);
        if (!force && last != lastHash_.constEnd() && *last == hash) {
            completeAll(*p, false);
            p->force = false;
            continue;
        }
        if (!force) {
            const qint64 since = options_.clock->nowMs() - lastWrittenMs_.value(path, 0);
            if (since < options_.minGap.count()) {
                co_await sleep(options_.minGap.count() - since);
                if (alive.expired()) co_return;
                p = pending_.value(path);
                if (!p) continue;
                text = p->text.value_or(QString());
                hash = hashOf(text);
            }
        }

        std::exception_ptr failure;
        try {
            Writer writer = options_.writer;
            QByteArray bytes = text.toUtf8();
            co_await writer(path, std::move(bytes));
        } catch (...) {
            failure = std::current_exception();
        }
        if (alive.expired()) co_return;
        p = pending_.value(path);
        if (!p) continue;  // disposed meanwhile

        if (!failure) {
            lastWrittenMs_.insert(path, options_.clock->nowMs());
            lastHash_.insert(path, hash);
            p->retryPauseMs = 0;
            if (options_.afterWrite) {
                AfterWrite after = options_.afterWrite;
                QTimer::singleShot(0, [after, path, text] {
                    try {
                        after(path, text);
                    } catch (const std::exception& e) {
                        qWarning().noquote() << "[SaveManager] after-write callback failed:" << e.what();
                    }
                });
            }
            completeAll(*p, true);
        } else {
            qWarning().noquote() << "[SaveManager] write failed, will try again:" << failureMessage(failure);
            completeAll(*p, false, failure);
        }

        const bool stale = p->text && (!lastHash_.contains(path) || hashOf(*p->text) != lastHash_.value(path));
        if (!stale) {
            p->force = false;
        } else if (failure) {
            armRetry(p);
        } else {
            enqueue(path);
        }
    }
    pumping_ = false;
    notifyIdle();
}

void SaveManager::notifyIdle() {
    auto waiters = std::move(idleWaiters_);
    idleWaiters_.clear();
    for (const auto& w : waiters) w();
}

QCoro::Task<void> SaveManager::flushAll() {
    if (disposed_) co_return;
    // The hash has no order; write in the order the texts were handed in.
    std::vector<std::shared_ptr<Pending>> waiting;
    for (auto it = pending_.cbegin(); it != pending_.cend(); ++it) {
        if (it.value()->text) waiting.push_back(it.value());
    }
    std::sort(waiting.begin(), waiting.end(), [](const auto& l, const auto& r) { return l->seq < r->seq; });
    for (const std::shared_ptr<Pending>& p : waiting) {
        const bool unwritten = hasUnwritten(p->path);
        p->timer.reset();
        p->retry.reset();
        if (unwritten) {
            p->force = true;
            enqueue(p->path);
        }
    }
    if (!pumping_ && queue_.empty()) co_return;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> idle = promise->future();
    idleWaiters_.push_back([promise] { promise->finish(); });
    co_await idle;
}

void SaveManager::dispose() {
    if (disposed_) return;
    disposed_ = true;
    const auto all = pending_;
    pending_.clear();
    queue_.clear();
    for (const std::shared_ptr<Pending>& p : all) {
        p->timer.reset();
        p->retry.reset();
        completeAll(*p, false, std::make_exception_ptr(detail_save_manager::disposedError()));
    }
    if (!pumping_) notifyIdle();
}

int SaveManager::purgeTmpSiblings(const QString& path, qint64 maxAgeSecs) {
    using namespace detail_save_manager;
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QStringList candidates;
    {
        QMutexLocker lock(&g_scanMutex);
        auto it = g_scans.find(folder);
        if (it == g_scans.end() || now - it->scannedAtMs > kRescanMs) {
            if (!QFileInfo(folder).isDir()) return 0;
            it = g_scans.insert(folder, scanFolder(folder, now));
        }
        candidates = it->siblingsByTarget.take(target.fileName());
    }
    int removed = 0;
    const qint64 cutoffSecs = now / 1000 - maxAgeSecs;
    QStringList young;
    for (const QString& name : candidates) {
        const QString full = QDir(folder).filePath(name);
        const QByteArray native = QFile::encodeName(full);
        struct stat st {};
        if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (static_cast<qint64>(st.st_mtime) < cutoffSecs) {
            if (::unlink(native.constData()) == 0) ++removed;
        } else {
            young.append(name);
        }
    }
    if (!young.isEmpty()) {
        QMutexLocker lock(&g_scanMutex);
        auto it = g_scans.find(folder);
        if (it != g_scans.end()) it->siblingsByTarget[target.fileName()].append(young);
    }
    return removed;
}

QCoro::Task<void> SaveManager::writeAtomic(QString path, QByteArray bytes) {
    AtomicWriter& writer = FileService::instance().writer();
    auto job = [&writer, path, bytes] {
        purgeTmpSiblings(path);
        writer.writeBlocking(path, bytes);
    };
    co_await coro::inBackground(std::move(job));
}
