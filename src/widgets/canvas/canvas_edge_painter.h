#pragma once
// Draws a whiteboard's edges in screen pixels: style, colour, width, dashes,
// arrows and labels, the selected and hovered edges emphasised, edges away
// from a hovered node faded, and the edge being dragged out of a node. The
// view makes a painter at each build and repaints when shouldRepaint says so.
#include "models/canvas/canvas_data.h"
#include "widgets/canvas/canvas_edge_geometry.h"
#include "widgets/canvas/canvas_path_measure.h"
#include "widgets/canvas/canvas_shape.h"

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QSet>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <optional>

// The edge the user drags out of a node's connection point, in canvas units.
struct EdgeDragPreview {
    ConnectionSide fromSide = ConnectionSide::right;
    QPointF fromPoint;
    QPointF toPoint;
    std::optional<QString> targetNodeId;
    std::optional<ConnectionSide> targetSide;
    bool operator==(const EdgeDragPreview&) const = default;
};

class CanvasEdgePainter {
public:
    struct Inputs {
        QList<CanvasEdge> edges;
        CanvasEdgeLayout::NodeLookup getNode;
        double zoom = 1;
        QPointF offset;
        QColor edgeColor;
        QColor labelBackground = Qt::white;
        QSet<QString> selectedEdgeIds;
        std::optional<QString> hoveredEdgeId;
        std::optional<QString> hoveredNodeId;
        std::optional<EdgeDragPreview> dragPreview;
        bool exportMode = false;
        std::optional<QString> defaultEdgeStyle;
        // The whiteboard's revision counter: it changes its lists in place,
        // so a list compared by identity never looks changed.
        quint64 revision = 0;
    };

    static QColor selectedColor() { return QColor::fromRgba(0xFF5B9BD5); }
    static QColor hoveredColor() { return QColor::fromRgba(0xFF64B5F6); }
    static QColor previewColor() { return QColor::fromRgba(0xFF90CAF9); }

    explicit CanvasEdgePainter(Inputs inputs);

    void paint(QPainter& painter, const QSizeF& size) const;
    bool shouldRepaint(const CanvasEdgePainter& previous) const;
    const Inputs& inputs() const { return in_; }

    static double arrowSize(double zoom);
    static double labelFontSize(double zoom);
    // "#RRGGBB" opaque, "#AARRGGBB"; the "#" may be missing.
    static std::optional<QColor> parseHexColor(const QString& text);
    // The start node's colour darkened, for an edge with none of its own.
    static QColor shadeOfNodeColor(const QColor& node);
    // The path cut back at its ends; only the first contour is kept.
    static QPainterPath shortenPath(const QPainterPath& path, double startTrim, double endTrim);

    // One character of a label set along an edge: centred at origin and
    // turned by angle (degrees, clockwise on screen). Empty when no stretch of
    // the edge between sharp turns holds the label; it is then drawn flat.
    struct LabelGlyph {
        QString text;
        QPointF origin;
        double angle = 0;
        double width = 0;
    };
    static QList<LabelGlyph> labelGlyphsOnPath(const PathContour& contour, const QString& text, const QFont& font);

private:
    void paintEdge(QPainter& p, const CanvasEdge& edge, const CanvasEdgeLayout::Resolved& geometry) const;
    void paintDragPreview(QPainter& p, const EdgeDragPreview& preview) const;
    void paintLabel(QPainter& p, const QPainterPath& path, const QString& text, QColor color, double alpha) const;
    static void drawDashedPath(QPainter& p, const QPainterPath& path, const QPen& pen, double width);

    Inputs in_;
};
