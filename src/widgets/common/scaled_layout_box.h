#pragma once
// A box that shows its one content item at a zoom read from a shared value:
// the content is laid out in the box's space divided by the zoom and drawn
// scaled by it, so text reflows and the box's height follows the zoom.
// Painted text inside is drawn at the zoomed size, not as a scaled texture.
// Hit testing and coordinate mapping go through Qt Quick's item transform.
#include "core/page_geometry/scaled_layout.h"

#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

// A zoom factor that tells its listeners when it changes.
class ScaleValue : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal value READ value WRITE setValue NOTIFY valueChanged)
public:
    using QObject::QObject;
    qreal value() const { return value_; }
    void setValue(qreal value);

Q_SIGNALS:
    void valueChanged();

private:
    qreal value_ = 1;
};

class ScaledLayoutBox : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ScaleValue* scaleListenable READ scaleListenable WRITE setScaleListenable NOTIFY scaleListenableChanged)
    Q_PROPERTY(qreal effectiveScale READ effectiveScale NOTIFY effectiveScaleChanged)
public:
    explicit ScaledLayoutBox(QQuickItem* parent = nullptr);
    ~ScaledLayoutBox() override;

    ScaleValue* scaleListenable() const { return holder_; }
    void setScaleListenable(ScaleValue* holder);
    // The factor last read from the holder.
    qreal effectiveScale() const { return scale_; }
    // How many times the content was laid out (a changed factor or size).
    int layoutCount() const { return layouts_; }
    // The product of the zooms of every box above `item`.
    static qreal scaleAbove(const QQuickItem* item);

Q_SIGNALS:
    void scaleListenableChanged();
    void effectiveScaleChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void updatePolish() override;

private:
    void onScaleChanged();
    void layoutChild();
    QQuickItem* child() const;
    void tellPaintedContent();

    QPointer<ScaleValue> holder_;
    QMetaObject::Connection listener_;
    QPointer<QQuickItem> laidOut_;
    qreal scale_ = 1;
    int layouts_ = 0;
    bool inLayout_ = false;
};
