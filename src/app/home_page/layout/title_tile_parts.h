#pragma once
// The fixed parts of a titles-list row as one item: the current row's bar,
// the kind icon and the time. As QML they were two text items, a rectangle
// and a score of bindings a row, a good part of a long list's first frame;
// here they are pictures drawn once and shared by every row that shows the
// same icon or time. Placed as the rows always placed them: the
// icon's square at 8 px, the time's box 56 px wide, 8 px from the right,
// each centred on the row as an anchored item is (whole pixels).
#include <QtGui/QColor>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickItem>

class TitleTileParts : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString icon READ icon WRITE setIcon NOTIFY partsChanged)
    Q_PROPERTY(QColor iconColor READ iconColor WRITE setIconColor NOTIFY partsChanged)
    Q_PROPERTY(bool iconShown READ iconShown WRITE setIconShown NOTIFY partsChanged)
    Q_PROPERTY(QString time READ time WRITE setTime NOTIFY partsChanged)
    Q_PROPERTY(QColor timeColor READ timeColor WRITE setTimeColor NOTIFY partsChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily WRITE setFontFamily NOTIFY partsChanged)
    Q_PROPERTY(bool current READ current WRITE setCurrent NOTIFY partsChanged)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY partsChanged)

public:
    static constexpr double kIconX = 8;
    static constexpr int kIconSize = 16;
    static constexpr double kTimeWidth = 56;
    static constexpr double kTimeRightMargin = 8;

    explicit TitleTileParts(QQuickItem* parent = nullptr);

    QString icon() const { return icon_; }
    void setIcon(const QString& icon);
    QColor iconColor() const { return iconColor_; }
    void setIconColor(const QColor& color);
    bool iconShown() const { return iconShown_; }
    void setIconShown(bool shown);
    QString time() const { return time_; }
    void setTime(const QString& time);
    QColor timeColor() const { return timeColor_; }
    void setTimeColor(const QColor& color);
    QString fontFamily() const { return fontFamily_; }
    void setFontFamily(const QString& family);
    bool current() const { return current_; }
    void setCurrent(bool current);
    QColor accent() const { return accent_; }
    void setAccent(const QColor& color);

    // Where each part shows in the item; empty while it does not show.
    QRectF barRect() const;
    QRectF iconRect() const;
    // The time's picture: as wide as the time where it is wider than its
    // box, as such a time runs out of the box on the left.
    QRectF timeRect() const;

Q_SIGNALS:
    void partsChanged();

protected:
    void geometryChange(const QRectF& next, const QRectF& old) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    template <typename T>
    void set(T& field, const T& value);

    QString icon_;
    QColor iconColor_ = Qt::black;
    bool iconShown_ = true;
    QString time_;
    // Worked out when first needed after the time or its font changed.
    mutable double timeWidth_ = -1;
    QColor timeColor_ = Qt::black;
    QString fontFamily_;
    bool current_ = false;
    QColor accent_ = Qt::black;
};
