#pragma once
// The small square at the corner of the cell being edited that continues the
// cell into its neighbours. It only reports the pointer; the table decides
// what a press, move or release does (FillHandlePresses).
#include <QtCore/QVariantAnimation>
#include <QtGui/QColor>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickPaintedItem>

#include <optional>

struct FillHandleLook {
    qreal squareSize;  // logical pixels, centred in the 16 px item
    qreal borderWidth;
    QColor fill;
    QColor border;
};
// The look at hover progress t (0 resting, 1 hovered): 10 px with a 1 px
// border of white at 70 %, growing to 12 px with a 1.5 px white border and
// the colour lightened by 0.2.
FillHandleLook fillHandleLook(const QColor& color, qreal t);

class FillHandleWidget : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool hovered READ hovered NOTIFY hoveredChanged)
public:
    static constexpr qreal kSize = 16;
    explicit FillHandleWidget(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    bool hovered() const { return hovered_; }
    void setHovered(bool hovered);
    qreal hoverProgress() const { return progress_; }

Q_SIGNALS:
    void colorChanged();
    void hoveredChanged();
    // Pointer ids are 0 for the mouse, else the touch point's id; a press's
    // time is its event's (0 for none).
    void down(int pointerId, QPointF globalPos, qint64 timestampMs);
    void moved(int pointerId, QPointF globalPos);
    void up(int pointerId);
    void canceled(int pointerId);

protected:
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void touchEvent(QTouchEvent* event) override;
    void touchUngrabEvent() override;

private:
    QColor color_ = QColor(0x42, 0x85, 0xf4);
    bool hovered_ = false;
    qreal progress_ = 0;
    QVariantAnimation animation_;
    std::optional<int> activePointer_;
};
