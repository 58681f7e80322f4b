#pragma once
// The note graph's edges drawn by the scene graph beneath the painted dots
// and labels: one triangle strip of every visible edge, each a band whose
// colour fades towards its target and whose sides are feathered by a shader
// from the distance across it, rebuilt in place from the latest positions.
// Rastering thousands of antialiased curves on the processor was most of a
// large graph's frame. The software scene graph draws no such geometry:
// there the painter keeps drawing the edges itself.
#include "ui/graph/graph_painter.h"

#include <QtCore/QSizeF>
#include <QtQuick/QQuickItem>
#include <QtQuick/QSGGeometry>

#include <functional>
#include <optional>
#include <vector>

// A vertex of an edge band: its place in item units, its premultiplied
// colour, and its signed distance across the band from the centre line and
// the stroke's half width, both in device pixels.
struct GraphEdgeVertex {
    float x, y;
    uchar r, g, b, a;
    float across, half;
    bool operator==(const GraphEdgeVertex&) const = default;
};

// The strip of a frame's edges in item coordinates, built in parts on the
// global pool's threads for a large graph; edges are joined by repeating a
// vertex, which makes triangles of no area. Its buffers keep their room from
// frame to frame.
class GraphEdgeMesh {
public:
    static const QSGGeometry::AttributeSet& attributes();

    // Every edge of `painter` that reaches a picture of `size` (item units)
    // at `dpr` device pixels per unit.
    void build(const GraphPainter& painter, const QSizeF& size, qreal dpr);
    int vertexCount() const;
    // Copies the strip into `g`, which grows only when it is too small (and
    // shrinks when far too large); vertices past the strip that a previous
    // frame used repeat its last one. `used` is the count of vertices the
    // previous frame left in `g`; returns the count now.
    int upload(QSGGeometry& g, int used) const;

private:
    // The strip of a run of edges.
    struct Part {
        // Kept at their largest; the count says how much this frame uses.
        std::vector<GraphEdgeVertex> vertices;
        int count = 0;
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
