#include "core/math/math_typesetter.h"

#include "core/math/math_engine.h"
#include "utils/errors.h"
#include "utils/thread_hand_over.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QPromise>
#include <QtCore/QThread>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <time.h>

namespace tessik::detail_math_typesetter {


QString cacheKey(const QString& tex, MathMode mode) {
    return (mode == MathMode::Display ? QStringLiteral("D:") : QStringLiteral("I:")) + tex;
}

// Least recently used formulas go first once the byte budget is exceeded.
class FormulaCache {
public:
    explicit FormulaCache(qint64 maxBytes) : maxBytes_(maxBytes) {}

    std::optional<TypesetFormula> get(const QString& key) {
        const auto it = index_.find(key);
        if (it == index_.end()) return std::nullopt;
        order_.splice(order_.end(), order_, *it);
        return (*it)->second;
    }

    void put(const QString& key, const TypesetFormula& value) {
        if (const auto it = index_.find(key); it != index_.end()) remove(*it);
        const qint64 cost = value.byteCost() + key.size() * 2;
        if (cost > maxBytes_) return;
        order_.emplace_back(key, value);
        index_.insert(key, std::prev(order_.end()));
        bytes_ += cost;
        while (bytes_ > maxBytes_ && !order_.empty()) remove(order_.begin());
    }

    void clear() {
        order_.clear();
        index_.clear();
        bytes_ = 0;
    }

    qint64 bytes() const { return bytes_; }
    int size() const { return int(order_.size()); }

private:
    using Entry = std::pair<QString, TypesetFormula>;
    using Order = std::list<Entry>;

    void remove(Order::iterator it) {
        bytes_ -= it->second.byteCost() + it->first.size() * 2;
        index_.remove(it->first);
        order_.erase(it);
    }

