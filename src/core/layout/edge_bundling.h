#pragma once
// Force-directed edge bundling: each straight edge is cut into points,
// compatible edges pull each other's points together and springs hold each
// edge's points in line, in cycles that double the cuts and halve the step,
// so a dense graph shows a few bundles instead of a hairball. Pure.
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QString>

#include <utility>

struct BundledEdgeInput {
    QString id;
    QPointF start;
    QPointF end;
};

// Edge id to its polyline, both ends included, in the order ids were first
// given (a repeated id keeps its place and takes the later polyline). Above
// 800 edges nothing is bundled and every edge is its two ends.
QList<std::pair<QString, QList<QPointF>>> bundleEdges(const QList<BundledEdgeInput>& inputs);

namespace edge_bundling {
inline constexpr int kMaxBundledEdges = 800;
// The polyline resampled to n evenly spaced interior points (n + 2 in all).
QList<QPointF> resample(const QList<QPointF>& points, int n);
// How much of edge q lies beside edge p, in [0, 1].
double visibility(const QPointF& p0, const QPointF& p1, const QPointF& q0, const QPointF& q1);
}  // namespace edge_bundling
