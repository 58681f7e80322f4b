#include "widgets/canvas/canvas_edge_painter.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPen>
#include <QtGui/QTextLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessik::detail_edge_painter {

QColor at(QColor c, double alpha) {
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

QPointF unit(const QPointF& v) {
    const double l = std::hypot(v.x(), v.y());
    return l > 0.001 ? v / l : QPointF(1, 0);
}

QPainterPath chordArrow(const QPointF& base, const QPointF& tip, double size) {
    const QPointF d = unit(tip - base);
    const QPointF p(-d.y(), d.x());
    const double h = size * 0.38;
    QPainterPath path(tip);
    path.lineTo(base + p * h);
    path.lineTo(base - p * h);
    path.closeSubpath();
    return path;
}

QPainterPath tangentArrow(const QPointF& tip, const QPointF& dir) {
    const QPointF base = tip - dir * 8;
    const QPointF p(-dir.y(), dir.x());
    QPainterPath path(tip);
    path.lineTo(base + p * 3.04);
    path.lineTo(base - p * 3.04);
    path.closeSubpath();
    return path;
}

QFont labelFont(double size) {
    QFont f;
    f.setPixelSize(std::max(1, qRound(size)));
    return f;
}

// The label as one block, wrapped at 200.
QSizeF labelSize(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    double height = 0;
    double width = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(200);
        line.setPosition(QPointF(0, height));
        height += line.height();
        width = std::max(width, line.naturalTextWidth());
    }
    layout.endLayout();
    return QSizeF(width, height);
}

double angleOf(const QPointF& v) { return std::atan2(v.y(), v.x()) * 180.0 / std::numbers::pi; }

QPointF segmentDirection(const PathContour::Segment& s, bool atEnd) {
    QPointF d = s.p1 - s.p0;
    if (s.cubic) {
        // A handle on its own end gives no direction; the next point does.
        const QPointF a = atEnd ? s.p1 - s.c2 : s.c1 - s.p0;
        const QPointF b = atEnd ? s.p1 - s.c1 : s.c2 - s.p0;
        d = std::hypot(a.x(), a.y()) > 1e-6 ? a : std::hypot(b.x(), b.y()) > 1e-6 ? b : d;
    }
    return unit(d);
}

// A stretch of the contour between two sharp turns (elbows of orthogonal,
// bracket and routed edges), in distances along it; bent letters around such
// a turn pile onto one another.
struct LabelRun {
    double from = 0;
    double to = 0;
    bool cornerBefore = false;
    bool cornerAfter = false;
};

QList<LabelRun> smoothRuns(const PathContour& contour) {
    // Turns of more than 30 degrees count as corners.
    constexpr double minCos = 0.866;
    QList<LabelRun> runs{LabelRun{}};
    double at = 0;
    std::optional<QPointF> previous;
    for (const PathContour::Segment& s : contour.segments()) {
        if (s.length <= 0) continue;
        if (previous) {
            const QPointF d = segmentDirection(s, false);
            if (previous->x() * d.x() + previous->y() * d.y() < minCos) {
                runs.last().to = at;
                runs.last().cornerAfter = true;
                runs << LabelRun{at, at, true, false};
            }
        }
        at += s.length;
        previous = segmentDirection(s, true);
    }
    runs.last().to = contour.length();
    return runs;
}

}  // namespace tessik::detail_edge_painter

CanvasEdgePainter::CanvasEdgePainter(Inputs inputs) : in_(std::move(inputs)) {}

double CanvasEdgePainter::arrowSize(double zoom) { return std::clamp(zoom * 8, 5.0, 11.0); }

double CanvasEdgePainter::labelFontSize(double zoom) { return std::clamp(zoom * 12, 6.0, 14.0); }

std::optional<QColor> CanvasEdgePainter::parseHexColor(const QString& text) {
    QString s = text;
    if (const qsizetype hash = s.indexOf(u'#'); hash >= 0) s.remove(hash, 1);
    if (s.size() != 6 && s.size() != 8) return std::nullopt;
    bool ok = false;
    const uint value = s.toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    return QColor::fromRgba(s.size() == 6 ? (0xFF000000u | value) : value);
}

