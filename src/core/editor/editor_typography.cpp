#include "core/editor/editor_typography.h"

#include <cmath>

double linedRuleUnit(const std::optional<EditorTypography>& t) {
    return t && t->lined && t->ruleUnitPx > 0 ? t->ruleUnitPx : 0;
}

bool EditorTypography::changesBlocksFrom(const EditorTypography& old) const {
    return fontSize != old.fontSize || lineHeight != old.lineHeight || lined != old.lined ||
           ruleUnitPx != old.ruleUnitPx || inkColor.rgba() != old.inkColor.rgba();
}

double RuleUnitSnapper::snap(double height) const {
    if (!(ruleUnitPx > 0) || height <= 0) return height;
    // A hair over a whole unit is layout rounding, not another line.
    return std::ceil(height / ruleUnitPx - 1e-6) * ruleUnitPx;
}

double snapBlockToRuleUnit(double height, const EditorTypography& t) {
    return RuleUnitSnapper{linedRuleUnit(t)}.snap(height);
}

double snapBlockToRuleUnit(double height, const std::optional<EditorTypography>& t) {
    return RuleUnitSnapper{linedRuleUnit(t)}.snap(height);
}
