#include "widgets/canvas/canvas_path_measure.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tessik::detail_path_measure {

using Segment = PathContour::Segment;

QPointF cubicAt(const Segment& s, double t) {
    const double u = 1 - t;
    return s.p0 * (u * u * u) + s.c1 * (3 * u * u * t) + s.c2 * (3 * u * t * t) + s.p1 * (t * t * t);
}

QPointF cubicDerivative(const Segment& s, double t) {
    const double u = 1 - t;
    return (s.c1 - s.p0) * (3 * u * u) + (s.c2 - s.c1) * (6 * u * t) + (s.p1 - s.c2) * (3 * t * t);
}

double norm(const QPointF& p) { return std::hypot(p.x(), p.y()); }

// Arc length of a cubic from 0 to t: five-point Gauss-Legendre over eight
// pieces, well inside a hundredth of a unit for edge-sized curves.
double cubicLength(const Segment& s, double t) {
    static constexpr std::array<double, 5> x = {-0.9061798459386640, -0.5384693101056831, 0.0, 0.5384693101056831,
                                                0.9061798459386640};
    static constexpr std::array<double, 5> w = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889, 0.4786286704993665,
                                                0.2369268850561891};
    constexpr int pieces = 8;
    double total = 0;
    for (int p = 0; p < pieces; ++p) {
        const double a = t * p / pieces;
        const double b = t * (p + 1) / pieces;
        const double half = (b - a) / 2;
        const double mid = (a + b) / 2;
        for (int i = 0; i < 5; ++i) total += w[i] * half * norm(cubicDerivative(s, mid + half * x[i]));
    }
    return total;
}

double cubicParameterAt(const Segment& s, double length) {
    if (length <= 0) return 0;
    if (length >= s.length) return 1;
    // Newton's steps on the arc length, kept inside a bisection bracket: a
    // handful of length integrals where halving took forty, which every edge
    // of a large board paid several times at each frame.
    double lo = 0;
    double hi = 1;
    double t = length / s.length;
    const double tolerance = 1e-9 * std::max(1.0, s.length);
    for (int i = 0; i < 40; ++i) {
        const double f = cubicLength(s, t) - length;
        if (std::abs(f) <= tolerance) return t;
        (f < 0 ? lo : hi) = t;
        const double speed = norm(cubicDerivative(s, t));
        double next = speed > 1e-12 ? t - f / speed : (lo + hi) / 2;
        if (!(next > lo && next < hi)) next = (lo + hi) / 2;
        t = next;
    }
    return t;
}

// The piece of a cubic between two parameters (de Casteljau, twice).
Segment cubicPiece(const Segment& s, double t0, double t1) {
    const auto splitLeft = [](const Segment& c, double t) {
        const QPointF a = c.p0 + (c.c1 - c.p0) * t;
        const QPointF b = c.c1 + (c.c2 - c.c1) * t;
        const QPointF d = c.c2 + (c.p1 - c.c2) * t;
        const QPointF ab = a + (b - a) * t;
        const QPointF bd = b + (d - b) * t;
        Segment out = c;
        out.c1 = a;
        out.c2 = ab;
        out.p1 = ab + (bd - ab) * t;
        return out;
    };
    const auto splitRight = [](const Segment& c, double t) {
        const QPointF a = c.p0 + (c.c1 - c.p0) * t;
        const QPointF b = c.c1 + (c.c2 - c.c1) * t;
        const QPointF d = c.c2 + (c.p1 - c.c2) * t;
        const QPointF ab = a + (b - a) * t;
        const QPointF bd = b + (d - b) * t;
        Segment out = c;
        out.p0 = ab + (bd - ab) * t;
        out.c1 = bd;
        out.c2 = d;
        return out;
    };
    Segment left = splitLeft(s, t1);
    if (t1 <= 0) return left;
    return splitRight(left, t0 / t1);
}

