#pragma once
// The strip of block grips along the left edge of the editor's text column:
// a grip beside the block under the mouse, an outline of that block while
// the mouse is on the grip, and, during a drag, a ghost card that follows
// the pointer and a drop line between blocks. The drag itself is the
// controller's; the strip listens to it and draws. The floating parts live
// on the editor's overlay.
#include "core/editor/block_drag_controller.h"
#include "core/editor/block_move.h"

#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickPaintedItem>

#include <functional>
#include <optional>

class QPropertyAnimation;

struct BlockDragColors {
    QColor paperColor = Qt::white;
    QColor inkColor = QColor(0xFF212121);
    QColor subtleInkColor = QColor(0xFFA0A0A0);
    // The note's link colour; carried for the strip, not drawn.
    QColor accentColor = QColor(0xFF2196F3);
    bool operator==(const BlockDragColors&) const = default;
};

// Six grip dots, two columns by three rows, centred in `box`.
void paintGripDots(QPainter* painter, const QSizeF& box, const QColor& color, double radius, double spacing);

// One floating part, drawn by a function; takes no pointer input.
class BlockDragPaintedItem : public QQuickPaintedItem {
public:
    using Paint = std::function<void(QPainter*, const QSizeF&)>;
    explicit BlockDragPaintedItem(QQuickItem* parent = nullptr);
    void setPaint(Paint paint);
    void paint(QPainter* painter) override;

private:
    Paint paint_;
};

// The ghost, the drop line and the block outline on one overlay.
class BlockDragOverlayManager {
public:
    explicit BlockDragOverlayManager(QQuickItem* overlay) : overlay_(overlay) {}
    ~BlockDragOverlayManager();

    void showGhost(const BlockDragColors& colors, QPointF globalPos, const QString& previewText, const QString& typeName,
                   double width);
    void updateGhost(QPointF globalPos);
    void hideGhost();
    void showIndicator(const BlockDragColors& colors, double globalY, double left, double width);
    void hideIndicator();
    void showBlockOutline(const QRectF& globalRect, const BlockDragColors& colors);
    void hideBlockOutline();
    void removeAll();

    QQuickItem* ghost() const { return ghost_; }
    QQuickItem* indicator() const { return indicator_; }
    QQuickItem* outline() const { return outline_; }
    double ghostMaxWidth() const { return ghostMaxWidth_; }

private:
    QPointF toOverlay(QPointF global) const;
    void buildGhost();
    void buildIndicator();
    void buildBlockOutline();

    QPointer<QQuickItem> overlay_;
    QPointer<BlockDragPaintedItem> ghost_;
    QPointer<BlockDragPaintedItem> indicator_;
    QPointer<BlockDragPaintedItem> outline_;
    QPointF ghostPosition_;
    double ghostMaxWidth_ = 200;
    QString previewText_;
    QString typeName_;
    BlockDragColors colors_;
    double indicatorY_ = 0;
    double indicatorLeft_ = 0;
    double indicatorWidth_ = 400;
    QRectF outlineRect_;
};

class BlockDragGutterStrip : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // For a strip placed from QML (beside a fixed page): the controller and
    // the paper, from which the inks follow.
    Q_PROPERTY(QObject* controller READ controllerObject WRITE setControllerObject NOTIFY controllerChanged)
    Q_PROPERTY(QColor paperColor READ paperColor WRITE setPaperColor NOTIFY colorsChanged)
public:
    explicit BlockDragGutterStrip(QQuickItem* parent = nullptr);
    ~BlockDragGutterStrip() override;

    // The controller and its layout; another controller moves the listener.
    void setController(BlockDragController* controller);
    BlockDragController* controller() const { return controller_; }
    void setColors(const BlockDragColors& colors);
    const BlockDragColors& colors() const { return colors_; }
    QObject* controllerObject() const { return controller_.data(); }
    void setControllerObject(QObject* controller);
    QColor paperColor() const { return colors_.paperColor; }
    void setPaperColor(const QColor& paper);

    // The grip's top in the strip, for a block's top and bottom in the
    // strip and the last hover y (none when unknown).
    static double handleTop(double blockTop, double blockBottom, std::optional<double> hoverY);

    QQuickItem* handle() const { return handle_; }
    double handleOpacity() const { return handleOpacity_; }
    bool handleHovered() const { return handleHovered_; }
    BlockDragOverlayManager* overlayManager() const { return overlayManager_.get(); }

Q_SIGNALS:
    void controllerChanged();
    void colorsChanged();

protected:
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void onPointerHover(QPointF globalPos);
    void onPointerExit();
    void setHandleHovered(bool value);
    void onControllerChanged();
    void updateHandlePosition();
    void placeHandle();
    void setHandleOpacity(double value);
    BlockDragOverlayManager& ensureOverlayManager();
    QQuickItem* overlayItem() const;

    QPointer<BlockDragController> controller_;
    QMetaObject::Connection listener_;
    BlockDragColors colors_;
    std::unique_ptr<BlockDragOverlayManager> overlayManager_;
    double handleOpacity_ = 0;
    std::optional<QRectF> handleRect_;
    std::optional<double> lastHoverY_;
    bool handleHovered_ = false;
    bool wasDragging_ = false;
    BlockDragPaintedItem* handle_ = nullptr;
    QPropertyAnimation* fade_ = nullptr;
};
