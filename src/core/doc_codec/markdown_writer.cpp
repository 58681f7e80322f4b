#include "core/doc_codec/markdown_writer.h"

#include "core/blocks/block_side_data.h"
#include "core/blocks/collapsible_block_node.h"
#include "core/blocks/virtual_nodes.h"
#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/draft_text.h"
#include "core/doc_codec/ecma_regex.h"
#include "core/doc_codec/inline_markdown_encoder.h"
#include "core/doc_codec/meta_values.h"
#include "core/table/qv_table_node.h"

#include <QtCore/QDateTime>

namespace doc_codec {

namespace detail_markdown_writer {

using docedit::AttributedText;
using docedit::DocumentNode;

const QString kNl = QStringLiteral("\n");

bool qvBlockTypeIs(const DocumentNode& node, const char* type) {
    auto v = metaString(node, QStringLiteral("qvBlockType"));
    return v && *v == QLatin1String(type);
}

bool carries(const AttributedText& text, const QString& id) {
    for (const auto& s : text.spans()) {
        if (s.attribution->id() == id) return true;
    }
    return false;
}

QString markdownLine(const AttributedText& text) { return toMarkdownLine(encodeAttributedTextToInlineMarkdown(text)); }

QString orEmptyWhenZwsp(const QString& text) { return text == kZwsp ? QString() : text; }

// Body of a fenced block: the text and a line end unless it has one.
void appendFenceBody(QString& out, const QString& text) {
    if (text.isEmpty()) return;
    out += text;
    if (!text.endsWith(u'\n')) out += kNl;
}

QString reminderSuffix(const QString& id) {
    const auto r = blocks::qvGetTaskReminder(id);
    if (!r || !r->dueDateMs) return {};
    const QString due = QDateTime::fromMSecsSinceEpoch(*r->dueDateMs).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (r->reminderMinutesBefore) {
        return QStringLiteral(" <!-- due:") + due + QStringLiteral(" remind:") + QString::number(*r->reminderMinutesBefore) +
               QStringLiteral(" -->");
    }
    return QStringLiteral(" <!-- due:") + due + QStringLiteral(" -->");
}

void writeEmbeddedData(QString& out, const DocumentNode& node, const char* key, const char* word) {
    const std::optional<Json> data = metaObject(node.meta(QString::fromLatin1(key)));
    QString json;
    if (data) {
        try {
            json = json::dumpString(*data);
        } catch (const std::exception&) {
            json = QStringLiteral("{}");
        }
    }
    const QString fence = codeFenceFor(json);
    out += kNl;
    if (data) {
        auto count = [&](const char* list) {
            auto it = data->find(list);
            return it != data->end() && it->is_array() ? qsizetype(it->size()) : qsizetype(0);
        };
        if (qstrcmp(word, "canvas") == 0) {
            out += QStringLiteral("<!-- Canvas: %1 nodes, %2 edges -->").arg(count("nodes")).arg(count("edges")) + kNl;
        } else {
            out += QStringLiteral("<!-- Deck: %1 slides -->").arg(count("slides")) + kNl;
        }
    }
    out += fence + QLatin1String(word) + kNl;
    if (data) out += json + kNl;
    out += fence + kNl + kNl;
}

void writeParagraph(QString& out, const docedit::ParagraphNode& n) {
    const AttributedText& t = n.text();
    const QString text = plainTextWithoutPlaceholders(t);

    if (qvBlockTypeIs(n, "image_caption")) {
        const QString caption = codecTrimmed(orEmptyWhenZwsp(text));
        if (caption.isEmpty()) return;
        QString escaped = caption;
        escaped.replace(u'*', QStringLiteral("\\*"));
        out += u'*' + escaped + u'*' + kNl;
        return;
    }
    if (blockTypeIs(n, QStringLiteral("asset_block")) || qvBlockTypeIs(n, "asset")) {
        QString url = metaString(n, QStringLiteral("resource_id")).value_or(QString());
        if (!url.contains(QStringLiteral("://"))) url.prepend(QStringLiteral("qv://asset/"));
        out += u'[' + orEmptyWhenZwsp(text) + QStringLiteral("](") + url + u')' + kNl + kNl;
        return;
    }
    if (blockTypeIs(n, QStringLiteral("math_block")) || qvBlockTypeIs(n, "math_block")) {
        out += kNl + QStringLiteral("$$") + kNl + orEmptyWhenZwsp(text) + kNl + QStringLiteral("$$") + kNl + kNl;
        return;
    }
    if (blockTypeIs(n, QStringLiteral("diagram")) || qvBlockTypeIs(n, "diagram")) {
        const QString body = orEmptyWhenZwsp(text);
        const QString fence = codeFenceFor(body);
        out += kNl + fence + metaString(n, QStringLiteral("diagramLanguage")).value_or(QStringLiteral("mermaid")) + kNl;
        appendFenceBody(out, body);
        out += fence + kNl + kNl;
        return;
    }
    if (qvBlockTypeIs(n, "canvas")) {
        writeEmbeddedData(out, n, "canvasData", "canvas");
        return;
    }
    if (qvBlockTypeIs(n, "deck")) {
        writeEmbeddedData(out, n, "deckData", "deck");
        return;
    }
    if (auto target = metaString(n, QStringLiteral("embedTarget")); target && !target->isEmpty()) {
        out += QStringLiteral("![[") + *target + QStringLiteral("]]") + kNl + kNl;
        return;
    }
    if (blockTypeIs(n, QStringLiteral("ref_block")) || qvBlockTypeIs(n, "ref_block")) {
        const QString title = metaString(n, QStringLiteral("target_title")).value_or(QString());
        if (!title.isEmpty()) {
            out += metaString(n, QStringLiteral("ref_mode")) == QStringLiteral("embed") ? QStringLiteral("![[")
                                                                                        : QStringLiteral("[[");
            out += title;
            if (auto block = metaString(n, QStringLiteral("target_block_id")); block && !block->isEmpty()) {
                out += QStringLiteral("#^") + *block;
            }
            if (auto preview = metaString(n, QStringLiteral("ref_preview"));
                preview && !preview->isEmpty() && *preview != u"snippet") {
                out += QStringLiteral("?preview=") + *preview;
            }
            out += QStringLiteral("]]") + kNl + kNl;
            return;
        }
    }
    if (text == kZwsp && !qvBlockTypeIs(n, "hr")) {
        out += kZwsp + kNl;
        return;
    }
    if (qvBlockTypeIs(n, "hr") || (!text.isEmpty() && carries(t, ids::kHrLine))) {
        out += QStringLiteral("***") + kNl + kNl;
        return;
    }
    if (blockTypeIs(n, ids::kCodeBlock) || qvBlockTypeIs(n, "code_block") ||
        (!text.isEmpty() && carries(t, ids::kCodeBlock))) {
        const QString fence = codeFenceFor(text);
        out += fence;
        if (auto lang = metaString(n, QStringLiteral("language")); lang && !codecTrimmed(*lang).isEmpty()) {
            out += codecTrimmed(*lang);
        }
        out += kNl;
        appendFenceBody(out, text);
        out += fence + kNl + kNl;
        return;
    }
    if (t.isEmpty()) {
        out += kZwsp + kNl;
        return;
    }
    if (carries(t, ids::kLatexBlock)) {
        out += text + kNl;
        return;
    }

    QString line = markdownLine(t);
    std::optional<int> level = detectHeadingLevelFromAttr(t);
    if (!level) {
        if (auto l = metaNumber(n, QStringLiteral("qvHeadingLevel")); l && int(*l) >= 1 && int(*l) <= 6) level = int(*l);
    }
    if (level && !codecPattern(QStringLiteral("md_heading_mark")).match(line).hasMatch()) {
        const qsizetype nl = line.indexOf(u'\n');
        const QString first = nl < 0 ? line : line.left(nl);
        qsizetype lead = 0;
        while (lead < first.size() && isCodecSpace(first.at(lead))) ++lead;
        line = QString(*level, u'#') + u' ' + first.mid(lead) + (nl < 0 ? QString() : line.mid(nl));
    }
    if (carries(t, QStringLiteral("todo_checked")) || carries(t, QStringLiteral("todo_unchecked"))) {
        if (!codecPattern(QStringLiteral("md_legacy_todo_mark")).match(line).hasMatch()) {
            line.prepend(carries(t, QStringLiteral("todo_checked")) ? QStringLiteral("\u2611 ") : QStringLiteral("\u2610 "));
        }
    } else if (carries(t, QStringLiteral("list_ol"))) {
        if (!codecPattern(QStringLiteral("md_legacy_ol_mark")).match(line).hasMatch()) line.prepend(QStringLiteral("1) "));
    } else if (carries(t, QStringLiteral("list_ul"))) {
        if (!codecPattern(QStringLiteral("md_legacy_ul_mark")).match(line).hasMatch()) line.prepend(QStringLiteral("\u2022 "));
    }
    if (blockTypeIs(n, ids::kBlockquote) || carries(t, ids::kBlockquote)) {
        for (const QString& l : line.split(u'\n')) out += QStringLiteral("> ") + l + kNl;
        return;
    }
    out += line + kNl;
}

void writeTable(QString& out, const table::QVTableNode& n) {
    const int rows = n.rowCount();
    const int cols = n.columnCount();
    if (rows == 0 || cols == 0) return;
    auto row = [&](int r) {
        QStringList cells;
        for (int c = 0; c < cols; ++c) {
            const auto& cellsOfRow = n.cells().at(r);
            cells << (c < cellsOfRow.size() ? escCell(encodeAttributedTextToInlineMarkdown(cellsOfRow.at(c))) : QString());
        }
        return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |") + kNl;
    };
    out += row(0);
    out += QStringLiteral("| ") + QStringList(cols, QStringLiteral("---")).join(QStringLiteral(" | ")) + QStringLiteral(" |") + kNl;
    for (int r = 1; r < rows; ++r) out += row(r);
    out += kNl;
}

}  // namespace detail_markdown_writer

QString codeFenceFor(const QString& text) {
    int longest = 0;
    int run = 0;
    for (const QChar c : text) {
        run = c == u'`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return QString(std::max(3, longest + 1), u'`');
}

QString exportMarkdown(const QList<docedit::NodePtr>& nodes) {
    using namespace detail_markdown_writer;
    QString out;
    for (const docedit::NodePtr& node : nodes) {
        if (blocks::isVirtualNodeId(node->id())) {
            out += kNl;
        } else if (auto* task = docedit::nodeAs<docedit::TaskNode>(node)) {
            out += QString(2 * task->indent(), u' ') + QStringLiteral("- ") +
                   (task->isComplete() ? QStringLiteral("[x]") : QStringLiteral("[ ]")) + u' ' + markdownLine(task->text()) +
                   reminderSuffix(task->id()) + kNl;
        } else if (auto* item = docedit::nodeAs<docedit::ListItemNode>(node)) {
            out += QString(2 * item->indent(), u' ') +
                   (item->type() == docedit::ListItemType::Ordered ? QStringLiteral("1. ") : QStringLiteral("- ")) +
                   markdownLine(item->text()) + kNl;
        } else if (auto* image = docedit::nodeAs<docedit::ImageNode>(node)) {
            out += QStringLiteral("![") + image->altText();
            if (metaIsNumber(image->meta(QStringLiteral("width")))) {
                out += u';' + QString::number(qRound64(image->meta(QStringLiteral("width")).toDouble()));
            }
            const QString align = image->meta(QStringLiteral("align")).toString();
            if (align == u"center" || align == u"right") out += QStringLiteral(";align=") + align;
            QString url = image->imageUrl();
            if (url.startsWith(QStringLiteral("att://"))) url = QStringLiteral("qv://asset/") + url.mid(6);
            out += QStringLiteral("](") + url + u')' + kNl;
        } else if (auto* t = docedit::nodeAs<table::QVTableNode>(node)) {
            writeTable(out, *t);
        } else if (auto* c = docedit::nodeAs<blocks::QVCollapsibleBlockNode>(node)) {
            out += QStringLiteral("<details") + (c->isExpanded() ? QStringLiteral(" open") : QString()) + u'>' + kNl;
            out += QStringLiteral("<summary>") + encodeAttributedTextToInlineMarkdown(c->titleText()) +
                   QStringLiteral("</summary>") + kNl + kNl;
            out += encodeAttributedTextToInlineMarkdown(c->contentText()) + kNl + kNl;
            out += QStringLiteral("</details>") + kNl;
        } else if (auto* p = docedit::nodeAs<docedit::ParagraphNode>(node)) {
            writeParagraph(out, *p);
        } else {
            out += kNl;
        }
    }
    return out;
}

}  // namespace doc_codec
