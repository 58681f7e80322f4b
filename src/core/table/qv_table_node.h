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

class QVTableNode : public docedit::BlockNode {
public:
    // Rows are made rectangular: every row is filled up to the longest one
    // (at least one column); no rows at all give two rows of two empty cells.
    // Missing cell images are none.
    QVTableNode(QList<CellRow> cells, QString id, QList<CellImageRow> cellImages = {},
                Json tableMetadata = Json::object(), docedit::Metadata metadata = {});

    QString kind() const override { return QStringLiteral("table"); }
    const QList<CellRow>& cells() const { return cells_; }
    const QList<CellImageRow>& cellImages() const { return cellImages_; }
    // The table's settings, in stored order.
    const Json& tableMetadata() const { return tableMetadata_; }
    int rowCount() const { return int(cells_.size()); }
    // The length of the first row.
    int columnCount() const { return cells_.isEmpty() ? 0 : int(cells_.first().size()); }
    const docedit::AttributedText& cellAt(int row, int column) const { return cells_.at(row).at(column); }
    std::optional<QString> cellImageAt(int row, int column) const;

    QString copyContent(const docedit::NodePosition&, const docedit::NodePosition&) const override;
    docedit::NodePtr withMetadata(docedit::Metadata metadata) const override;
    bool hasEquivalentContent(const docedit::DocumentNode& other) const override;

private:
    QList<CellRow> cells_;
    QList<CellImageRow> cellImages_;
    Json tableMetadata_;
};

}  // namespace table
