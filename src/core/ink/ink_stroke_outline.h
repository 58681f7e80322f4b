#pragma once
// Our freehand outline generator: turns pen samples into the closed polygon
// that is filled as the stroke, so width follows pressure (or speed) and the
// ends are round.
#include <QtCore/QList>
#include <QtCore/QPointF>

#include <optional>

struct FreehandSample {
    double x = 0;
    double y = 0;
    std::optional<double> pressure;  // 0..1; absent where the pen gave none
};

struct FreehandOutlineOptions {
    double size = 8;           // nominal diameter
    double thinning = 0.5;     // how much pressure changes the width, 0..1
    double smoothing = 0.5;    // how much the edges are rounded off, 0..1
    double streamline = 0.5;   // how far samples are pulled towards their predecessors, 0..1
    bool simulatePressure = false;  // derive pressure from speed
    bool last = true;          // the input is complete: the outline reaches the last sample
};

// The outline polygon, counter-clockwise on one side and back on the other,
// both ends capped with half circles. Empty for no samples.
QList<QPointF> freehandOutline(const QList<FreehandSample>& samples, const FreehandOutlineOptions& options);