    qint64 maxBytes_;
    qint64 bytes_ = 0;
    Order order_;
    QHash<QString, Order::iterator> index_;
};

struct Job {
    QString key;
    QString tex;
    MathMode mode = MathMode::Inline;
};

// The processor time the calling worker has spent, on a clock the watchdog
// can read: a formula's limit counts what its script ran, not the time a busy
// machine kept the thread from running (which failed formulas for good, their
// failure being kept). The wall clock where a thread has no clock of its own.
clockid_t workerClock() {
    clockid_t clock = CLOCK_MONOTONIC;
    if (pthread_getcpuclockid(pthread_self(), &clock) != 0) clock = CLOCK_MONOTONIC;
    return clock;
}

std::chrono::nanoseconds readClock(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

// What one worker is doing, for the watchdog.
struct Slot {
    MathEngine* engine = nullptr;
    clockid_t clock = CLOCK_MONOTONIC;
    std::chrono::nanoseconds started{0};
    bool interrupted = false;
};

class Pool {
public:
    using ReadyFn = std::function<void(const QString&, MathMode)>;

    Pool(const MathTypesetter::Options& options, ReadyFn ready)
        : options_(options), ready_(std::move(ready)), cache_(options.cacheBytes) {}

    ~Pool() { stop(); }

    void start() {
        std::unique_lock lock(mutex_);
        if (started_ || stopping_) return;
        started_ = true;
        // The first worker counts as free while its engine loads.
        idleWarm_ = 1;
        warmWorkers_ = 1;
        const int n = std::max(1, options_.threads);
        slots_.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            auto* thread = QThread::create([this, i] { work(i); });
            thread->setObjectName(QStringLiteral("MathTypesetter-%1").arg(i));
            threads_.emplace_back(thread);
            thread->start(QThread::LowPriority);
        }
        watchdog_ = std::thread([this] { watch(); });
    }

    void stop() {
        std::deque<Job> dropped;
        QHash<QString, std::shared_ptr<QPromise<TypesetFormula>>> promises;
        {
            std::unique_lock lock(mutex_);
            if (stopping_) return;
            stopping_ = true;
            dropped.swap(queue_);
            for (const Job& job : dropped) promises.insert(job.key, inflight_.take(job.key));
            wake_.notify_all();
            watchWake_.notify_all();
        }
        for (auto& thread : threads_) thread->wait();
        threads_.clear();
        if (watchdog_.joinable()) watchdog_.join();
        const TypesetFormula stopped = TypesetFormula::failure(QString::fromLatin1(TypesetFormula::kFailedId),
                                                               QStringLiteral("the typesetter has stopped"));
        for (auto& promise : promises) {
            if (!promise) continue;
            promise->addResult(stopped);
            promise->finish();
        }
    }

    QFuture<TypesetFormula> request(const QString& tex, MathMode mode, MathTypesetter::Priority priority) {
        const QString key = cacheKey(tex, mode);
        std::unique_lock lock(mutex_);
        if (auto hit = cache_.get(key)) return QtFuture::makeReadyFuture(std::move(*hit));
        if (stopping_) {
            return QtFuture::makeReadyFuture(TypesetFormula::failure(
                QString::fromLatin1(TypesetFormula::kFailedId), QStringLiteral("the typesetter has stopped")));
        }
        const bool interactive = priority == MathTypesetter::Priority::Interactive;
        if (const auto it = inflight_.constFind(key); it != inflight_.constEnd()) {
            if (interactive) {
                const auto queued = std::find_if(queue_.begin(), queue_.end(), [&](const Job& j) { return j.key == key; });
                if (queued != queue_.end()) {
                    Job job = std::move(*queued);
                    queue_.erase(queued);
                    queue_.push_front(std::move(job));
                }
            }
            return (*it)->future();
        }
        auto promise = std::make_shared<QPromise<TypesetFormula>>();
        promise->start();
        inflight_.insert(key, promise);
        Job job{key, tex, mode};
        if (interactive) {
            queue_.push_front(std::move(job));
        } else {
            queue_.push_back(std::move(job));
        }
        // All: a worker without an engine may be woken and go back to sleep.
        wake_.notify_all();
        return promise->future();
    }

    std::optional<TypesetFormula> cached(const QString& tex, MathMode mode) {
        std::unique_lock lock(mutex_);
        return cache_.get(cacheKey(tex, mode));
    }

    qint64 cacheBytes() {
        std::unique_lock lock(mutex_);
        return cache_.bytes();
    }

    int cacheEntries() {
        std::unique_lock lock(mutex_);
        return cache_.size();
    }

    void clearCache() {
        std::unique_lock lock(mutex_);
        cache_.clear();
    }

    int engines() {
        std::unique_lock lock(mutex_);
        return warmWorkers_;
    }

private:
    void work(int index) {
        const clockid_t clock = workerClock();
        std::unique_ptr<MathEngine> engine;
        QString startError;
        const auto makeEngine = [&] {
            try {
                engine = std::make_unique<MathEngine>();
                startError.clear();
            } catch (const std::exception& e) {
                engine.reset();
                startError = failureMessage(e);
                qWarning("[MathTypesetter] %s", e.what());
            }
        };
        // Each engine holds the whole typesetting script (about 10 MB): the
        // first worker loads one at once, the others only when work waits
        // that no loaded engine is free for.
        bool warm = index == 0;
        if (warm) makeEngine();
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                while (!stopping_ && (queue_.empty() || (!warm && idleWarm_ > 0))) wake_.wait(lock);
                if (stopping_) break;
                if (warm) {
                    --idleWarm_;
                } else {
                    warm = true;
                    ++warmWorkers_;
                }
                job = std::move(queue_.front());
                queue_.pop_front();
                if (!queue_.empty()) wake_.notify_all();
            }
            if (!engine) makeEngine();
            TypesetFormula result;
            if (engine) {
                {
                    std::unique_lock lock(mutex_);
                    slots_[size_t(index)] = Slot{engine.get(), clock, readClock(clock), false};
                }
                result = engine->typeset(job.tex, job.mode);
                std::unique_lock lock(mutex_);
                slots_[size_t(index)] = Slot{};
            } else {
                result = TypesetFormula::failure(QString::fromLatin1(TypesetFormula::kFailedId), startError);
            }
            // A broken-off engine may be left half-way through a formula.
            const bool replace = result.errorId == QLatin1String(TypesetFormula::kTimeoutId);
            finish(job, result, engine != nullptr);
            if (replace) makeEngine();
        }
        engine.reset();
    }

    void finish(const Job& job, const TypesetFormula& result, bool keep) {
        std::shared_ptr<QPromise<TypesetFormula>> promise;
        {
            std::unique_lock lock(mutex_);
            if (keep) cache_.put(job.key, result);
            promise = inflight_.take(job.key);
            // Free again before anyone hears of the result, so that the next
            // request does not wake an engine-less worker.
            ++idleWarm_;
        }
        if (promise) {
            promise->addResult(result);
            thread_hand_over::handOverFrom(thread_hand_over::token(promise->future()));
            promise->finish();
            thread_hand_over::letGoOfFinished(promise);
        }
        ready_(job.tex, job.mode);
    }

    void watch() {
        const auto period = std::clamp<std::chrono::milliseconds>(options_.timeout / 4, std::chrono::milliseconds(1),
                                                                  std::chrono::milliseconds(250));
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            watchWake_.wait_for(lock, period);
            for (Slot& slot : slots_) {
                if (slot.engine && !slot.interrupted && readClock(slot.clock) - slot.started > options_.timeout) {
                    slot.engine->interrupt();
                    slot.interrupted = true;
                }
            }
        }
    }

    const MathTypesetter::Options options_;
    const ReadyFn ready_;
    // The standard library's, not Qt's: a wait on Qt's condition releases
    // the lock inside Qt's library, where the thread sanitiser cannot see it.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable watchWake_;
    std::deque<Job> queue_;
    QHash<QString, std::shared_ptr<QPromise<TypesetFormula>>> inflight_;
    FormulaCache cache_;
    std::vector<Slot> slots_;
    std::vector<std::unique_ptr<QThread>> threads_;
    std::thread watchdog_;
    // Workers with an engine (or loading one) waiting for work, and all
    // workers that have one.
    int idleWarm_ = 0;
    int warmWorkers_ = 0;
    bool started_ = false;
    bool stopping_ = false;
};

}  // namespace tessik::detail_math_typesetter

