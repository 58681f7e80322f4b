#pragma once
// The two handles at the ends of a selection made by touch. Dragging one
// moves that end of the selection; while it moves, the magnifier shows the
// text under the finger.
#include <QtGui/QColor>
#include <QtQuick/QQuickPaintedItem>

#include <functional>

class TouchSelectionHandleItem : public QQuickPaintedItem {
    Q_OBJECT
public:
    static constexpr double kSize = 22;

    explicit TouchSelectionHandleItem(QQuickItem* parent = nullptr);
    void setColor(const QColor& color);
    // Places the knob below the point where the selection end meets its line's bottom.
    void placeAt(const QPointF& lineBottom);
    QPointF anchorPoint() const { return QPointF(x() + width() / 2, y()); }

    // Positions in the handle's parent's coordinates.
    std::function<void(QPointF)> onDragStart;
    std::function<void(QPointF)> onDrag;
    std::function<void()> onDragEnd;

    void paint(QPainter* painter) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;

private:
    QPointF inParent(QMouseEvent* event) const;
    QColor color_ = Qt::black;
    bool dragging_ = false;
    // Finger offset from the selection end, kept through the drag.
    QPointF grabOffset_;
};
