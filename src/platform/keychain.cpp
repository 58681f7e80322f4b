#include "platform/keychain.h"

#include "utils/errors.h"
#include "utils/instance_slot.h"
#include "utils/sanitizer_runtime.h"
#include "utils/thread_hand_over.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QCoreApplication>
#include <QtCore/QFuture>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMutexLocker>
#include <QtCore/QPromise>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <qt6keychain/keychain.h>

#include <atomic>
#include <thread>
#include <type_traits>
#include <vector>

#include <cerrno>

#include <dlfcn.h>
#include <sys/stat.h>

namespace tessik::detail_keychain {

IoError keychainError(const QString& detail) {
    return IoError(QStringLiteral("The keychain could not be used: %1").arg(detail),
                   QStringLiteral("无法使用钥匙串：%1").arg(detail), QStringLiteral("keychain_failed"));
}

// The thread every QtKeychain job starts in. Idle, it only waits for work.
class JobThread {
public:
    static JobThread& instance() {
        static JobThread thread;
        return thread;
    }
    template <typename Work>
    void post(Work&& work) {
        thread_hand_over::post(context_, std::forward<Work>(work));
    }

private:
    JobThread() {
        thread_.setObjectName(QStringLiteral("Keychain"));
        context_->moveToThread(&thread_);
        thread_.start();
    }
    ~JobThread() {
        thread_.quit();
        thread_.wait();
        delete context_;
    }
    QThread thread_;
    QObject* context_ = new QObject;
};

struct JobResult {
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QString text;
};

// Runs one job on the job thread; the result is handed back through the
// future, which the caller awaits on its own thread.
template <typename Job, typename Setup>
QFuture<JobResult> runJob(const QString& service, const QString& key, Setup setup) {
    auto promise = std::make_shared<QPromise<JobResult>>();
    promise->start();
    QFuture<JobResult> future = promise->future();
    JobThread::instance().post([service, key, setup = std::move(setup), promise] {
        auto* job = new Job(service);
        job->setAutoDelete(false);
        job->setKey(key);
        setup(*job);
        QObject::connect(job, &QKeychain::Job::finished, job, [job, promise] {
            JobResult result{job->error(), job->errorString(), {}};
            if constexpr (std::is_same_v<Job, QKeychain::ReadPasswordJob>) result.text = job->textData();
            promise->addResult(std::move(result));
            promise->finish();
            job->deleteLater();
        });
        job->start();
    });
    return future;
}

// Who is told of a late answer (Keychain::whenAnsweredLate).
struct LateListeners {
    QMutex mutex;
    std::vector<std::function<void()>> calls;

    static LateListeners& get() {
        static LateListeners l;
        return l;
    }
    void tell() {
        std::vector<std::function<void()>> now;
        {
            QMutexLocker lock(&mutex);
            now = calls;
        }
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        for (std::function<void()>& call : now) thread_hand_over::post(app, std::move(call));
    }
};

// What a probe learns after its time-out: a Secret Service that answers late
// (a keyring still starting, a machine too busy for it to answer in time).
struct LateAnswer {
    std::atomic<bool> timedOut{false};
    std::atomic<bool> answered{false};
};

// The keychain after a probe that had no answer in time: entries stay in
// memory until the Secret Service answers, then go to it. What was written
// before stays readable for the session; it is not moved, for the session
// said it would not be remembered.
class LateSecretServiceKeychain : public Keychain {
public:
    LateSecretServiceKeychain(QString service, std::shared_ptr<LateAnswer> late)
        : secret_(std::move(service)), late_(std::move(late)) {}

