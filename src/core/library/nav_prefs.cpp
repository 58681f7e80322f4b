#include "core/library/nav_prefs.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tessik::detail_nav_prefs {

using namespace library;

constexpr std::array<const char*, 4> kDimensions{"all", "time", "tags", "topics"};
constexpr std::array<const char*, 9> kListModes{"flat",       "dateTree",      "tagTree", "calendar", "titles",
                                                "topicBoard", "topicTimeline", "agenda",  "cardGrid"};
constexpr std::array<const char*, 6> kActivities{"library", "calendar", "tags", "topics", "graph", "more"};

template <size_t N>
std::optional<int> indexOf(const std::array<const char*, N>& names, const QString& name) {
    for (size_t i = 0; i < N; ++i) {
        if (name == QLatin1String(names[i])) return static_cast<int>(i);
    }
    return std::nullopt;
}

// Thrown to end a load at a value of the wrong type.
struct Stop {};

const Json* member(const Json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

bool boolOf(const Json& v) {
    if (!v.is_boolean()) throw Stop{};
    return v.get<bool>();
}

QString stringOf(const Json& v) {
    if (!v.is_string()) throw Stop{};
    return json::toQ(v.get<std::string>());
}

double numberOf(const Json& v) {
    if (!v.is_number()) throw Stop{};
    return v.get<double>();
}

}  // namespace tessik::detail_nav_prefs

