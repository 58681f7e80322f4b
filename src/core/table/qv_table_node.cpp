#include "core/table/qv_table_node.h"

#include <algorithm>

namespace table {

QVTableNode::QVTableNode(QList<CellRow> cells, QString id, QList<CellImageRow> cellImages, Json tableMetadata,
                         docedit::Metadata metadata)
    : BlockNode(std::move(id), std::move(metadata)),
      cells_(std::move(cells)),
      cellImages_(std::move(cellImages)),
      tableMetadata_(tableMetadata.is_object() ? std::move(tableMetadata) : Json::object()) {
    if (cells_.isEmpty()) cells_ = {CellRow(2), CellRow(2)};
    qsizetype width = 1;
    for (const CellRow& row : std::as_const(cells_)) width = std::max(width, row.size());
    for (CellRow& row : cells_) row.resize(width);
    cellImages_.resize(cells_.size());
    for (CellImageRow& row : cellImages_) row.resize(width);
}

std::optional<QString> QVTableNode::cellImageAt(int row, int column) const {
    if (row < 0 || row >= cellImages_.size()) return std::nullopt;
    const CellImageRow& r = cellImages_.at(row);
    if (column < 0 || column >= r.size()) return std::nullopt;
    return r.at(column);
}

QString QVTableNode::copyContent(const docedit::NodePosition&, const docedit::NodePosition&) const {
    QStringList lines;
    for (const CellRow& row : cells_) {
        QStringList texts;
        for (const docedit::AttributedText& cell : row) texts << cell.text();
        lines << texts.join(u'\t');
    }
    return lines.join(u'\n');
}

docedit::NodePtr QVTableNode::withMetadata(docedit::Metadata metadata) const {
    return std::make_shared<QVTableNode>(cells_, id(), cellImages_, tableMetadata_, std::move(metadata));
}

bool QVTableNode::hasEquivalentContent(const docedit::DocumentNode& other) const {
    auto o = dynamic_cast<const QVTableNode*>(&other);
    return o && o->cells_ == cells_ && o->cellImages_ == cellImages_ && o->tableMetadata_ == tableMetadata_ &&
           o->metadata() == metadata();
}

}  // namespace table
