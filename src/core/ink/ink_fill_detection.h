#pragma once
// The closed area around a tapped point, found from the visible strokes:
// strokes stamped into a grid of barrier cells, a flood fill from the tap,
// refused when it reaches the border, traced, smoothed and thinned.
#include "models/ink/ink_stroke.h"

#include <QtCore/QList>
#include <QtCore/QPointF>

enum class FillDetectionStatus { success, noStrokes, openRegion, tapOnBarrier, tooLarge };

struct FillDetectionResult {
    FillDetectionStatus status = FillDetectionStatus::openRegion;
    QList<QPointF> outline;  // success only: a closed polygon in canvas units
};

// Grids above this many cells give `tooLarge` instead of a long pause.
inline constexpr qint64 kFillMaxCells = 6000000;

FillDetectionResult detectFillRegion(const QList<InkStroke>& strokes, QPointF tap);

// The steps, for tests: the traced outline of the cells of value 2 in a
// grid of `w` × `h` (corners of cells), and the two finishing passes.
QList<QPointF> traceFillOutline(const QList<quint8>& grid, int w, int h);
QList<QPointF> chaikinClosed(const QList<QPointF>& points, int passes);
QList<QPointF> douglasPeucker(const QList<QPointF>& points, double tolerance);
