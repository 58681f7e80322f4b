#include "core/ink/ink_entity_painter.h"

#include "core/ink/ink_stroke_outline.h"

#include <QtGui/QColor>
#include <QtGui/QPainter>
#include <QtGui/QPen>
#include <QtGui/QTextLayout>
#include <QtGui/QTextOption>

#include <algorithm>
#include <cmath>

namespace tessik::detail_ink_entity_painter {

QColor colorWithAlpha(quint32 argb, double alpha) {
    QColor c = QColor::fromRgba(argb);
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

double argbAlpha(quint32 argb) { return double((argb >> 24) & 0xFF) / 255.0; }

// Segment-wise grain, hashed from the sample position, the stroke id and
// the segment index: the same stroke shows the same grain everywhere.
void paintTexturedStroke(QPainter* p, const QPainterPath& outline, const InkStroke& s, quint32 color, double alpha) {
    p->fillPath(outline, colorWithAlpha(color, 0.55 * alpha));
    // A damaged drawing's width may be no number: it gets no grain.
    if (s.points.size() < 2 || !std::isfinite(s.width)) return;
    p->save();
    p->setClipPath(outline, Qt::IntersectClip);
    const double w = s.width;
    const double radius = std::clamp(0.18 * w, 0.4, 2.5);
    const double density = std::clamp(0.22 * w, 0.5, 4.0);
    const QColor dot = colorWithAlpha(color, 0.65 * alpha);
    p->setPen(Qt::NoPen);
    p->setBrush(dot);
    for (qsizetype i = 0; i + 1 < s.points.size(); ++i) {
        const double x0 = s.points[i].x();
        const double y0 = s.points[i].y();
        const double dx = s.points[i + 1].x() - x0;
        const double dy = s.points[i + 1].y() - y0;
        const double d2 = dx * dx + dy * dy;
        // Not `d2 <= 0`: a segment of no-number or endless coordinates gets no dots either.
        if (!(d2 > 0) || !std::isfinite(d2)) continue;
        const int dots = int(std::clamp(std::max(d2, 0.0001) * density / 80.0, 1.0, 6.0));
        for (int j = 0; j < dots; ++j) {
            const double m = (j + 0.5) / dots;
            const double cx = x0 + dx * m;
            const double cy = y0 + dy * m;
            const qint64 px = qint64(std::llround(cx));
            const qint64 py = qint64(std::llround(cy));
            // Wrapping 64-bit products, as unsigned arithmetic gives them.
            const quint64 h64 = (quint64(px) * 0x27D4EB2DULL) ^ (quint64(py) * 0x165667B1ULL) ^
                                (quint64(s.id ^ qint64(i)) * 0x6C8E9CF5ULL);
            quint32 h = quint32(h64 ^ (h64 >> 16));
            h *= 0x85EBCA6BU;
            h ^= h >> 13;
            h *= 0xC2B2AE35U;
            h ^= h >> 16;
            if (((h >> 16) & 0xFF) < 76) continue;
            const double jx = (double(h & 0xFF) / 255.0 - 0.5) * w * 0.5;
            const double jy = (double((h >> 8) & 0xFF) / 255.0 - 0.5) * w * 0.5;
            p->drawEllipse(QPointF(cx + jx, cy + jy), radius, radius);
        }
    }
    p->restore();
}

class StrokePainter final : public EntityPainter {
public:
    void paintEntity(QPainter* p, const InkEntity& e, const EntityPaintContext& ctx) const override {
        const auto* se = dynamic_cast<const StrokeEntity*>(&e);
        if (!se) return;
        const InkStroke s = se->toStroke();
        const std::optional<QPainterPath> outline = strokeOutlinePath(s, !ctx.isLive);
        if (!outline) return;
        const double alpha = std::clamp(argbAlpha(s.color) * inkToolProfile(s.tool).opacity, 0.0, 1.0);
        p->save();
        p->setRenderHint(QPainter::Antialiasing, true);
        if (s.textured) {
            paintTexturedStroke(p, *outline, s, s.color, alpha);
        } else {
            p->fillPath(*outline, colorWithAlpha(s.color, alpha));
        }
        p->restore();
    }
};

class ShapeFillPainter final : public EntityPainter {
public:
    void paintEntity(QPainter* p, const InkEntity& e, const EntityPaintContext&) const override {
        const auto* fe = dynamic_cast<const ShapeFillEntity*>(&e);
        if (!fe || fe->vertices().size() < 3) return;
        QPainterPath path(QPointF(fe->vertices().first().x, fe->vertices().first().y));
        for (qsizetype i = 1; i < fe->vertices().size(); ++i) path.lineTo(fe->vertices()[i].x, fe->vertices()[i].y);
        path.closeSubpath();
        const double alpha = argbAlpha(fe->color());
        p->save();
        p->setRenderHint(QPainter::Antialiasing, true);
        auto fillAndEdge = [&](const QColor& c) {
            p->setBrush(c);
            p->setPen(QPen(c, 6.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p->drawPath(path);
        };
        if (alpha >= 0.999) {
            fillAndEdge(colorWithAlpha(fe->color(), 1.0));
        } else {
            // Fill and edge blend as one translucent surface: drawn opaque
            // into a layer composed once at the colour's alpha.
            const QRectF bounds = path.boundingRect().adjusted(-8, -8, 8, 8);
            const QRectF device = p->transform().mapRect(bounds).intersected(
                QRectF(QPointF(0, 0), QSizeF(p->device()->width(), p->device()->height())));
            // A damaged drawing's outline may reach no number: then there is no layer to make.
            const bool finite = std::isfinite(device.left()) && std::isfinite(device.top()) &&
                                std::isfinite(device.right()) && std::isfinite(device.bottom());
            const QRect pixels = finite ? device.toAlignedRect() : QRect();
            if (!pixels.isEmpty()) {
                QImage layer(pixels.size(), QImage::Format_ARGB32_Premultiplied);
                layer.fill(Qt::transparent);
                {
                    QPainter lp(&layer);
                    lp.setRenderHint(QPainter::Antialiasing, true);
                    lp.translate(-pixels.topLeft());
                    lp.setTransform(p->transform(), true);
                    lp.setBrush(colorWithAlpha(fe->color(), 1.0));
                    lp.setPen(QPen(colorWithAlpha(fe->color(), 1.0), 6.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                    lp.drawPath(path);
                }
                drawInkLayer(p, std::move(layer), pixels.topLeft(), int(std::clamp(std::round(alpha * 255.0), 0.0, 255.0)));
            }
        }
        p->restore();
    }
};

class TextBoxPainter final : public EntityPainter {
public:
    void paintEntity(QPainter* p, const InkEntity& e, const EntityPaintContext&) const override {
        const auto* te = dynamic_cast<const TextBoxEntity*>(&e);
        if (!te || te->text().isEmpty() || te->bbox().width() <= 0 || te->bbox().height() <= 0) return;
        QFont font;
        if (te->fontFamily() && !te->fontFamily()->isEmpty()) font.setFamily(*te->fontFamily());
        font.setPixelSize(std::max(1, int(std::lround(te->fontSize()))));
        font.setWeight(resolveInkFontWeight(te->fontWeight()));
        font.setItalic(te->italic());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTextDirection(Qt::LeftToRight);
        const int align = te->textAlign();
        option.setAlignment(align == 1 ? Qt::AlignHCenter : align == 2 ? Qt::AlignRight : Qt::AlignLeft);
        const InkRect& box = te->bbox();
        QString text = te->text();
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(text, font);
        layout.setTextOption(option);
        const double lineHeight = 1.25 * te->fontSize();
        layout.beginLayout();
        double y = 0;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(box.width());
            line.setLeadingIncluded(false);
            // Each line sits in a band of 1.25 font sizes, the glyphs centred in it.
            const double extra = (lineHeight - line.height()) / 2;
            line.setPosition(QPointF(0, y + extra));
            y += lineHeight;
        }
        layout.endLayout();
        p->save();
        p->setRenderHint(QPainter::Antialiasing, true);
        p->setRenderHint(QPainter::TextAntialiasing, true);
        const QPointF centre((box.left + box.right) / 2, (box.top + box.bottom) / 2);
        if (te->rotation() != 0) {
            p->translate(centre);
            p->rotate(te->rotation() * 180.0 / M_PI);
            p->translate(-centre);
        }
        const QRectF r(box.left, box.top, box.width(), box.height());
        p->setClipRect(r, Qt::IntersectClip);
        p->setPen(QColor::fromRgba(te->color()));
        layout.draw(p, r.topLeft());
        p->restore();
    }
};

const StrokePainter kStrokePainter;
const ShapeFillPainter kShapeFillPainter;
const TextBoxPainter kTextBoxPainter;

}  // namespace tessik::detail_ink_entity_painter

const EntityPainter* entityPainterFor(InkEntityKind kind) {
    using namespace tessik::detail_ink_entity_painter;
    switch (kind) {
    case InkEntityKind::stroke:
        return &kStrokePainter;
    case InkEntityKind::shapeFill:
        return &kShapeFillPainter;
    case InkEntityKind::textBox:
        return &kTextBoxPainter;
    default:
        return nullptr;
    }
}

void paintInkStroke(QPainter* painter, const InkStroke& stroke, bool isLive) {
    const auto entity = StrokeEntity::fromStroke(stroke);
    entityPainterFor(InkEntityKind::stroke)->paintEntity(painter, *entity, EntityPaintContext{isLive});
}

InkToolProfile inkToolProfile(InkTool tool) {
    switch (tool) {
    case InkTool::highlighter:
        return {0.0, 0.35, 0.15, 0.45};
    case InkTool::pencil:
        return {0.35, 0.25, 0.2, 0.85};
    case InkTool::marker:
        return {0.1, 0.3, 0.2, 1.0};
    default:
        return {0.5, 0.5, 0.5, 1.0};
    }
}

std::optional<QPainterPath> strokeOutlinePath(const InkStroke& stroke, bool isComplete) {
    if (stroke.points.isEmpty() || stroke.tool == InkTool::eraserVector || stroke.tool == InkTool::eraserPixel) {
        return std::nullopt;
    }
    const InkToolProfile profile = inkToolProfile(stroke.tool);
    QList<FreehandSample> samples;
    samples.reserve(stroke.points.size());
    for (const InkPoint& pt : stroke.points) samples.append(FreehandSample{pt.x(), pt.y(), pt.pressure()});
    FreehandOutlineOptions options;
    options.size = stroke.width;
    options.thinning = profile.thinning;
    options.smoothing = profile.smoothing;
    options.streamline = profile.streamline;
    options.simulatePressure = !stroke.points.first().hasPressure();
    options.last = isComplete;
    const QList<QPointF> polygon = freehandOutline(samples, options);
    if (polygon.isEmpty()) return std::nullopt;
    QPainterPath path(polygon.first());
    for (qsizetype i = 1; i < polygon.size(); ++i) path.lineTo(polygon[i]);
    path.closeSubpath();
    // Sharp turns fold the outline over itself; winding keeps the fold inked.
    path.setFillRule(Qt::WindingFill);
    return path;
}

void drawInkLayer(QPainter* painter, QImage layer, QPoint at, int alpha) {
    if (alpha <= 0) return;
    if (alpha < 255) {
        layer = layer.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < layer.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(layer.scanLine(y));
            for (int x = 0; x < layer.width(); ++x) {
                const QRgb v = row[x];
                auto f = [alpha](int c) { return (c * alpha + 127) / 255; };
                row[x] = qRgba(f(qRed(v)), f(qGreen(v)), f(qBlue(v)), f(qAlpha(v)));
            }
        }
    }
    painter->save();
    painter->resetTransform();
    painter->drawImage(at, layer);
    painter->restore();
}

QFont::Weight resolveInkFontWeight(int weight) {
    const int w = std::clamp(weight, 100, 900);
    if (w >= 850) return QFont::Black;
    if (w >= 750) return QFont::ExtraBold;
    if (w >= 650) return QFont::Bold;
    if (w >= 550) return QFont::DemiBold;
    if (w >= 450) return QFont::Medium;
    if (w >= 350) return QFont::Normal;
    if (w >= 250) return QFont::Light;
    if (w < 150) return QFont::Thin;
    return QFont::ExtraLight;
}
