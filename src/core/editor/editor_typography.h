#pragma once
// What the editor tells the blocks below it about its text and paper: font
// size, line-height factor, lined paper, paper and ink colours and the rule
// unit (one text line in pixels), and the width of its viewport. Blocks that
// draw their own content size themselves from it.
#include <QtGui/QColor>

struct EditorTypography {
    double fontSize = 16;
    double lineHeightFactor = 1.6;
    bool lined = false;
    QColor paper = Qt::white;
    QColor ink = Qt::black;
    double ruleUnit = 25.6;
    bool operator==(const EditorTypography&) const = default;
};

struct EditorViewportScope {
    double viewportWidth = 0;
    bool operator==(const EditorViewportScope&) const = default;
};

// On lined paper a block's height grows to a whole number of rule units, so
// the text after it stays on the lines; otherwise it is unchanged.
double snapBlockHeightToRuleUnit(double height, const EditorTypography& typography);
