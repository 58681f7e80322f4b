#include "services/enc_store/vault_context.h"

#include "foundation/keychain/vault_keychain.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QFile>

#include <sys/stat.h>

std::optional<VaultContext::FileStamp> VaultContext::stampOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    FileStamp s;
    s.device = static_cast<qint64>(st.st_dev);
    s.inode = static_cast<qint64>(st.st_ino);
    s.size = static_cast<qint64>(st.st_size);
    s.mtimeNs = static_cast<qint64>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    s.ctimeNs = static_cast<qint64>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    return s;
}

struct SessionLock::State {
    struct Waiter {
        bool exclusive;
        std::shared_ptr<QPromise<void>> granted;
    };
    int readers = 0;
    bool writer = false;
    std::deque<Waiter> queue;

    bool freeFor(bool exclusive) const { return exclusive ? !writer && readers == 0 : !writer; }
    void take(bool exclusive) {
        if (exclusive) {
            writer = true;
        } else {
            ++readers;
        }
    }
    // Grants waiters in arrival order while they fit.
    void wake() {
        while (!queue.empty() && freeFor(queue.front().exclusive)) {
            Waiter w = std::move(queue.front());
            queue.pop_front();
            take(w.exclusive);
            w.granted->finish();
        }
    }
};

SessionLock::SessionLock() : state_(std::make_shared<State>()) {}

SessionLock::Guard& SessionLock::Guard::operator=(Guard&& other) noexcept {
    if (this != &other) {
        release();
        state_ = std::move(other.state_);
        exclusive_ = other.exclusive_;
    }
    return *this;
}

void SessionLock::Guard::release() {
    if (!state_) return;
    std::shared_ptr<State> s = std::move(state_);
    if (exclusive_) {
        s->writer = false;
    } else {
        --s->readers;
    }
    s->wake();
}

bool SessionLock::heldExclusively() const { return state_->writer; }

QCoro::Task<SessionLock::Guard> SessionLock::shared() { return acquire(false); }

QCoro::Task<SessionLock::Guard> SessionLock::exclusive() { return acquire(true); }

QCoro::Task<SessionLock::Guard> SessionLock::acquire(bool exclusive) {
    std::shared_ptr<State> s = state_;
    if (s->queue.empty() && s->freeFor(exclusive)) {
        s->take(exclusive);
        co_return Guard(s, exclusive);
    }
    auto granted = std::make_shared<QPromise<void>>();
    granted->start();
    s->queue.push_back({exclusive, granted});
    QFuture<void> turn = granted->future();
    co_await turn;
    co_return Guard(s, exclusive);
}

QCoro::Task<void> VaultContext::writeAtomic(QString path, QByteArray data) const {
    WriteAtomic writer = write;
    co_await writer(std::move(path), std::move(data));
}

VaultKeychain& VaultContext::keychain() const {
    return options.keychain ? *options.keychain : VaultKeychain::instance();
}
