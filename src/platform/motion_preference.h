#pragma once
// Whether the desktop asks applications to keep still (GNOME's
// "enable-animations" off). Read once and kept: the answer decides only
// whether decorations such as the caret move, and a change takes effect on
// the next start. Tests pretend an answer through the override.
#include <optional>

namespace motion_preference {

bool reducedMotion();

// Tests: answer `reduced` without asking the desktop; nullopt asks again.
void setOverride(std::optional<bool> reduced);

}  // namespace motion_preference
