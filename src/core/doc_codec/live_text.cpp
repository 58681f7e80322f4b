#include "core/doc_codec/live_text.h"

#include "core/blocks/collapsible_block_node.h"
#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/meta_values.h"
#include "core/table/qv_table_node.h"
#include "models/canvas/canvas_data.h"

namespace doc_codec {

QString computeLivePlainText(const QString& noteTitle, const QList<docedit::NodePtr>& nodes) {
    QString out;
    if (!noteTitle.isEmpty()) out += noteTitle + u'\n';
    // The zero-width space that holds an empty block's caret is no text of the user's.
    auto visible = [](const QString& text) {
        return text.contains(QChar(kZeroWidthSpace)) ? QString(text).remove(QChar(kZeroWidthSpace)) : text;
    };
    auto line = [&out, &visible](const QString& text) {
        const QString shown = visible(text);
        if (!shown.isEmpty()) out += shown + u'\n';
    };
    for (const docedit::NodePtr& node : nodes) {
        if (auto* t = docedit::nodeAs<table::QVTableNode>(node)) {
            const int cols = t->columnCount();
            for (const auto& row : t->cells()) {
                for (int c = 0; c < cols && c < row.size(); ++c) line(row.at(c).text());
            }
        } else if (auto* c = docedit::nodeAs<blocks::QVCollapsibleBlockNode>(node)) {
            line(c->titleText().text());
            line(c->contentText().text());
        } else if (metaString(*node, QStringLiteral("qvBlockType")) == QStringLiteral("canvas")) {
            if (auto data = metaObject(node->meta(QStringLiteral("canvasData")))) {
                const CanvasData canvas = CanvasData::tryFromJson(*data);
                for (const CanvasNode& n : canvas.nodes) {
                    line(n.text.value_or(QString()));
                    line(n.label.value_or(QString()));
                    line(n.targetTitle.value_or(QString()));
                }
                for (const CanvasEdge& e : canvas.edges) line(e.label.value_or(QString()));
            }
        } else if (auto* text = docedit::asText(node)) {
            if (!out.isEmpty()) out += u'\n';
            out += visible(text->text().text());
        }
    }
    return out;
}

}  // namespace doc_codec
