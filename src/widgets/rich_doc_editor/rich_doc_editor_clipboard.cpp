// Copy and cut: the plain text of a selection goes to the system clipboard,
// a rich copy of the selected blocks stays in InternalRichClipboard for a
// later paste of the same text, and a cut removes exactly what was selected
// once the clipboard holds it.
#include "widgets/rich_doc_editor/rich_doc_editor_clipboard.h"

#include "core/blocks/block_side_data.h"
#include "core/doc_codec/meta_values.h"
#include "core/doc_codec/node_serializer.h"
#include "core/doc_editor/composer.h"
#include "core/doc_editor/edit_requests.h"
#include "core/paste/internal_rich_clipboard.h"
#include "core/table/qv_table_node.h"
#include "platform/clipboard.h"
#include "utils/bilingual.h"
#include "utils/uri_component.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/rich_doc_editor_block_kinds.h"
#include "widgets/rich_doc_editor/rich_doc_editor_caret.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"

#include <QtCore/QPointer>

#include <algorithm>

namespace detail_rich_doc_editor_clipboard {

using namespace docedit;

const QChar kZwsp(0x200B);

QString withoutZwsp(QString text) { return text.remove(kZwsp); }

bool isAttachmentBlock(const NodePtr& node) {
    return nodeAs<ParagraphNode>(node) &&
           doc_codec::metaString(*node, QStringLiteral("qvBlockType")).value_or(QString()) == u"asset";
}

QString attachmentReference(const NodePtr& node) {
    return node->meta(QStringLiteral("resource_id")).toString().trimmed();
}

// The last path segment of an address, else its host.
std::optional<QString> nameFromReference(const QString& reference) {
    const QUrl url(reference, QUrl::TolerantMode);
    if (!url.isValid()) return std::nullopt;
    const QStringList segments = url.path().split(u'/', Qt::SkipEmptyParts);
    if (!segments.isEmpty()) return segments.last();
    if (!url.host().isEmpty()) return url.host();
    return std::nullopt;
}

int textOffset(const DocumentPosition& p) { return p.position.isText() ? p.position.offset : 0; }

// The ends in document order: nodes first, then offsets; the base wins a tie.
std::optional<std::pair<DocumentPosition, DocumentPosition>> orderedEnds(const Document& doc,
                                                                         const DocumentSelection& sel) {
    const int bi = doc.indexOf(sel.base.nodeId);
    const int ei = doc.indexOf(sel.extent.nodeId);
    if (bi < 0 || ei < 0) return std::nullopt;
    if (bi < ei || (bi == ei && textOffset(sel.base) <= textOffset(sel.extent))) return std::pair(sel.base, sel.extent);
    return std::pair(sel.extent, sel.base);
}

}  // namespace detail_rich_doc_editor_clipboard

EditorClipboard::EditorClipboard(EditorContext& context, EditorClipboardHost& host) : context_(context), host_(host) {}

EditorClipboard::~EditorClipboard() = default;

std::optional<docedit::DocumentSelection> EditorClipboard::currentSelection() const {
    const docedit::DocumentComposer* composer = context_.composer();
    return composer ? composer->selection() : std::nullopt;
}

std::optional<QString> EditorClipboard::encodeInternalResourceClipboardText(const std::optional<QString>& name,
                                                                               const QString& reference) {
    const QString ref = reference.trimmed();
    if (ref.isEmpty()) return std::nullopt;
    const QString trimmedName = name.value_or(QString()).trimmed();
    if (trimmedName.isEmpty()) return ref;
    if (!ref.startsWith(u"att://") && !ref.startsWith(u"attachment://")) return ref;
    const auto encoded = encodeUriComponent(trimmedName);
    // A name with a lone surrogate cannot travel; the address alone still can.
    if (!encoded) return ref;
    return ref + QStringLiteral("@@") + *encoded;
}

