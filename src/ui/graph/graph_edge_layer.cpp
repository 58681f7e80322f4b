#include "ui/graph/graph_edge_layer.h"

#include "ui/graph/graph_scene_shader.h"

#include <QtCore/QSemaphore>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGGeometryNode>
#include <QtQuick/QSGRendererInterface>
#include <QtQuick/QSGMaterial>

#include <algorithm>
#include <cmath>
#include <cstring>

void GraphEdgeMesh::build(const GraphPainter& painter, const QSizeF& size, qreal dpr) {
    partsUsed_ = 0;
    const GraphPaintInput& in = painter.input();
    if (!in.data || in.data->isEmpty() || size.isEmpty() || in.scale <= 0 || dpr <= 0) return;
    painter.preparePills();
    painter.prepareEdges();
    // The picture in world units.
    const QRectF visible((QPointF(0, 0) - in.offset) / in.scale, size / in.scale);
    const double scale = in.scale;
    const QPointF offset = in.offset;
    // A part per thread for a large graph, each of a run of edges.
    const qsizetype edges = qsizetype(in.data->edges().size());
    const int count = edges < 2000 ? 1 : std::clamp(QThread::idealThreadCount(), 1, 8);
    if (int(parts_.size()) < count) parts_.resize(size_t(count));
    partsUsed_ = count;
    const qsizetype step = (edges + count - 1) / count;
    QSemaphore done;
    for (int k = 0; k < count; ++k) {
        Part& part = parts_[size_t(k)];
        part.count = 0;
        const qsizetype from = k * step, to = std::min(edges, from + step);
        const auto job = [&painter, &part, &done, visible, scale, offset, dpr, from, to] {
            painter.forEachEdge(visible, scale * dpr, [&](const GraphEdgeLine& line) { part.addLine(line, scale, offset, dpr); },
                                from, to);
            done.release();
        };
        // A part the busy pool cannot take now is built here.
        if (k + 1 == count || !QThreadPool::globalInstance()->tryStart(job)) job();
    }
    done.acquire(count);
}

const QSGGeometry::AttributeSet& GraphEdgeMesh::attributes() {
    static const QSGGeometry::Attribute attrs[] = {
        QSGGeometry::Attribute::createWithAttributeType(0, 2, QSGGeometry::FloatType, QSGGeometry::PositionAttribute),
        QSGGeometry::Attribute::createWithAttributeType(1, 4, QSGGeometry::UnsignedByteType, QSGGeometry::ColorAttribute),
        QSGGeometry::Attribute::createWithAttributeType(2, 2, QSGGeometry::FloatType, QSGGeometry::TexCoordAttribute),
    };
    static const QSGGeometry::AttributeSet set{3, int(sizeof(GraphEdgeVertex)), attrs};
    return set;
}

void GraphEdgeMesh::Part::addLine(const GraphEdgeLine& line, double scale, const QPointF& offset, qreal dpr) {
    const int n = line.count;
    if (n < 2) return;
    // A band as wide as the stroke with a pixel of feather on each side; a
    // stroke thinner than a pixel is drawn a pixel wide at its share of the
    // colour, so it lays down as much ink as its width would.
    const double deviceWidth = line.width * scale * dpr;
    const bool thin = deviceWidth < 1;
    const float half = thin ? 0.5f : float(deviceWidth / 2);
    const double outerDevice = half + 0.5;
    const double outer = outerDevice / dpr;
    const double coverage = thin ? deviceWidth : 1;
    // Two vertices a point, and two more to join the strip to the edge before.
    const bool join = count > 0;
    const size_t need = size_t(count) + size_t(2 * n) + (join ? 2 : 0);
    if (vertices.size() < need) vertices.resize(std::max(need, vertices.size() * 3 / 2));
    GraphEdgeVertex* v = vertices.data() + count + (join ? 2 : 0);
    GraphEdgeVertex* const first = v;
    // The fade runs along start → end: its alpha is linear in the point's
    // projection on that axis, clamped at the ends.
    const QPointF axis = line.end - line.start;
    const double axisLen2 = QPointF::dotProduct(axis, axis);
    const QPointF along = axisLen2 > 0 ? axis / axisLen2 : QPointF(0, 0);
    const double a0 = line.alphaStart / 255 * coverage, a1 = line.alphaEnd / 255 * coverage;
    const int r = qRed(line.color), g = qGreen(line.color), b = qBlue(line.color);
    const auto at = [&](int i) { return line.points[std::clamp(i, 0, n - 1)] * scale + offset; };
    const QPointF chord = at(n - 1) - at(0);
    for (int i = 0; i < n; ++i) {
        const QPointF q = at(i);
        if (!std::isfinite(q.x()) || !std::isfinite(q.y())) return;
        QPointF t = at(i + 1) - at(i - 1);
        double len2 = QPointF::dotProduct(t, t);
        if (len2 < 1e-18) {
            // Points that coincide: the chord's own direction.
            t = chord;
            len2 = QPointF::dotProduct(t, t);
            if (len2 < 1e-18) t = QPointF(1, 0), len2 = 1;
        }
        const double inv = outer / std::sqrt(len2);
        const QPointF o(-t.y() * inv, t.x() * inv);
        const double s = std::clamp(QPointF::dotProduct(line.points[i] - line.start, along), 0.0, 1.0);
        const double a = std::clamp(a0 + (a1 - a0) * s, 0.0, 1.0);
        const uchar pr = uchar(r * a + 0.5), pg = uchar(g * a + 0.5), pb = uchar(b * a + 0.5), pa = uchar(255 * a + 0.5);
        v[0] = {float(q.x() - o.x()), float(q.y() - o.y()), pr, pg, pb, pa, float(-outerDevice), half};
        v[1] = {float(q.x() + o.x()), float(q.y() + o.y()), pr, pg, pb, pa, float(outerDevice), half};
        v += 2;
    }
    if (join) {
        first[-2] = vertices[size_t(count) - 1];
        first[-1] = first[0];
    }
    count = int(need);
}

