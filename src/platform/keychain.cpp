#include "platform/keychain.h"

#include "utils/errors.h"
#include "utils/instance_slot.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QEventLoop>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTimer>

#include <qt6keychain/keychain.h>

namespace {
IoError keychainError(const QString& detail) {
    return IoError(QStringLiteral("The keychain could not be used: %1").arg(detail),
                   QStringLiteral("无法使用钥匙串：%1").arg(detail), QStringLiteral("keychain_failed"));
}
}  // namespace

Keychain& Keychain::instance() {
    return InstanceSlot<Keychain>::getOr([] { return std::make_unique<MemoryKeychain>(); });
}

void Keychain::setInstance(std::unique_ptr<Keychain> keychain) { InstanceSlot<Keychain>::exchange(std::move(keychain)); }

void Keychain::installDefault() {
    const QString service = QStringLiteral("Tessik Notes");
    if (SecretServiceKeychain::probe(service)) {
        setInstance(std::make_unique<SecretServiceKeychain>(service));
    } else {
        qWarning("[Keychain] no Secret Service answers; passwords and keys will not be remembered "
                 "after this session");
        setInstance(std::make_unique<MemoryKeychain>());
    }
}

QCoro::Task<std::optional<QString>> MemoryKeychain::read(QString key) {
    QMutexLocker lock(&mutex_);
    if (failing_) throw keychainError(QStringLiteral("unavailable"));
    auto it = entries_.constFind(key);
    if (it == entries_.constEnd()) co_return std::nullopt;
    co_return *it;
}

QCoro::Task<void> MemoryKeychain::write(QString key, QString value) {
    QMutexLocker lock(&mutex_);
    if (failing_) throw keychainError(QStringLiteral("unavailable"));
    entries_.insert(key, value);
    co_return;
}

QCoro::Task<void> MemoryKeychain::remove(QString key) {
    QMutexLocker lock(&mutex_);
    if (failing_) throw keychainError(QStringLiteral("unavailable"));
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
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(service_);
    job->setAutoDelete(false);
    job->setKey(key);
    // Listening before the job starts, and awaiting a named task.
    auto finished = qCoro(job.get(), &QKeychain::Job::finished);
    job->start();
    co_await finished;
    if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
    if (job->error() != QKeychain::NoError) throw keychainError(job->errorString());
    co_return job->textData();
}

QCoro::Task<void> SecretServiceKeychain::write(QString key, QString value) {
    auto job = std::make_unique<QKeychain::WritePasswordJob>(service_);
    job->setAutoDelete(false);
    job->setKey(key);
    job->setTextData(value);
    auto finished = qCoro(job.get(), &QKeychain::Job::finished);
    job->start();
    co_await finished;
    if (job->error() != QKeychain::NoError) throw keychainError(job->errorString());
}

QCoro::Task<void> SecretServiceKeychain::remove(QString key) {
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(service_);
    job->setAutoDelete(false);
    job->setKey(key);
    auto finished = qCoro(job.get(), &QKeychain::Job::finished);
    job->start();
    co_await finished;
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        throw keychainError(job->errorString());
    }
}

bool SecretServiceKeychain::probe(const QString& service) {
    // A read of a key that does not exist: "not found" means the service
    // answered; any other error, or no answer, means there is none.
    auto* job = new QKeychain::ReadPasswordJob(service);
    job->setAutoDelete(false);
    job->setKey(QStringLiteral("__tessik_probe__"));
    bool finished = false;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    job->start();
    loop.exec();
    if (!finished) {
        // Still pending: let it finish and clean itself up later.
        QObject::disconnect(job, nullptr, &loop, nullptr);
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
        return false;
    }
    const bool ok = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
    job->deleteLater();
    return ok;
}
