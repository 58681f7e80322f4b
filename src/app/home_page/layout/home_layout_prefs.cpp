#include "app/home_page/layout/home_layout_prefs.h"

#include "app/home_page/home_page_context.h"
#include "app/home_page/layout/home_layout_context.h"
#include "app/home_page/layout/home_layout_frame.h"
#include "app/home_page/layout/home_layout_peers.h"
#include "app/home_page/layout/home_layout_welcome.h"
#include "app/notes_app.h"
#include "core/app_settings/settings_service.h"
#include "core/library/nav_prefs.h"
#include "ui/sidebar/activity_item.h"
#include "utils/errors.h"
#include "widgets/editor_pane/editor_pane_state.h"
#include "widgets/editor_pane/editor_pane_toolbox.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDebug>
#include <QtCore/QFuture>

#include <exception>
#include <utility>

using library::NavDimension;

HomeLayoutPrefs::HomeLayoutPrefs(HomeLayoutContext& context) : context_(context) {}

Json HomeLayoutPrefs::navPrefsJson() const {
    const library::NavState s = context_.navState();
    Json prefs = navPrefs_.is_object() ? navPrefs_ : Json::object();
    prefs["lastDimension"] = library::navDimensionName(s.navDimension).toStdString();
    prefs["lastActivity"] = activityItemName(s.activeActivity).toStdString();
    Json views = Json::object();
    for (NavDimension d : {NavDimension::all, NavDimension::time, NavDimension::tags, NavDimension::topics}) {
        if (d == s.navDimension) {
            views[library::navDimensionName(d).toStdString()] = library::listModeName(s.listMode).toStdString();
        } else if (const auto mode = s.viewPrefFor(d)) {
            views[library::navDimensionName(d).toStdString()] = library::listModeName(*mode).toStdString();
        }
    }
    prefs["viewPrefs"] = views;
    if (s.focusStackCollapsedSet) prefs["focusStackCollapsed"] = s.focusStackCollapsed;
    prefs["quickFilterExpanded"] = s.quickFilterExpanded;
    prefs["searchBarHidden"] = s.searchBarHidden;
    prefs["sidebarCollapsed"] = s.sidebarCollapsed;
    // The agenda's edit mode widens it only while it lasts.
    prefs["sidebarWidth"] = context_.frame().sidebarWidthToKeep();
    prefs["toolboxOpen"] = toolboxOpen_;
    const EditorPaneState* active = context_.peers().activeEditor();
    prefs["toolboxTab"] = active ? active->part<EditorPaneToolbox>()->tabIndex()
                                 : restoredToolboxTab_.value_or(int(context_.page().pageSettings().toolboxLastTab));
    return prefs;
}

void HomeLayoutPrefs::recordToolboxOpen(bool open) {
    if (toolboxOpen_ == open) return;
    toolboxOpen_ = open;
    saveNavPrefs();
}

void HomeLayoutPrefs::markToolboxSwipeHintShown() {
    toolboxSwipeHintPending_ = false;
    if (!navPrefs_.is_object()) navPrefs_ = Json::object();
    navPrefs_["toolboxSwipeHintShown"] = true;
    saveNavPrefs();
}

void HomeLayoutPrefs::afterLibraryScan() {
    if (!reopenToolbox_) return;
    reopenToolbox_ = false;
    EditorPaneState* active = context_.peers().activeEditor();
    if (!active) return;
    // The pane may have been made before the preferences were read.
    active->part<EditorPaneToolbox>()->controller()->switchTab(
        restoredToolboxTab_.value_or(int(context_.page().pageSettings().toolboxLastTab)));
    active->part<EditorPaneToolbox>()->openToolbox();
}

bool HomeLayoutPrefs::stampWelcomeDay(const QString& today) {
    if (json::str(navPrefs_, "lastWelcomePanelDate") == today) return false;
    navPrefs_["lastWelcomePanelDate"] = today.toStdString();
    saveNavPrefs();
    return true;
}

void HomeLayoutPrefs::applyNavPrefs(const Json& prefs) {
    if (!prefs.is_object()) return;
    HomePageContext& page = context_.page();
    // Keys of other concerns (the toolbox's) stay for the next save.
    navPrefs_ = prefs;
    library::NavState s = context_.navState();
    // Whether the fold was ever stored is the file's to say.
    s.focusStackCollapsedSet = false;
    const QString today = page.services().clock->nowLocal().date().toString(Qt::ISODate);
    const bool welcomeEnabled = page.pageSettings().enableWelcomePanel;
    const library::NavLoadEffects effects = library::loadNavPrefs(prefs, s, today, welcomeEnabled);
    if (s.lastWelcomePanelDate) navPrefs_["lastWelcomePanelDate"] = s.lastWelcomePanelDate->toStdString();
    context_.applyNavState(s);
    // The panes made from now on start on the stored tab.
    if (const auto it = prefs.find("toolboxTab"); it != prefs.end() && it->is_number()) {
        AppSettings next = page.pageSettings();
        next.toolboxLastTab = s.toolboxLastTab;
        page.setPageSettings(next);
        restoredToolboxTab_ = s.toolboxLastTab;
    }
    toolboxOpen_ = s.reopenToolbox;
    reopenToolbox_ = s.reopenToolbox;
    toolboxSwipeHintPending_ = s.toolboxSwipeHintPending;
    context_.navStateApplied();
    // Saved after the first frame when read before it: the launch's own
    // read of the settings file queues behind a write, and its syncs.
    if (effects.saveNow) {
        if (page.awaitsFirstFrame())
            stampSavePending_ = true;
        else
            saveNavPrefs();
    }
    HomeLayoutWelcome& welcome = context_.welcome();
    if (s.welcomePanelExpanded) welcome.showWelcomePanel(true);
    if (effects.startWelcomeCollapse || effects.startCrossDayCheck) welcome.armWelcomeTimers(effects.startWelcomeCollapse);
}

void HomeLayoutPrefs::saveHeldStamp() {
    if (std::exchange(stampSavePending_, false)) saveNavPrefs();
}

QCoro::Task<void> HomeLayoutPrefs::loadNavPrefs() {
    std::weak_ptr<bool> alive = context_.alive();
    NotesApp& app = context_.page().app();
    SettingsService& store = app.settingsStore();
    // Whether the day's welcome shows is the user's setting: the preferences
    // are applied once the settings are in, which a launch reads meanwhile.
    QFuture<void> settingsLoaded = app.whenLoaded();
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

QCoro::Task<void> HomeLayoutPrefs::saveNavPrefs() {
    SettingsService& store = context_.page().app().settingsStore();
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
