#include "core/ink/ink_shape_recognizer.h"

#include <QtCore/QList>
#include <QtCore/QPointF>

#include <algorithm>
#include <cmath>

namespace tessik::detail_ink_shape_recognizer {

constexpr double kCornerAngleThreshold = 0.7330382858376184;  // 42 degrees

using Pts = QList<QPointF>;

double dist(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

struct Box {
    double left, top, width, height;
    QPointF centre() const { return QPointF(left + width / 2, top + height / 2); }
};

Box boxOf(const Pts& p) {
    double l = p[0].x(), r = l, t = p[0].y(), b = t;
    for (QPointF q : p) l = std::min(l, q.x()), r = std::max(r, q.x()), t = std::min(t, q.y()), b = std::max(b, q.y());
    return Box{l, t, r - l, b - t};
}

double arcLength(const Pts& p) {
    double L = 0;
    for (qsizetype i = 1; i < p.size(); ++i) L += dist(p[i - 1], p[i]);
    return L;
}

std::optional<Pts> line(const Pts& p, double L) {
    const QPointF a = p.first(), b = p.last();
    const double C = dist(a, b);
    if (!(C > 0) || L / C > 1.12) return std::nullopt;
    double worst = 0;
    for (QPointF q : p) {
        const double cross = (b.x() - a.x()) * (q.y() - a.y()) - (b.y() - a.y()) * (q.x() - a.x());
        worst = std::max(worst, std::abs(cross) / C);
    }
    if (worst > 0.07 * C) return std::nullopt;
    Pts out;
    for (int i = 0; i <= 24; ++i) out.append(a + (b - a) * (i / 24.0));
    return out;
}

std::optional<Pts> rectangle(const Pts& p) {
    const Box bx = boxOf(p);
    const double w = bx.width, h = bx.height;
    if (!(w > 0) || !(h > 0) || std::min(w, h) / std::max(w, h) < 0.25) return std::nullopt;
    const double tol = 0.08 * std::max(w, h);
    int off = 0;
    for (QPointF q : p) {
        const double d = std::min({std::abs(q.x() - bx.left), std::abs(q.x() - (bx.left + w)), std::abs(q.y() - bx.top),
                                   std::abs(q.y() - (bx.top + h))});
        if (d > tol) ++off;
    }
    if (double(off) / p.size() > 0.12) return std::nullopt;
    const QPointF corners[4] = {QPointF(bx.left, bx.top), QPointF(bx.left + w, bx.top),
                                QPointF(bx.left + w, bx.top + h), QPointF(bx.left, bx.top + h)};
    int start = 0;
    for (int i = 1; i < 4; ++i) {
        if (dist(corners[i], p.first()) < dist(corners[start], p.first())) start = i;
    }
    const QPointF second = p.size() >= 2 ? p[1] : p.last();
    const bool backwards = dist(second, corners[(start + 1) % 4]) > dist(second, corners[(start + 3) % 4]);
    QPointF walk[5];
    for (int k = 0; k < 5; ++k) walk[k] = corners[((backwards ? start - k : start + k) % 4 + 4) % 4];
    Pts out;
    for (int s = 0; s < 4; ++s) {
        for (int j = 0; j < 13; ++j) out.append(walk[s] + (walk[s + 1] - walk[s]) * (j / 13.0));
    }
    out.append(walk[0]);
    return out;
}

Pts resample(const Pts& p, int n) {
    const double L = arcLength(p);
    if (L == 0) return p;
    const double step = L / n;
    Pts out{p.first()};
    double target = step, walked = 0;
    for (qsizetype i = 1; i < p.size() && out.size() < n; ++i) {
        const double seg = dist(p[i - 1], p[i]);
        if (seg == 0) continue;
        while (walked + seg >= target && out.size() < n) {
            out.append(p[i - 1] + (p[i] - p[i - 1]) * ((target - walked) / seg));
            target += step;
        }
        walked += seg;
    }
    while (out.size() < n) out.append(p.last());
    return out;
}

QList<int> corners(const Pts& p) {
    const int n = int(p.size());
    QList<int> out;
    if (n < 12) return out;
    QList<double> angle(n);
    for (int i = 0; i < n; ++i) {
        const QPointF a = p[((i - 5) % n + n) % n], b = p[i], c = p[(i + 5) % n];
        const QPointF u = b - a, v = c - b;
        const double lu = std::hypot(u.x(), u.y()), lv = std::hypot(v.x(), v.y());
        angle[i] = (lu == 0 || lv == 0) ? 0 : std::acos(std::clamp((u.x() * v.x() + u.y() * v.y()) / (lu * lv), -1.0, 1.0));
    }
    QList<int> cand;
    for (int i = 0; i < n; ++i) {
        if (angle[i] >= kCornerAngleThreshold) cand.append(i);
    }
    if (cand.isEmpty()) return out;
    int best = cand[0], prev = cand[0];
    for (qsizetype k = 1; k < cand.size(); ++k) {
        const int c = cand[k];
        if (((c - prev) % n + n) % n > 6) {
            out.append(best);
            best = c;
        } else if (angle[c] > angle[best]) {
            best = c;
        }
        prev = c;
    }
    out.append(best);
    if (out.size() > 1 && ((out.first() - out.last()) % n + n) % n <= 6) {
        if (angle[out.first()] < angle[out.last()]) {
            out.removeFirst();
        } else {
            out.removeLast();
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

Pts closedPolygon(const Pts& v) {
    Pts out;
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QPointF a = v[i], b = v[(i + 1) % v.size()];
        for (int j = 0; j < 12; ++j) out.append(a + (b - a) * (j / 12.0));
    }
    out.append(v.first());
    return out;
}

std::optional<Pts> triangle(const Pts& c) {
    const double area = std::abs((c[1].x() - c[0].x()) * (c[2].y() - c[0].y()) - (c[1].y() - c[0].y()) * (c[2].x() - c[0].x())) / 2;
    if (area < 200) return std::nullopt;
    return closedPolygon(c);
}

std::optional<Pts> polygon(const Pts& p, const Pts& c) {
    const Box bx = boxOf(p);
    if (!(bx.width > 0) || !(bx.height > 0)) return std::nullopt;
    const int k = int(c.size());
    double sum = 0, smallest = 1e300;
    for (int i = 0; i < k; ++i) {
        const double s = dist(c[i], c[(i + 1) % k]);
        sum += s;
        smallest = std::min(smallest, s);
    }
    const double mean = sum / k;
    if (!(mean > 0) || smallest / mean < 0.55) return std::nullopt;
    const QPointF centre = bx.centre();
    double r = 0;
    for (QPointF q : c) r += dist(q, centre);
    r /= k;
    const double start = std::atan2(c[0].y() - centre.y(), c[0].x() - centre.x());
    Pts v;
    for (int j = 0; j < k; ++j) {
        const double a = start + j * 2 * M_PI / k;
        v.append(centre + QPointF(std::cos(a), std::sin(a)) * r);
    }
    return closedPolygon(v);
}

std::optional<Pts> circle(const Pts& p) {
    const Box bx = boxOf(p);
    const double mx = std::max(bx.width, bx.height);
    if (!(mx > 0) || std::min(bx.width, bx.height) / mx < 0.7) return std::nullopt;
    const QPointF c = bx.centre();
    double r = 0;
    for (QPointF q : p) r += dist(q, c);
    r /= p.size();
    if (!(r > 0)) return std::nullopt;
    double dev = 0;
    for (QPointF q : p) dev += (dist(q, c) - r) * (dist(q, c) - r);
    if (std::sqrt(dev / p.size()) / r > 0.18) return std::nullopt;
    const double a0 = std::atan2(p.first().y() - c.y(), p.first().x() - c.x());
    Pts out;
    for (int i = 0; i <= 48; ++i) {
        const double a = a0 + i * 2 * M_PI / 48;
        out.append(c + QPointF(std::cos(a), std::sin(a)) * r);
    }
    return out;
}

std::optional<Pts> ellipse(const Pts& p) {
    const Box bx = boxOf(p);
    const double a = bx.width / 2, b = bx.height / 2;
    if (!(a > 0) || !(b > 0) || std::min(a, b) / std::max(a, b) < 0.28) return std::nullopt;
    const QPointF c = bx.centre();
    double dev = 0;
    for (QPointF q : p) dev += std::abs(std::hypot((q.x() - c.x()) / a, (q.y() - c.y()) / b) - 1);
    if (dev / p.size() > 0.18) return std::nullopt;
    const double a0 = std::atan2(p.first().y() - c.y(), p.first().x() - c.x());
    Pts out;
    for (int i = 0; i <= 48; ++i) {
        const double t = a0 + i * 2 * M_PI / 48;
        out.append(QPointF(c.x() + a * std::cos(t), c.y() + b * std::sin(t)));
    }
    return out;
}

std::optional<Pts> recognise(const Pts& p) {
    if (p.size() < 10) return std::nullopt;
    const Box bx = boxOf(p);
    if (std::hypot(bx.width, bx.height) < 32) return std::nullopt;
    const double L = arcLength(p);
    if (!(L > 0)) return std::nullopt;
    const double g = dist(p.first(), p.last()) / L;
    if (g > 0.6) return line(p, L);
    if (g >= 0.18) return std::nullopt;
    if (auto r = rectangle(p)) return r;
    const Pts resampled = resample(p, 96);
    Pts c;
    for (int i : corners(resampled)) c.append(resampled[i]);
    if (c.size() == 3) {
        if (auto t = triangle(c)) return t;
    } else if (c.size() >= 5 && c.size() <= 8) {
        if (auto poly = polygon(p, c)) return poly;
    }
    if (auto ci = circle(p)) return ci;
    return ellipse(p);
}

}  // namespace tessik::detail_ink_shape_recognizer

std::optional<InkStroke> InkShapeRecognizer::recognize(const InkStroke& stroke) {
    QList<QPointF> p;
    p.reserve(stroke.points.size());
    for (const InkPoint& q : stroke.points) p.append(QPointF(q.x(), q.y()));
    const auto shape = tessik::detail_ink_shape_recognizer::recognise(p);
    if (!shape) return std::nullopt;
    InkStroke out = stroke;
    out.points.clear();
    out.points.reserve(shape->size());
    for (QPointF q : *shape) out.points.append(InkPoint(q.x(), q.y()));
    return out;
}
