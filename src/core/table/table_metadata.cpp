#include "core/table/table_metadata.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace table {

Json MergedRegion::toJson() const {
    return Json{{"startRow", startRow}, {"startCol", startCol}, {"endRow", endRow}, {"endCol", endCol}};
}

std::string cellKey(int row, int col) { return std::to_string(row) + "," + std::to_string(col); }

std::optional<std::pair<int, int>> parseCellKey(const std::string& key) {
    const auto comma = key.find(',');
    if (comma == std::string::npos || comma == 0 || comma + 1 >= key.size()) return std::nullopt;
    int row = 0;
    int col = 0;
    const char* b = key.data();
    auto r1 = std::from_chars(b, b + comma, row);
    if (r1.ec != std::errc() || r1.ptr != b + comma) return std::nullopt;
    auto r2 = std::from_chars(b + comma + 1, b + key.size(), col);
    if (r2.ec != std::errc() || r2.ptr != b + key.size()) return std::nullopt;
    return std::pair{row, col};
}

QString colorHex(const QColor& color) {
    return QStringLiteral("#%1%2%3")
        .arg(color.red(), 2, 16, QLatin1Char('0'))
        .arg(color.green(), 2, 16, QLatin1Char('0'))
        .arg(color.blue(), 2, 16, QLatin1Char('0'));
}

std::optional<QColor> parseCellColor(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string& s = value.get_ref<const std::string&>();
    if (s.size() != 7 || s[0] != '#') return std::nullopt;
    for (size_t i = 1; i < 7; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
    return QColor::fromRgb(std::stoi(s.substr(1), nullptr, 16) | 0xFF000000u);
}

const Json* TableMetadata::entry(const char* key) const {
    if (!m_.is_object()) return nullptr;
    auto it = m_.find(key);
    if (it == m_.end() || it->is_null()) return nullptr;
    return &*it;
}

namespace detail_table_metadata {
QList<double> sizes(const Json& list, int count, double fallback, double lo, double hi) {
    QList<double> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        double v = fallback;
        if (size_t(i) < list.size() && list[i].is_number()) {
            const double n = list[i].get<double>();
            if (n > 0) v = std::clamp(n, lo, hi);
        }
        out << v;
    }
    return out;
}

CellAlign alignOf(const Json& v) {
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        if (s == "center") return CellAlign::Center;
        if (s == "right") return CellAlign::Right;
    }
    return CellAlign::Left;
}
}  // namespace detail_table_metadata

std::optional<QList<double>> TableMetadata::columnWidths(int columns) const {
    const Json* list = entry(metakey::kColumnWidths);
    if (!list || !list->is_array() || list->empty()) return std::nullopt;
    return detail_table_metadata::sizes(*list, columns, kDefaultColumnWidth, kMinColumnWidth, kMaxColumnWidth);
}

std::optional<QList<double>> TableMetadata::rowHeights(int rows) const {
    const Json* list = entry(metakey::kRowHeights);
    if (!list || !list->is_array() || list->empty()) return std::nullopt;
    return detail_table_metadata::sizes(*list, rows, kDefaultRowHeight, kMinRowHeight, kMaxRowHeight);
}

CellAlign TableMetadata::columnAlign(int col) const {
    const Json* list = entry(metakey::kColumnAligns);
    if (!list || !list->is_array() || col < 0 || size_t(col) >= list->size()) return CellAlign::Left;
    return detail_table_metadata::alignOf((*list)[col]);
}

CellAlign TableMetadata::cellAlign(int row, int col) const {
    if (const Json* map = entry(metakey::kCellAligns); map && map->is_object()) {
        auto it = map->find(cellKey(row, col));
        if (it != map->end() && !it->is_null()) return detail_table_metadata::alignOf(*it);
    }
    return columnAlign(col);
}

std::optional<QColor> TableMetadata::colorIn(const char* key, int row, int col) const {
    const Json* map = entry(key);
    if (!map || !map->is_object()) return std::nullopt;
    auto it = map->find(cellKey(row, col));
    if (it == map->end()) return std::nullopt;
    return parseCellColor(*it);
}

std::optional<QColor> TableMetadata::cellColor(int row, int col) const {
    return colorIn(metakey::kCellColors, row, col);
}

std::optional<QColor> TableMetadata::cellFontColor(int row, int col) const {
    return colorIn(metakey::kCellFontColors, row, col);
}

double TableMetadata::cellFontScale(int row, int col) const {
    const Json* map = entry(metakey::kCellFontSizes);
    if (!map || !map->is_object()) return 1.0;
    auto it = map->find(cellKey(row, col));
    if (it == map->end() || !it->is_number()) return 1.0;
    const double v = it->get<double>();
    return std::isfinite(v) && v > 0 ? v : 1.0;
}

QList<MergedRegion> TableMetadata::mergedCells() const {
    QList<MergedRegion> out;
    const Json* list = entry(metakey::kMergedCells);
    if (!list || !list->is_array()) return out;
    for (const Json& e : *list) {
        if (!e.is_object()) continue;
        auto get = [&](const char* k) -> std::optional<int> {
            auto it = e.find(k);
            if (it == e.end() || !it->is_number()) return std::nullopt;
            const double v = it->get<double>();
            if (!std::isfinite(v) || v < 0 || v > 1e9) return std::nullopt;
            return int(v);
        };
        auto r0 = get("startRow"), c0 = get("startCol"), r1 = get("endRow"), c1 = get("endCol");
        if (!r0 || !c0 || !r1 || !c1) continue;
        out << MergedRegion{*r0, *c0, *r1, *c1};
    }
    return out;
}

std::optional<MergedRegion> TableMetadata::regionAt(int row, int col) const {
    for (const MergedRegion& r : mergedCells())
        if (r.contains(row, col)) return r;
    return std::nullopt;
}

std::optional<double> TableMetadata::frameWidth() const {
    const Json* v = entry(metakey::kFrameWidth);
    if (!v || !v->is_number()) return std::nullopt;
    const double w = v->get<double>();
    if (!std::isfinite(w) || w <= 0) return std::nullopt;
    return w;
}

}  // namespace table
