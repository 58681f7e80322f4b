#pragma once
// The glassy grip on the edges of resizable blocks: its size, shape and
// colours by axis, thickness and activity.
#include <QtCore/QObject>
#include <QtGui/QColor>
#include <QtQml/qqml.h>

class EdgeResizeHandleStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color MEMBER color_ NOTIFY changed)
    Q_PROPERTY(QColor fillColor MEMBER fillColor_ NOTIFY changed)
    Q_PROPERTY(bool hasFillColor MEMBER hasFillColor_ NOTIFY changed)  // false: derived from color
    Q_PROPERTY(bool active MEMBER active_ NOTIFY changed)
    Q_PROPERTY(bool vertical MEMBER vertical_ NOTIFY changed)
    Q_PROPERTY(double hitExtent MEMBER hitExtent_ NOTIFY changed)
    Q_PROPERTY(double thickness MEMBER thickness_ NOTIFY changed)
    Q_PROPERTY(double visibleThickness READ visibleThickness NOTIFY changed)
    Q_PROPERTY(double radius READ radius NOTIFY changed)
    Q_PROPERTY(QColor resolvedFill READ resolvedFill NOTIFY changed)
    Q_PROPERTY(QColor borderColor READ borderColor NOTIFY changed)
    Q_PROPERTY(double gripWidth READ gripWidth NOTIFY changed)
    Q_PROPERTY(double gripHeight READ gripHeight NOTIFY changed)
    Q_PROPERTY(double targetWidth READ targetWidth NOTIFY changed)
    Q_PROPERTY(double targetHeight READ targetHeight NOTIFY changed)
public:
    using QObject::QObject;
    double visibleThickness() const { return thickness_ + (active_ ? 2 : 0); }
    double radius() const { return visibleThickness() / 2 + 1; }
    QColor resolvedFill() const;
    QColor borderColor() const;
    double gripWidth() const { return vertical_ ? visibleThickness() : 48; }
    double gripHeight() const { return vertical_ ? 48 : visibleThickness(); }
    double targetWidth() const { return vertical_ ? hitExtent_ : 48; }
    double targetHeight() const { return vertical_ ? 48 : hitExtent_; }

Q_SIGNALS:
    void changed();

private:
    QColor color_ = Qt::white;
    QColor fillColor_;
    bool hasFillColor_ = false;
    bool active_ = false;
    bool vertical_ = true;
    double hitExtent_ = 16;
    double thickness_ = 4;
};
