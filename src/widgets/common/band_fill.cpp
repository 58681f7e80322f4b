#include "widgets/common/band_fill.h"

#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace band_fill {

namespace {
// Rows per band. A rect at fractional x gives three spans a row (two partly
// covered pixels and the run between), so 24 rows and a partial row at each
// end stay under the engine's 96 spans.
constexpr qreal kBandRows = 24;
}  // namespace

void fillRect(QPainter* painter, const QRectF& rect, const QColor& color) {
    const QTransform& t = painter->deviceTransform();
    if (color.alpha() == 255 || rect.height() <= kBandRows || t.type() > QTransform::TxTranslate) {
        painter->fillRect(rect, color);
        return;
    }
    // Bands meet on whole device rows, so no row is blended twice.
    const qreal dy = t.dy();
    for (qreal y = rect.top(); y < rect.bottom();) {
        const qreal next = std::min(rect.bottom(), std::floor(y + dy + kBandRows) - dy);
        painter->fillRect(QRectF(rect.left(), y, rect.width(), next - y), color);
        y = next;
    }
}

void frameRect(QPainter* painter, const QRectF& outer, const QColor& color) {
    if (outer.width() <= 2 || outer.height() <= 2) {
        fillRect(painter, outer, color);
        return;
    }
    const qreal l = outer.left(), t = outer.top(), r = outer.right(), b = outer.bottom();
    fillRect(painter, QRectF(l, t, outer.width(), 1), color);
    fillRect(painter, QRectF(l, b - 1, outer.width(), 1), color);
    fillRect(painter, QRectF(l, t + 1, 1, outer.height() - 2), color);
    fillRect(painter, QRectF(r - 1, t + 1, 1, outer.height() - 2), color);
}

}  // namespace band_fill
