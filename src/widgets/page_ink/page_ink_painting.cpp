#include "widgets/page_ink/page_ink_painting.h"

#include "core/ink/ink_canvas_painter.h"
#include "widgets/page_ink/page_ink_layer_state.h"

#include <QtGui/QPainter>

void paintPageInkStrokes(QPainter* p, PageInkLayerState& state, double scroll, QPointF origin, QSizeF size) {
    // A native pencil view shows the strokes itself.
    if (state.nativePkActive()) return;
    p->save();
    p->setClipRect(QRectF(QPointF(0, 0), size));
    p->translate(0, -scroll);
    InkCanvasPainter strokes;
    strokes.strokes = state.resolveDisplayStrokes();
    strokes.canvasSize = QSizeF(size.width(), scroll + size.height() + 4);
    strokes.originOffset = origin;
    strokes.visibleRect = QRectF(0, scroll - origin.y(), size.width(), size.height());
    strokes.paint(p, strokes.canvasSize);
    p->restore();
}

void paintPageInkLive(QPainter* p, const std::shared_ptr<const std::optional<InkStroke>>& live, double scroll,
                      QPointF origin, QSizeF size) {
    if (!live || !live->has_value()) return;
    p->save();
    p->setClipRect(QRectF(QPointF(0, 0), size));
    p->translate(0, -scroll);
    ActiveStrokePainter painter;
    painter.liveStroke = live;
    painter.originOffset = origin;
    painter.paint(p, QSizeF(size.width(), scroll + size.height() + 4));
    p->restore();
}
