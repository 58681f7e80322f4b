#include "ui/graph/graph_edge_layer.h"

#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGGeometryNode>
#include <QtQuick/QSGRendererInterface>
#include <QtQuick/QSGVertexColorMaterial>

#include <algorithm>
#include <cmath>
#include <cstring>

void GraphEdgeMesh::build(const GraphPainter& painter, const QSizeF& size, qreal dpr) {
    vertices_.clear();
    indices_.clear();
    const GraphPaintInput& in = painter.input();
    if (!in.data || in.data->isEmpty() || size.isEmpty() || in.scale <= 0 || dpr <= 0) return;
    painter.preparePills();
    // The picture in world units.
    const QRectF visible((QPointF(0, 0) - in.offset) / in.scale, size / in.scale);
    const double scale = in.scale;
    const QPointF offset = in.offset;
    painter.forEachEdge(visible, scale * dpr, [&](const GraphEdgeLine& line) { addLine(line, scale, offset, dpr); });
}

void GraphEdgeMesh::addLine(const GraphEdgeLine& line, double scale, const QPointF& offset, qreal dpr) {
    if (line.count < 2) return;
    screen_.clear();
    for (int i = 0; i < line.count; ++i) {
        const QPointF q = line.points[i] * scale + offset;
        if (!std::isfinite(q.x()) || !std::isfinite(q.y())) return;
        screen_.push_back(q);
    }
    // A band as wide as the stroke with a one-pixel feather across each
    // side; a stroke thinner than a pixel becomes a tent two pixels wide
    // whose peak carries its coverage, so it lays down the same amount of
    // ink as its width would.
    const double deviceWidth = line.width * scale * dpr;
    const bool thin = deviceWidth < 1;
    const double inner = thin ? 0 : (deviceWidth / 2 - 0.5) / dpr;
    const double outer = thin ? 1 / dpr : (deviceWidth / 2 + 0.5) / dpr;
    const double coverage = thin ? deviceWidth : 1;
    const int r = qRed(line.color), g = qGreen(line.color), b = qBlue(line.color);
    const quint32 base = quint32(vertices_.size());
    const int n = int(screen_.size());
    for (int i = 0; i < n; ++i) {
        QPointF t = screen_[size_t(std::min(i + 1, n - 1))] - screen_[size_t(std::max(i - 1, 0))];
        double len = std::hypot(t.x(), t.y());
        if (len < 1e-9) {
            // Points that coincide: the chord's own direction.
            t = screen_.back() - screen_.front();
            len = std::hypot(t.x(), t.y());
            if (len < 1e-9) t = QPointF(1, 0), len = 1;
        }
        const QPointF nrm(-t.y() / len, t.x() / len);
        const double a = std::clamp(line.alphaAt(line.points[i]) / 255 * coverage, 0.0, 1.0);
        const auto ch = [a](int c) { return uchar(std::lround(c * a)); };
        const uchar pa = uchar(std::lround(a * 255));
        const QPointF q = screen_[size_t(i)];
        QSGGeometry::ColoredPoint2D v[4];
        const QPointF p0 = q - nrm * outer, p1 = q - nrm * inner, p2 = q + nrm * inner, p3 = q + nrm * outer;
        v[0].set(float(p0.x()), float(p0.y()), 0, 0, 0, 0);
        v[1].set(float(p1.x()), float(p1.y()), ch(r), ch(g), ch(b), pa);
        v[2].set(float(p2.x()), float(p2.y()), ch(r), ch(g), ch(b), pa);
        v[3].set(float(p3.x()), float(p3.y()), 0, 0, 0, 0);
        vertices_.insert(vertices_.end(), v, v + 4);
    }
    for (int i = 0; i + 1 < n; ++i) {
        const quint32 a = base + quint32(4 * i), c = a + 4;
        for (quint32 k = 0; k < 3; ++k) {
            const quint32 quad[6] = {a + k, a + k + 1, c + k, a + k + 1, c + k + 1, c + k};
            indices_.insert(indices_.end(), quad, quad + 6);
        }
    }
}

int GraphEdgeMesh::upload(QSGGeometry& g, int used) const {
    const int nv = int(vertices_.size()), ni = int(indices_.size());
    const bool small = nv > g.vertexCount() || ni > g.indexCount() || g.vertexCount() == 0;
    const bool large = g.indexCount() > 65536 && ni < g.indexCount() / 4;
    if (small || large) {
        // Room for some growth, so a graph that settles does not allocate
        // every frame as its visible edge count wavers.
        g.allocate(std::max(4, nv + nv / 2), std::max(6, ni + ni / 2));
        used = g.indexCount();
    }
    if (nv > 0) std::memcpy(g.vertexData(), vertices_.data(), size_t(nv) * sizeof(QSGGeometry::ColoredPoint2D));
    else std::memset(g.vertexData(), 0, sizeof(QSGGeometry::ColoredPoint2D));
    quint32* idx = g.indexDataAsUInt();
    if (ni > 0) std::memcpy(idx, indices_.data(), size_t(ni) * sizeof(quint32));
    // What a longer mesh left behind collapses onto the first vertex.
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
