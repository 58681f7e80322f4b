#pragma once
// The overview in the whiteboard's corner: every node a small rectangle,
// every edge a thin line, the part the view shows as a blue frame. A tap or
// drag on it asks the view to centre that canvas point.
#include "models/canvas/canvas_data.h"

#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtGui/QColor>
#include <QtGui/QPainter>

#include <optional>

class CanvasMinimap {
public:
    static constexpr double kWidth = 160;
    static constexpr double kHeight = 100;
    static constexpr double kMargin = 80;
    static constexpr double kInset = 8;
    static constexpr int kHoverFadeMs = 150;

    struct Inputs {
        const CanvasData* data = nullptr;
        double zoom = 1;
        QPointF offset;
        QSizeF viewSize;
        QColor paperColor = Qt::white;
        QColor inkColor = Qt::black;
        // 0 away from the map, 1 under the pointer; between while it fades.
        double hover = 0;
    };

    // The nodes' bounds grown by the margin; none without nodes.
    static std::optional<QRectF> boundingBox(const CanvasData& data);
    // The canvas point under a point of the map, none when the map is empty.
    static std::optional<QPointF> canvasPointAt(const CanvasData& data, const QPointF& mapPoint);
    // Where the map sits in a view of that size.
    static QRectF frameIn(const QSizeF& viewSize) {
        return QRectF(viewSize.width() - kInset - kWidth, viewSize.height() - kInset - kHeight, kWidth, kHeight);
    }
    // The visible canvas rectangle mapped into the map.
    static std::optional<QRectF> viewportFrame(const Inputs& in);

    // Paints the map with its box at origin (the map's own top left).
    static void paint(QPainter& p, const Inputs& in);
};