    QCoro::Task<std::optional<QString>> read(QString key) override {
        if (!persistent()) co_return co_await memory_.read(std::move(key));
        std::optional<QString> value = co_await secret_.read(key);
        if (!value) value = memory_.peek(key);
        co_return value;
    }
    QCoro::Task<void> write(QString key, QString value) override {
        if (!persistent()) {
            co_await memory_.write(std::move(key), std::move(value));
            co_return;
        }
        co_await secret_.write(key, std::move(value));
        co_await memory_.remove(key);
    }
    QCoro::Task<void> remove(QString key) override {
        co_await memory_.remove(key);
        if (persistent()) co_await secret_.remove(key);
    }
    bool persistent() const override { return late_->answered.load(std::memory_order_acquire); }

private:
    MemoryKeychain memory_;
    SecretServiceKeychain secret_;
    std::shared_ptr<LateAnswer> late_;
};

bool sessionBusAbsentNow() { return Keychain::sessionBusAbsent(qgetenv("DBUS_SESSION_BUS_ADDRESS")); }

// True when the Secret Service answers a read of a key that does not exist
// ("not found" is an answer); false on any other error or no answer in 3 s.
// The 3 s bound the first reader's wait at start, not the keyring: an answer
// after them is still kept in `late`.
QFuture<bool> startProbe(const QString& service, std::shared_ptr<LateAnswer> late = nullptr) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    // What QtKeychain would find out after loading libsecret, GIO and GObject
    // and failing to connect: each costs a start's first frame time.
    if (sessionBusAbsentNow()) {
        promise->addResult(false);
        promise->finish();
        return future;
    }
    JobThread::instance().post([service, promise, late] {
        auto* job = new QKeychain::ReadPasswordJob(service);
        job->setAutoDelete(false);
        job->setKey(QStringLiteral("__tessik_probe__"));
        auto answered = std::make_shared<bool>(false);
        auto answer = [promise, answered](bool ok) {
            if (*answered) return;
            *answered = true;
            promise->addResult(ok);
            promise->finish();
        };
        QObject::connect(job, &QKeychain::Job::finished, job, [job, answer, answered, late] {
            const bool ok = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
            if (*answered && ok && late) {
                qInfo("[Keychain] the Secret Service answered late; passwords and keys are kept in it from now on");
                late->answered.store(true, std::memory_order_release);
                LateListeners::get().tell();
            }
            answer(ok);
            job->deleteLater();
        });
        // Bound to the job: gone with it once it has answered.
        QTimer::singleShot(3000, job, [answer, late] {
            if (late) late->timedOut.store(true, std::memory_order_release);
            answer(false);
        });
        job->start();
    });
    return future;
}

// The start-up probe's answer, until the first read of the instance takes it.
struct PendingProbe {
    QMutex mutex;
    std::atomic<bool> pending{false};
    QFuture<bool> answer;
    std::shared_ptr<LateAnswer> late;
    QString service;

    static PendingProbe& get() {
        static PendingProbe p;
        return p;
    }
};

void settlePendingProbe() {
    PendingProbe& p = PendingProbe::get();
    if (!p.pending.load(std::memory_order_acquire)) return;
    QMutexLocker lock(&p.mutex);
    if (!p.pending.load(std::memory_order_relaxed)) return;
    p.answer.waitForFinished();
    const bool answered = p.answer.resultCount() > 0 && p.answer.result();
    if (answered) {
        InstanceSlot<Keychain>::exchange(std::make_unique<SecretServiceKeychain>(p.service));
    } else if (p.late && p.late->timedOut.load(std::memory_order_acquire)) {
        // A keyring slow to answer is not told to the user as none: the
        // Secret Service takes over once it answers.
        qWarning("[Keychain] the Secret Service has not answered yet; passwords and keys stay in memory "
                 "until it does");
        InstanceSlot<Keychain>::exchange(std::make_unique<LateSecretServiceKeychain>(p.service, p.late));
    } else {
        qWarning("[Keychain] no Secret Service answers; passwords and keys will not be remembered "
                 "after this session");
        InstanceSlot<Keychain>::exchange(std::make_unique<MemoryKeychain>());
    }
    p.answer = {};
    p.late.reset();
    p.pending.store(false, std::memory_order_release);
}

}  // namespace tessik::detail_keychain

Keychain& Keychain::instance() {
    tessik::detail_keychain::settlePendingProbe();
    return InstanceSlot<Keychain>::getOr([] { return std::make_unique<MemoryKeychain>(); });
}

void Keychain::setInstance(std::unique_ptr<Keychain> keychain) {
    using tessik::detail_keychain::PendingProbe;
    PendingProbe& p = PendingProbe::get();
    std::unique_ptr<Keychain> previous;
    {
        QMutexLocker lock(&p.mutex);
        p.pending.store(false, std::memory_order_release);
        p.answer = {};
        p.late.reset();
        previous = InstanceSlot<Keychain>::exchange(std::move(keychain));
    }
}


