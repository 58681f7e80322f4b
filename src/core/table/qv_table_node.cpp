#include "core/table/qv_table_node.h"

#include <algorithm>

namespace table {

QString cellPlainText(const docedit::AttributedText& cell) {
    const auto& placeholders = cell.placeholders();
    if (placeholders.isEmpty()) return cell.text();
    QString out;
    const QString& text = cell.text();
    out.reserve(text.size() + 16);
    for (int i = 0; i < text.size(); ++i) {
        auto p = placeholders.value(i);
        auto math = std::dynamic_pointer_cast<const docedit::InlineMathPlaceholder>(p);
        if (math) {
            out += u'$' + math->latex + u'$';
        } else {
            out += text.at(i);
        }
    }
    return out;
}

QVTableNode::QVTableNode(QList<CellRow> cells, QString id, QList<CellImageRow> cellImages, Json tableMetadata,
                         docedit::Metadata metadata)
    : BlockNode(std::move(id), std::move(metadata)),
      cells_(std::move(cells)),
      cellImages_(std::move(cellImages)),
      tableMetadata_(tableMetadata.is_object() ? std::move(tableMetadata) : Json::object()) {
    if (cells_.isEmpty()) cells_ = {CellRow(2), CellRow(2)};
    qsizetype width = 1;
    for (const CellRow& row : std::as_const(cells_)) width = std::max(width, row.size());
    // Rows already the right length stay shared with the node this one was copied from.
    for (CellRow& row : cells_)
        if (row.size() != width) row.resize(width);
    if (cellImages_.size() != cells_.size()) cellImages_.resize(cells_.size());
    for (CellImageRow& row : cellImages_)
        if (row.size() != width) row.resize(width);
}

TableNodePtr QVTableNode::empty(int rows, int columns, QString id) {
    rows = std::max(rows, 1);
    columns = std::max(columns, 1);
    return std::make_shared<QVTableNode>(QList<CellRow>(rows, CellRow(columns)), std::move(id));
}

std::optional<QString> QVTableNode::cellImageAt(int row, int column) const {
    if (row < 0 || row >= cellImages_.size()) return std::nullopt;
    const CellImageRow& r = cellImages_.at(row);
    if (column < 0 || column >= r.size()) return std::nullopt;
    return r.at(column);
}

TableNodePtr QVTableNode::copyWith(std::optional<QList<CellRow>> cells, std::optional<QList<CellImageRow>> cellImages,
                                   std::optional<Json> tableMetadata) const {
    return std::make_shared<QVTableNode>(cells ? std::move(*cells) : cells_, id(),
                                         cellImages ? std::move(*cellImages) : cellImages_,
                                         tableMetadata ? std::move(*tableMetadata) : tableMetadata_, metadata());
}

QString QVTableNode::copyContent(const docedit::NodePosition&, const docedit::NodePosition&) const {
    QStringList lines;
    for (const CellRow& row : cells_) {
        QStringList texts;
        for (const docedit::AttributedText& cell : row) texts << cellPlainText(cell);
        lines << texts.join(u'\t');
    }
    return lines.join(u'\n');
}

docedit::DocumentSelection QVTableNode::computeSelection() const {
    return {docedit::DocumentPosition{id(), docedit::NodePosition::upstream()},
            docedit::DocumentPosition{id(), docedit::NodePosition::downstream()}};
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
