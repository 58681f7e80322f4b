#pragma once
// The fixed parts of a tag tree row as one item: the selection fill, the
// expander, the child count and the style button. As QML they were about
// fifteen objects and twenty bindings a row, most of a long tree's first
// frame; here the row's values are read once per change and the parts are
// pictures drawn once per window and shared by every row (a painted item
// paints each row again). Plain child items mark where each part sits,
// under the names the rows always had. The item takes left presses on the
// expander (of a tag with children) and on the style button; every other
// press falls through to the row below.
#include "widgets/dialogs/dialog_theme.h"

#include <QtCore/QPointer>
#include <QtCore/QVariantAnimation>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickPaintedItem>

// Where one part of a row sits, and the text it shows.
class TagTreeRowPart : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
public:
    using QQuickItem::QQuickItem;
    QString text() const { return text_; }
    void setText(const QString& text);

Q_SIGNALS:
    void textChanged();

private:
    QString text_;
};

class TagTreeRowItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // A row map of the tree's model (tagId, depth, hasChildren, expanded,
    // selected, tint, childCount).
    Q_PROPERTY(QVariantMap row READ row WRITE setRow NOTIFY rowChanged)
    Q_PROPERTY(DialogTheme* theme READ theme WRITE setTheme NOTIFY themeChanged)
    Q_PROPERTY(bool chinese READ chinese WRITE setChinese NOTIFY chineseChanged)
    // The left edge of the parts on the right, for what stands before them.
    Q_PROPERTY(double partsLeft READ partsLeft NOTIFY partsLeftChanged)

public:
    enum class Part { none, expander, style };

    explicit TagTreeRowItem(QQuickItem* parent = nullptr);

    QVariantMap row() const { return row_; }
    void setRow(const QVariantMap& row);
    DialogTheme* theme() const { return theme_; }
    void setTheme(DialogTheme* theme);
    bool chinese() const { return chinese_; }
    void setChinese(bool chinese);
    double partsLeft() const { return partsLeft_; }

    // The selection fill as it is now, easing or not.
    QColor fill() const { return fill_; }

    // The part under a point of the item, by the rules of hover; taps take
    // the same places.
    Part partAt(const QPointF& at) const;
    Part hovered() const { return hovered_; }
    QRectF expanderRect() const;
    QRectF styleRect() const;
    QRectF countRect() const;

Q_SIGNALS:
    void rowChanged();
    void themeChanged();
    void chineseChanged();
    void partsLeftChanged();
    void expandTapped();
    void styleTapped();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& next, const QRectF& old) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;

private:
    void setHovered(Part part);
    void showFill();
    void place();
    QColor selectionFill() const;
    void showStyleTip(bool shown);
    QString styleTipText() const;

    QVariantMap row_;
    QPointer<DialogTheme> theme_;
    bool chinese_ = false;
    QString tagId_;
    int depth_ = 0;
    bool hasChildren_ = false;
    bool expanded_ = false;
    bool selected_ = false;
    QColor tint_;
    QString count_;
    double countWidth_ = 0;
    double partsLeft_ = 0;
    Part hovered_ = Part::none;
    Part pressed_ = Part::none;
    // The selection fill, eased over 200 ms as the tag is selected or left.
    QColor fill_ = Qt::transparent;
    QVariantAnimation fade_;
    TagTreeRowPart* expanderPart_ = nullptr;
    TagTreeRowPart* countPart_ = nullptr;
    TagTreeRowPart* stylePart_ = nullptr;
    QQuickPaintedItem* selection_ = nullptr;
    QPointer<QQuickItem> styleTip_;
};
