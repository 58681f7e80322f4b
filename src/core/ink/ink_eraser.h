#pragma once
// The two erasers: which strokes an eraser path touches (the vector eraser
// removes them whole) and what remains of a stroke the pixel eraser cut.
#include "models/ink/ink_stroke.h"

#include <QtCore/QList>
#include <QtCore/QSet>

#include <functional>

// A stroke is touched within its half width plus this of the path.
inline constexpr double kInkEraserReach = 12;

class InkEraserHitTester {
public:
    InkEraserHitTester() = delete;
    // Eraser strokes stored in a drawing are never hit.
    static QSet<qint64> hitStrokes(const QList<InkPoint>& eraserPath, const QList<InkStroke>& strokes);
};

class InkStrokeSplitter {
public:
    InkStrokeSplitter() = delete;
    // The pieces that remain, each with a fresh id; empty when all is
    // erased; the stroke itself when untouched. Runs of one point are dropped.
    static QList<InkStroke> split(const QList<InkPoint>& eraserPath, const std::function<qint64()>& nextId,
                                  const InkStroke& stroke);
};
