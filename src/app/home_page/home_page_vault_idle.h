#pragma once
// The vault's idle watch: pointer and key input count as activity; every
// 20 s the vault locks after the set idle minutes, and the note passwords
// are forgotten after theirs.
#include "utils/timer_source.h"

#include <QtCore/QObject>

#include <chrono>
#include <functional>
#include <memory>

class HomePageContext;

class HomePageVaultIdle : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kIdleCheckEvery{20};

    // What the watch does to the vault: whether it may lock now (open, not
    // locked, not being switched), lock it, and forget the note passwords.
    struct Actions {
        std::function<bool()> mayLock;
        std::function<void()> lock;
        std::function<void()> lockNotes;
    };
    HomePageVaultIdle(HomePageContext& page, Actions actions);
    ~HomePageVaultIdle() override;

    // Pointer or key input.
    void feedAutoLock();
    void startAutoLockWatchdog();
    void checkIdle();
    // The note-password idle check: every 20 s, after the set idle minutes
    // the note passwords are forgotten. Restarted on new settings.
    void startNpIdleTimer();
    void stop();
    // Pointer input anywhere in the application counts as activity (keys
    // are counted by the keyboard part).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void armNpIdleCheck(qint64 minutes);

    HomePageContext& page_;
    Actions actions_;
    std::unique_ptr<TimerSource::Handle> idleCheck_;
    std::unique_ptr<TimerSource::Handle> npIdleCheck_;
    qint64 lastActivityMs_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
