// The layout's side of what its owners see of it.
#include "app/home_page/layout/home_layout_context.h"

#include "app/home_page/layout/home_layout.h"
#include "app/home_page/layout/home_layout_frame.h"
#include "app/home_page/layout/home_layout_prefs.h"
#include "app/home_page/layout/home_layout_welcome.h"

HomePageContext& HomeLayoutContext::page() const { return layout_.context(); }
ExplorerState& HomeLayoutContext::explorer() const { return *layout_.explorer_; }
HomeLayoutPeers& HomeLayoutContext::peers() const { return *layout_.peers_; }
std::weak_ptr<bool> HomeLayoutContext::alive() const { return layout_.alive_; }

HomeLayoutFrame& HomeLayoutContext::frame() const { return *layout_.frame_; }
HomeLayoutPrefs& HomeLayoutContext::prefs() const { return *layout_.prefs_; }
HomeLayoutWelcome& HomeLayoutContext::welcome() const { return *layout_.welcome_; }

layout_rules::ListView HomeLayoutContext::listView() const { return layout_.listView(); }
ActivityItem HomeLayoutContext::activity() const { return layout_.activity_; }

QList<std::shared_ptr<NoteEntry>> HomeLayoutContext::baseNotes() const { return layout_.baseNotes(); }
QList<std::shared_ptr<NoteEntry>> HomeLayoutContext::shownNotes() const { return layout_.shownNotes(); }

QList<std::shared_ptr<NoteEntry>> HomeLayoutContext::titleOrder(QList<std::shared_ptr<NoteEntry>> notes) const {
    return layout_.titleOrder(std::move(notes));
}

QList<std::shared_ptr<NoteEntry>> HomeLayoutContext::boardOrder(QList<std::shared_ptr<NoteEntry>> notes) const {
    return layout_.boardOrder(std::move(notes));
}

void HomeLayoutContext::refreshLists() { layout_.refreshLists(); }
void HomeLayoutContext::scheduleRefresh() { layout_.scheduleRefresh(); }
void HomeLayoutContext::openNote(const QString& file) { layout_.openNote(file); }

void HomeLayoutContext::openFilterView() {
    if (layout_.activity_ != ActivityItem::library) {
        layout_.activity_ = ActivityItem::library;
        Q_EMIT layout_.navigationChanged();
    }
    layout_.setExplorerSubView(ExplorerSubView::filter);
}

void HomeLayoutContext::setWelcomeFocus(bool panelEnabled, bool panelExpanded, bool focusStackCollapsed) {
    layout_.setWelcomeFocus(panelEnabled, panelExpanded, focusStackCollapsed);
}

void HomeLayoutContext::toggleToolbox() { layout_.toggleToolbox(); }

library::NavState HomeLayoutContext::navState() const {
    const HomeLayout& l = layout_;
    library::NavState s;
    s.activeActivity = l.activity_;
    s.navDimension = l.navDimension_;
    s.listMode = l.listMode_;
    for (auto it = l.viewPrefs_.cbegin(); it != l.viewPrefs_.cend(); ++it) s.setViewPref(it.key(), it.value());
    s.quickFilterExpanded = l.welcome_->quickFilterExpanded();
    s.focusStackCollapsed = l.welcome_->focusStackCollapsed();
    s.focusStackCollapsedSet = l.welcome_->focusStackCollapsedSet();
    s.searchBarHidden = l.searchBarHidden_;
    s.sidebarCollapsed = l.frame_->sidebarCollapsed();
    s.sidebarWidth = l.frame_->sidebarWidth();
    return s;
}

void HomeLayoutContext::applyNavState(const library::NavState& s) {
    HomeLayout& l = layout_;
    l.activity_ = s.activeActivity;
    l.navDimension_ = s.navDimension;
    l.viewPrefs_.clear();
    for (const auto& [d, m] : s.viewPrefs) l.viewPrefs_.insert(d, m);
    l.listMode_ = s.listMode;
    l.welcome_->setQuickFilterExpanded(s.quickFilterExpanded);
    l.welcome_->setFocusStackCollapsed(s.focusStackCollapsed);
    l.welcome_->setFocusStackCollapsedSet(s.focusStackCollapsedSet);
    l.searchBarHidden_ = s.searchBarHidden;
    l.frame_->takeStored(s.sidebarCollapsed, s.sidebarWidth);
}

void HomeLayoutContext::navStateApplied() {
    HomeLayout& l = layout_;
    Q_EMIT l.navigationChanged();
    Q_EMIT l.searchBarHiddenChanged();
    Q_EMIT l.frame_->sidebarCollapsedChanged();
    Q_EMIT l.frame_->sidebarWidthChanged();
    l.setListTopInsetInputsChanged();
    l.scheduleRefresh();
}
