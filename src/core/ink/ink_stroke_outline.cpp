#include "core/ink/ink_stroke_outline.h"

#include <QtCore/QLineF>

#include <algorithm>
#include <cmath>

namespace tessik::detail_ink_stroke_outline {

struct Node {
    QPointF p;
    double pressure = 0.5;
    double radius = 0;
};

double len(QPointF v) { return std::hypot(v.x(), v.y()); }

QPointF unit(QPointF v) {
    const double l = len(v);
    return l > 1e-12 ? v / l : QPointF(1, 0);
}

// Half a circle (or a full one) around `c` from angle a0, `steps` segments.
void arc(QList<QPointF>& out, QPointF c, double r, double a0, double sweep, int steps) {
    for (int i = 0; i <= steps; ++i) {
        const double a = a0 + sweep * i / steps;
        out.append(c + QPointF(std::cos(a), std::sin(a)) * r);
    }
}

// Clamped before the cast: a damaged drawing's radius may be endless or no number.
int capSteps(double r) {
    const double steps = std::ceil(r * 1.5);
    return steps >= 24 ? 24 : steps >= 6 ? int(steps) : 6;
}

}  // namespace tessik::detail_ink_stroke_outline

QList<QPointF> freehandOutline(const QList<FreehandSample>& samples, const FreehandOutlineOptions& o) {
    using namespace tessik::detail_ink_stroke_outline;
    QList<QPointF> out;
    if (samples.isEmpty()) return out;
    const double size = std::max(0.01, o.size);
    const double thinning = std::clamp(o.thinning, 0.0, 1.0);
    const double streamline = std::clamp(o.streamline, 0.0, 1.0);
    const double smoothing = std::clamp(o.smoothing, 0.0, 1.0);

    // Streamline: each sample is pulled towards the previous streamlined
    // one, which takes out the jitter of the pointer. The pull weakens with
    // the streamline option; a complete stroke still ends on its last sample.
    QList<Node> nodes;
    nodes.reserve(samples.size() + 1);
    const double t = 1.0 - streamline * 0.85;
    for (int i = 0; i < samples.size(); ++i) {
        const FreehandSample& s = samples[i];
        const QPointF raw(s.x, s.y);
        Node n;
        n.pressure = s.pressure.value_or(0.5);
        if (nodes.isEmpty()) {
            n.p = raw;
        } else {
            const QPointF prev = nodes.last().p;
            n.p = prev + (raw - prev) * t;
            // Samples closer than a fraction of the size add only noise.
            if (len(n.p - prev) < size * 0.05 && i != samples.size() - 1) continue;
            if (len(n.p - prev) < 1e-9) continue;
        }
        nodes.append(n);
    }
    if (o.last && samples.size() > 1) {
        const FreehandSample& s = samples.last();
        const QPointF raw(s.x, s.y);
        if (len(raw - nodes.last().p) > 1e-9) {
            Node n;
            n.p = raw;
            n.pressure = s.pressure.value_or(nodes.last().pressure);
            nodes.append(n);
        }
    }

    // Pressure from speed: fast movement thins the line, slow thickens it,
    // eased so that one long jump does not snap the width.
    if (o.simulatePressure) {
        double pr = 0.5;
        for (int i = 0; i < nodes.size(); ++i) {
            const double d = i == 0 ? 0 : len(nodes[i].p - nodes[i - 1].p);
            const double target = 1.0 - std::min(1.0, d / size);
            pr = i == 0 ? 0.5 : pr + (target - pr) * std::min(1.0, d / size) * 0.5 + (target - pr) * 0.1;
            nodes[i].pressure = std::clamp(pr, 0.0, 1.0);
        }
    }
    for (Node& n : nodes) {
        const double p = std::clamp(n.pressure, 0.0, 1.0);
        // Half pressure gives the nominal size; thinning 1 spans 0..2 sizes.
        n.radius = std::max(size * 0.05, size * (0.5 - thinning * (0.5 - p)));
    }

    if (nodes.size() == 1) {
        const Node& n = nodes.first();
        arc(out, n.p, n.radius, 0, 2 * M_PI, 2 * capSteps(n.radius));
        out.removeLast();
        return out;
    }

    // Normals: the direction at each node averages the segments on either
    // side; smoothing blends each with its predecessor so edges round off.
    const int n = int(nodes.size());
    QList<QPointF> dir(n);
    for (int i = 0; i < n; ++i) {
        const QPointF a = nodes[std::max(0, i - 1)].p;
        const QPointF b = nodes[std::min(n - 1, i + 1)].p;
        dir[i] = unit(b - a);
    }
    for (int i = 1; i < n - 1; ++i) dir[i] = unit(dir[i] * (1.0 - smoothing * 0.5) + dir[i - 1] * (smoothing * 0.5));

    QList<QPointF> left;
    QList<QPointF> right;
    left.reserve(n);
    right.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QPointF nor(-dir[i].y(), dir[i].x());
        left.append(nodes[i].p + nor * nodes[i].radius);
        right.append(nodes[i].p - nor * nodes[i].radius);
    }
    out.reserve(2 * n + 64);
    out.append(left);
    // End cap: from the left edge around the tip to the right edge.
    const QPointF endDir = dir[n - 1];
    const double aEnd = std::atan2(endDir.x(), -endDir.y());  // angle of the left normal
    arc(out, nodes[n - 1].p, nodes[n - 1].radius, aEnd, -M_PI, capSteps(nodes[n - 1].radius));
    for (int i = n - 1; i >= 0; --i) out.append(right[i]);
    const QPointF startDir = dir[0];
    const double aStart = std::atan2(-startDir.x(), startDir.y());  // angle of the right normal
    arc(out, nodes[0].p, nodes[0].radius, aStart, -M_PI, capSteps(nodes[0].radius));
    return out;
}
