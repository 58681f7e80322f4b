#include "core/editor/editor_typography.h"

#include <cmath>

double linedRuleUnit(const std::optional<EditorTypography>& t) {
    return t && t->lined && t->ruleUnit > 0 ? t->ruleUnit : 0;
}

bool EditorTypography::changesBlocksFrom(const EditorTypography& old) const {
    return fontSize != old.fontSize || lineHeightFactor != old.lineHeightFactor || lined != old.lined ||
           ruleUnit != old.ruleUnit || ink.rgba() != old.ink.rgba();
}

double RuleUnitSnapper::snap(double height) const {
    if (!(ruleUnit > 0) || height <= 0) return height;
    // A hair over a whole unit is layout rounding, not another line.
    return std::ceil(height / ruleUnit - 1e-6) * ruleUnit;
}

double snapBlockToRuleUnit(double height, const EditorTypography& t) {
    return RuleUnitSnapper{linedRuleUnit(t)}.snap(height);
}

double snapBlockToRuleUnit(double height, const std::optional<EditorTypography>& t) {
    return RuleUnitSnapper{linedRuleUnit(t)}.snap(height);
}