int GraphEdgeMesh::vertexCount() const {
    int n = 0, nonEmpty = 0;
    for (int k = 0; k < partsUsed_; ++k) {
        n += parts_[size_t(k)].count;
        nonEmpty += parts_[size_t(k)].count > 0;
    }
    return n + 2 * std::max(0, nonEmpty - 1);
}

int GraphEdgeMesh::upload(QSGGeometry& g, int used) const {
    const int nv = vertexCount();
    const bool small = nv > g.vertexCount() || g.vertexCount() == 0;
    const bool large = g.vertexCount() > 65536 && nv < g.vertexCount() / 4;
    if (small || large) {
        // Room for some growth, so a graph that settles does not allocate
        // every frame as its visible edge count wavers.
        g.allocate(std::max(4, nv + nv / 2));
        used = g.vertexCount();
    }
    auto* out = static_cast<GraphEdgeVertex*>(g.vertexData());
    int written = 0;
    for (int k = 0; k < partsUsed_; ++k) {
        const Part& part = parts_[size_t(k)];
        if (part.count == 0) continue;
        if (written > 0) {
            out[written] = out[written - 1];
            out[written + 1] = part.vertices.front();
            written += 2;
        }
        std::memcpy(out + written, part.vertices.data(), size_t(part.count) * sizeof(GraphEdgeVertex));
        written += part.count;
    }
    // What a longer strip left behind repeats the last vertex: triangles of
    // no area.
    const GraphEdgeVertex rest = written > 0 ? out[written - 1] : GraphEdgeVertex{};
    std::fill(out + written, out + std::max(written, std::min(used, g.vertexCount())), rest);
    return nv;
}

namespace tessik::detail_graph_edge_layer {

class EdgeShader : public graph_scene::MatrixOpacityShader {
public:
    EdgeShader() : MatrixOpacityShader(QStringLiteral("graph_edge")) {}
};

class EdgeMaterial : public QSGMaterial {
public:
    // One large strip, drawn as it is: merging would copy and transform
    // every vertex on the processor each frame.
    EdgeMaterial() { setFlag(Blending); setFlag(NoBatching); }
    QSGMaterialType* type() const override {
        static QSGMaterialType kind;
        return &kind;
    }
    QSGMaterialShader* createShader(QSGRendererInterface::RenderMode) const override { return new EdgeShader; }
    int compare(const QSGMaterial*) const override { return 0; }
};

class EdgeNode : public QSGGeometryNode {
public:
    EdgeNode() : geometry_(GraphEdgeMesh::attributes(), 0) {
        geometry_.setDrawingMode(QSGGeometry::DrawTriangleStrip);
        geometry_.setVertexDataPattern(QSGGeometry::StreamPattern);
        setGeometry(&geometry_);
        setMaterial(&material_);
    }
    QSGGeometry geometry_;
    EdgeMaterial material_;
    GraphEdgeMesh mesh_;
    int used_ = 0;
};

}  // namespace tessik::detail_graph_edge_layer

GraphEdgeLayer::GraphEdgeLayer(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void GraphEdgeLayer::setSource(Source source) {
    source_ = std::move(source);
    update();
}

bool GraphEdgeLayer::drawsEdges() const { return graph_scene::drawsGeometry(*this); }

QSGNode* GraphEdgeLayer::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    using tessik::detail_graph_edge_layer::EdgeNode;
    const std::optional<GraphPaintInput> in = source_ && drawsEdges() ? source_() : std::nullopt;
    if (!in) {
        delete old;
        return nullptr;
    }
    auto* node = static_cast<EdgeNode*>(old);
    if (!node) node = new EdgeNode;
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    node->mesh_.build(GraphPainter(*in), size(), dpr);
    node->used_ = node->mesh_.upload(node->geometry_, node->used_);
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}