std::optional<QString> EditorClipboard::plainTextFromSelection(const docedit::DocumentSelection& selection) const {
    using namespace detail_rich_doc_editor_clipboard;
    if (!context_.document()) return std::nullopt;
    const auto ends = orderedEnds(*context_.document(), selection);
    if (!ends) return std::nullopt;
    const auto& [start, end] = *ends;
    const int si = context_.document()->indexOf(start.nodeId);
    const int ei = context_.document()->indexOf(end.nodeId);

    auto resourceLine = [](const NodePtr& node) -> std::optional<QString> {
        if (const auto* image = nodeAs<ImageNode>(node)) {
            const QString url = image->imageUrl().trimmed();
            if (url.isEmpty()) return std::nullopt;
            const QString alt = image->altText().trimmed();
            return encodeInternalResourceClipboardText(alt.isEmpty() ? nameFromReference(url) : alt, url);
        }
        if (isAttachmentBlock(node)) {
            const QString ref = attachmentReference(node);
            if (ref.isEmpty()) return std::nullopt;
            const QString name = withoutZwsp(asText(node)->text().text()).trimmed();
            return encodeInternalResourceClipboardText(name.isEmpty() ? nameFromReference(ref) : name, ref);
        }
        return std::nullopt;
    };
    auto isResourceNode = [](const NodePtr& node) {
        return nodeAs<ImageNode>(node) || (isAttachmentBlock(node) && !attachmentReference(node).isEmpty());
    };

    if (si == ei) {
        const NodePtr node = context_.document()->nodeAt(si);
        if (isResourceNode(node)) return resourceLine(node);
        const auto* text = asText(node);
        if (!text) return std::nullopt;
        QString out;
        if (start.position.isText() && end.position.isText()) {
            const int len = text->text().length();
            const int a = std::clamp(start.position.offset, 0, len);
            const int b = std::clamp(end.position.offset, 0, len);
            out = text->text().text().mid(std::min(a, b), std::abs(b - a));
        } else {
            out = text->text().text();
        }
        out = withoutZwsp(out);
        if (out.isEmpty()) return std::nullopt;
        return out;
    }

    QStringList lines;
    for (int i = si; i <= ei; ++i) {
        const NodePtr node = context_.document()->nodeAt(i);
        if (isResourceNode(node)) {
            if (auto line = resourceLine(node)) lines << *line;
            continue;
        }
        const auto* text = asText(node);
        if (!text) continue;
        QString s = text->text().text();
        const int len = int(s.size());
        if (i == ei && end.position.isText()) s = s.left(std::clamp(end.position.offset, 0, len));
        if (i == si && start.position.isText()) s = s.mid(std::clamp(start.position.offset, 0, len));
        lines << withoutZwsp(s);
    }
    QString joined = lines.join(u'\n');
    while (!joined.isEmpty() && joined.back().isSpace()) joined.chop(1);
    if (joined.isEmpty()) return std::nullopt;
    return joined;
}

void EditorClipboard::trimDraftBlockToSelectionRange(Json& block, int nodeIndex, int firstIndex, int lastIndex,
                                                        const docedit::DocumentPosition& start,
                                                        const docedit::DocumentPosition& end) {
    if (!block.is_object() || !block.contains("content") || !block["content"].is_object()) return;
    Json& content = block["content"];
    if (!content.contains("text")) return;
    const QString text = content["text"].is_string() ? QString::fromStdString(content["text"].get<std::string>())
                                                     : QString();
    if (text.isEmpty()) return;
    const int len = int(text.size());
    const int from = nodeIndex == firstIndex && start.position.isText() ? std::clamp(start.position.offset, 0, len) : 0;
    const int to = nodeIndex == lastIndex && end.position.isText() ? std::clamp(end.position.offset, 0, len) : len;
    if ((from == 0 && to == len) || from >= to) return;
    content["text"] = text.mid(from, to - from).toStdString();
    if (!content.contains("spans") || !content["spans"].is_array()) return;
    Json spans = Json::array();
    for (const Json& span : content["spans"]) {
        if (!span.is_object()) continue;
        const int s = span.contains("start") && span["start"].is_number() ? span["start"].get<int>() : 0;
        const int e = span.contains("end") && span["end"].is_number() ? span["end"].get<int>() : 0;
        if (e < from || s >= to) continue;
        Json copy = span;
        copy["start"] = s < from ? 0 : s - from;
        copy["end"] = e < to ? e - from : to - from - 1;
        if (copy["end"].get<int>() < copy["start"].get<int>()) continue;
        spans.push_back(std::move(copy));
    }
    content["spans"] = std::move(spans);
}

