#pragma once
// A tag chip of two items. A row of a long tag list makes this instead of
// the full chip (QVTagChip.qml, about ten items and forty bindings): for a
// style without effects, gradient, leading part or selection it paints the
// body and sets its one label's values itself, without a binding; any other
// style sets `plain` false and the item shows a full chip inside it. It takes
// no input: the row it stands in handles presses.
#include "widgets/tags/tag_chip_model.h"

#include <QtQml/qqml.h>
#include <QtQuick/QQuickPaintedItem>

class TagChipItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY inputChanged)
    // The style as a map of its stored form or as a TagStyle value.
    Q_PROPERTY(QVariant tagStyle READ tagStyle WRITE setTagStyle NOTIFY inputChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY inputChanged)
    Q_PROPERTY(bool dense READ dense WRITE setDense NOTIFY inputChanged)
    Q_PROPERTY(bool plain READ plain NOTIFY plainChanged)

public:
    explicit TagChipItem(QQuickItem* parent = nullptr);

    void classBegin() override;
    void componentComplete() override;
    void paint(QPainter* painter) override;

    QString label() const { return model_.label(); }
    void setLabel(const QString& v) { model_.setLabel(v); }
    QVariant tagStyle() const { return model_.styleJson(); }
    void setTagStyle(const QVariant& v) { model_.setStyleJson(v); }
    bool dark() const { return model_.dark(); }
    void setDark(bool v) { model_.setDark(v); }
    bool dense() const { return model_.dense(); }
    void setDense(bool v) { model_.setDense(v); }
    bool plain() const { return plain_; }

    const TagChipModel& model() const { return model_; }
    // Whether a chip with these resolved values is drawn by this item alone.
    static bool drawsAlone(const TagChipModel& m);

Q_SIGNALS:
    void inputChanged();
    void plainChanged();

protected:
    void geometryChange(const QRectF& next, const QRectF& old) override;

private:
    void restyle();
    QQuickItem* make(const char* qml, const QVariantMap& initial = {});
    QQuickItem* makeLabel(const QVariantMap& initial);
    void showFull();
    void placeLabel();

    TagChipModel model_;
    bool plain_ = true;
    // The label, the one Text item of a plain chip, its properties set from here.
    QQuickItem* label_ = nullptr;
    // The full chip of a style this item does not draw, made when first needed.
    QQuickItem* full_ = nullptr;
};
