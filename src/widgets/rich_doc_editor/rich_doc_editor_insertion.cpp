// Text put in at the caret without the input method: a symbol or template
// text from the pane, and plain text from the clipboard.
#include "widgets/rich_doc_editor/rich_doc_editor_parts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_caret.h"

#include "core/doc_editor/edit_requests.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/text_replace.h"

namespace detail_rich_doc_editor_insertion {

using namespace docedit;

// The node of the same kind with another text; list items and tasks keep
// only their kind, done flag and indent.
// A block that looks empty holds one U+200B: what goes in replaces it.
std::pair<int, int> insertionRange(const AttributedText& text, int c, int d) {
    if (text.text() == QStringLiteral("\u200B")) return {0, 1};
    return {c, d};
}

NodePtr sameKindWithText(const NodePtr& node, const AttributedText& text) {
    if (const auto* l = nodeAs<ListItemNode>(node))
        return std::make_shared<ListItemNode>(l->id(), l->type(), text, l->indent());
    if (const auto* t = nodeAs<TaskNode>(node))
        return std::make_shared<TaskNode>(t->id(), text, t->isComplete(), t->indent());
    return nullptr;
}

}  // namespace detail_rich_doc_editor_insertion

void RichDocEditorState::insertCharacter(const QString& text) {
    if (!document_ || !composer_) return;
    auto ctx = parts_->caret_->paragraphCtx();
    if (!ctx) {
        const auto& sel = composer_->selection();
        if (sel && sel->base.nodeId == sel->extent.nodeId) {
            const auto node = document_->nodeById(sel->extent.nodeId);
            if (docedit::nodeAs<docedit::ListItemNode>(node) || docedit::nodeAs<docedit::TaskNode>(node)) {
                insertCharacterInNonParagraphTextNode(node, *sel, text);
                return;
            }
        }
        auto last = std::dynamic_pointer_cast<const docedit::ParagraphNode>(document_->lastNode());
        if (!last) return;
        const int end = last->text().length();
        ctx = EditorCaret::ParagraphCtx{last, end, end, true};
    }
    const int len = ctx->node->text().length();
    const auto [c, d] = detail_rich_doc_editor_insertion::insertionRange(
        ctx->node->text(), std::clamp(ctx->start, 0, len), std::clamp(ctx->end, std::clamp(ctx->start, 0, len), len));
    const int caretAfter = c + int(text.size());
    const bool noPrefix = std::exchange(suppressMdPrefixOnce_, false);
    const bool noConvert = std::exchange(suppressBlockAutoConvertOnce_, false);
    if (noPrefix && noConvert) {
        insertTextInParagraphPreservingAttributions(*ctx->node, caretAfter, d, text, c);
    } else {
        const QString plain = ctx->node->text().text();
        SetParagraphTextOptions o;
        o.allowMdPrefixAutoConvert = !noPrefix;
        o.allowBlockAutoConvert = !noConvert;
        o.explicitSelectionAfterEdit =
            docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(ctx->node->id(), caretAfter));
        o.recordHistory = true;
        setParagraphText(*ctx->node, plain.left(c) + text + plain.mid(d), o);
    }
    Q_EMIT focusRequested();
}

void RichDocEditorState::insertTextInParagraphPreservingAttributions(const docedit::ParagraphNode& paragraph,
                                                                     int caretAfter, int end, const QString& text,
                                                                     int start) {
    if (parts_->history_->undoPhase() != UndoPhase::Restoring) {
        parts_->history_->pushHistorySnapshot(QStringLiteral("_insertCharPreserveAttrs"));
    }
    const auto newText = replaceKeepingAttributions(paragraph.text(), start, end, text);
    const QString id = paragraph.id();
    editor_->execute(docedit::RequestBatch{
        docedit::request<docedit::ReplaceNodeRequest>(
            id, std::make_shared<docedit::ParagraphNode>(id, newText, paragraph.metadata())),
        docedit::request<docedit::ChangeSelectionRequest>(
            docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(id, caretAfter)),
            docedit::reason::kUserInteraction)});
    if (mounted_) Q_EMIT rebuildRequested();
}

