#pragma once
// The tab bar's side of the tabs: the rows it draws, the order, drag-out,
// the more menu, the tab context menu, the opened-notes list and the hover
// preview. It sees the tabs through their context.
#include "app/home_page/keyed_list_model.h"
#include "app/home_page/tab_preview.h"

#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QSizeF>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

class HomePageTabsContext;

class HomePageTabBar : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the home page's tabs")
    // [{"title", "file", "dirty", "paper", "ink", "edge"}], one per tab in order.
    Q_PROPERTY(QVariantList tabInfos READ tabInfos NOTIFY changed)
    // The same rows as a model keyed by note, so a tab's view moves with it.
    Q_PROPERTY(KeyedListModel* tabModel READ tabModel CONSTANT)
    Q_PROPERTY(QObject* preview READ preview CONSTANT)

public:
    HomePageTabBar(HomePageTabsContext& tabs, QObject* parent);
    ~HomePageTabBar() override;

    QVariantList tabInfos() const;
    KeyedListModel* tabModel() const { return tabModel_; }
    TabPreviewController* preview() const { return preview_; }
    // The tabs changed: the model takes the rows and the bar redraws.
    void sync();

    // Moves the tab at `from` to just before the tab at `to`; the active
    // note stays active. The order is saved at once.
    void reorderTabs(int from, int to);
    Q_INVOKABLE void requestReorderTabs(int from, int to) { reorderTabs(from, to); }
    // Each tab's width in a strip `stripWidth` wide: a 15 px lead and the
    // 30 px new-tab button around them, 48..200 each (80.. for one tab).
    Q_INVOKABLE static double tabWidth(double stripWidth, int count);
    // A drag ends with the dragged image's top edge at `imageTop`: more than
    // 60 px above or below the bar takes the tab into a window of its own.
    Q_INVOKABLE static bool dragLeavesBar(double imageTop, double barTop, double barBottom);
    Q_INVOKABLE void endTabDrag(int index, double imageTop, double barTop, double barBottom);
    // [{"value", "icon", "label", "enabled", "divider", "trailing"}] of the bar's more menu.
    Q_INVOKABLE QVariantList moreMenuItems() const;
    Q_INVOKABLE void handleTabBarMoreMenu(const QString& value);
    // [{"value", "icon", "label", "shortcut", "gap"}] of a tab's context menu.
    Q_INVOKABLE QVariantList tabContextMenuItems(int index) const;
    // The menu's choice for the tab of note `file`, wherever that tab is now.
    Q_INVOKABLE void runTabContextAction(const QString& file, const QString& value);
    // Where the 240 × 220 context menu opens for a pointer in a screen.
    Q_INVOKABLE static QPointF tabContextMenuPosition(QPointF pointer, QSizeF screen);
    // [{"title", "active", "dirty"}] of the opened-notes dialog.
    Q_INVOKABLE QVariantList openedTabsList() const;

Q_SIGNALS:
    void changed();

private:
    HomePageTabsContext& tabs_;
    TabPreviewController* preview_ = nullptr;
    KeyedListModel* tabModel_ = nullptr;
};
