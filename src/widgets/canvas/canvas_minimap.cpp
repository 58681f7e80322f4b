#include "widgets/canvas/canvas_minimap.h"

#include "utils/color_utils.h"
#include "widgets/canvas/canvas_node_renderers.h"

#include <QtCore/QHash>
#include <QtGui/QPainterPath>

#include <algorithm>

std::optional<QRectF> CanvasMinimap::boundingBox(const CanvasData& data) {
    if (data.nodes.isEmpty()) return std::nullopt;
    double l = data.nodes[0].x, t = data.nodes[0].y, r = l + data.nodes[0].width, b = t + data.nodes[0].height;
    for (const CanvasNode& n : data.nodes) {
        l = std::min(l, n.x);
        t = std::min(t, n.y);
        r = std::max(r, n.x + n.width);
        b = std::max(b, n.y + n.height);
    }
    return QRectF(QPointF(l - kMargin, t - kMargin), QPointF(r + kMargin, b + kMargin));
}

std::optional<QPointF> CanvasMinimap::canvasPointAt(const CanvasData& data, const QPointF& m) {
    const auto box = boundingBox(data);
    if (!box || box->left() >= box->right() || box->top() >= box->bottom()) return std::nullopt;
    const double scale = std::min(kWidth / box->width(), kHeight / box->height());
    return QPointF((m.x() - (kWidth - box->width() * scale) / 2) / scale + box->left(),
                   (m.y() - (kHeight - box->height() * scale) / 2) / scale + box->top());
}

std::optional<QRectF> CanvasMinimap::viewportFrame(const Inputs& in) {
    const auto box = boundingBox(*in.data);
    if (!box || box->left() >= box->right() || box->top() >= box->bottom()) return std::nullopt;
    const double scale = std::min(kWidth / box->width(), kHeight / box->height());
    const double dx = (kWidth - box->width() * scale) / 2, dy = (kHeight - box->height() * scale) / 2;
    const QRectF visible(-in.offset.x() / in.zoom, -in.offset.y() / in.zoom, in.viewSize.width() / in.zoom,
                         in.viewSize.height() / in.zoom);
    return QRectF((visible.left() - box->left()) * scale + dx, (visible.top() - box->top()) * scale + dy,
                  visible.width() * scale, visible.height() * scale);
}

void CanvasMinimap::paint(QPainter& p, const Inputs& in) {
    if (!in.data || in.data->nodes.isEmpty()) return;
    const QRectF frame(0, 0, kWidth, kHeight);
    p.save();
    const double hover = std::clamp(in.hover, 0.0, 1.0);
    p.setOpacity(0.85 + 0.15 * hover);
    QPainterPath outline;
    outline.addRoundedRect(frame, 10, 10);
    p.setPen(Qt::NoPen);
    p.setBrush(QVwithOpacity(Qt::black, 0.08));
    p.drawPath(outline.translated(0, 2));
    p.setBrush(QVwithOpacity(in.paperColor, 0.92));
    p.setPen(QPen(QVwithOpacity(in.inkColor, 0.12 + 0.08 * hover), 0.5));
    p.drawPath(outline);
    p.setClipPath(outline);
    const auto box = boundingBox(*in.data);
    if (box && box->left() < box->right() && box->top() < box->bottom()) {
        const double scale = std::min(kWidth / box->width(), kHeight / box->height());
        const double dx = (kWidth - box->width() * scale) / 2, dy = (kHeight - box->height() * scale) / 2;
        const auto map = [&](const QPointF& c) {
            return QPointF((c.x() - box->left()) * scale + dx, (c.y() - box->top()) * scale + dy);
        };
        // The first node of each id, as the document's lookup finds it.
        QHash<QString, const CanvasNode*> byId;
        byId.reserve(in.data->nodes.size());
        for (const CanvasNode& n : in.data->nodes)
            if (!byId.contains(n.id)) byId.insert(n.id, &n);
        p.setPen(QPen(QVwithOpacity(in.inkColor, 0.12), 0.5));
        for (const CanvasEdge& e : in.data->edges) {
            const CanvasNode* a = byId.value(e.fromNode);
            const CanvasNode* b = byId.value(e.toNode);
            if (!a || !b) continue;
            p.drawLine(map(a->bounds().center()), map(b->bounds().center()));
        }
        const bool dark = canvasIsDark(in.paperColor);
        const QColor plain = dark ? QVwithOpacity(Qt::white, 0.25) : QVwithOpacity(in.inkColor, 0.12);
        p.setPen(Qt::NoPen);
        for (const CanvasNode& n : in.data->nodes) {
            p.setBrush(canvasParseHex(n.color).value_or(plain));
            const QPointF at = map(QPointF(n.x, n.y));
            p.drawRoundedRect(QRectF(at, QSizeF(std::max(n.width * scale, 3.0), std::max(n.height * scale, 3.0))), 2, 2);
        }
        if (const auto vf = viewportFrame(in)) {
            const QColor blue(0x5B, 0x9B, 0xD5);
            p.setBrush(QVwithOpacity(blue, 0.1));
            p.setPen(QPen(QVwithOpacity(blue, 0.5), 1));
            p.drawRoundedRect(*vf, 2, 2);
        }
    }
    p.restore();
}
