#pragma once
// The activities of the main window's activity bar.
#include <QtCore/QString>

#include <optional>

enum class ActivityItem { library, calendar, tags, topics, graph, more };

QString activityItemName(ActivityItem item);
std::optional<ActivityItem> activityItemFromName(const QString& name);
