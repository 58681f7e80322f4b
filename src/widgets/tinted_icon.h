#pragma once
// A small icon drawn in one colour: a built-in vector glyph by name, a
// glyph of the Material Icons font by its icon name, or an image file whose
// shape (alpha) is filled with the colour.
#include <QtGui/QColor>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickPaintedItem>

class TintedIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(bool known READ known NOTIFY changed)
public:
    explicit TintedIcon(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    QString name() const { return name_; }
    void setName(const QString& n);
    QColor color() const { return color_; }
    void setColor(const QColor& c);
    // A built-in glyph, an icon of the icon font or a readable image.
    bool known() const;

Q_SIGNALS:
    void changed();

private:
    QString name_;
    QColor color_ = Qt::black;
};
