#pragma once
// Small line icons of the main frame, drawn so that they need no icon font;
// any other name is a glyph of the icon font. One item with one picture,
// shared by every icon of the window with the same name, colour and size,
// and drawn in the frame the icon first shows in (a canvas drew a frame
// late, so a window's first frame had no icons).
#include <QtGui/QColor>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickItem>

class QPainter;

class LayoutIcon : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool drawn READ drawn NOTIFY nameChanged)

public:
    explicit LayoutIcon(QQuickItem* parent = nullptr);

    QString name() const { return name_; }
    void setName(const QString& name);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    // Whether the name is one of the line icons drawn here.
    bool drawn() const { return drawn_; }

    static bool isDrawn(const QString& name);
    // The line icon of that name on a 24-unit square scaled to `side`; false
    // (and nothing drawn) for any other name.
    static bool drawLines(QPainter& p, const QString& name, double side, const QColor& color);

Q_SIGNALS:
    void nameChanged();
    void colorChanged();

protected:
    void geometryChange(const QRectF& next, const QRectF& old) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    QString name_;
    // Worked out here and not where the picture is drawn: the glyph table
    // belongs to this thread, the drawing may run on the scene graph's.
    bool drawn_ = false;
    QString glyph_;
    QColor color_ = Qt::black;
};
