#pragma once
// A diagram's picture, scaled to fit its box with its proportions kept and
// centred in it: a diagram is never cropped.
#include <QtGui/QImage>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

class DiagramPictureItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
public:
    explicit DiagramPictureItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    QImage image() const { return image_; }
    void setImage(const QImage& image);
    // Where the picture lands in a box of `box` size.
    static QRectF fitted(QSizeF picture, QSizeF box);

Q_SIGNALS:
    void imageChanged();

protected:
    // A new size draws again: the old drawing would be cut or stretched.
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    QImage image_;
};
