#pragma once
// The whiteboard's dot grid, fixed to the canvas as it pans; nothing at zoom
// levels where the dots would crowd.
#include <QtCore/QPointF>
#include <QtCore/QSizeF>
#include <QtGui/QColor>
#include <QtGui/QPainter>

class CanvasGridPainter {
public:
    CanvasGridPainter(const QPointF& offset, double zoom, double spacing = 24, double dotSize = 1, QColor color = Qt::black)
        : offset_(offset), zoom_(zoom), spacing_(spacing), dotSize_(dotSize), color_(color) {}

    void paint(QPainter& painter, const QSizeF& size) const;
    bool shouldRepaint(const CanvasGridPainter& previous) const {
        return offset_ != previous.offset_ || zoom_ != previous.zoom_;
    }

private:
    QPointF offset_;
    double zoom_;
    double spacing_;
    double dotSize_;
    QColor color_;
};
