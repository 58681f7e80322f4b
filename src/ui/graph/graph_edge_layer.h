#pragma once
// The note graph's edges drawn by the scene graph beneath the painted dots
// and labels: one triangle mesh of every visible edge, each a band with
// feathered sides (vertex antialiasing) whose colour fades towards its
// target, rebuilt in place from the latest positions. Rastering thousands of
// antialiased curves on the processor was most of a large graph's frame.
// The software scene graph draws no such geometry: there the painter keeps
// drawing the edges itself.
#include "ui/graph/graph_painter.h"

#include <QtCore/QSizeF>
#include <QtQuick/QQuickItem>
#include <QtQuick/QSGGeometry>

#include <functional>
#include <optional>
#include <vector>

// The triangles of a frame's edges in item coordinates, with premultiplied
// colours, built in parts on the global pool's threads for a large graph.
// Its buffers keep their room from frame to frame.
class GraphEdgeMesh {
public:
    // Every edge of `painter` that reaches a picture of `size` (item units)
    // at `dpr` device pixels per unit.
    void build(const GraphPainter& painter, const QSizeF& size, qreal dpr);
    int vertexCount() const;
    int indexCount() const;
    // Copies the mesh into `g`, which grows only when it is too small (and
    // shrinks when far too large); indices past the mesh that a previous
    // frame used are made empty triangles. `used` is the count of indices
    // the previous frame left in `g`; returns the count now.
    int upload(QSGGeometry& g, int used) const;

private:
    // The mesh of a run of edges; indices count from the part's first vertex.
    struct Part {
        // Kept at their largest; the counts say how much this frame uses.
        std::vector<QSGGeometry::ColoredPoint2D> vertices;
        std::vector<quint32> indices;
        int vertexCount = 0;
        int indexCount = 0;
        void addLine(const GraphEdgeLine& line, double scale, const QPointF& offset, qreal dpr);
    };
    std::vector<Part> parts_;
    int partsUsed_ = 0;
};

class GraphEdgeLayer : public QQuickItem {
public:
    // What to draw, read at each frame while the GUI thread waits; none
    // draws nothing.
    using Source = std::function<std::optional<GraphPaintInput>()>;

    explicit GraphEdgeLayer(QQuickItem* parent = nullptr);
    void setSource(Source source);
    // Whether this window's scene graph draws the mesh; until it is known,
    // false.
    bool drawsEdges() const;

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    Source source_;
};
