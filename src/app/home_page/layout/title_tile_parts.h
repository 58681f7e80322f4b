#pragma once
// The fixed parts of a titles-list row as one item: the current row's bar,
// the kind icon and the time. As QML they were two text items, a rectangle
// and a score of bindings a row, a good part of a long list's first frame;
// here they are pictures drawn once and shared by every row that shows the
// same icon or time. Placed as the rows always placed them: the
// icon's square at 8 px, the time's box 56 px wide, 8 px from the right,
// each centred on the row as an anchored item is (whole pixels).
#include "app/home_page/layout/explorer_list_models.h"

#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickItem>

// What the rows' parts of one list share, and the list's model: a row's
// parts then read their row's tile themselves, where a binding a row for
// each ink and role was most of what a row's parts cost to make.
class TitleTileLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TitlesListModel* titles READ titles WRITE setTitles NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY changed)
    // A row's icon without a colour of its own.
    Q_PROPERTY(QColor iconInk READ iconInk WRITE setIconInk NOTIFY changed)
    Q_PROPERTY(QColor timeInk READ timeInk WRITE setTimeInk NOTIFY changed)
    Q_PROPERTY(QString fontFamily READ fontFamily WRITE setFontFamily NOTIFY changed)
    Q_PROPERTY(bool iconsShown READ iconsShown WRITE setIconsShown NOTIFY changed)

public:
    using QObject::QObject;

    TitlesListModel* titles() const { return titles_; }
    void setTitles(TitlesListModel* titles);
    QColor accent() const { return accent_; }
    void setAccent(const QColor& color);
    QColor iconInk() const { return iconInk_; }
    void setIconInk(const QColor& color);
    QColor timeInk() const { return timeInk_; }
    void setTimeInk(const QColor& color);
    QString fontFamily() const { return fontFamily_; }
    void setFontFamily(const QString& family);
    bool iconsShown() const { return iconsShown_; }
    void setIconsShown(bool shown);

Q_SIGNALS:
    void changed();

private:
    template <typename T>
    void set(T& field, const T& value);

    QPointer<TitlesListModel> titles_;
    QColor accent_ = Qt::black;
    QColor iconInk_ = Qt::black;
    QColor timeInk_ = Qt::black;
    QString fontFamily_;
    bool iconsShown_ = true;
};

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
    // With a look, the parts show the look's inks and row `row` of its
    // model, and follow both.
    Q_PROPERTY(TitleTileLook* look READ look WRITE setLook NOTIFY sourceChanged)
    Q_PROPERTY(int row READ row WRITE setRow NOTIFY sourceChanged)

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
    TitleTileLook* look() const { return look_; }
    void setLook(TitleTileLook* look);
    int row() const { return row_; }
    void setRow(int row);

    // Where each part shows in the item; empty while it does not show.
    QRectF barRect() const;
    QRectF iconRect() const;
    // The time's picture: as wide as the time where it is wider than its
    // box, as such a time runs out of the box on the left.
    QRectF timeRect() const;

Q_SIGNALS:
    void partsChanged();
    void sourceChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& next, const QRectF& old) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    template <typename T>
    void set(T& field, const T& value);
    // Takes the look's inks and the row's tile.
    void pull();
    void watch(TitlesListModel* titles);

    QPointer<TitleTileLook> look_;
    QPointer<TitlesListModel> watched_;
    QMetaObject::Connection lookChanged_;
    QList<QMetaObject::Connection> modelChanged_;
    int row_ = -1;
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