void RichDocEditorState::insertCharacterInNonParagraphTextNode(const docedit::NodePtr& node,
                                                               const docedit::DocumentSelection& selection,
                                                               const QString& text) {
    const auto* t = docedit::asText(node);
    if (!t || !selection.base.position.isText() || !selection.extent.position.isText()) return;
    const int len = t->text().length();
    const int from = std::clamp(std::min(selection.base.position.offset, selection.extent.position.offset), 0, len);
    const auto [c, d] = detail_rich_doc_editor_insertion::insertionRange(
        t->text(), from, std::clamp(std::max(selection.base.position.offset, selection.extent.position.offset), from, len));
    if (parts_->history_->undoPhase() != UndoPhase::Restoring) {
        parts_->history_->pushHistorySnapshot(QStringLiteral("_insertCharTextNode"));
    }
    auto replacement = detail_rich_doc_editor_insertion::sameKindWithText(
        node, replaceKeepingAttributions(t->text(), c, d, text));
    if (!replacement) return;
    editor_->execute(docedit::request<docedit::ReplaceNodeRequest>(node->id(), replacement));
    composer_->setSelection(
        docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(node->id(), c + int(text.size()))));
    if (mounted_) Q_EMIT rebuildRequested();
    parts_->drafts_->emitDraftNowFromDoc(QStringLiteral("insertCharTextNode"));
    Q_EMIT focusRequested();
}

void RichDocEditorState::insertPlainTextAtCaret(const QString& text) {
    if (!document_ || !composer_) return;
    suppressMdPrefixOnce_ = true;
    suppressBlockAutoConvertOnce_ = true;
    if (!focused_) Q_EMIT focusRequested();
    if (const auto& sel = composer_->selection(); sel && !sel->isCollapsed() && sel->base.nodeId != sel->extent.nodeId)
        editor_->execute(docedit::request<docedit::DeleteContentRequest>(docedit::normalize(*document_, *sel)));
    const QStringList lines = text.split(u'\n');
    if (lines.size() == 1) {
        insertCharacter(text);
        return;
    }
    const auto& sel = composer_->selection();
    const auto n = sel ? document_->nodeById(sel->extent.nodeId) : docedit::NodePtr();
    if (const auto* p = docedit::nodeAs<docedit::ParagraphNode>(n);
        p && (isCodeBlockNode(*p) || p->metaIsAttribution(QStringLiteral("blockType"), QStringLiteral("blockquote")))) {
        insertCharacter(text);
        return;
    }
    // The text after the caret follows the last pasted line, not the first.
    docedit::AttributedText tail;
    if (const auto* t = docedit::asText(n); t && sel && sel->isCollapsed() && sel->extent.position.isText()) {
        const int o = sel->extent.position.offset;
        if (o < t->text().length()) {
            tail = t->text().copy(o, t->text().length());
            editor_->execute(docedit::request<docedit::DeleteContentRequest>(docedit::DocumentRange{
                docedit::DocumentPosition::text(n->id(), o), docedit::DocumentPosition::text(n->id(), t->text().length())}));
            // Typed text rejoins the flags' one-shot path below.
            suppressMdPrefixOnce_ = true;
            suppressBlockAutoConvertOnce_ = true;
        }
    }
    if (!lines.first().isEmpty()) insertCharacter(lines.first());
    for (int i = 1; i < lines.size(); ++i) {
        const auto& cur = composer_->selection();
        if (!cur) return;
        const QString& line = lines.at(i);
        const QString id = docedit::newNodeId();
        docedit::AttributedText body(line);
        const int caretAt = body.length();
        if (i == lines.size() - 1) body.append(tail);
        docedit::NodePtr fresh;
        if (const auto* l = docedit::nodeAs<docedit::ListItemNode>(n)) {
            fresh = std::make_shared<docedit::ListItemNode>(id, l->type(), body, l->indent());
        } else if (const auto* t = docedit::nodeAs<docedit::TaskNode>(n)) {
            fresh = std::make_shared<docedit::TaskNode>(id, body, false, t->indent());
        } else {
            fresh = std::make_shared<docedit::ParagraphNode>(id, body);
        }
        editor_->execute(docedit::RequestBatch{
            docedit::request<docedit::InsertNodeAfterRequest>(cur->extent.nodeId, fresh),
            docedit::request<docedit::ChangeSelectionRequest>(
                docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(id, caretAt)),
                docedit::reason::kUserInteraction)});
    }
}
