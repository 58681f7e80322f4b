#pragma once
// The activities of the main window's activity bar: the library's own list,
// under the names the bar's code uses.
#include "core/library/nav_prefs.h"

#include <QtCore/QString>

#include <optional>

using ActivityItem = library::ActivityItem;

inline QString activityItemName(ActivityItem item) { return library::activityName(item); }
inline std::optional<ActivityItem> activityItemFromName(const QString& name) { return library::activityFromName(name); }