namespace library {

namespace dnp = tessik::detail_nav_prefs;

QString navDimensionName(NavDimension d) { return QLatin1String(dnp::kDimensions[static_cast<size_t>(d)]); }
std::optional<NavDimension> navDimensionFromName(const QString& name) {
    if (auto i = dnp::indexOf(dnp::kDimensions, name)) return static_cast<NavDimension>(*i);
    return std::nullopt;
}
QString listModeName(ListMode m) { return QLatin1String(dnp::kListModes[static_cast<size_t>(m)]); }
std::optional<ListMode> listModeFromName(const QString& name) {
    if (auto i = dnp::indexOf(dnp::kListModes, name)) return static_cast<ListMode>(*i);
    return std::nullopt;
}
QString activityName(ActivityItem a) { return QLatin1String(dnp::kActivities[static_cast<size_t>(a)]); }
std::optional<ActivityItem> activityFromName(const QString& name) {
    if (auto i = dnp::indexOf(dnp::kActivities, name)) return static_cast<ActivityItem>(*i);
    return std::nullopt;
}

NavDimension dimensionOf(ActivityItem a) {
    switch (a) {
        case ActivityItem::calendar: return NavDimension::time;
        case ActivityItem::tags: return NavDimension::tags;
        case ActivityItem::topics: return NavDimension::topics;
        default: return NavDimension::all;
    }
}

ListMode defaultListMode(NavDimension d) {
    switch (d) {
        case NavDimension::time: return ListMode::calendar;
        case NavDimension::tags: return ListMode::tagTree;
        case NavDimension::topics: return ListMode::topicBoard;
        default: return ListMode::titles;
    }
}

std::optional<ListMode> NavState::viewPrefFor(NavDimension d) const {
    for (const auto& [dim, mode] : viewPrefs) {
        if (dim == d) return mode;
    }
    return std::nullopt;
}

void NavState::setViewPref(NavDimension d, ListMode m) {
    for (auto& [dim, mode] : viewPrefs) {
        if (dim == d) {
            mode = m;
            return;
        }
    }
    viewPrefs.push_back({d, m});
}

NavLoadEffects loadNavPrefs(const Json& prefs, NavState& s, const QString& today, bool welcomePanelEnabled) {
    NavLoadEffects fx;
    if (!prefs.is_object()) return fx;
    try {
        const Json* lastActivity = dnp::member(prefs, "lastActivity");
        const Json* lastDimension = dnp::member(prefs, "lastDimension");
        if (lastActivity) {
            ActivityItem a = activityFromName(dnp::stringOf(*lastActivity)).value_or(ActivityItem::library);
            if (a == ActivityItem::graph || a == ActivityItem::more) a = ActivityItem::library;
            s.activeActivity = a;
        } else if (lastDimension) {
            const QString d = dnp::stringOf(*lastDimension);
            s.activeActivity = d == QLatin1String("time")     ? ActivityItem::calendar
                               : d == QLatin1String("tags")   ? ActivityItem::tags
                               : d == QLatin1String("topics") ? ActivityItem::topics
                                                              : ActivityItem::library;
        }
        if (lastDimension) {
            s.navDimension = navDimensionFromName(dnp::stringOf(*lastDimension)).value_or(NavDimension::all);
        }
        if (dimensionOf(s.activeActivity) != s.navDimension) s.navDimension = dimensionOf(s.activeActivity);
        if (const Json* vp = dnp::member(prefs, "viewPrefs")) {
            if (!vp->is_object()) throw dnp::Stop{};
            for (const auto& [key, value] : vp->items()) {
                const NavDimension d = navDimensionFromName(json::toQ(key)).value_or(NavDimension::all);
                s.setViewPref(d, listModeFromName(dnp::stringOf(value)).value_or(defaultListMode(d)));
            }
        }
        s.listMode = s.listModeFor(s.navDimension);
        if (const Json* v = dnp::member(prefs, "focusStackCollapsed")) {
            s.focusStackCollapsed = dnp::boolOf(*v);
            s.focusStackCollapsedSet = true;
        }
        if (const Json* v = dnp::member(prefs, "quickFilterExpanded")) s.quickFilterExpanded = dnp::boolOf(*v);
        const Json* date = dnp::member(prefs, "lastWelcomePanelDate");
        s.lastWelcomePanelDate =
            date && !date->is_null() ? std::optional<QString>(dnp::stringOf(*date)) : std::nullopt;
        if (welcomePanelEnabled && s.lastWelcomePanelDate != today && !s.focusStackCollapsedSet) {
            s.welcomePanelExpanded = true;
            s.lastWelcomePanelDate = today;
            fx.saveNow = true;
            fx.startWelcomeCollapse = true;
        }
        fx.startCrossDayCheck = welcomePanelEnabled;
        if (const Json* v = dnp::member(prefs, "searchBarHidden")) s.searchBarHidden = dnp::boolOf(*v);
        if (const Json* v = dnp::member(prefs, "sidebarWidth")) {
            s.sidebarWidth = std::clamp(dnp::numberOf(*v), 240.0, 800.0);
        }
        if (const Json* v = dnp::member(prefs, "sidebarCollapsed")) {
            s.sidebarCollapsed = dnp::boolOf(*v);
            s.sidebarRestored = true;
        }
        if (const Json* v = dnp::member(prefs, "toolboxTab")) {
            s.toolboxLastTab = static_cast<int>(std::clamp(std::trunc(dnp::numberOf(*v)), 0.0, 4.0));
        }
        if (const Json* v = dnp::member(prefs, "toolboxOpen"); v && v->is_boolean() && v->get<bool>()) {
            s.reopenToolbox = true;
        }
        const Json* hint = dnp::member(prefs, "toolboxSwipeHintShown");
        if (!hint || !hint->is_boolean() || !hint->get<bool>()) s.toolboxSwipeHintPending = true;
    } catch (const dnp::Stop&) {
    }
    return fx;
}

Json saveNavPrefs(const NavState& s, std::optional<int> toolboxTab) {
    Json o = Json::object();
    o["lastDimension"] = json::toStd(navDimensionName(s.navDimension));
    o["lastActivity"] = json::toStd(activityName(s.activeActivity));
    Json vp = Json::object();
    for (const auto& [d, m] : s.viewPrefs) vp[json::toStd(navDimensionName(d))] = json::toStd(listModeName(m));
    o["viewPrefs"] = std::move(vp);
    if (s.focusStackCollapsedSet) o["focusStackCollapsed"] = s.focusStackCollapsed;
    o["quickFilterExpanded"] = s.quickFilterExpanded;
    if (s.lastWelcomePanelDate) o["lastWelcomePanelDate"] = json::toStd(*s.lastWelcomePanelDate);
    o["searchBarHidden"] = s.searchBarHidden;
    o["sidebarCollapsed"] = s.sidebarCollapsed;
    o["sidebarWidth"] = s.sidebarWidth;
    o["toolboxOpen"] = s.toolboxOpen;
    o["toolboxTab"] = toolboxTab.value_or(s.toolboxLastTab);
    if (!s.toolboxSwipeHintPending) o["toolboxSwipeHintShown"] = true;
    return o;
}

bool switchToDimension(NavState& s, NavDimension d) {
    if (d == s.navDimension) return false;
    s.navDimension = d;
    s.listMode = s.listModeFor(d);
    return true;
}

bool switchToListMode(NavState& s, ListMode m) {
    if (m == s.listMode) return false;
    s.listMode = m;
    s.setViewPref(s.navDimension, m);
    return true;
}

void jumpToLibraryTitlesList(NavState& s) {
    s.activeActivity = ActivityItem::library;
    s.quickFilterExpanded = false;
    s.explorerSubView = ExplorerSubView::main;
    s.navDimension = NavDimension::all;
    s.listMode = ListMode::titles;
    s.setViewPref(NavDimension::all, ListMode::titles);
    s.sidebarCollapsed = false;
}

void toggleFocusMode(NavState& s) {
    if (s.focusMode) {
        s.focusMode = false;
        if (s.sidebarCollapsedBeforeFocus) s.sidebarCollapsed = *s.sidebarCollapsedBeforeFocus;
        return;
    }
    s.sidebarCollapsedBeforeFocus = s.sidebarCollapsed;
    s.sidebarCollapsed = true;
    s.focusMode = true;
}

bool crossDayTick(NavState& s, const QString& today) {
    if (s.lastWelcomePanelDate == today) return false;
    s.lastWelcomePanelDate = today;
    s.welcomePanelExpanded = true;
    return true;
}

}  // namespace library
