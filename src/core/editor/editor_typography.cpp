#include "core/editor/editor_typography.h"

#include <cmath>

double snapBlockHeightToRuleUnit(double height, const EditorTypography& t) {
    if (!t.lined || t.ruleUnit <= 0 || height <= 0) return height;
    // A hair over a whole unit is layout rounding, not another line.
    return std::ceil(height / t.ruleUnit - 1e-6) * t.ruleUnit;
}
