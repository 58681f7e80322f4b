// Copy and cut: the plain text of a selection goes to the system clipboard,
// a rich copy of the selected blocks stays in InternalRichClipboard for a
// later paste of the same text, and a cut removes exactly what was selected
// once the clipboard holds it.
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"

#include "core/blocks/block_side_data.h"
#include "core/doc_codec/meta_values.h"
#include "core/doc_codec/node_serializer.h"
#include "core/doc_editor/edit_requests.h"
#include "core/paste/internal_rich_clipboard.h"
#include "core/table/qv_table_node.h"
#include "platform/clipboard.h"
#include "utils/bilingual.h"
#include "utils/uri_component.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"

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

std::optional<QString> RichDocEditorState::encodeInternalResourceClipboardText(const std::optional<QString>& name,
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

std::optional<QString> RichDocEditorState::plainTextFromSelection(const docedit::DocumentSelection& selection) const {
    using namespace detail_rich_doc_editor_clipboard;
    if (!document_) return std::nullopt;
    const auto ends = orderedEnds(*document_, selection);
    if (!ends) return std::nullopt;
    const auto& [start, end] = *ends;
    const int si = document_->indexOf(start.nodeId);
    const int ei = document_->indexOf(end.nodeId);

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
        const NodePtr node = document_->nodeAt(si);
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
        const NodePtr node = document_->nodeAt(i);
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

void RichDocEditorState::trimDraftBlockToSelectionRange(Json& block, int nodeIndex, int firstIndex, int lastIndex,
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

QCoro::Task<> RichDocEditorState::cacheResourceBytesForCopy(docedit::DocumentSelection selection, QString plainText) {
    using namespace detail_rich_doc_editor_clipboard;
    const int generation = ++copyGeneration_;
    if (!document_) co_return;
    const auto ends = orderedEnds(*document_, selection);
    if (!ends) co_return;
    const DocumentPosition start = ends->first;
    const DocumentPosition end = ends->second;
    const int first = document_->indexOf(start.nodeId);
    const int last = document_->indexOf(end.nodeId);

    Json root = Json::array();
    Json blocks = Json::object();
    QStringList keys;
    {
        blocks::SideTablesScope tables(sideTables_);
        for (int i = first; i <= last; ++i) {
            const NodePtr node = document_->nodeAt(i);
            if (nodeAs<ImageNode>(node)) keys << nodeAs<ImageNode>(node)->imageUrl().trimmed();
            else if (isAttachmentBlock(node)) keys << attachmentReference(node);
            std::optional<Json> block = doc_codec::serializeNodeToBlock(node);
            if (!block) continue;
            if (asText(node)) trimDraftBlockToSelectionRange(*block, i, first, last, start, end);
            const QString id = uniqueNid();
            (*block)["id"] = id.toStdString();
            root.push_back(id.toStdString());
            blocks[id.toStdString()] = std::move(*block);
        }
    }
    std::optional<Json> doc;
    if (!root.empty()) doc = Json{{"root", std::move(root)}, {"blocks", std::move(blocks)}};

    QHash<QString, QByteArray> bytes;
    const auto resolve = params_.resolveResourceBytes;
    QPointer<RichDocEditorState> self(this);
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
    InternalRichClipboard::store({plainText, params_.noteId.isEmpty() ? std::nullopt : std::optional(params_.noteId),
                                  std::move(bytes), std::move(doc)});
}

QCoro::Task<> RichDocEditorState::copySelectionToClipboardFromContextMenu() {
    if (!focused_) ensureFocus();
    const auto sel = getCurrentSelection();
    if (!sel || sel->isCollapsed()) {
        showEditorToast(bilingual(QStringLiteral("Select text to copy first"), QStringLiteral("请先选择要复制的文本")),
                        QStringLiteral("copy"));
        co_return;
    }
    std::optional<QString> text = plainTextFromSelection(*sel);
    // Tables carry no plain text of their own: their cells go as rows of
    // tab-separated values, so a copy of a table alone still copies something.
    if (!text || text->isEmpty()) text = tableOnlySelectionTsv(*sel);
    if (!text || text->isEmpty()) co_return;
    if (!Clipboard::instance().trySetText(*text)) co_return;
    showEditorToast(bilingual(QStringLiteral("Copied to clipboard"), QStringLiteral("已复制到剪贴板")),
                    QStringLiteral("copy"));
    QPointer<RichDocEditorState> self(this);
    co_await cacheResourceBytesForCopy(*sel, *text);
    Q_UNUSED(self)
}

QCoro::Task<> RichDocEditorState::cutSelectionToClipboardFromContextMenu() {
    if (!focused_) ensureFocus();
    const auto sel = getCurrentSelection();
    if (!sel || sel->isCollapsed()) {
        showEditorToast(bilingual(QStringLiteral("Select text to cut first"), QStringLiteral("请先选择要剪切的文本")),
                        QStringLiteral("cut"));
        co_return;
    }
    std::optional<QString> text = plainTextFromSelection(*sel);
    if (!text || text->isEmpty()) text = tableOnlySelectionTsv(*sel);
    // Nothing is removed that the clipboard does not hold.
    if (!text || text->isEmpty() || !Clipboard::instance().trySetText(*text)) {
        showEditorToast(bilingual(QStringLiteral("Nothing was cut: the clipboard could not be written"),
                                  QStringLiteral("未剪切：无法写入剪贴板")),
                        QStringLiteral("error"));
        co_return;
    }
    // The rich copy is taken before the blocks go, so a paste brings them back whole.
    auto caching = cacheResourceBytesForCopy(*sel, *text);
    deleteSelectionForContextMenuCut(*sel);
    showEditorToast(bilingual(QStringLiteral("Cut to clipboard"), QStringLiteral("已剪切到剪贴板")),
                    QStringLiteral("cut"));
    co_await std::move(caching);
}

std::optional<QString> RichDocEditorState::tableOnlySelectionTsv(const docedit::DocumentSelection& selection) const {
    using namespace detail_rich_doc_editor_clipboard;
    if (!document_) return std::nullopt;
    const auto ends = orderedEnds(*document_, selection);
    if (!ends) return std::nullopt;
    const int first = document_->indexOf(ends->first.nodeId);
    const int last = document_->indexOf(ends->second.nodeId);
    QStringList tables;
    for (int i = first; i <= last; ++i) {
        const auto* table = nodeAs<table::QVTableNode>(document_->nodeAt(i));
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

void RichDocEditorState::deleteSelectionForContextMenuCut(const docedit::DocumentSelection& selection,
                                                          bool skipSnapshot) {
    using namespace detail_rich_doc_editor_clipboard;
    if (!document_ || !editor_) return;
    const auto ends = orderedEnds(*document_, selection);
    if (!ends) return;
    const auto [start, end] = *ends;
    const NodePtr startNode = document_->nodeById(start.nodeId);
    const NodePtr endNode = document_->nodeById(end.nodeId);
    const int si = document_->indexOf(start.nodeId);
    const bool bothText = asText(startNode) && asText(endNode) && start.position.isText() && end.position.isText();
    const auto* startParagraph = nodeAs<ParagraphNode>(startNode);
    // Rules, attachments and embedded boards go whole; code, math and diagram
    // blocks hold text, and only the selected part of it goes.
    const QString kind = startParagraph ? doc_codec::metaString(*startParagraph, QStringLiteral("qvBlockType"))
                                              .value_or(QString())
                                        : QString();
    const bool holdsText = startParagraph && (isCodeBlockNode(*startParagraph) || kind == u"code_block" ||
                                              kind == u"math_block" || kind == u"diagram");
    const bool wholeAtomic = startParagraph && isAtomicParagraphNode(*startParagraph) && !holdsText;

    if (si == document_->indexOf(end.nodeId) && (!bothText || wholeAtomic)) {
        if (!skipSnapshot) history_->pushHistorySnapshot(QStringLiteral("cut"));
        editor_->execute(request<DeleteNodeRequest>(startNode->id()));
        ensureTrailingCaretParagraph();
        Q_EMIT rebuildRequested();
        docedit::Document* doc = document_.get();
        addPostFrameCallback([this, si, doc] {
            if (!mounted_ || document_.get() != doc) return;
            if (auto p = nearestCaretParagraph(si)) {
                editor_->execute(request<ChangeSelectionRequest>(
                    DocumentSelection::collapsed(DocumentPosition::text(p->id(), 0)), reason::kUserInteraction));
            }
            ensureFocus();
        });
        return;
    }

    if (!skipSnapshot) history_->pushHistorySnapshot(QStringLiteral("cut"));
    // The framework keeps the unselected text at both ends and removes blocks
    // only when they are selected whole.
    editor_->execute(request<DeleteContentRequest>(DocumentRange{start, end}));
    if (const auto* text = asText(document_->nodeById(startNode->id())); text && text->text().isEmpty()) {
        const QString id = startNode->id();
        editor_->execute(RequestBatch{
            request<InsertTextRequest>(DocumentPosition::text(id, 0), QString(kZwsp)),
            request<ChangeSelectionRequest>(DocumentSelection::collapsed(DocumentPosition::text(id, 0)),
                                            reason::kUserInteraction)});
    }
    ensureTrailingCaretParagraph();
    drafts_->markMdDirty();
    Q_EMIT rebuildRequested();
    docedit::Document* doc = document_.get();
    const QString startId = startNode->id();
    addPostFrameCallback([this, doc, startId, si] {
        if (!mounted_ || document_.get() != doc) return;
        if (!document_->contains(startId)) {
            if (auto p = nearestCaretParagraph(std::min(si, document_->nodeCount() - 1))) {
                editor_->execute(request<ChangeSelectionRequest>(
                    DocumentSelection::collapsed(DocumentPosition::text(p->id(), 0)), reason::kUserInteraction));
            }
        }
        ensureFocus();
    });
}

std::optional<QString> RichDocEditorState::getSelectedText() const {
    const auto sel = getCurrentSelection();
    if (!sel || sel->isCollapsed() || sel->base.nodeId != sel->extent.nodeId || !document_) return std::nullopt;
    const auto* text = docedit::asText(document_->nodeById(sel->base.nodeId));
    if (!text || !sel->base.position.isText() || !sel->extent.position.isText()) return std::nullopt;
    const int len = text->text().length();
    const int a = std::clamp(sel->base.position.offset, 0, len);
    const int b = std::clamp(sel->extent.position.offset, 0, len);
    return text->text().text().mid(std::min(a, b), std::abs(b - a));
}

std::optional<QString> RichDocEditorState::extractTextFromNode(const docedit::NodePtr& node) {
    if (docedit::nodeAs<docedit::ListItemNode>(node) || docedit::nodeAs<docedit::TaskNode>(node))
        return docedit::asText(node)->text().text();
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node);
    if (!p) return std::nullopt;
    const auto blockType = p->metaAttribution(QStringLiteral("blockType"));
    if (blockType && (blockType->id() == u"asset_block" || blockType->id() == u"diagram")) return std::nullopt;
    if (doc_codec::metaString(*p, QStringLiteral("qvBlockType")).value_or(QString()) == u"hr") return std::nullopt;
    return p->text().text();
}

QString RichDocEditorState::getSelectedTextMultiNode() const {
    using namespace detail_rich_doc_editor_clipboard;
    const auto sel = getCurrentSelection();
    if (!sel || !document_) return {};
    if (sel->isCollapsed()) {
        const auto* text = asText(document_->nodeById(sel->extent.nodeId));
        if (!text || !sel->extent.position.isText()) return {};
        return text->text().text().left(std::clamp(sel->extent.position.offset, 0, text->text().length()));
    }
    const int bi = document_->indexOf(sel->base.nodeId);
    const int ei = document_->indexOf(sel->extent.nodeId);
    if (bi < 0 || ei < 0) return {};
    const int first = std::min(bi, ei);
    const int last = std::max(bi, ei);
    const DocumentPosition start = ei >= bi ? sel->base : sel->extent;
    const DocumentPosition end = ei >= bi ? sel->extent : sel->base;
    QString out;
    for (int i = first; i <= last; ++i) {
        const NodePtr node = document_->nodeAt(i);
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

std::optional<RichDocEditorState::NodesInSelection> RichDocEditorState::getNodesInSelection(
    const docedit::DocumentSelection& selection) const {
    if (!document_) return std::nullopt;
    const int bi = document_->indexOf(selection.base.nodeId);
    const int ei = document_->indexOf(selection.extent.nodeId);
    if (bi < 0 || ei < 0) return std::nullopt;
    NodesInSelection out;
    for (int i = std::min(bi, ei); i <= std::max(bi, ei); ++i) out.nodes << document_->nodeAt(i);
    out.start = ei >= bi ? selection.base : selection.extent;
    out.end = ei >= bi ? selection.extent : selection.base;
    return out;
}

std::optional<std::pair<int, int>> RichDocEditorState::textRangeForNodeInSelection(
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
