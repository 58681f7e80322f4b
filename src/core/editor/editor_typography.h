#pragma once
// What the editor tells the blocks below it about its text and paper: font
// size, line-height factor, lined paper, paper and ink colours and the rule
// unit (one text line in pixels), and the width of its viewport. Blocks that
// draw their own content size themselves from it.
#include <QtGui/QColor>

#include <optional>

struct EditorTypography {
    double fontSize = 16;
    double lineHeight = 1.6;  // factor of the font size
    bool lined = false;
    QColor paperColor = Qt::white;
    QColor inkColor = Qt::black;
    // The editor's measured line height. Blocks space themselves by it on
    // any paper; only lined paper snaps heights to it (linedRuleUnit).
    double ruleUnitPx = 25.6;
    bool operator==(const EditorTypography&) const = default;
    // Whether blocks laid out with `old` must be built again: the paper
    // colour alone changes nothing they measure or draw from here.
    bool changesBlocksFrom(const EditorTypography& old) const;
};

struct EditorViewportScope {
    double viewportWidth = 0;
    bool operator==(const EditorViewportScope&) const = default;
};

// The rule unit blocks snap to: above 0 only on lined paper.
double linedRuleUnit(const std::optional<EditorTypography>& typography);

// Keeps a block's width and rounds its height up to whole rule units, the
// block at the top of the space it takes; a unit of 0 or less changes nothing.
struct RuleUnitSnapper {
    double ruleUnitPx = 0;
    double snap(double height) const;
};

// On lined paper a block's height grows to a whole number of rule units, so
// the text after it stays on the lines; otherwise (or without a typography)
// it is unchanged.
double snapBlockToRuleUnit(double height, const EditorTypography& typography);
double snapBlockToRuleUnit(double height, const std::optional<EditorTypography>& typography);