QColor CanvasEdgePainter::shadeOfNodeColor(const QColor& node) {
    const QColor hsl = node.toHsl();
    const double lightness = std::clamp(hsl.lightnessF() * 0.72, 0.0, 0.55);
    // A grey has no hue (-1), which fromHslF does not take.
    return QColor::fromHslF(std::max(0.0f, hsl.hslHueF()), hsl.hslSaturationF(), float(lightness), hsl.alphaF()).toRgb();
}

QPainterPath CanvasEdgePainter::shortenPath(const QPainterPath& path, double startTrim, double endTrim) {
    if (startTrim <= 0 && endTrim <= 0) return path;
    const QList<PathContour> contours = PathContour::measure(path);
    if (contours.isEmpty()) return path;
    const PathContour& first = contours.first();
    const double l = first.length();
    const double s = std::clamp(startTrim, 0.0, l);
    const double e = std::clamp(l - endTrim, s, l);
    if (s < e) return first.extract(s, e);
    return QPainterPath();
}

bool CanvasEdgePainter::shouldRepaint(const CanvasEdgePainter& previous) const {
    const Inputs& o = previous.in_;
    return in_.revision != o.revision || in_.zoom != o.zoom || in_.offset != o.offset || in_.selectedEdgeIds != o.selectedEdgeIds ||
           in_.hoveredEdgeId != o.hoveredEdgeId || in_.hoveredNodeId != o.hoveredNodeId || in_.dragPreview != o.dragPreview ||
           in_.exportMode != o.exportMode || in_.defaultEdgeStyle != o.defaultEdgeStyle;
}

void CanvasEdgePainter::paint(QPainter& p, const QSizeF& size) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const CanvasEdgeLayout layout(in_.edges, in_.getNode, in_.zoom, in_.offset, in_.defaultEdgeStyle);
    // An edge lies inside the hull of its curve's control points; with room
    // for its width, arrows and label, one wholly outside the view is skipped.
    const QRectF view = QRectF(QPointF(0, 0), size).adjusted(-48, -48, 48, 48);
    for (qsizetype i = 0; i < in_.edges.size(); ++i) {
        const std::optional<CanvasEdgeLayout::Resolved> geometry = layout.resolve(i);
        if (!geometry) continue;
        // Grown by a unit: a level or upright line has an empty hull.
        const QRectF hull = geometry->curve.path.controlPointRect().adjusted(-1, -1, 1, 1);
        if (!size.isEmpty() && !view.intersects(hull)) continue;
        paintEdge(p, in_.edges[i], *geometry);
    }
    if (in_.dragPreview) paintDragPreview(p, *in_.dragPreview);
    p.restore();
}

