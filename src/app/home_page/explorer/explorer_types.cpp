#include "app/home_page/explorer/explorer_types.h"

#include <array>

namespace tessik::detail_explorer_types {

template <typename E, std::size_t N>
std::optional<E> fromName(const std::array<const char*, N>& names, const QString& name) {
    for (std::size_t i = 0; i < N; ++i) {
        if (name == QLatin1String(names[i])) return E(i);
    }
    return std::nullopt;
}

constexpr std::array<const char*, 9> kListModes{"titles",   "flat",    "cardGrid",   "dateTree",     "calendar",
                                                "agenda",   "tagTree", "topicBoard", "topicTimeline"};
constexpr std::array<const char*, 4> kDimensions{"all", "time", "tags", "topics"};
constexpr std::array<const char*, 5> kSorts{"updated", "created", "title", "remindAt", "fileSize"};

}  // namespace tessik::detail_explorer_types

namespace etd = tessik::detail_explorer_types;

QString listModeName(ListMode mode) { return QString::fromLatin1(etd::kListModes[std::size_t(mode)]); }
std::optional<ListMode> listModeFromName(const QString& name) { return etd::fromName<ListMode>(etd::kListModes, name); }
QString navDimensionName(NavDimension dimension) { return QString::fromLatin1(etd::kDimensions[std::size_t(dimension)]); }
std::optional<NavDimension> navDimensionFromName(const QString& name) {
    return etd::fromName<NavDimension>(etd::kDimensions, name);
}
QString noteSortByName(NoteSortBy sort) { return QString::fromLatin1(etd::kSorts[std::size_t(sort)]); }
std::optional<NoteSortBy> noteSortByFromName(const QString& name) { return etd::fromName<NoteSortBy>(etd::kSorts, name); }
