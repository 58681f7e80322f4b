#pragma once
// The overview of the whole note graph in a corner of the graph page: every
// node a dot, every edge a hairline, and the part the view shows as a
// rectangle. A tap or a drag on it moves the view there.
#include "ui/graph/graph_data.h"
#include "ui/graph/graph_view_item.h"

#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

#include <memory>
#include <optional>

class QPainter;

namespace graph_minimap {

// Width 15 % of the view's, held between 100 and 180; height two thirds of it.
QSizeF mapSize(const QSizeF& viewport);
// The node centres' bounds widened by 40 on every side; empty without nodes.
QRectF boundingBox(const GraphData& data);
// A world point on a map of `map` showing `box`, fitted and centred.
QPointF toMap(const QPointF& world, const QRectF& box, const QSizeF& map);
// The world point under a point of the map; none for an empty box.
std::optional<QPointF> toWorld(const QPointF& onMap, const QRectF& box, const QSizeF& map);

}  // namespace graph_minimap

struct MinimapPaintInput {
    std::shared_ptr<const GraphData> data;
    double scale = 1;
    QPointF offset;
    QSizeF viewportSize;
    // The view's change count: nodes that moved in a layout step are drawn
    // where they now are, though the graph and the view are the same.
    int viewChanges = 0;
    bool isDark = false;
    QColor outlineColor;
    QColor outlineVariantColor;

    // Whether a painter of `old` inputs must paint again for these; the
    // colours of the outline are not compared (the item repaints on a change
    // of them itself).
    bool shouldRepaint(const MinimapPaintInput& old) const;
};

class MinimapPainter {
public:
    explicit MinimapPainter(MinimapPaintInput in) : in_(std::move(in)) {}
    // The map's box, dots, hairlines and the view's rectangle, on W × H.
    void paint(QPainter& p, const QSizeF& size) const;

private:
    MinimapPaintInput in_;
};

class GraphMinimapItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(GraphMinimap)
    Q_PROPERTY(GraphViewItem* view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY styleChanged)
    Q_PROPERTY(QColor outline READ outline WRITE setOutline NOTIFY styleChanged)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant WRITE setOutlineVariant NOTIFY styleChanged)
    // No map while the graph has no nodes.
    Q_PROPERTY(bool hasMap READ hasMap NOTIFY mapChanged)
    Q_PROPERTY(double mapWidth READ mapWidth NOTIFY mapChanged)
    Q_PROPERTY(double mapHeight READ mapHeight NOTIFY mapChanged)
public:
    explicit GraphMinimapItem(QQuickItem* parent = nullptr);

    GraphViewItem* view() const { return view_; }
    void setView(GraphViewItem* view);
    bool dark() const { return dark_; }
    void setDark(bool dark);
    QColor outline() const { return outline_; }
    void setOutline(const QColor& c);
    QColor outlineVariant() const { return outlineVariant_; }
    void setOutlineVariant(const QColor& c);
    bool hasMap() const;
    double mapWidth() const { return hasMap() ? mapSize().width() : 0; }
    double mapHeight() const { return hasMap() ? mapSize().height() : 0; }

    void paint(QPainter* painter) override;
    // Moves the view to the world point under a point of the map.
    void navigateFrom(const QPointF& onMap);

Q_SIGNALS:
    void viewChanged();
    void styleChanged();
    void mapChanged();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    MinimapPaintInput input() const;
    QSizeF mapSize() const;
    void viewMoved();

    QPointer<GraphViewItem> view_;
    bool dark_ = false;
    QColor outline_;
    QColor outlineVariant_;
    // What was painted last, so a report of the view that changes none of it
    // draws nothing.
    std::optional<MinimapPaintInput> painted_;
    QSizeF lastMap_;
    bool lastHasMap_ = false;
};
