#include "services/enc_store/session_lock.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QFuture>
#include <QtCore/QPromise>

#include <deque>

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
