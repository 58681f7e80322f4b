#pragma once
// Formulas in the raw Markdown source around an offset, and where the
// preview card of one goes in its overlay.
#include <QtCore/QPointF>
#include <QtCore/QString>

#include <optional>

namespace mdsource {

struct MathHit {
    int start = 0;  // the body between the delimiters
    int end = 0;
    QString tex;  // the body trimmed
    bool display = false;
};

// "$$", then "\[ \]", then "$", then "\( \)"; the first kind with a range
// decides, and a blank body is no hit at all.
std::optional<MathHit> hitMathAt(const QString& text, int offset);
std::optional<std::pair<int, int>> findDelimitedRange(const QString& text, int offset, const QString& delim);
std::optional<std::pair<int, int>> findPairedRange(const QString& text, int offset, const QString& open,
                                                   const QString& close);

// The card's top-left in an overlay of w x h for a caret whose top and
// bottom centres are given: above when there is room for it.
QPointF placeLatexCard(double overlayW, double overlayH, QPointF caretTop, QPointF caretBottom);
QPointF clampPinnedLatexCard(double overlayW, double overlayH, QPointF pinned);
double latexZoomStep(double zoom, double dy);

// The context menu's top-left for a press at (x, y), kept inside the overlay.
QPointF placeContextMenu(double overlayW, double overlayH, QPointF at);
// The selection toolbar's top-left and width over a selection rectangle.
struct ToolbarPlacement {
    double left = 0;
    double top = 0;
    double width = 0;
};
ToolbarPlacement placeSelectionToolbar(double screenW, double screenH, double rectLeft, double rectTop,
                                       double rectRight, double rectBottom);

}  // namespace mdsource
