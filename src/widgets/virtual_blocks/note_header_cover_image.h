#pragma once
// The cover picture: scaled to cover its box, what overflows cropped, the
// corners rounded.
#include <QtGui/QImage>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickPaintedItem>

class NoteHeaderCoverImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY changed)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)
public:
    explicit NoteHeaderCoverImage(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    QImage image() const { return image_; }
    void setImage(const QImage& image);
    double radius() const { return radius_; }
    void setRadius(double r);

Q_SIGNALS:
    void changed();

private:
    QImage image_;
    double radius_ = 0;
};
