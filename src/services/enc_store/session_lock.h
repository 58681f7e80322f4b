#pragma once
#include <QCoro/QCoroTask>

#include <memory>

// A first-come first-served lock of the open vault, shared by ordinary
// writes of the index and mk.json and held alone by a password change, so
// that no such write lands in the middle of one. UI thread only.
class SessionLock {
    struct State;

public:
    class Guard {
    public:
        Guard() = default;
        Guard(std::shared_ptr<State> state, bool exclusive) : state_(std::move(state)), exclusive_(exclusive) {}
        Guard(Guard&& other) noexcept : state_(std::move(other.state_)), exclusive_(other.exclusive_) {}
        Guard& operator=(Guard&& other) noexcept;
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() { release(); }
        void release();

    private:
        std::shared_ptr<State> state_;
        bool exclusive_ = false;
    };

    SessionLock();
    QCoro::Task<Guard> shared();
    QCoro::Task<Guard> exclusive();
    bool heldExclusively() const;

private:
    QCoro::Task<Guard> acquire(bool exclusive);
    std::shared_ptr<State> state_;
};
