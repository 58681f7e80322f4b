#include "core/background_flush_bridge/background_flush_bridge.h"

BackgroundFlushBridge& BackgroundFlushBridge::instance() {
    static BackgroundFlushBridge bridge;
    return bridge;
}

QCoro::Task<void> BackgroundFlushBridge::notifyFlushComplete() {
    ++notifications_;
    Q_EMIT flushCompleted();
    co_return;
}