QCoro::Task<> EditorClipboard::cacheResourceBytesForCopy(docedit::DocumentSelection selection, QString plainText) {
    using namespace detail_rich_doc_editor_clipboard;
    const int generation = ++copyGeneration_;
    if (!context_.document()) co_return;
    const auto ends = orderedEnds(*context_.document(), selection);
    if (!ends) co_return;
    const DocumentPosition start = ends->first;
    const DocumentPosition end = ends->second;
    const int first = context_.document()->indexOf(start.nodeId);
    const int last = context_.document()->indexOf(end.nodeId);

    Json root = Json::array();
    Json blocks = Json::object();
    QStringList keys;
    {
        blocks::SideTablesScope tables(host_.sideTables());
        for (int i = first; i <= last; ++i) {
            const NodePtr node = context_.document()->nodeAt(i);
            if (nodeAs<ImageNode>(node)) keys << nodeAs<ImageNode>(node)->imageUrl().trimmed();
            else if (isAttachmentBlock(node)) keys << attachmentReference(node);
            std::optional<Json> block = doc_codec::serializeNodeToBlock(node);
            if (!block) continue;
            if (asText(node)) trimDraftBlockToSelectionRange(*block, i, first, last, start, end);
            const QString id = host_.uniqueNodeId();
            (*block)["id"] = id.toStdString();
            root.push_back(id.toStdString());
            blocks[id.toStdString()] = std::move(*block);
        }
    }
    std::optional<Json> doc;
    if (!root.empty()) doc = Json{{"root", std::move(root)}, {"blocks", std::move(blocks)}};

    QHash<QString, QByteArray> bytes;
    const auto resolve = context_.params().resolveResourceBytes;
    QPointer<EditorClipboard> self(this);
    for (const QString& key : keys) {
        if (key.isEmpty() || bytes.contains(key) || !resolve) continue;
        try {
            auto pending = resolve(key);
            const std::optional<QByteArray> got = co_await std::move(pending);
            if (got && !got->isEmpty()) bytes.insert(key, *got);
        } catch (...) {
            // One unreadable resource leaves only itself out of the copy.
        }
        if (!self) co_return;
    }
    if (!self || copyGeneration_ != generation) co_return;
    InternalRichClipboard::store({plainText, context_.params().noteId.isEmpty() ? std::nullopt : std::optional(context_.params().noteId),
                                  std::move(bytes), std::move(doc)});
}

QCoro::Task<> EditorClipboard::copySelectionToClipboardFromContextMenu() {
    if (!host_.focused()) host_.ensureFocus();
    const auto sel = currentSelection();
    if (!sel || sel->isCollapsed()) {
        host_.showToast(bilingual(QStringLiteral("Select text to copy first"), QStringLiteral("请先选择要复制的文本")),
                        QStringLiteral("copy"));
        co_return;
    }
    std::optional<QString> text = plainTextFromSelection(*sel);
    // Tables carry no plain text of their own: their cells go as rows of
    // tab-separated values, so a copy of a table alone still copies something.
    if (!text || text->isEmpty()) text = tableOnlySelectionTsv(*sel);
    if (!text || text->isEmpty()) co_return;
    if (!Clipboard::instance().trySetText(*text)) co_return;
    host_.showToast(bilingual(QStringLiteral("Copied to clipboard"), QStringLiteral("已复制到剪贴板")),
                    QStringLiteral("copy"));
    QPointer<EditorClipboard> self(this);
    co_await cacheResourceBytesForCopy(*sel, *text);
    Q_UNUSED(self)
}

QCoro::Task<> EditorClipboard::cutSelectionToClipboardFromContextMenu() {
    if (!host_.focused()) host_.ensureFocus();
    const auto sel = currentSelection();
    if (!sel || sel->isCollapsed()) {
        host_.showToast(bilingual(QStringLiteral("Select text to cut first"), QStringLiteral("请先选择要剪切的文本")),
                        QStringLiteral("cut"));
        co_return;
    }
    std::optional<QString> text = plainTextFromSelection(*sel);
    if (!text || text->isEmpty()) text = tableOnlySelectionTsv(*sel);
    // Nothing is removed that the clipboard does not hold.
    if (!text || text->isEmpty() || !Clipboard::instance().trySetText(*text)) {
        host_.showToast(bilingual(QStringLiteral("Nothing was cut: the clipboard could not be written"),
                                  QStringLiteral("未剪切：无法写入剪贴板")),
                        QStringLiteral("error"));
        co_return;
    }
    // The rich copy is taken before the blocks go, so a paste brings them back whole.
    auto caching = cacheResourceBytesForCopy(*sel, *text);
    deleteSelectionForContextMenuCut(*sel);
    host_.showToast(bilingual(QStringLiteral("Cut to clipboard"), QStringLiteral("已剪切到剪贴板")),
                    QStringLiteral("cut"));
    co_await std::move(caching);
}

