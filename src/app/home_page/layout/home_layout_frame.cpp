#include "app/home_page/layout/home_layout_frame.h"

#include "app/home_page/layout/home_layout_context.h"
#include "app/home_page/layout/home_layout_prefs.h"
#include "app/home_page/layout/layout_rules.h"
#include "app/home_page/layout/mobile_bars.h"
#include "ui/sidebar/activity_item.h"

#include <utility>

HomeLayoutFrame::HomeLayoutFrame(HomeLayoutContext& context) : context_(context) {}

void HomeLayoutFrame::setSidebarCollapsed(bool collapsed) {
    if (collapsed == sidebarCollapsed_) return;
    sidebarCollapsed_ = collapsed;
    Q_EMIT sidebarCollapsedChanged();
}

void HomeLayoutFrame::toggleSidebar() {
    setSidebarCollapsed(!sidebarCollapsed_);
    if (!sidebarCollapsed_ && focusMode_) setFocusMode(false);
    context_.prefs().saveNavPrefs();
}

void HomeLayoutFrame::frameLaidOut(double width) {
    frameWidth_ = width;
    const bool narrow = !layout_rules::isWide(width);
    if (narrow == narrowLayout_) return;
    narrowLayout_ = narrow;
    // A switch to the narrow frame starts with the editor pane in front.
    if (narrow && !sidebarCollapsed_) setSidebarCollapsed(true);
    Q_EMIT narrowLayoutChanged();
    // The list pane covering the editor ends focus mode.
    if (narrow && !sidebarCollapsed_ && focusMode_) setFocusMode(false);
}

void HomeLayoutFrame::setSidebarWidth(double width) {
    const double clamped = layout_rules::clampSidebarWidth(width);
    if (clamped == sidebarWidth_) return;
    sidebarWidth_ = clamped;
    Q_EMIT sidebarWidthChanged();
}

void HomeLayoutFrame::widenSidebarForEditing() {
    if (!widthBeforeEditing_) widthBeforeEditing_ = sidebarWidth_;
    if (frameWidth_ > 0) setSidebarWidth(frameWidth_);
}

void HomeLayoutFrame::restoreSidebarAfterEditing() {
    if (!widthBeforeEditing_) return;
    setSidebarWidth(*std::exchange(widthBeforeEditing_, std::nullopt));
}

void HomeLayoutFrame::sidebarDragUpdate(double dx) { setSidebarWidth(sidebarWidth_ + dx); }

void HomeLayoutFrame::sidebarDragEnd() { context_.prefs().saveNavPrefs(); }

void HomeLayoutFrame::setFocusMode(bool on) {
    if (on == focusMode_) return;
    focusMode_ = on;
    Q_EMIT focusModeChanged();
}

void HomeLayoutFrame::toggleFocusMode() {
    if (focusMode_) {
        setFocusMode(false);
        if (savedSidebarCollapsed_) setSidebarCollapsed(*savedSidebarCollapsed_);
        savedSidebarCollapsed_.reset();
    } else {
        savedSidebarCollapsed_ = sidebarCollapsed_;
        setSidebarCollapsed(true);
        setFocusMode(true);
    }
}

bool HomeLayoutFrame::listPaneReleased(double value, double velocity) {
    if (layout_rules::listPaneStaysOpen(value, velocity)) return true;
    setSidebarCollapsed(true);
    return false;
}

bool HomeLayoutFrame::edgeSwipeEnded(bool leftEdge, bool rightEdge, double velocity, double value) {
    switch (layout_rules::edgeSwipeEnd(leftEdge, rightEdge, velocity, value)) {
    case layout_rules::SwipeEnd::openList:
        setSidebarCollapsed(false);
        if (focusMode_) setFocusMode(false);
        return true;
    case layout_rules::SwipeEnd::toggleToolbox:
        context_.toggleToolbox();
        return false;
    case layout_rules::SwipeEnd::closeList:
        return false;
    }
    return false;
}

void HomeLayoutFrame::setExpandedReminderKey(const QString& key) {
    if (key == expandedReminderKey_) return;
    expandedReminderKey_ = key;
    Q_EMIT expandedReminderKeyChanged();
}

void HomeLayoutFrame::takeStored(bool sidebarCollapsed, double sidebarWidth) {
    sidebarCollapsed_ = sidebarCollapsed;
    sidebarWidth_ = layout_rules::clampSidebarWidth(sidebarWidth);
}

bool HomeLayoutFrame::isWide(double width) const { return layout_rules::isWide(width); }
bool HomeLayoutFrame::headerCompact(double width) const { return layout_rules::headerCompact(width); }
double HomeLayoutFrame::filterPanelMaxHeight(double available) const { return layout_rules::filterPanelMaxHeight(available); }
double HomeLayoutFrame::scrimOpacity(double value) const { return layout_rules::scrimOpacity(value); }
bool HomeLayoutFrame::leftEdgeSwipeStart(double x) const { return layout_rules::leftEdgeSwipeStart(x); }
bool HomeLayoutFrame::rightEdgeSwipeStart(double x, double width) const {
    return layout_rules::rightEdgeSwipeStart(x, width, false);
}

bool HomeLayoutFrame::mobileItemSelected(const QString& item, const QString& current, bool collapsed) const {
    const auto a = activityItemFromName(item);
    const auto c = activityItemFromName(current);
    return a && c && mobile_bars::itemSelected(*a, *c, collapsed);
}

bool HomeLayoutFrame::mobileAccessoryShown(bool collapsed, const QString& current, int listed) const {
    const auto c = activityItemFromName(current);
    return c && mobile_bars::accessoryShown(collapsed, *c, listed);
}

double HomeLayoutFrame::mobileBarHeight(bool accessory) const { return mobile_bars::bottomBarHeight(accessory); }
