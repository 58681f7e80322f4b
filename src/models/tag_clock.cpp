#include "models/tag_clock.h"

namespace tag_clock {
namespace {
std::function<qint64()>& source() {
    static std::function<qint64()> fn;
    return fn;
}
}  // namespace

qint64 nowMs() {
    const auto& fn = source();
    return fn ? fn() : QDateTime::currentMSecsSinceEpoch();
}

QDateTime now() { return QDateTime::fromMSecsSinceEpoch(nowMs()); }

ScopedOverride::ScopedOverride(std::function<qint64()> nowMsFn) : previous_(source()) { source() = std::move(nowMsFn); }

ScopedOverride::~ScopedOverride() { source() = std::move(previous_); }

}  // namespace tag_clock
