#pragma once
// The whiteboard as a Qt Quick item: it turns mouse, wheel, touch and key
// events into calls on InfiniteCanvasWidgetState and paints the state's
// layer stack. It repaints only when the state's rebuild tick moves or a
// node view finishes loading, so an idle board draws nothing.
#include "widgets/canvas/canvas_node_renderers.h"
#include "utils/timer_source.h"
#include "widgets/canvas/infinite_canvas_widget_state.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

#include <memory>
#include <optional>

class CanvasDecorationHost;
class DecorationLayerItem;

class InfiniteCanvasWidget : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int nodeCount READ nodeCount NOTIFY revisionChanged)
    Q_PROPERTY(int selectedNodeCount READ selectedNodeCount NOTIFY revisionChanged)
    Q_PROPERTY(double zoom READ zoom NOTIFY revisionChanged)

public:
    explicit InfiniteCanvasWidget(QQuickItem* parent = nullptr);
    ~InfiniteCanvasWidget() override;

    // Hands the view its document, settings and callbacks; a second call
    // keeps pan, zoom, selections and the clipboard.
    void setWidget(InfiniteCanvasSettings widget, std::shared_ptr<const Clock> clock = Clock::system(),
                   std::shared_ptr<TimerSource> timers = TimerSource::system());
    InfiniteCanvasWidgetState* state() const { return state_.get(); }

    int nodeCount() const { return state_ ? state_->nodeCount() : 0; }
    int selectedNodeCount() const { return state_ ? state_->selectedNodeCount() : 0; }
    double zoom() const { return state_ ? state_->zoom() : 1; }
    // The layer showing the board's decorations, made with the first of them.
    DecorationLayerItem* decorationLayer() const;
    QQuickItem* decorationOverlay() const { return decoOverlay_.data(); }
    // Paints since the view was made, for tests of the idle rule.
    int paintCount() const { return paints_; }
    // How far the minimap has faded towards its hovered look, 0 to 1.
    double minimapHover() const;

    void paint(QPainter* painter) override;
    // For the item map: each node on screen as "canvasNode_<text or id>" with
    // its kind (node, selected, editing), each edge by its middle, the
    // minimap, and the view's zoom and node count as "canvasView".
    Q_INVOKABLE QVariantList itemMapParts() const;

    // The right-click menu for what lies at the view point, opened at the
    // global position; what the board cannot carry out is not offered.
    void showContextMenu(const QPointF& globalPos, const QPointF& viewPos);
    // Actions needing a picker or a dialog of the view, then the board's own.
    bool offers(CanvasMenuAction action) const;
    void performMenuAction(CanvasMenuAction action, const CanvasMenuHit& hit, const QPointF& globalPos);
    // Asks before every edge with a style of its own follows the default;
    // with none, says so.
    QCoro::Task<> confirmApplyDefaultToAllEdges();
    // The badge picker for the node (and the selection it is part of).
    void pickEmojiBadge(const QPointF& globalPos, const QString& nodeId);

signals:
    void revisionChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void touchEvent(QTouchEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void onRevision();
    void ensureDecorationLayer();
    void updateCursor();
    bool overMinimap(const QPointF& pos) const;
    void navigateMinimap(const QPointF& pos);
    bool pressOpenButton(const QPointF& pos);
    bool editText(QKeyEvent* event);
    void setMinimapHovered(bool hovered);
    void stepMinimapFade();
    QColor paperColor() const;
    void pickColor(const QPointF& globalPos, const std::optional<QString>& current, std::function<void(QString)> chosen);
    void editLabel(const QPointF& globalPos, const QString& text, const QString& hint, std::function<void(QString)> done);

    std::unique_ptr<InfiniteCanvasWidgetState> state_;
    CanvasDecorationHost* decoHost_ = nullptr;
    QPointer<DecorationLayerItem> decoLayer_;
    QPointer<QQuickItem> decoOverlay_;
    CanvasNodeViewCache views_;
    bool minimapDrag_ = false;
    bool minimapHovered_ = false;
    std::shared_ptr<const Clock> clock_ = Clock::system();
    std::shared_ptr<TimerSource> timers_ = TimerSource::system();
    double fadeFrom_ = 0;
    qint64 fadeStartMs_ = 0;
    std::unique_ptr<TimerSource::Handle> fadeStep_;
    bool gesture_ = false;
    // A two-finger pinch: the spread of the fingers when it began.
    std::optional<double> pinchStartSpan_;
    int paints_ = 0;
    // The caret in the text of the node being edited.
    std::optional<QString> caretNode_;
    int caret_ = 0;
};
