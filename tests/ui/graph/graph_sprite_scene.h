#pragma once
// A small graph showing every kind of sprite (dots of several sizes and
// colours, a pinned node, the current one, labels, a search match with its
// backing, and a hover fading the rest), and how far a picture of it drawn
// by the scene graph is from the painter's.
#include "ui/graph/graph_painter.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <cmath>
#include <memory>

namespace graph_sprite_scene {

inline GraphPaintInput scene() {
    std::vector<GraphNode> nodes(6);
    const struct {
        const char* id;
        double x, y, radius;
        QRgb color;
    } rows[] = {{"a", 40, 40, 12, 0xE57373}, {"b", 150, 45, 6, 0x64B5F6}, {"c", 95, 120, 18, 0x81C784},
                {"d", 200, 125, 5, 0xFFB74D}, {"e", 40, 150, 9, 0xBA68C8}, {"f", 170, 185, 7, 0x4DB6AC}};
    for (int i = 0; i < 6; ++i) {
        nodes[i].id = QString::fromLatin1(rows[i].id);
        nodes[i].title = QStringLiteral("Note ") + nodes[i].id;
        nodes[i].x = rows[i].x;
        nodes[i].y = rows[i].y;
        nodes[i].radius = rows[i].radius;
        nodes[i].color = QColor::fromRgb(rows[i].color);
        nodes[i].outDegree = i;
    }
    nodes[2].isCurrent = true;
    GraphPaintInput in;
    in.data = std::make_shared<GraphData>(std::move(nodes), std::vector<GraphEdge>{});
    in.nodeColorMode = NodeColorMode::byTag;
    in.labelMode = LabelMode::all;
    in.scale = 1.15;
    // Off the pixel grid, so sprites take their place within a pixel.
    in.offset = QPointF(10.3, 6.6);
    in.pinnedNodeIds = {"d"};
    in.searchQuery = QStringLiteral("note");
    in.searchMatchIds = {"b", "e"};
    in.activeMatchId = QStringLiteral("e");
    in.hoveredNodeId = QStringLiteral("a");
    in.hoverNeighborIds = {"b"};
    in.hoverProgress = 0.6;
    in.withEdges = false;
    return in;
}

// The painter's picture over white.
inline QImage painted(const GraphPaintInput& in, const QSize& size) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    GraphPainter(in).paint(p);
    return img;
}

struct Difference {
    double meanInk;     // mean of |a − b| over the pixels either marks, of 255
    int far;            // pixels that differ by more than 64 in a channel
    int marked;         // pixels either picture marks
};

inline Difference compare(const QImage& a, const QImage& b) {
    Difference d{0, 0, 0};
    double sum = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if ((p & 0xffffff) == 0xffffff && (q & 0xffffff) == 0xffffff) continue;
            ++d.marked;
            const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            sum += most;
            d.far += most > 64;
        }
    }
    d.meanInk = d.marked ? sum / d.marked : 0;
    return d;
}

}  // namespace graph_sprite_scene