QPointF pointIn(const Segment& s, double local) {
    if (!s.cubic) {
        if (s.length <= 0) return s.p0;
        return s.p0 + (s.p1 - s.p0) * (local / s.length);
    }
    return cubicAt(s, cubicParameterAt(s, local));
}

QPointF directionIn(const Segment& s, double local) {
    QPointF d = s.cubic ? cubicDerivative(s, cubicParameterAt(s, local)) : s.p1 - s.p0;
    // A cubic whose control point sits on its end has no derivative there.
    if (norm(d) < 1e-9 && s.cubic) d = s.p1 - s.p0;
    const double n = norm(d);
    return n < 1e-9 ? QPointF(1, 0) : d / n;
}

}  // namespace tessik::detail_path_measure

class PathContourBuilder {
public:
    static void add(PathContour& c, PathContour::Segment s) {
        using namespace tessik::detail_path_measure;
        s.length = s.cubic ? cubicLength(s, 1) : norm(s.p1 - s.p0);
        c.length_ += s.length;
        c.segments_.append(s);
    }
};

QList<PathContour> PathContour::measure(const QPainterPath& path) {
    QList<PathContour> out;
    PathContour current;
    QPointF at;
    const auto flush = [&] {
        if (!current.segments_.isEmpty()) out.append(current);
        current = PathContour();
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            flush();
            at = e;
        } else if (e.isLineTo()) {
            Segment s;
            s.p0 = at;
            s.p1 = e;
            PathContourBuilder::add(current, s);
            at = e;
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            Segment s;
            s.cubic = true;
            s.p0 = at;
            s.c1 = e;
            s.c2 = path.elementAt(i + 1);
            s.p1 = path.elementAt(i + 2);
            PathContourBuilder::add(current, s);
            at = s.p1;
            i += 2;
        }
    }
    flush();
    return out;
}

std::optional<QPointF> PathContour::pointAt(double distance) const {
    using namespace tessik::detail_path_measure;
    if (segments_.isEmpty()) return std::nullopt;
    double d = std::clamp(distance, 0.0, length_);
    for (const Segment& s : segments_) {
        if (d <= s.length) return pointIn(s, d);
        d -= s.length;
    }
    return segments_.last().p1;
}

std::optional<QPointF> PathContour::tangentAt(double distance) const {
    using namespace tessik::detail_path_measure;
    if (segments_.isEmpty() || length_ <= 0) return std::nullopt;
    double d = std::clamp(distance, 0.0, length_);
    for (qsizetype i = 0; i < segments_.size(); ++i) {
        const Segment& s = segments_[i];
        // Skip pieces without length, which have no direction of their own.
        if (s.length <= 0) continue;
        if (d <= s.length || i == segments_.size() - 1) return directionIn(s, std::min(d, s.length));
        d -= s.length;
    }
    return std::nullopt;
}

QPainterPath PathContour::extract(double from, double to) const {
    using namespace tessik::detail_path_measure;
    QPainterPath out;
    const double a = std::clamp(from, 0.0, length_);
    const double b = std::clamp(to, 0.0, length_);
    if (segments_.isEmpty() || a > b) return out;
    double start = 0;
    bool moved = false;
    for (const Segment& s : segments_) {
        const double end = start + s.length;
        if (end >= a && start <= b && (s.length > 0 || !moved)) {
            const double l0 = std::max(a, start) - start;
            const double l1 = std::min(b, end) - start;
            if (!s.cubic) {
                const QPointF p0 = pointIn(s, l0);
                const QPointF p1 = pointIn(s, l1);
                if (!moved) out.moveTo(p0);
                out.lineTo(p1);
            } else {
                const double t0 = cubicParameterAt(s, l0);
                const double t1 = cubicParameterAt(s, l1);
                const Segment piece = cubicPiece(s, t0, t1);
                if (!moved) out.moveTo(piece.p0);
                out.cubicTo(piece.c1, piece.c2, piece.p1);
            }
            moved = true;
        }
        if (end > b) break;
        start = end;
    }
    return out;
}
