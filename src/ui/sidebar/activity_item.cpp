#include "ui/sidebar/activity_item.h"

#include <array>

namespace tessik::detail_activity_item {
constexpr std::array<const char*, 6> kNames{"library", "calendar", "tags", "topics", "graph", "more"};
}

QString activityItemName(ActivityItem item) {
    return QString::fromLatin1(tessik::detail_activity_item::kNames[std::size_t(item)]);
}

std::optional<ActivityItem> activityItemFromName(const QString& name) {
    const auto& names = tessik::detail_activity_item::kNames;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (name == QLatin1String(names[i])) return ActivityItem(i);
    }
    return std::nullopt;
}
