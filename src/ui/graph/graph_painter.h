#pragma once
// Draws the note graph in world coordinates under the view's pan and zoom:
// edges, dots or titled pills, pin badges and collision-free labels, with
// hover, search and tag-filter emphasis expressed through opacity, size and
// stroke. Keeps nothing between frames but the pill table of the frame.
#include "ui/graph/graph_data.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSet>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <functional>
#include <memory>
#include <optional>

class QFont;
class QPainter;

struct GraphPaintInput {
    std::shared_ptr<const GraphData> data;
    bool dark = false;
    QColor surface = Qt::white;
    double scale = 1;
    QPointF offset;
    std::optional<QString> hoveredNodeId;
    QSet<QString> hoverNeighborIds;
    double hoverProgress = 0;
    LabelMode labelMode = LabelMode::important;
    int labelMinLinks = 3;
    NodeColorMode nodeColorMode = NodeColorMode::uniform;
    GraphNodeShape nodeShape = GraphNodeShape::dot;
    GraphEdgeStyle edgeStyle = GraphEdgeStyle::followShape;
    QSet<QString> pinnedNodeIds;
    // Edge key to its bundled polyline; given only while bundling is on.
    std::shared_ptr<const QHash<QString, QList<QPointF>>> bundleRoutes;
    QString searchQuery;
    QSet<QString> searchMatchIds;
    std::optional<QString> activeMatchId;
    QSet<QString> dimmedNodeIds;
    // False where the scene graph draws the edges beneath the picture.
    bool withEdges = true;
    // False where the scene graph draws the dots, pin badges and labels
    // over the picture (pills are painted still).
    bool withSprites = true;
};

// A small picture of the graph kept as a texture by the scene graph, named
// by everything it shows: a dot with its ring, a pin badge, a label with its
// halo, or the backing of a search match's label. Sizes in quarters of a
// device pixel; qx, qy the place within the first pixel, in quarters.
struct GraphSpriteKey {
    enum Kind : quint8 { dot, pin, label, labelBack };
    Kind kind = dot;
    QString text;
    // Fill and ring of a dot; ink and halo of a label; a backing's colour.
    QRgb first = 0, second = 0;
    // A dot's ring or a label's halo alpha, of 255.
    int share = 0;
    // A dot's radius or a backing's width; a label's font pixel size.
    int size = 0;
    // A dot's ring width; a label's halo width in hundredths of a pixel; a
    // label's font weight or a backing's height.
    int stroke = 0, height = 0;
    int qx = 0, qy = 0;
    qreal dpr = 1;
    bool operator==(const GraphSpriteKey&) const = default;
};
size_t qHash(const GraphSpriteKey& key, size_t seed = 0);

// Where a sprite goes: its top left on a device pixel, in item units, and
// the opacity it is drawn at.
struct GraphSprite {
    GraphSpriteKey key;
    QPointF topLeft;
    double opacity;
};

// One edge as it is drawn: chords through its curve in world units, its
// colour (opaque) and width, and the fade's alpha (0 … 255) at its start
// and end, linear along start → end.
struct GraphEdgeLine {
    const QPointF* points;
    int count;
    QPointF start, end;
    QRgb color;
    double width;
    double alphaStart, alphaEnd;
    double alphaAt(const QPointF& pt) const;
};

class GraphPainter {
public:
    explicit GraphPainter(GraphPaintInput input);
    void paint(QPainter& painter) const;
    // Whether anything the picture shows differs from `old`'s.
    bool shouldRepaint(const GraphPainter& old) const;
    const GraphPaintInput& input() const { return in_; }
    // The edges from index `from` to `to` (all when negative) that may reach
    // `visible` (world units), in chords fine enough at `deviceScale` device
    // pixels per world unit. prepareEdges() first, and in pill shape
    // preparePills(); then ranges may be visited on several threads at once.
    void forEachEdge(const QRectF& visible, double deviceScale, const std::function<void(const GraphEdgeLine&)>& visit,
                     qsizetype from = 0, qsizetype to = -1) const;
    void preparePills() const;
    void prepareEdges() const;
    // The dots, pin badges and labels of a picture of `size` (item units)
    // at `dpr`, in the order they are drawn; nothing in pill shape.
    void forEachSprite(const QSizeF& size, qreal dpr, const std::function<void(const GraphSprite&)>& visit) const;
    // The picture a sprite shows, in device pixels with its ratio set.
    static QImage spritePicture(const GraphSpriteKey& key);

    // Where a label goes, relative to the node centre, given the rectangles
    // already taken.
    static QPointF labelPosition(const GraphNode& node, const QPointF& centre, const QList<QRectF>& occupied);
    // Ink and halo for text over a background.
    static std::pair<QColor, QColor> labelInk(const QColor& background, double alpha);

private:
    struct Colors {
        QColor node, current, match, edge, edgeCurrent;
    };
    // A node as it is drawn this frame.
    struct NodeLook {
        const GraphNode* node;
        QColor fill;
        double emphasis;  // the alpha of the whole node
        double size;      // 1.1 when hovered or the active match
        bool hovered, active, match, pinned;
    };
    // A dot's ring and its width in world units.
    std::pair<QColor, double> dotRing(const NodeLook& look) const;
    // A label as it is drawn this frame; `back` empty without a backing.
    struct LabelLook {
        QRectF back;
        QColor backColor;
        QRectF box;
        QString text;
        const QFont* font;
        QColor ink, halo;
    };
    // Nodes in drawing order: the current and hovered ones last.
    void forEachNode(const std::function<void(const NodeLook&)>& visit) const;
    // Labels that reach `screen` (item units), placed clear of each other.
    void forEachLabel(const QRectF& screen, const std::function<void(const LabelLook&)>& visit) const;
    double emphasis(const GraphNode& n) const;
    bool searching() const { return !in_.searchQuery.isEmpty(); }
    void drawEdges(QPainter& p) const;
    void drawNodes(QPainter& p) const;
    void drawLabels(QPainter& p) const;
    void drawPinBadge(QPainter& p, const QPointF& c) const;
    double boundaryDist(const GraphNode& n, double dx, double dy) const;

    GraphPaintInput in_;
    Colors colors_;
    mutable QHash<QString, QRectF> pillRects_;
    // Edges by their end nodes' places in the node list, to find reverses.
    mutable QSet<quint64> pairs_;
    // Ring shades by fill and direction.
    mutable QHash<quint64, QColor> shades_;
};

namespace graph_painter {
// A title of at most 22 characters as it is; a longer one cut to 21 and "…".
QString pillDisplayTitle(const QString& title);
// The pill width of a title at a zoom factor.
double measurePillWidth(const QString& title, double scale = 1.0);
}  // namespace graph_painter