bool Keychain::sessionBusAbsent(const QByteArray& address) {
    bool named = false;
    for (const QByteArray& entry : address.split(';')) {
        if (entry.isEmpty()) continue;
        if (!entry.startsWith("unix:")) return false;
        QByteArray path;
        for (const QByteArray& key : entry.mid(5).split(',')) {
            if (key.startsWith("path=")) path = QByteArray::fromPercentEncoding(key.mid(5));
            else if (key.startsWith("abstract=") || key.startsWith("dir=") || key.startsWith("tmpdir=") ||
                     key.startsWith("runtime="))
                return false;
        }
        if (path.isEmpty()) return false;
        struct stat info {};
        if (::stat(path.constData(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR)) return false;
        named = true;
    }
    return named;
}

void Keychain::loadClientLibraryEarly() {
    if (tessik::detail_keychain::sessionBusAbsentNow()) return;
    // Kept for the process, as the keychain library keeps it; a machine
    // without it just leaves the probe to find that out. Its own libraries
    // (GIO, GObject, libmount) are searched before the seventy the process
    // has loaded, which hold none of their symbols: a quarter fewer symbol
    // look-ups in the start, about 3 ms of CPU before the first frame.
#if defined(TESSIK_SANITIZER_RUNTIME)
    constexpr int flags = RTLD_LAZY;
#else
    constexpr int flags = RTLD_LAZY | RTLD_DEEPBIND;
#endif
    std::thread([] { (void)::dlopen("libsecret-1.so.0", flags); }).detach();
}

void Keychain::installDefault() {
    using tessik::detail_keychain::PendingProbe;
    PendingProbe& p = PendingProbe::get();
    QMutexLocker lock(&p.mutex);
    p.service = QStringLiteral("Tessik Notes");
    p.late = std::make_shared<tessik::detail_keychain::LateAnswer>();
    p.answer = tessik::detail_keychain::startProbe(p.service, p.late);
    p.pending.store(true, std::memory_order_release);
}

void Keychain::whenAnsweredLate(std::function<void()> then) {
    auto& listeners = tessik::detail_keychain::LateListeners::get();
    QMutexLocker lock(&listeners.mutex);
    listeners.calls.push_back(std::move(then));
}

QCoro::Task<std::optional<QString>> MemoryKeychain::read(QString key) {
    QMutexLocker lock(&mutex_);
    if (failing_) throw tessik::detail_keychain::keychainError(QStringLiteral("unavailable"));
    auto it = entries_.constFind(key);
    if (it == entries_.constEnd()) co_return std::nullopt;
    co_return *it;
}

QCoro::Task<void> MemoryKeychain::write(QString key, QString value) {
    QMutexLocker lock(&mutex_);
    if (failing_) throw tessik::detail_keychain::keychainError(QStringLiteral("unavailable"));
    entries_.insert(key, value);
    co_return;
}

QCoro::Task<void> MemoryKeychain::remove(QString key) {
    QMutexLocker lock(&mutex_);
    if (failing_) throw tessik::detail_keychain::keychainError(QStringLiteral("unavailable"));
    entries_.remove(key);
    co_return;
}

std::optional<QString> MemoryKeychain::peek(const QString& key) const {
    QMutexLocker lock(&mutex_);
    auto it = entries_.constFind(key);
    if (it == entries_.constEnd()) return std::nullopt;
    return *it;
}

int MemoryKeychain::size() const {
    QMutexLocker lock(&mutex_);
    return static_cast<int>(entries_.size());
}

SecretServiceKeychain::SecretServiceKeychain(QString service) : service_(std::move(service)) {}

QCoro::Task<std::optional<QString>> SecretServiceKeychain::read(QString key) {
    using namespace tessik::detail_keychain;
    QFuture<JobResult> job = runJob<QKeychain::ReadPasswordJob>(service_, key, [](QKeychain::ReadPasswordJob&) {});
    const JobResult result = co_await job;
    if (result.error == QKeychain::EntryNotFound) co_return std::nullopt;
    if (result.error != QKeychain::NoError) throw keychainError(result.errorString);
    co_return result.text;
}

QCoro::Task<void> SecretServiceKeychain::write(QString key, QString value) {
    using namespace tessik::detail_keychain;
    QFuture<JobResult> job =
        runJob<QKeychain::WritePasswordJob>(service_, key, [value](QKeychain::WritePasswordJob& j) { j.setTextData(value); });
    const JobResult result = co_await job;
    if (result.error != QKeychain::NoError) throw keychainError(result.errorString);
}

QCoro::Task<void> SecretServiceKeychain::remove(QString key) {
    using namespace tessik::detail_keychain;
    QFuture<JobResult> job = runJob<QKeychain::DeletePasswordJob>(service_, key, [](QKeychain::DeletePasswordJob&) {});
    const JobResult result = co_await job;
    if (result.error != QKeychain::NoError && result.error != QKeychain::EntryNotFound) {
        throw keychainError(result.errorString);
    }
}

bool SecretServiceKeychain::probe(const QString& service) {
    QFuture<bool> answer = tessik::detail_keychain::startProbe(service);
    answer.waitForFinished();
    return answer.resultCount() > 0 && answer.result();
}
