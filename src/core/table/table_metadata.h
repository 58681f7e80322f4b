#pragma once
// Reads a table's settings with their defaults and bounds. Every view of a
// table (grid, export, print) reads through here, so a missing, null, badly
// typed or out-of-range entry means the same default everywhere and nothing
// fails on bad settings.
#include "utils/json.h"

#include <QtGui/QColor>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace table {

namespace metakey {
inline constexpr const char* kColumnWidths = "columnWidths";
inline constexpr const char* kRowHeights = "rowHeights";
inline constexpr const char* kColumnAligns = "columnAligns";
inline constexpr const char* kCellAligns = "cellAligns";
inline constexpr const char* kCellColors = "cellColors";
inline constexpr const char* kCellFontColors = "cellFontColors";
inline constexpr const char* kCellFontSizes = "cellFontSizes";
inline constexpr const char* kMergedCells = "mergedCells";
inline constexpr const char* kFrameWidth = "frameWidth";
}  // namespace metakey

enum class CellAlign { Left, Center, Right };

struct MergedRegion {
    int startRow = 0;
    int startCol = 0;
    int endRow = 0;
    int endCol = 0;
    bool contains(int row, int col) const {
        return row >= startRow && row <= endRow && col >= startCol && col <= endCol;
    }
    bool overlaps(const MergedRegion& o) const {
        return endRow >= o.startRow && startRow <= o.endRow && endCol >= o.startCol && startCol <= o.endCol;
    }
    Json toJson() const;
    bool operator==(const MergedRegion&) const = default;
};

// "row,col" as the per-cell maps key their entries.
std::string cellKey(int row, int col);
// The pair a key names, or none when it is not two decimal integers.
std::optional<std::pair<int, int>> parseCellKey(const std::string& key);
// "#rrggbb" in lower case, alpha dropped.
QString colorHex(const QColor& color);

class TableMetadata {
public:
    static constexpr double kDefaultColumnWidth = 140;
    static constexpr double kMinColumnWidth = 60;
    static constexpr double kMaxColumnWidth = 2000;
    static constexpr double kDefaultRowHeight = 36;
    static constexpr double kMinRowHeight = 28;
    static constexpr double kMaxRowHeight = 500;

    explicit TableMetadata(const Json& metadata) : m_(metadata) {}

    // None when the table has no widths of its own (the columns share the
    // table's width); else one width per column of `columns`.
    std::optional<QList<double>> columnWidths(int columns) const;
    // None when rows take the height of their content.
    std::optional<QList<double>> rowHeights(int rows) const;
    CellAlign columnAlign(int col) const;
    // The cell's own alignment when it has one, else its column's.
    CellAlign cellAlign(int row, int col) const;
    std::optional<QColor> cellColor(int row, int col) const;
    std::optional<QColor> cellFontColor(int row, int col) const;
    // Factor of the table's font size; 1 without an entry.
    double cellFontScale(int row, int col) const;
    // Complete entries only.
    QList<MergedRegion> mergedCells() const;
    // The region holding the cell, if any.
    std::optional<MergedRegion> regionAt(int row, int col) const;
    std::optional<double> frameWidth() const;

private:
    const Json* entry(const char* key) const;
    std::optional<QColor> colorIn(const char* key, int row, int col) const;

    const Json& m_;
};

// Parses "#" and six hexadecimal digits (either case); anything else is none.
std::optional<QColor> parseCellColor(const Json& value);

}  // namespace table
