#pragma once
// A whiteboard block drawn small for a note's thumbnail: the whole canvas
// fitted and centred into the box, its edges as the board draws them, then
// its nodes as filled outlines with their labels, lowest layer first.
#include "models/canvas/canvas_data.h"

#include <QtCore/QSizeF>
#include <QtGui/QColor>

#include <optional>

class QPainter;

class CanvasMiniPainter {
public:
    CanvasMiniPainter(QList<CanvasNode> nodes, QList<CanvasEdge> edges, std::optional<QString> defaultEdgeStyle,
                      QColor paper, QColor ink, std::optional<QString> fontFamily);

    void paint(QPainter& painter, const QSizeF& box) const;

    // The canvas rectangle grown by 5 % of its shorter side, and the scale
    // that fits it into the box; none when nothing can be drawn.
    struct Fit {
        QRectF grown;
        double scale = 1;
        QPointF offset;  // where the grown rectangle's top-left lands in the box
    };
    std::optional<Fit> fit(const QSizeF& box) const;

    // "#RRGGBB" or "RRGGBB" opaque, eight digits AARRGGBB, any other hex its
    // low 32 bits; text that is no hex number gives the fallback.
    static QColor readColor(const std::optional<QString>& text, const QColor& fallback);
    // The paper moved towards the ink's contrast: a card background.
    static QColor cardBackground(const QColor& paper);
    // The text shown on a node (its badge first), by its type.
    static QString nodeLabel(const CanvasNode& node);
    // WCAG relative luminance L: light when (L + 0.05)² > 0.15.
    static bool isLight(const QColor& c);

private:
    QList<CanvasNode> nodes_;
    QList<CanvasEdge> edges_;
    std::optional<QString> defaultEdgeStyle_;
    QColor paper_;
    QColor ink_;
    std::optional<QString> fontFamily_;
};
