#include "ui/graph/graph_edge_layer.h"

#include <QtCore/QSemaphore>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGGeometryNode>
#include <QtQuick/QSGRendererInterface>
#include <QtQuick/QSGVertexColorMaterial>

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
        part.vertexCount = part.indexCount = 0;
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

int GraphEdgeMesh::vertexCount() const {
    int n = 0;
    for (int k = 0; k < partsUsed_; ++k) n += parts_[size_t(k)].vertexCount;
    return n;
}

int GraphEdgeMesh::indexCount() const {
    int n = 0;
    for (int k = 0; k < partsUsed_; ++k) n += parts_[size_t(k)].indexCount;
    return n;
}

void GraphEdgeMesh::Part::addLine(const GraphEdgeLine& line, double scale, const QPointF& offset, qreal dpr) {
    const int n = line.count;
    if (n < 2) return;
    // A band as wide as the stroke with a one-pixel feather across each
    // side; a stroke thinner than a pixel becomes a tent two pixels wide
    // whose peak carries its coverage, so it lays down the same amount of
    // ink as its width would. The tent needs three vertices a section.
    const double deviceWidth = line.width * scale * dpr;
    const bool thin = deviceWidth < 1;
    const int across = thin ? 3 : 4;
    const double inner = thin ? 0 : (deviceWidth / 2 - 0.5) / dpr;
    const double outer = thin ? 1 / dpr : (deviceWidth / 2 + 0.5) / dpr;
    const double coverage = thin ? deviceWidth : 1;
    const size_t needV = size_t(vertexCount) + size_t(n * across);
    const size_t needI = size_t(indexCount) + size_t((n - 1) * (across - 1) * 6);
    if (vertices.size() < needV) vertices.resize(std::max(needV, vertices.size() * 3 / 2));
    if (indices.size() < needI) indices.resize(std::max(needI, indices.size() * 3 / 2));
    QSGGeometry::ColoredPoint2D* v = vertices.data() + vertexCount;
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
        const double inv = 1 / std::sqrt(len2);
        const QPointF nrm(-t.y() * inv, t.x() * inv);
        const double s = std::clamp(QPointF::dotProduct(line.points[i] - line.start, along), 0.0, 1.0);
        const double a = std::clamp(a0 + (a1 - a0) * s, 0.0, 1.0);
        const uchar pr = uchar(r * a + 0.5), pg = uchar(g * a + 0.5), pb = uchar(b * a + 0.5), pa = uchar(255 * a + 0.5);
        const QPointF o = nrm * outer;
        v[0].set(float(q.x() - o.x()), float(q.y() - o.y()), 0, 0, 0, 0);
        if (thin) {
            v[1].set(float(q.x()), float(q.y()), pr, pg, pb, pa);
            v[2].set(float(q.x() + o.x()), float(q.y() + o.y()), 0, 0, 0, 0);
        } else {
            const QPointF m = nrm * inner;
            v[1].set(float(q.x() - m.x()), float(q.y() - m.y()), pr, pg, pb, pa);
            v[2].set(float(q.x() + m.x()), float(q.y() + m.y()), pr, pg, pb, pa);
            v[3].set(float(q.x() + o.x()), float(q.y() + o.y()), 0, 0, 0, 0);
        }
        v += across;
    }
    quint32* idx = indices.data() + indexCount;
    const quint32 base = quint32(vertexCount);
    for (int i = 0; i + 1 < n; ++i) {
        const quint32 a = base + quint32(across * i), c = a + quint32(across);
        for (quint32 k = 0; k + 1 < quint32(across); ++k) {
            idx[0] = a + k, idx[1] = a + k + 1, idx[2] = c + k;
            idx[3] = a + k + 1, idx[4] = c + k + 1, idx[5] = c + k;
            idx += 6;
        }
    }
    vertexCount = int(needV);
    indexCount = int(needI);
}

int GraphEdgeMesh::upload(QSGGeometry& g, int used) const {
    const int nv = vertexCount(), ni = indexCount();
    const bool small = nv > g.vertexCount() || ni > g.indexCount() || g.vertexCount() == 0;
    const bool large = g.indexCount() > 65536 && ni < g.indexCount() / 4;
    if (small || large) {
        // Room for some growth, so a graph that settles does not allocate
        // every frame as its visible edge count wavers.
        g.allocate(std::max(4, nv + nv / 2), std::max(6, ni + ni / 2));
        used = g.indexCount();
    }
    auto* vertices = static_cast<QSGGeometry::ColoredPoint2D*>(g.vertexData());
    quint32* idx = g.indexDataAsUInt();
    if (nv == 0) std::memset(vertices, 0, sizeof(QSGGeometry::ColoredPoint2D));
    quint32 base = 0;
    for (int k = 0; k < partsUsed_; ++k) {
        const Part& part = parts_[size_t(k)];
        std::memcpy(vertices + base, part.vertices.data(), size_t(part.vertexCount) * sizeof(QSGGeometry::ColoredPoint2D));
        if (base == 0) {
            std::memcpy(idx, part.indices.data(), size_t(part.indexCount) * sizeof(quint32));
        } else {
            for (int i = 0; i < part.indexCount; ++i) idx[i] = part.indices[size_t(i)] + base;
        }
        idx += part.indexCount;
        base += quint32(part.vertexCount);
    }
    // What a longer mesh left behind collapses onto the first vertex.
    idx = g.indexDataAsUInt();
    if (used > ni) std::memset(idx + ni, 0, size_t(std::min(used, g.indexCount()) - ni) * sizeof(quint32));
    return ni;
}

namespace tessik::detail_graph_edge_layer {

class EdgeNode : public QSGGeometryNode {
public:
    EdgeNode() : geometry_(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0, QSGGeometry::UnsignedIntType) {
        geometry_.setDrawingMode(QSGGeometry::DrawTriangles);
        geometry_.setVertexDataPattern(QSGGeometry::StreamPattern);
        geometry_.setIndexDataPattern(QSGGeometry::StreamPattern);
        setGeometry(&geometry_);
        setMaterial(&material_);
    }
    QSGGeometry geometry_;
    QSGVertexColorMaterial material_;
    GraphEdgeMesh mesh_;
    int used_ = 0;
};

}  // namespace tessik::detail_graph_edge_layer

GraphEdgeLayer::GraphEdgeLayer(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void GraphEdgeLayer::setSource(Source source) {
    source_ = std::move(source);
    update();
}

bool GraphEdgeLayer::drawsEdges() const {
    const QQuickWindow* w = window();
    const QSGRendererInterface* ri = w ? w->rendererInterface() : nullptr;
    if (!ri) return false;
    const auto api = ri->graphicsApi();
    return api != QSGRendererInterface::Software && api != QSGRendererInterface::Unknown;
}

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
