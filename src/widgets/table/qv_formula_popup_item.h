#pragma once
// The function list shown under a cell while a formula is typed. It lies in
// the window's overlay, draws the table state's suggestions and hands a
// picked one back to it.
#include <QtCore/QPointer>
#include <QtQuick/QQuickPaintedItem>

#include <optional>

class QVTableComponentState;

class QVFormulaPopupItem : public QQuickPaintedItem {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 44;
    static constexpr int kMaxRows = 6;
    static constexpr double kWidth = 300;
    static constexpr double kPad = 4;

    QVFormulaPopupItem(QVTableComponentState* state, QQuickItem* parent);
    // The popup's box for `count` items below a field whose box is `field`
    // (window coordinates), or at the grid's corner, or at a fixed spot.
    static QRectF placement(std::optional<QRectF> field, std::optional<QPointF> gridTopLeft, int count);
    void paint(QPainter* painter) override;
    // The item under a point of the popup, or -1.
    int itemAt(const QPointF& pos) const;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseUngrabEvent() override;

private:
    int firstShown() const;
    QPointer<QVTableComponentState> state_;
    int pressed_ = -1;
};
