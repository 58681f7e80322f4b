#include "app/home_page/explorer/explorer_types.h"

#include <array>

namespace tessik::detail_explorer_types {

constexpr std::array<const char*, 5> kSorts{"updated", "created", "title", "remindAt", "fileSize"};

}  // namespace tessik::detail_explorer_types

namespace etd = tessik::detail_explorer_types;

QString noteSortByName(NoteSortBy sort) { return QString::fromLatin1(etd::kSorts[std::size_t(sort)]); }

std::optional<NoteSortBy> noteSortByFromName(const QString& name) {
    for (std::size_t i = 0; i < etd::kSorts.size(); ++i) {
        if (name == QLatin1String(etd::kSorts[i])) return NoteSortBy(i);
    }
    return std::nullopt;
}
