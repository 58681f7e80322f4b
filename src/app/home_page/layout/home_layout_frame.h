#pragma once
// The frame around the editor area: the sidebar (collapsed, its width, the
// drag on its edge), the narrow layout and its list pane's swipes, focus
// mode, and the rules the frame's views ask. The views reach it as the
// layout's `frame`.
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class HomeLayoutContext;

class HomeLayoutFrame : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the home layout")
    Q_PROPERTY(bool sidebarCollapsed READ sidebarCollapsed NOTIFY sidebarCollapsedChanged)
    Q_PROPERTY(bool narrowLayout READ narrowLayout NOTIFY narrowLayoutChanged)
    // The reminder card whose action row is open below 635 px (the agenda's
    // and the calendar's cards share it); empty for none.
    Q_PROPERTY(QString expandedReminderKey READ expandedReminderKey WRITE setExpandedReminderKey NOTIFY expandedReminderKeyChanged)
    Q_PROPERTY(double sidebarWidth READ sidebarWidth NOTIFY sidebarWidthChanged)
    Q_PROPERTY(bool focusMode READ focusMode NOTIFY focusModeChanged)

public:
    explicit HomeLayoutFrame(HomeLayoutContext& context);

    bool sidebarCollapsed() const { return sidebarCollapsed_; }
    Q_INVOKABLE void setSidebarCollapsed(bool collapsed);
    // The collapse toggle over the editor area; expanding ends focus mode.
    Q_INVOKABLE void toggleSidebar();
    bool narrowLayout() const { return narrowLayout_; }
    QString expandedReminderKey() const { return expandedReminderKey_; }
    void setExpandedReminderKey(const QString& key);
    // After a frame of the given width: the narrow flag follows, and turning
    // narrow brings the editor pane to the front.
    Q_INVOKABLE void frameLaidOut(double width);
    // The width of the last frame laid out; 0 before the first.
    double frameWidth() const { return frameWidth_; }
    double sidebarWidth() const { return sidebarWidth_; }
    // The width the preferences keep: the one before the agenda's edit mode while it lasts.
    double sidebarWidthToKeep() const { return widthBeforeEditing_.value_or(sidebarWidth_); }
    // The agenda's edit mode: the sidebar takes the window's width (240 to
    // 800) and, after it, the width it had before, whatever it was set to
    // meanwhile.
    void widenSidebarForEditing();
    void restoreSidebarAfterEditing();
    Q_INVOKABLE void sidebarDragUpdate(double dx);
    Q_INVOKABLE void sidebarDragEnd();
    bool focusMode() const { return focusMode_; }
    void setFocusMode(bool on);
    Q_INVOKABLE void toggleFocusMode();
    // The narrow list pane let go at `value` (0..1) with `velocity` px/s;
    // answers whether it stays open.
    Q_INVOKABLE bool listPaneReleased(double value, double velocity);
    // An edge swipe over the editor pane ended; answers whether the list
    // pane opens.
    Q_INVOKABLE bool edgeSwipeEnded(bool leftEdge, bool rightEdge, double velocity, double value);
    // The stored values, taken without a signal (the preferences tell the views after).
    void takeStored(bool sidebarCollapsed, double sidebarWidth);

    // Helpers for the views.
    Q_INVOKABLE bool isWide(double width) const;
    Q_INVOKABLE bool headerCompact(double width) const;
    Q_INVOKABLE double filterPanelMaxHeight(double available) const;
    Q_INVOKABLE double scrimOpacity(double value) const;
    Q_INVOKABLE bool leftEdgeSwipeStart(double x) const;
    Q_INVOKABLE bool rightEdgeSwipeStart(double x, double width) const;
    // The narrow layout's bottom bar, bound with the values they read, so bindings follow them.
    Q_INVOKABLE bool mobileItemSelected(const QString& item, const QString& current, bool collapsed) const;
    Q_INVOKABLE bool mobileAccessoryShown(bool collapsed, const QString& current, int listed) const;
    Q_INVOKABLE double mobileBarHeight(bool accessory) const;

Q_SIGNALS:
    void sidebarCollapsedChanged();
    void narrowLayoutChanged();
    void expandedReminderKeyChanged();
    void sidebarWidthChanged();
    void focusModeChanged();

private:
    void setSidebarWidth(double width);

    HomeLayoutContext& context_;
    bool sidebarCollapsed_ = false;
    bool narrowLayout_ = false;
    QString expandedReminderKey_;
    double sidebarWidth_ = 380.0;
    std::optional<double> widthBeforeEditing_;
    double frameWidth_ = 0.0;
    bool focusMode_ = false;
    std::optional<bool> savedSidebarCollapsed_;
};
