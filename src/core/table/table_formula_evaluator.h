#pragma once
// Values of table cells that start with "=". Stateless: the caller hands over
// the formula, a reader of any cell's text (inline objects as U+FFFC), the
// table's size and the formula's own cell, and gets the text to show, or none
// when the text is no formula this evaluator reads (then the cell's own text
// is shown). Nothing is cached; referenced formulas are evaluated again, at
// most 8 levels deep, so a cycle ends instead of looping.
#include <QtCore/QString>

#include <functional>
#include <optional>
#include <utility>

namespace table {

struct CellRef {
    int row = 0;  // 0-based
    int col = 0;  // 0-based
    bool operator==(const CellRef&) const = default;
};

class TableFormulaEvaluator {
public:
    using CellReader = std::function<QString(int row, int col)>;
    static constexpr int kMaxDepth = 8;

    static std::optional<QString> evaluate(const QString& formula, const CellReader& getCell, int colCount,
                                           std::optional<int> formulaCol, std::optional<int> formulaRow,
                                           int rowCount, int evalDepth = 0);

    // "B3" to row 2, column 1; case-insensitive, no "$", no sheet names.
    static std::optional<CellRef> parseCellRef(const QString& text);
    // Two references joined by one ":", in either order.
    static std::optional<std::pair<CellRef, CellRef>> parseCellRange(const QString& text);
    // Bijective base 26: A is 0, Z 25, AA 26.
    static std::optional<int> parseColumnLabel(const QString& letters);
    static QString columnLabel(int column);
    // Whole numbers without a point, anything else with two decimals.
    static QString formatNumber(double value);
};

}  // namespace table