MathTypesetter::MathTypesetter() : MathTypesetter(Options{}) {}

MathTypesetter::MathTypesetter(const Options& options, QObject* parent) : QObject(parent), options_(options) {
    qRegisterMetaType<TypesetFormula>();
    qRegisterMetaType<MathMode>();
    pool_ = std::make_shared<tessik::detail_math_typesetter::Pool>(options_, [this](const QString& tex, MathMode mode) {
        bool post = false;
        {
            std::lock_guard lock(readyMutex_);
            post = ready_.empty();
            ready_.emplace_back(tex, mode);
        }
        // By name, not as a functor: a posted functor is built here, in
        // memory the UI thread reads through Qt's own lock, and the last of
        // its references may be let go here too.
        if (post) QMetaObject::invokeMethod(this, "deliverReady", Qt::QueuedConnection);
    });
}

void MathTypesetter::deliverReady() {
    std::vector<std::pair<QString, MathMode>> ready;
    {
        std::lock_guard lock(readyMutex_);
        ready.swap(ready_);
    }
    for (const auto& [tex, mode] : ready) Q_EMIT formulaReady(tex, mode);
}

MathTypesetter::~MathTypesetter() {
    shutdown();
    // Taken once more: the workers have ended, but their last push is
    // ordered with this only by the lock (a thread's end goes through Qt).
    std::lock_guard lock(readyMutex_);
    ready_.clear();
}

MathTypesetter& MathTypesetter::instance() {
    static MathTypesetter* typesetter = [] {
        auto* t = new MathTypesetter();
        // It lives on the application's thread whoever asks first: a picture
        // provider asks from Qt's reader thread, which ends with its engine,
        // and the typesetter's queued work would never run after that.
        if (auto* app = QCoreApplication::instance()) t->moveToThread(app->thread());
        // The engines go while the application's fonts are still there: when
        // its event loop ends, or at the latest when it is destroyed.
        if (auto* app = QCoreApplication::instance()) {
            QObject::connect(app, &QCoreApplication::aboutToQuit, t, [t] { t->shutdown(); });
        }
        qAddPostRoutine([] { MathTypesetter::instance().shutdown(); });
        return t;
    }();
    return *typesetter;
}

void MathTypesetter::start() {
    pool_->start();
}

void MathTypesetter::shutdown() {
    pool_->stop();
}

std::optional<TypesetFormula> MathTypesetter::cached(const QString& tex, MathMode mode) const {
    return pool_->cached(tex, mode);
}

QFuture<TypesetFormula> MathTypesetter::typeset(const QString& tex, MathMode mode, Priority priority) {
    pool_->start();
    return pool_->request(tex, mode, priority);
}

TypesetFormula MathTypesetter::typesetAndWait(const QString& tex, MathMode mode) {
    QFuture<TypesetFormula> future = typeset(tex, mode);
    future.waitForFinished();
    return future.result();
}

qint64 MathTypesetter::cacheBytes() const {
    return pool_->cacheBytes();
}

int MathTypesetter::cacheEntries() const {
    return pool_->cacheEntries();
}

void MathTypesetter::clearCache() {
    pool_->clearCache();
}

int MathTypesetter::engines() const {
    return pool_->engines();
}