std::optional<QString> EditorClipboard::tableOnlySelectionTsv(const docedit::DocumentSelection& selection) const {
    using namespace detail_rich_doc_editor_clipboard;
    if (!context_.document()) return std::nullopt;
    const auto ends = orderedEnds(*context_.document(), selection);
    if (!ends) return std::nullopt;
    const int first = context_.document()->indexOf(ends->first.nodeId);
    const int last = context_.document()->indexOf(ends->second.nodeId);
    QStringList tables;
    for (int i = first; i <= last; ++i) {
        const auto* table = nodeAs<table::QVTableNode>(context_.document()->nodeAt(i));
        if (!table) continue;
        QStringList rows;
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->colCount(); ++c) {
                QString t = table::cellPlainText(table->cellAt(r, c));
                // A tab or line break inside a cell would split it.
                t.replace(u'\t', u' ').replace(u'\n', u' ').remove(kZwsp);
                cells << t;
            }
            rows << cells.join(u'\t');
        }
        tables << rows.join(u'\n');
    }
    if (tables.isEmpty()) return std::nullopt;
    const QString out = tables.join(QStringLiteral("\n\n"));
    if (out.trimmed().isEmpty()) return std::nullopt;
    return out;
}

void EditorClipboard::deleteSelectionForContextMenuCut(const docedit::DocumentSelection& selection,
                                                          bool skipSnapshot) {
    using namespace detail_rich_doc_editor_clipboard;
    if (!context_.document()) return;
    const auto ends = orderedEnds(*context_.document(), selection);
    if (!ends) return;
    const auto [start, end] = *ends;
    const NodePtr startNode = context_.document()->nodeById(start.nodeId);
    const NodePtr endNode = context_.document()->nodeById(end.nodeId);
    const int si = context_.document()->indexOf(start.nodeId);
    const bool bothText = asText(startNode) && asText(endNode) && start.position.isText() && end.position.isText();
    const auto* startParagraph = nodeAs<ParagraphNode>(startNode);
    // Rules, attachments and embedded boards go whole; code, math and diagram
    // blocks hold text, and only the selected part of it goes.
    const QString kind = startParagraph ? doc_codec::metaString(*startParagraph, QStringLiteral("qvBlockType"))
                                              .value_or(QString())
                                        : QString();
    const bool holdsText =
        startParagraph && (kind == u"code_block" || kind == u"math_block" || kind == u"diagram");
    const bool wholeAtomic = startParagraph && isAtomicParagraphNode(*startParagraph) && !holdsText;

    if (si == context_.document()->indexOf(end.nodeId) && (!bothText || wholeAtomic)) {
        if (!skipSnapshot) context_.pushHistorySnapshot(QStringLiteral("cut"));
        context_.execute(RequestBatch{request<DeleteNodeRequest>(startNode->id())});
        host_.ensureTrailingCaretParagraph();
        context_.requestRebuild();
        docedit::Document* doc = context_.document();
        context_.addPostFrameCallback([this, si, doc] {
            if (!context_.mounted() || context_.document() != doc) return;
            if (auto p = context_.caret().nearestCaretParagraph(si)) {
                context_.execute(RequestBatch{request<ChangeSelectionRequest>(
                    DocumentSelection::collapsed(DocumentPosition::text(p->id(), 0)), reason::kUserInteraction)});
            }
            host_.ensureFocus();
        });
        return;
    }

    if (!skipSnapshot) context_.pushHistorySnapshot(QStringLiteral("cut"));
    // The framework keeps the unselected text at both ends and removes blocks
    // only when they are selected whole.
    context_.execute(RequestBatch{request<DeleteContentRequest>(DocumentRange{start, end})});
    if (const auto* text = asText(context_.document()->nodeById(startNode->id())); text && text->text().isEmpty()) {
        const QString id = startNode->id();
        context_.execute(RequestBatch{
            request<InsertTextRequest>(DocumentPosition::text(id, 0), QString(kZwsp)),
            request<ChangeSelectionRequest>(DocumentSelection::collapsed(DocumentPosition::text(id, 0)),
                                            reason::kUserInteraction)});
    }
    host_.ensureTrailingCaretParagraph();
    host_.markMdDirty();
    context_.requestRebuild();
    docedit::Document* doc = context_.document();
    const QString startId = startNode->id();
    context_.addPostFrameCallback([this, doc, startId, si] {
        if (!context_.mounted() || context_.document() != doc) return;
        if (!context_.document()->contains(startId)) {
            if (auto p = context_.caret().nearestCaretParagraph(std::min(si, context_.document()->nodeCount() - 1))) {
                context_.execute(RequestBatch{request<ChangeSelectionRequest>(
                    DocumentSelection::collapsed(DocumentPosition::text(p->id(), 0)), reason::kUserInteraction)});
            }
        }
        host_.ensureFocus();
    });
}

