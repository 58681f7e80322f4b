#pragma once
// The brand mark: a leaf drawn from vector paths, in its own greens or, when
// tinted, in one colour wherever the leaf is opaque.
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickPaintedItem>

class TesLeafIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // Edge length of the square mark.
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
    // Tint; `color: undefined` (or an invalid colour) shows the leaf's own colours.
    Q_PROPERTY(QColor color READ color WRITE setColor RESET resetColor NOTIFY colorChanged)
public:
    explicit TesLeafIcon(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    qreal size() const { return size_; }
    void setSize(qreal s);
    QColor color() const { return color_; }
    void setColor(const QColor& c);
    void resetColor() { setColor(QColor()); }

    // The mark at `pixels` x `pixels`, premultiplied ARGB, tinted by source-in
    // blending when `tint` is valid.
    static QImage render(int pixels, const QColor& tint = QColor());

Q_SIGNALS:
    void sizeChanged();
    void colorChanged();

private:
    qreal size_ = 24;
    QColor color_;
};
