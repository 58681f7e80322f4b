#pragma once
// The explorer's navigation state (activity, dimension, list mode, sidebar
// and panel flags) and its saved form, the "navPrefs" object of the
// "ui_editor" settings section. Filters, the search text, the sort order and
// focus mode are never saved.
#include "utils/json.h"

#include <QtCore/QDate>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <optional>

namespace library {

enum class NavDimension { all, time, tags, topics };
enum class ListMode { flat, dateTree, tagTree, calendar, titles, topicBoard, topicTimeline, agenda, cardGrid };
enum class ExplorerSubView { main, filter };
enum class TagSubView { hierarchy, facet, usage };
enum class ActivityItem { library, calendar, tags, topics, graph, more };

QString navDimensionName(NavDimension d);
std::optional<NavDimension> navDimensionFromName(const QString& name);
QString listModeName(ListMode m);
std::optional<ListMode> listModeFromName(const QString& name);
QString activityName(ActivityItem a);
std::optional<ActivityItem> activityFromName(const QString& name);

NavDimension dimensionOf(ActivityItem a);
ListMode defaultListMode(NavDimension d);

struct NavState {
    NavDimension navDimension = NavDimension::all;
    ListMode listMode = ListMode::titles;
    ActivityItem activeActivity = ActivityItem::library;
    ExplorerSubView explorerSubView = ExplorerSubView::main;
    TagSubView tagSubView = TagSubView::hierarchy;
    // Insertion order matters for the saved object.
    QList<QPair<NavDimension, ListMode>> viewPrefs;
    bool quickFilterExpanded = true;
    bool focusStackCollapsed = true;
    bool focusStackCollapsedSet = false;
    bool welcomePanelExpanded = false;
    std::optional<QString> lastWelcomePanelDate;
    bool searchBarHidden = false;
    bool sidebarCollapsed = false;
    double sidebarWidth = 380.0;
    bool toolboxOpen = false;
    bool sidebarRestored = false;
    bool reopenToolbox = false;
    bool toolboxSwipeHintPending = false;
    bool focusMode = false;
    std::optional<bool> sidebarCollapsedBeforeFocus;
    int toolboxLastTab = 0;

    std::optional<ListMode> viewPrefFor(NavDimension d) const;
    void setViewPref(NavDimension d, ListMode m);
    ListMode listModeFor(NavDimension d) const { return viewPrefFor(d).value_or(defaultListMode(d)); }
};

// What a load asks of the page besides the state it set.
struct NavLoadEffects {
    bool saveNow = false;              // the automatic welcome expansion stamped today
    bool startWelcomeCollapse = false; // restart the 300 s auto-collapse
    bool startCrossDayCheck = false;   // the welcome panel is enabled
};

// Applies a stored "navPrefs" value in its fixed order. A value of the wrong
// type ends the loading at that step; what was applied before stays.
// `today` is the local date, "YYYY-MM-DD".
NavLoadEffects loadNavPrefs(const Json& prefs, NavState& state, const QString& today, bool welcomePanelEnabled);
// The whole object to save. `toolboxTab` is the active pane's tab, when one is open.
Json saveNavPrefs(const NavState& state, std::optional<int> toolboxTab = std::nullopt);

// Navigation steps; each returns whether the prefs need saving.
bool switchToDimension(NavState& state, NavDimension d);
bool switchToListMode(NavState& state, ListMode m);
void jumpToLibraryTitlesList(NavState& state);
void toggleFocusMode(NavState& state);
// A tick of the day check: a new local day expands the welcome panel.
bool crossDayTick(NavState& state, const QString& today);

}  // namespace library
