#pragma once
// The note graph on screen: paints the page's graph with GraphPainter and
// hands the pointer to its view state (pan, wheel zoom, hover, tap to focus,
// drag to pin, double click to open).
#include "ui/graph/graph_page.h"

#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

#include <atomic>
#include <optional>

class GraphEdgeLayer;
class GraphSpriteLayer;
class GraphPage;

class GraphViewItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(GraphPage* page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(int nodeCount READ nodeCount NOTIFY viewChanged)
    Q_PROPERTY(bool animating READ animating NOTIFY viewChanged)
    Q_PROPERTY(int pinnedCount READ pinnedCount NOTIFY viewChanged)
    // The note card a right click opened, in window coordinates; empty when none.
    Q_PROPERTY(QVariantMap infoCard READ infoCard NOTIFY infoCardChanged)
public:
    explicit GraphViewItem(QQuickItem* parent = nullptr);
    ~GraphViewItem() override;

    GraphPage* page() const { return page_; }
    void setPage(GraphPage* page);
    int nodeCount() const;
    bool animating() const;
    int pinnedCount() const;
    QVariantMap infoCard() const;

    void paint(QPainter* painter) override;
    // Where the node of a note, or of the first note with a title, is drawn
    // on the item; (-1, -1) when it is not.
    Q_INVOKABLE QPointF nodePoint(const QString& noteId) const;
    Q_INVOKABLE QPointF titlePoint(const QString& title) const;
    // The drawn nodes for the journeys' item map: "graphNode_<title>", with
    // the kind "pinned", "active", "match" or "node"; and "graphLayout",
    // whose text is "moving" or "still".
    Q_INVOKABLE QVariantList itemMapParts() const;

Q_SIGNALS:
    void pageChanged();
    void viewChanged();
    void infoCardChanged();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void hoverMoveEvent(QHoverEvent* e) override;
    void hoverLeaveEvent(QHoverEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    static constexpr double kSlop = 4;
    // The picture and the edges beneath it.
    void redraw();

    GraphEdgeLayer* edges_;
    GraphSpriteLayer* sprites_;
    // Whether the picture had anything in it when it was last painted (on
    // the render thread): with the edges and dots on the scene graph a dot
    // graph paints nothing.
    std::atomic<bool> painted_ = true;

    QPointer<GraphPage> page_;
    std::optional<QPointF> pressAt_;
    std::optional<QPointF> pressOrigin_;
    double travel_ = 0;
    bool gesture_ = false;
    bool secondary_ = false;
    // What the card showed last, so only a change of it is announced.
    QVariantMap shownCard_;
};
