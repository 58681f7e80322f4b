#pragma once
// A rectangular grid of text cells, with an optional image per cell and the
// table's own settings (column widths, row heights, merged regions, colours,
// frame). The settings are kept as the ordered JSON they are stored as, so
// they pass through drafts unchanged.
#include "core/doc_editor/nodes.h"
#include "utils/json.h"

#include <optional>

namespace table {

using CellRow = QList<docedit::AttributedText>;
using CellImageRow = QList<std::optional<QString>>;

// A cell's text as the user writes it: each inline formula as "$latex$", so
// copying, pasting, filling or editing the text keeps the formula.
QString cellPlainText(const docedit::AttributedText& cell);
// A cell's text as formulas read it: each inline object as one U+FFFC.
inline QString cellFormulaText(const docedit::AttributedText& cell) { return cell.text(); }

class QVTableNode : public docedit::BlockNode {
public:
    // Rows are made rectangular: every row is filled up to the longest one
    // (at least one column); no rows at all give two rows of two empty cells.
    // Image rows are cut or filled with none to the same shape.
    QVTableNode(QList<CellRow> cells, QString id, QList<CellImageRow> cellImages = {},
                Json tableMetadata = Json::object(), docedit::Metadata metadata = {});

    // A new table of empty cells; counts below 1 count as 1.
    static std::shared_ptr<const QVTableNode> empty(int rows, int columns, QString id);

    QString kind() const override { return QStringLiteral("table"); }
    const QList<CellRow>& cells() const { return cells_; }
    const QList<CellImageRow>& cellImages() const { return cellImages_; }
    // The table's settings, in stored order.
    const Json& tableMetadata() const { return tableMetadata_; }
    int rowCount() const { return int(cells_.size()); }
    // The length of the first row.
    int colCount() const { return cells_.isEmpty() ? 0 : int(cells_.first().size()); }
    int columnCount() const { return colCount(); }
    // Both expect indexes inside the grid.
    const docedit::AttributedText& cellAt(int row, int column) const { return cells_.at(row).at(column); }
    std::optional<QString> cellImageAt(int row, int column) const;
    bool contains(int row, int column) const {
        return row >= 0 && column >= 0 && row < rowCount() && column < colCount();
    }

    // The same id with other content; what is not given is kept. The result
    // is normalised again, so a ragged grid comes back rectangular.
    std::shared_ptr<const QVTableNode> copyWith(std::optional<QList<CellRow>> cells = std::nullopt,
                                                std::optional<QList<CellImageRow>> cellImages = std::nullopt,
                                                std::optional<Json> tableMetadata = std::nullopt) const;

    // The whole table as tab-separated rows, whatever the positions.
    QString copyContent(const docedit::NodePosition&, const docedit::NodePosition&) const override;
    // A table is selected only as a whole.
    docedit::DocumentSelection computeSelection() const;
    docedit::NodePtr withMetadata(docedit::Metadata metadata) const override;
    bool hasEquivalentContent(const docedit::DocumentNode& other) const override;

private:
    QList<CellRow> cells_;
    QList<CellImageRow> cellImages_;
    Json tableMetadata_;
};
using TableNodePtr = std::shared_ptr<const QVTableNode>;

}  // namespace table
