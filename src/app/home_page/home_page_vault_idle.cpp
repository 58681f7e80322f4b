#include "app/home_page/home_page_vault_idle.h"

#include "app/home_page/home_page_context.h"
#include "services/file_service/file_service.h"
#include "utils/clock.h"

#include <QtCore/QEvent>

HomePageVaultIdle::HomePageVaultIdle(HomePageContext& page, Actions actions)
    : page_(page), actions_(std::move(actions)) {}

HomePageVaultIdle::~HomePageVaultIdle() = default;

void HomePageVaultIdle::startAutoLockWatchdog() {
    std::weak_ptr<bool> alive = alive_;
    idleCheck_ = page_.services().timers->startSingleShot(kIdleCheckEvery, [this, alive] {
        if (alive.expired()) return;
        checkIdle();
        startAutoLockWatchdog();
    });
}

void HomePageVaultIdle::startNpIdleTimer() {
    npIdleCheck_.reset();
    // Read once: every tick of this run uses it.
    const qint64 minutes = page_.pageSettings().npIdleTimeoutMinutes;
    if (minutes > 0) armNpIdleCheck(minutes);
}

void HomePageVaultIdle::armNpIdleCheck(qint64 minutes) {
    std::weak_ptr<bool> alive = alive_;
    npIdleCheck_ = page_.services().timers->startSingleShot(kIdleCheckEvery, [this, alive, minutes] {
        if (alive.expired() || !page_.isMounted()) return;
        auto keep = std::move(npIdleCheck_);
        const qint64 now = page_.services().clock->nowMs();
        if ((now - lastActivityMs_) / 60'000 >= minutes) {
            if (!FileService::instance().sessionCacheEmpty()) {
                actions_.lockNotes();
            }
            lastActivityMs_ = now;
        }
        armNpIdleCheck(minutes);
    });
}

void HomePageVaultIdle::stop() {
    idleCheck_.reset();
    npIdleCheck_.reset();
}

void HomePageVaultIdle::feedAutoLock() { lastActivityMs_ = page_.services().clock->nowMs(); }

void HomePageVaultIdle::checkIdle() {
    const qint64 minutes = page_.pageSettings().autoLockMinutes;
    if (minutes <= 0 || !actions_.mayLock()) return;
    if (page_.services().clock->nowMs() - lastActivityMs_ < minutes * 60'000) return;
    actions_.lock();
}

bool HomePageVaultIdle::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        if (watched->isWindowType()) feedAutoLock();
        break;
    default:
        break;
    }
    return false;
}