std::optional<QString> EditorClipboard::getSelectedText() const {
    const auto sel = currentSelection();
    if (!sel || sel->isCollapsed() || sel->base.nodeId != sel->extent.nodeId || !context_.document()) return std::nullopt;
    const auto* text = docedit::asText(context_.document()->nodeById(sel->base.nodeId));
    if (!text || !sel->base.position.isText() || !sel->extent.position.isText()) return std::nullopt;
    const int len = text->text().length();
    const int a = std::clamp(sel->base.position.offset, 0, len);
    const int b = std::clamp(sel->extent.position.offset, 0, len);
    return text->text().text().mid(std::min(a, b), std::abs(b - a));
}

std::optional<QString> EditorClipboard::extractTextFromNode(const docedit::NodePtr& node) {
    if (docedit::nodeAs<docedit::ListItemNode>(node) || docedit::nodeAs<docedit::TaskNode>(node))
        return docedit::asText(node)->text().text();
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node);
    if (!p) return std::nullopt;
    const auto blockType = p->metaAttribution(QStringLiteral("blockType"));
    if (blockType && (blockType->id() == u"asset_block" || blockType->id() == u"diagram")) return std::nullopt;
    if (doc_codec::metaString(*p, QStringLiteral("qvBlockType")).value_or(QString()) == u"hr") return std::nullopt;
    return p->text().text();
}

QString EditorClipboard::getSelectedTextMultiNode() const {
    using namespace detail_rich_doc_editor_clipboard;
    const auto sel = currentSelection();
    if (!sel || !context_.document()) return {};
    if (sel->isCollapsed()) {
        const auto* text = asText(context_.document()->nodeById(sel->extent.nodeId));
        if (!text || !sel->extent.position.isText()) return {};
        return text->text().text().left(std::clamp(sel->extent.position.offset, 0, text->text().length()));
    }
    const int bi = context_.document()->indexOf(sel->base.nodeId);
    const int ei = context_.document()->indexOf(sel->extent.nodeId);
    if (bi < 0 || ei < 0) return {};
    const int first = std::min(bi, ei);
    const int last = std::max(bi, ei);
    const DocumentPosition start = ei >= bi ? sel->base : sel->extent;
    const DocumentPosition end = ei >= bi ? sel->extent : sel->base;
    QString out;
    for (int i = first; i <= last; ++i) {
        const NodePtr node = context_.document()->nodeAt(i);
        const auto whole = extractTextFromNode(node);
        if (!whole) continue;
        const int len = int(whole->size());
        if (first == last) {
            if (start.position.isText() && end.position.isText()) {
                const int a = std::clamp(start.position.offset, 0, len);
                const int b = std::clamp(end.position.offset, 0, len);
                out += whole->mid(std::min(a, b), std::abs(b - a));
            } else {
                out += *whole;
            }
        } else if (i == first) {
            out += (start.position.isText() ? whole->mid(std::clamp(start.position.offset, 0, len)) : *whole) + u'\n';
        } else if (i == last) {
            out += end.position.isText() ? whole->left(std::clamp(end.position.offset, 0, len)) : *whole;
        } else {
            out += *whole + u'\n';
        }
    }
    return out;
}

std::optional<EditorClipboard::NodesInSelection> EditorClipboard::getNodesInSelection(
    const docedit::DocumentSelection& selection) const {
    if (!context_.document()) return std::nullopt;
    const int bi = context_.document()->indexOf(selection.base.nodeId);
    const int ei = context_.document()->indexOf(selection.extent.nodeId);
    if (bi < 0 || ei < 0) return std::nullopt;
    NodesInSelection out;
    for (int i = std::min(bi, ei); i <= std::max(bi, ei); ++i) out.nodes << context_.document()->nodeAt(i);
    out.start = ei >= bi ? selection.base : selection.extent;
    out.end = ei >= bi ? selection.extent : selection.base;
    return out;
}

std::optional<std::pair<int, int>> EditorClipboard::textRangeForNodeInSelection(
    const docedit::TextNode& node, const QList<docedit::NodePtr>& nodes, const docedit::DocumentPosition& start,
    const docedit::DocumentPosition& end) {
    const int len = node.text().length();
    if (len == 0 || nodes.isEmpty()) return std::nullopt;
    const bool isFirst = nodes.first()->id() == node.id();
    const bool isLast = nodes.last()->id() == node.id();
    int from = 0;
    int to = len;
    if (isFirst && isLast) {
        const int a = start.position.isText() ? start.position.offset : 0;
        const int b = end.position.isText() ? end.position.offset : len;
        from = std::min(a, b);
        to = std::max(a, b);
    } else if (isFirst) {
        from = start.position.isText() ? start.position.offset : 0;
        if (from >= len) return std::nullopt;
    } else if (isLast) {
        to = end.position.isText() ? end.position.offset : len;
        if (to < 1) return std::nullopt;
    }
    if (from >= to) return std::nullopt;
    return std::pair(from, to);
}
