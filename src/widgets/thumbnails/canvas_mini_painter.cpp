#include "widgets/thumbnails/canvas_mini_painter.h"

#include "widgets/canvas/canvas_edge_geometry.h"
#include "widgets/canvas/canvas_shape.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPainterPathStroker>
#include <QtGui/QTextLayout>

#include <algorithm>
#include <cmath>

namespace tessik::detail_canvas_mini_painter {

QColor withAlpha(QColor c, double a) {
    c.setAlphaF(float(a));
    return c;
}

double channel(double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

QPainterPath outline(const CanvasNode& n, const QRectF& r) {
    const QString shape = n.shape.value_or(QStringLiteral("rounded")).toLower();
    QPainterPath p;
    if (shape == u"circle") {
        p.addEllipse(r);
    } else if (shape == u"diamond") {
        p.moveTo(r.center().x(), r.top());
        p.lineTo(r.right(), r.center().y());
        p.lineTo(r.center().x(), r.bottom());
        p.lineTo(r.left(), r.center().y());
        p.closeSubpath();
    } else if (shape == u"capsule") {
        const double radius = std::min(r.width(), r.height()) / 2;
        p.addRoundedRect(r, radius, radius);
    } else if (shape == u"hexagon") {
        const double q = r.height() / 4;
        p.moveTo(r.left(), r.top() + q);
        p.lineTo(r.center().x(), r.top());
        p.lineTo(r.right(), r.top() + q);
        p.lineTo(r.right(), r.bottom() - q);
        p.lineTo(r.center().x(), r.bottom());
        p.lineTo(r.left(), r.bottom() - q);
        p.closeSubpath();
    } else if (shape == u"rect") {
        p.addRect(r);
    } else {
        p.addRoundedRect(r, 12, 12);
    }
    return p;
}

// Up to `maxLines` lines within `width`, the last cut with "…"; laid out
// from `top`, each line centred when `centred`.
void drawLines(QPainter& p, const QString& text, const QFont& font, double left, double top, double width,
               int maxLines, bool centred, double lineFactor) {
    const QFontMetricsF fm(font);
    const double lineHeight = fm.height() * lineFactor / 1.2;
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (int(lines.size()) == maxLines - 1) {
            lines << fm.elidedText(text.mid(line.textStart()).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                   Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    p.setFont(font);
    for (int i = 0; i < lines.size(); ++i) {
        const QRectF r(left, top + i * lineHeight, width, lineHeight);
        p.drawText(r, (centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter, lines[i]);
    }
}

}  // namespace tessik::detail_canvas_mini_painter

CanvasMiniPainter::CanvasMiniPainter(QList<CanvasNode> nodes, QList<CanvasEdge> edges,
                                     std::optional<QString> defaultEdgeStyle, QColor paper, QColor ink,
                                     std::optional<QString> fontFamily)
    : nodes_(std::move(nodes)),
      edges_(std::move(edges)),
      defaultEdgeStyle_(std::move(defaultEdgeStyle)),
      paper_(paper),
      ink_(ink),
      fontFamily_(std::move(fontFamily)) {}

QColor CanvasMiniPainter::readColor(const std::optional<QString>& text, const QColor& fallback) {
    if (!text) return fallback;
    QString hex = text->trimmed();
    if (hex.startsWith(QLatin1Char('#'))) hex.remove(0, 1);
    if (hex.size() == 6) hex.prepend(QStringLiteral("FF"));
    bool ok = false;
    const qulonglong value = hex.toULongLong(&ok, 16);
    if (!ok) return fallback;
    return QColor::fromRgba(QRgb(value & 0xFFFFFFFFu));
}

QColor CanvasMiniPainter::cardBackground(const QColor& paper) {
    const QColor hsl = paper.toHsl();
    double l = hsl.lightnessF();
    l = l >= 0.5 ? l - 0.05 : l + 0.08;
    l = std::clamp(l, 0.02, 0.99);
    return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), float(l), hsl.alphaF()).toRgb();
}

bool CanvasMiniPainter::isLight(const QColor& c) {
    using namespace tessik::detail_canvas_mini_painter;
    const double l = 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    return (l + 0.05) * (l + 0.05) > 0.15;
}

QString CanvasMiniPainter::nodeLabel(const CanvasNode& n) {
    auto t = [](const std::optional<QString>& s) { return s ? s->trimmed() : QString(); };
    QString label;
    if (n.type == u"text") {
        label = t(n.text);
    } else if (n.type == u"group") {
        label = t(n.label);
    } else if (n.type == u"note_ref") {
        label = t(n.targetTitle).isEmpty() ? t(n.text) : t(n.targetTitle);
    } else if (n.type == u"image") {
        label.clear();
    } else if (n.type == u"web_embed") {
        label = t(n.embedTitle).isEmpty() ? t(n.url) : t(n.embedTitle);
    } else {
        label = t(n.text).isEmpty() ? t(n.label) : t(n.text);
    }
    const QString badge = t(n.emojiBadge);
    if (!badge.isEmpty()) label = label.isEmpty() ? badge : badge + QLatin1Char(' ') + label;
    return label;
}

std::optional<CanvasMiniPainter::Fit> CanvasMiniPainter::fit(const QSizeF& box) const {
    if (nodes_.isEmpty()) return std::nullopt;
    QRectF content(nodes_.first().x, nodes_.first().y, nodes_.first().width, nodes_.first().height);
    for (const CanvasNode& n : nodes_) {
        const double left = std::min(content.left(), n.x), top = std::min(content.top(), n.y);
        const double right = std::max(content.right(), n.x + n.width), bottom = std::max(content.bottom(), n.y + n.height);
        content = QRectF(left, top, right - left, bottom - top);
    }
    if (content.width() <= 0 || content.height() <= 0) return std::nullopt;
    const double grow = std::min(content.width(), content.height()) * 0.05;
    Fit f;
    f.grown = content.adjusted(-grow, -grow, grow, grow);
    f.scale = std::min(box.width() / f.grown.width(), box.height() / f.grown.height());
    f.offset = QPointF((box.width() - f.grown.width() * f.scale) / 2, (box.height() - f.grown.height() * f.scale) / 2);
    return f;
}

void CanvasMiniPainter::paint(QPainter& p, const QSizeF& box) const {
    using namespace tessik::detail_canvas_mini_painter;
    const std::optional<Fit> f = fit(box);
    if (!f) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(f->offset.x() - f->grown.left() * f->scale, f->offset.y() - f->grown.top() * f->scale);
    p.scale(f->scale, f->scale);
    const double s = f->scale;
    QHash<QString, const CanvasNode*> byId;
    for (const CanvasNode& n : nodes_) byId.insert(n.id, &n);
    auto rectOf = [](const CanvasNode& n) { return QRectF(n.x, n.y, n.width, n.height); };

    for (const CanvasEdge& e : edges_) {
        const CanvasNode* from = byId.value(e.fromNode);
        const CanvasNode* to = byId.value(e.toNode);
        if (!from || !to) continue;
        const QRectF a = rectOf(*from), b = rectOf(*to);
        const ConnectionSide fromSide = connectionSideFromName(e.fromSide).value_or(autoSide(a, b));
        const ConnectionSide toSide = connectionSideFromName(e.toSide).value_or(autoSide(b, a));
        const QPointF start = CanvasShapePath::connectionPointOnShape(from->shape, a, fromSide);
        const QPointF end = CanvasShapePath::connectionPointOnShape(to->shape, b, toSide);
        const QColor color = readColor(e.color, withAlpha(ink_, 0.5));
        QPen pen(color, 1.5 / s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const EdgeCurve curve =
            buildEdgeCurve(start, fromSide, end, toSide, effectiveEdgeStyle(e.style, defaultEdgeStyle_), e.waypoints, 0);
        if (curve.path.isEmpty()) {
            p.drawLine(start, end);
            continue;
        }
        p.drawPath(curve.path);
        const QString label = e.label ? e.label->trimmed() : QString();
        const double length = curve.path.length();
        if (label.isEmpty() || length <= 0) continue;
        const double at = curve.path.percentAtLength(length * 0.4);
        const QPointF point = curve.path.pointAtPercent(at);
        const double angle = curve.path.angleAtPercent(at) * M_PI / 180.0;
        const QPointF v(std::cos(angle), -std::sin(angle));
        const QPointF centre = point + 6 * QPointF(-v.y(), v.x());
        QFont font;
        if (fontFamily_) font.setFamily(*fontFamily_);
        font.setPixelSize(14);
        font.setWeight(QFont::Medium);
        const QFontMetricsF fm(font);
        const QString shown = fm.elidedText(label, Qt::ElideRight, 200);
        const QSizeF size(fm.horizontalAdvance(shown) + 6, fm.height() + 3);
        const QRectF back(centre - QPointF(size.width() / 2, size.height() / 2), size);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(paper_, 0.9));
        p.drawRoundedRect(back, 3, 3);
        QColor text = color;
        text.setAlphaF(1);
        p.setPen(text);
        p.setFont(font);
        p.drawText(back, Qt::AlignCenter, shown);
    }

    QList<const CanvasNode*> ordered;
    for (const CanvasNode& n : nodes_) ordered << &n;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const CanvasNode* x, const CanvasNode* y) { return x->zIndex < y->zIndex; });
    const QColor card = cardBackground(paper_);
    for (const CanvasNode* n : ordered) {
        const QRectF r = rectOf(*n);
        const bool group = n->type == u"group";
        QColor fill, line;
        if (group) {
            const QColor base = readColor(n->color && !n->color->isEmpty() ? n->color : std::nullopt, QColor(0x90, 0xA4, 0xAE));
            auto mix = [](double a, double b) { return a + (b - a) * 0.12; };
            fill = QColor::fromRgbF(float(mix(paper_.redF(), base.redF())), float(mix(paper_.greenF(), base.greenF())),
                                    float(mix(paper_.blueF(), base.blueF())), float(mix(paper_.alphaF(), base.alphaF())));
            line = withAlpha(base, 0.35);
        } else {
            fill = n->color && !n->color->isEmpty() ? readColor(n->color, card) : card;
            line = withAlpha(ink_, 0.35);
        }
        const QPainterPath path = outline(*n, r);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawPath(path);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(line, 1 / s));
        p.drawPath(path);
        const QString label = nodeLabel(*n);
        if (label.isEmpty()) continue;
        QFont font;
        if (fontFamily_) font.setFamily(*fontFamily_);
        font.setPixelSize(std::max(1, int(std::round(std::clamp(0.22 * n->height, 10.0, 28.0)))));
        font.setWeight(group ? QFont::DemiBold : QFont::Medium);
        p.setPen(isLight(fill) ? QColor(0x1A, 0x1A, 0x1A) : QColor(0xF5, 0xF5, 0xF5));
        const double width = std::max(1.0, n->width - 8);
        const QFontMetricsF fm(font);
        if (group) {
            drawLines(p, label, font, r.left() + 10, r.top() + 8, width, 2, false, 1.2);
        } else {
            QTextLayout probe(label, font);
            probe.beginLayout();
            int count = 0;
            for (QTextLine l = probe.createLine(); l.isValid() && count < 2; l = probe.createLine(), ++count) l.setLineWidth(width);
            probe.endLayout();
            const double h = std::max(1, count) * fm.height();
            drawLines(p, label, font, r.center().x() - width / 2, r.center().y() - h / 2, width, 2, true, 1.2);
        }
    }
    p.restore();
}
