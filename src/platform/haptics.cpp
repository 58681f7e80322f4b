#include "platform/haptics.h"

#include "utils/instance_slot.h"

Haptics& Haptics::instance() {
    return InstanceSlot<Haptics>::getOr([] { return std::make_unique<DesktopHaptics>(); });
}

void Haptics::setInstance(std::unique_ptr<Haptics> haptics) { InstanceSlot<Haptics>::exchange(std::move(haptics)); }