void CanvasEdgePainter::paintEdge(QPainter& p, const CanvasEdge& edge, const CanvasEdgeLayout::Resolved& g) const {
    using namespace tessik::detail_edge_painter;
    const bool selected = in_.selectedEdgeIds.contains(edge.id);
    const bool hovered = in_.hoveredEdgeId == edge.id;
    const bool touching = in_.hoveredNodeId && (*in_.hoveredNodeId == edge.fromNode || *in_.hoveredNodeId == edge.toNode);

    QColor color = in_.edgeColor;
    if (edge.color) {
        color = parseHexColor(*edge.color).value_or(in_.edgeColor);
    } else if (const CanvasNode* from = in_.getNode(edge.fromNode); from && from->color) {
        if (const std::optional<QColor> node = parseHexColor(*from->color)) color = shadeOfNodeColor(*node);
    }
    double width = edge.strokeWidth.value_or(in_.exportMode ? 3 : 1.5);
    double alpha = 1;
    if (!in_.exportMode) {
        if (selected) {
            width = std::max(width + 1, 3.0);
            color = selectedColor();
        } else if (hovered) {
            width = std::max(width + 1, 3.0);
            color = hoveredColor();
        } else if (!in_.hoveredNodeId) {
            alpha = 1;
        } else if (touching) {
            width = std::max(width, 2.5);
        } else {
            alpha = 0.18;
        }
    }
    const QString mode = edge.arrowMode.value_or(QStringLiteral("forward"));
    const bool endArrow = mode == u"forward" || mode == u"both";
    const bool startArrow = mode == u"backward" || mode == u"both";
    const double size = arrowSize(in_.zoom);
    const QColor ink = at(color, alpha);

    const QPainterPath line = shortenPath(g.curve.path, startArrow ? size : 0, endArrow ? size : 0);
    QPen pen(ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setBrush(Qt::NoBrush);
    if (edge.dashed.value_or(false)) {
        drawDashedPath(p, line, pen, width);
    } else {
        p.strokePath(line, pen);
    }
    const QList<PathContour> shortened = PathContour::measure(line);
    if (endArrow) {
        QPointF base = g.end - g.curve.endTangent * size;
        if (!shortened.isEmpty()) base = shortened.last().pointAt(shortened.last().length()).value_or(base);
        p.fillPath(chordArrow(base, g.end, size), ink);
    }
    if (startArrow) {
        QPointF base = g.start + g.curve.startTangent * size;
        if (!shortened.isEmpty()) base = shortened.first().pointAt(0).value_or(base);
        p.fillPath(chordArrow(base, g.start, size), ink);
    }
    if (edge.label && !edge.label->isEmpty()) paintLabel(p, g.curve.path, *edge.label, color, alpha);
}

void CanvasEdgePainter::drawDashedPath(QPainter& p, const QPainterPath& path, const QPen& pen, double width) {
    const double dash = std::clamp(5 * width, 6.0, 16.0);
    const double gap = std::clamp(3 * width, 4.0, 10.0);
    for (const PathContour& contour : PathContour::measure(path)) {
        const double l = contour.length();
        for (double d = 0; d < l;) {
            const double end = std::min(d + dash, l);
            p.strokePath(contour.extract(d, end), pen);
            d = end + gap;
        }
    }
}

QList<CanvasEdgePainter::LabelGlyph> CanvasEdgePainter::labelGlyphsOnPath(const PathContour& contour, const QString& text,
                                                                          const QFont& font) {
    using namespace tessik::detail_edge_painter;
    QList<LabelGlyph> out;
    const QFontMetricsF metrics(font);
    const double w = labelSize(text, font).width();
    const double l = contour.length();
    // Centred at 40 % of the path, kept on one smooth stretch of it: the
    // stretch nearest to that point that holds the label and 8 on each side
    // of it, the contour's own ends excepted. None holds it: no letters.
    const double centre = 0.4 * l;
    std::optional<double> start;
    double probe = centre;
    for (const LabelRun& run : smoothRuns(contour)) {
        if (run.to - run.from <= w + 16) continue;
        const double lo = run.from + (run.cornerBefore ? 8 : 0);
        const double hi = std::max(lo, run.to - w - (run.cornerAfter ? 8 : 0));
        const double s = std::clamp(centre - w / 2, lo, hi);
        if (!start || std::abs(s + w / 2 - centre) < std::abs(*start + w / 2 - centre)) {
            start = s;
            probe = centre >= run.from && centre <= run.to ? centre : s + w / 2;
        }
    }
    if (!start) return out;
    const std::optional<QPointF> middle = contour.tangentAt(probe);
    // Drawn from right to left, the letters are laid from the far end so
    // that the text still reads left to right, upright.
    const bool flip = middle && middle->x() < -0.01;
    const double f = font.pixelSize();
    double acc = 0;
    for (const QChar ch : text) {
        const QString glyph(ch);
        const double cw = metrics.horizontalAdvance(glyph);
        const double m = cw / 2;
        const double along = std::clamp(flip ? w - acc - m + *start : *start + acc + m, 0.0, l);
        const std::optional<QPointF> pos = contour.pointAt(along);
        std::optional<QPointF> v = contour.tangentAt(along);
        if (pos && v) {
            if (flip) v = -*v;
            LabelGlyph g;
            g.text = glyph;
            g.origin = *pos + QPointF(-v->y(), v->x()) * (0.55 * f);
            g.angle = angleOf(*v);
            g.width = cw;
            out << g;
        }
        acc += cw;
    }
    return out;
}

void CanvasEdgePainter::paintLabel(QPainter& p, const QPainterPath& path, const QString& text, QColor color, double alpha) const {
    using namespace tessik::detail_edge_painter;
    const QList<PathContour> contours = PathContour::measure(path);
    if (contours.isEmpty()) return;
    const PathContour& contour = contours.first();
    const double l = contour.length();
    const double f = labelFontSize(in_.zoom);
    const QFont font = labelFont(f);
    const QSizeF size = labelSize(text, font);
    const QColor ink = at(color, alpha);
    const QColor halo = at(in_.labelBackground, alpha);
    const QList<LabelGlyph> glyphs = l > size.width() + 16 && f >= 8 ? labelGlyphsOnPath(contour, text, font) : QList<LabelGlyph>();
    if (!glyphs.isEmpty()) {
        const QFontMetricsF metrics(font);
        const double haloWidth = std::clamp(0.28 * f, 2.0, 4.0);
        for (const LabelGlyph& g : glyphs) {
            QPainterPath glyph;
            glyph.addText(QPointF(-g.width / 2, -metrics.height() / 2 + metrics.ascent()), font, g.text);
            p.save();
            p.translate(g.origin);
            p.rotate(g.angle);
            p.strokePath(glyph, QPen(halo, haloWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.fillPath(glyph, ink);
            p.restore();
        }
        return;
    }
    const std::optional<QPointF> pos = contour.pointAt(0.4 * l);
    const std::optional<QPointF> t = contour.tangentAt(0.4 * l);
    if (!pos || !t) return;
    const QPointF centre = *pos + QPointF(-t->y(), t->x()) * 8;
    const QRectF box(centre.x() - (size.width() + 8) / 2, centre.y() - (size.height() + 4) / 2, size.width() + 8, size.height() + 4);
    QPainterPath back;
    back.addRoundedRect(box, 4, 4);
    p.fillPath(back, halo);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(box, Qt::AlignCenter | Qt::TextWrapAnywhere, text);
}

void CanvasEdgePainter::paintDragPreview(QPainter& p, const EdgeDragPreview& preview) const {
    using namespace tessik::detail_edge_painter;
    const QPointF a = preview.fromPoint * in_.zoom + in_.offset;
    const QPointF b = preview.toPoint * in_.zoom + in_.offset;
    const QString style = effectiveEdgeStyle(std::nullopt, in_.defaultEdgeStyle);
    ConnectionSide endSide;
    if (preview.targetSide) {
        endSide = *preview.targetSide;
    } else if (std::hypot(b.x() - a.x(), b.y() - a.y()) >= 1) {
        // The side of the pointer that faces the start.
        endSide = autoSide(QRectF(b - QPointF(0.5, 0.5), QSizeF(1, 1)), QRectF(a - QPointF(0.5, 0.5), QSizeF(1, 1)));
    } else {
        static constexpr ConnectionSide opposite[] = {ConnectionSide::bottom, ConnectionSide::left, ConnectionSide::top,
                                                      ConnectionSide::right};
        endSide = opposite[int(preview.fromSide)];
    }
    const EdgeCurve curve = buildEdgeCurve(a, preview.fromSide, b, endSide, style);
    p.strokePath(curve.path, QPen(previewColor(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (preview.targetNodeId) {
        QPainterPath halo;
        halo.addEllipse(b, 7, 7);
        p.fillPath(halo, at(previewColor(), 0.35));
        QPainterPath dot;
        dot.addEllipse(b, 3, 3);
        p.fillPath(dot, previewColor());
    } else {
        p.fillPath(tangentArrow(b, curve.endTangent), previewColor());
    }
}
