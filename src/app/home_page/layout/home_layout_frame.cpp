// The layout's frame (the sidebar, the narrow layout, focus mode, the list
// pane's swipes), its navigation preferences and its steps in the page's
// start and end.
#include "app/home_page/home_page_context.h"
#include "app/home_page/layout/home_layout.h"
#include "app/notes_app.h"
#include "core/app_settings/settings_service.h"
#include "core/library/nav_prefs.h"
#include "widgets/editor_pane/editor_pane_state.h"
#include "widgets/editor_pane/editor_pane_toolbox.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QtCore/QDebug>
#include <QtCore/QFuture>

#include <exception>
#include <memory>
#include <utility>

// ---- Frame -------------------------------------------------------------------

void HomeLayout::setSidebarCollapsed(bool collapsed) {
    if (collapsed == sidebarCollapsed_) return;
    sidebarCollapsed_ = collapsed;
    Q_EMIT sidebarCollapsedChanged();
}

void HomeLayout::toggleSidebar() {
    setSidebarCollapsed(!sidebarCollapsed_);
    if (!sidebarCollapsed_ && focusMode_) setFocusMode(false);
    saveNavPrefs();
}

void HomeLayout::frameLaidOut(double width) {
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

void HomeLayout::setSidebarWidth(double width) {
    const double clamped = layout_rules::clampSidebarWidth(width);
    if (clamped == sidebarWidth_) return;
    sidebarWidth_ = clamped;
    Q_EMIT sidebarWidthChanged();
}

void HomeLayout::widenSidebarForEditing() {
    if (!widthBeforeEditing_) widthBeforeEditing_ = sidebarWidth_;
    if (frameWidth_ > 0) setSidebarWidth(frameWidth_);
}

void HomeLayout::restoreSidebarAfterEditing() {
    if (!widthBeforeEditing_) return;
    setSidebarWidth(*std::exchange(widthBeforeEditing_, std::nullopt));
}

void HomeLayout::sidebarDragUpdate(double dx) { setSidebarWidth(sidebarWidth_ + dx); }

void HomeLayout::sidebarDragEnd() { saveNavPrefs(); }

void HomeLayout::setFocusMode(bool on) {
    if (on == focusMode_) return;
    focusMode_ = on;
    Q_EMIT focusModeChanged();
}

void HomeLayout::toggleFocusMode() {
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

bool HomeLayout::listPaneReleased(double value, double velocity) {
    if (layout_rules::listPaneStaysOpen(value, velocity)) return true;
    setSidebarCollapsed(true);
    return false;
}

bool HomeLayout::edgeSwipeEnded(bool leftEdge, bool rightEdge, double velocity, double value) {
    switch (layout_rules::edgeSwipeEnd(leftEdge, rightEdge, velocity, value)) {
    case layout_rules::SwipeEnd::openList:
        setSidebarCollapsed(false);
        if (focusMode_) setFocusMode(false);
        return true;
    case layout_rules::SwipeEnd::toggleToolbox:
        if (toggleToolbox_) toggleToolbox_();
        return false;
    case layout_rules::SwipeEnd::closeList:
        return false;
    }
    return false;
}

// ---- Preferences ---------------------------------------------------------------

Json HomeLayout::navPrefsJson() const {
    Json prefs = navPrefs_.is_object() ? navPrefs_ : Json::object();
    prefs["lastDimension"] = navDimensionName(navDimension_).toStdString();
    prefs["lastActivity"] = activityItemName(activity_).toStdString();
    Json views = Json::object();
    for (NavDimension d : {NavDimension::all, NavDimension::time, NavDimension::tags, NavDimension::topics}) {
        if (d == navDimension_) {
            views[navDimensionName(d).toStdString()] = listModeName(listMode_).toStdString();
        } else if (viewPrefs_.contains(d)) {
            views[navDimensionName(d).toStdString()] = listModeName(viewPrefs_.value(d)).toStdString();
        }
    }
    prefs["viewPrefs"] = views;
    if (focusStackCollapsedSet_) prefs["focusStackCollapsed"] = focusStackCollapsed_;
    prefs["quickFilterExpanded"] = quickFilterExpanded_;
    prefs["searchBarHidden"] = searchBarHidden_;
    prefs["sidebarCollapsed"] = sidebarCollapsed_;
    // The agenda's edit mode widens it only while it lasts.
    prefs["sidebarWidth"] = widthBeforeEditing_.value_or(sidebarWidth_);
    prefs["toolboxOpen"] = toolboxOpen_;
    const EditorPaneState* active = peers_->activeEditor();
    prefs["toolboxTab"] = active ? active->part<EditorPaneToolbox>()->tabIndex() : restoredToolboxTab_.value_or(int(context().pageSettings().toolboxLastTab));
    return prefs;
}

void HomeLayout::recordToolboxOpen(bool open) {
    if (toolboxOpen_ == open) return;
    toolboxOpen_ = open;
    saveNavPrefs();
}

void HomeLayout::markToolboxSwipeHintShown() {
    toolboxSwipeHintPending_ = false;
    if (!navPrefs_.is_object()) navPrefs_ = Json::object();
    navPrefs_["toolboxSwipeHintShown"] = true;
    saveNavPrefs();
}

void HomeLayout::afterLibraryScan() {
    if (!reopenToolbox_) return;
    reopenToolbox_ = false;
    EditorPaneState* active = peers_->activeEditor();
    if (!active) return;
    // The pane may have been made before the preferences were read.
    active->part<EditorPaneToolbox>()->controller()->switchTab(restoredToolboxTab_.value_or(int(context().pageSettings().toolboxLastTab)));
    active->part<EditorPaneToolbox>()->openToolbox();
}

void HomeLayout::applyNavPrefs(const Json& prefs) {
    if (!prefs.is_object()) return;
    // Keys of other concerns (the toolbox's) stay for the next save.
    navPrefs_ = prefs;
    library::NavState s;
    s.activeActivity = activity_;
    s.navDimension = navDimension_;
    s.listMode = listMode_;
    for (auto it = viewPrefs_.cbegin(); it != viewPrefs_.cend(); ++it) s.setViewPref(it.key(), it.value());
    s.quickFilterExpanded = quickFilterExpanded_;
    s.focusStackCollapsed = focusStackCollapsed_;
    s.searchBarHidden = searchBarHidden_;
    s.sidebarCollapsed = sidebarCollapsed_;
    s.sidebarWidth = sidebarWidth_;
    const QString today = context().services().clock->nowLocal().date().toString(Qt::ISODate);
    const bool welcomeEnabled = context().pageSettings().enableWelcomePanel;
    const library::NavLoadEffects effects = library::loadNavPrefs(prefs, s, today, welcomeEnabled);
    if (s.lastWelcomePanelDate) navPrefs_["lastWelcomePanelDate"] = s.lastWelcomePanelDate->toStdString();
    activity_ = s.activeActivity;
    navDimension_ = s.navDimension;
    viewPrefs_.clear();
    for (const auto& [d, m] : s.viewPrefs) viewPrefs_.insert(d, m);
    listMode_ = s.listMode;
    quickFilterExpanded_ = s.quickFilterExpanded;
    focusStackCollapsed_ = s.focusStackCollapsed;
    focusStackCollapsedSet_ = s.focusStackCollapsedSet;
    searchBarHidden_ = s.searchBarHidden;
    sidebarCollapsed_ = s.sidebarCollapsed;
    sidebarWidth_ = layout_rules::clampSidebarWidth(s.sidebarWidth);
    // The panes made from now on start on the stored tab.
    if (const auto it = prefs.find("toolboxTab"); it != prefs.end() && it->is_number()) {
        AppSettings next = context().pageSettings();
        next.toolboxLastTab = s.toolboxLastTab;
        context().setPageSettings(next);
        restoredToolboxTab_ = s.toolboxLastTab;
    }
    toolboxOpen_ = s.reopenToolbox;
    reopenToolbox_ = s.reopenToolbox;
    toolboxSwipeHintPending_ = s.toolboxSwipeHintPending;
    Q_EMIT navigationChanged();
    Q_EMIT searchBarHiddenChanged();
    Q_EMIT sidebarCollapsedChanged();
    Q_EMIT sidebarWidthChanged();
    setListTopInsetInputsChanged();
    scheduleRefresh();
    // Saved after the first frame when read before it: the launch's own
    // read of the settings file queues behind a write, and its syncs.
    if (effects.saveNow) {
        if (context().awaitsFirstFrame())
            stampSavePending_ = true;
        else
            saveNavPrefs();
    }
    if (s.welcomePanelExpanded) showWelcomePanel(true);
    if (effects.startWelcomeCollapse || effects.startCrossDayCheck) armWelcomeTimers(effects.startWelcomeCollapse);
}

QCoro::Task<void> HomeLayout::loadNavPrefs() {
    std::weak_ptr<bool> alive = alive_;
    SettingsService& store = context().app().settingsStore();
    // Whether the day's welcome shows is the user's setting: the preferences
    // are applied once the settings are in, which a launch reads meanwhile.
    QFuture<void> settingsLoaded = context().app().whenLoaded();
    Json ui;
    try {
        ui = co_await store.loadUiAndEditor();
    } catch (...) {
        qWarning().noquote() << "[HomeLayout] navigation preferences could not be read:"
                             << failureMessage(std::current_exception());
        co_return;
    }
    co_await settingsLoaded;
    if (alive.expired() || !ui.is_object()) co_return;
    // A first start has no preferences yet, and still greets the day.
    auto it = ui.find("navPrefs");
    applyNavPrefs(it != ui.end() && it->is_object() ? *it : Json::object());
}

QCoro::Task<void> HomeLayout::saveNavPrefs() {
    SettingsService& store = context().app().settingsStore();
    Json changed = Json::object();
    changed["navPrefs"] = navPrefsJson();
    navPrefs_ = changed["navPrefs"];
    try {
        co_await store.saveUiAndEditor(std::move(changed));
    } catch (...) {
        qWarning().noquote() << "[HomeLayout] navigation preferences could not be saved:"
                             << failureMessage(std::current_exception());
    }
}

void HomeLayout::initStep(HomeInitStep step) {
    if (step != HomeInitStep::navigation) return;
    navDimension_ = NavDimension::all;
    listMode_ = ListMode::titles;
    loadNavPrefs();
}

void HomeLayout::firstFrameStep(HomeFrameStep step) {
    if (step != HomeFrameStep::heavyInit || !std::exchange(stampSavePending_, false)) return;
    saveNavPrefs();
}

void HomeLayout::disposeStep(HomeDisposeStep step) {
    if (step != HomeDisposeStep::timers) return;
    searchDebounce_.reset();
    semanticDebounce_.reset();
    welcomeCollapse_.reset();
    dayCheck_.reset();
}
