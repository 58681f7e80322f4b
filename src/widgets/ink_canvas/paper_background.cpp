#include "widgets/ink_canvas/paper_background.h"

#include <QtGui/QPainter>

#include <cmath>

namespace detail_paper_background {

Qt::PenStyle penStyleFor(const QString& style) {
    if (style == QLatin1String("dashed")) return Qt::DashLine;
    if (style == QLatin1String("dotted")) return Qt::DotLine;
    return Qt::SolidLine;
}

// Lines land on device pixels so a 1-pixel rule stays sharp.
double snap(double y, double dpr) { return (std::floor(y * dpr) + 0.5) / dpr; }

}  // namespace detail_paper_background

void paintPaperBackground(QPainter* painter, const QRectF& area, const PaperBackgroundSpec& spec) {
    painter->fillRect(area, spec.paper);
    if (spec.paperStyle != QLatin1String("grid") || spec.lineSpacing <= 1) return;
    QColor c = spec.lineColor;
    c.setAlphaF(c.alphaF() * 0.5);
    QPen pen(c, 1, detail_paper_background::penStyleFor(spec.lineStyle));
    painter->save();
    painter->setPen(pen);
    for (double x = area.left() + spec.lineSpacing; x < area.right(); x += spec.lineSpacing) {
        painter->drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    }
    painter->restore();
}

QList<double> linedRuleYs(const LinedBackgroundSpec& spec, double height) {
    QList<double> out;
    if (spec.lineSpacing <= 1) return out;
    const double first = spec.top + spec.baseline + spec.dropBelowBaseline - spec.scrollOffset;
    // Skip the rules scrolled above the viewport without walking them.
    const double skipped = first < 0 ? std::ceil(-first / spec.lineSpacing) : 0;
    for (double y = first + skipped * spec.lineSpacing; y <= height; y += spec.lineSpacing) out << y;
    return out;
}

void paintLinedBackground(QPainter* painter, const QRectF& area, const LinedBackgroundSpec& spec) {
    painter->save();
    QPen pen(spec.color, spec.strokeWidth, detail_paper_background::penStyleFor(spec.lineStyle));
    pen.setCosmetic(true);
    painter->setPen(pen);
    for (double y : linedRuleYs(spec, area.height())) {
        const double at = area.top() + detail_paper_background::snap(y, spec.devicePixelRatio);
        painter->drawLine(QPointF(area.left(), at), QPointF(area.right(), at));
    }
    painter->restore();
}
