// Text put in at the caret without the input method: a symbol or template
// text from the pane, and plain text from the clipboard.
#include "widgets/rich_doc_editor/rich_doc_editor_typing.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/rich_doc_editor_block_kinds.h"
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

void EditorTyping::insertCharacter(const QString& text) {
    if (!context_.document() || !context_.composer()) return;
    auto ctx = context_.caret().paragraphCtx();
    if (!ctx) {
        const auto& sel = context_.composer()->selection();
        if (sel && sel->base.nodeId == sel->extent.nodeId) {
            const auto node = context_.document()->nodeById(sel->extent.nodeId);
            if (docedit::nodeAs<docedit::ListItemNode>(node) || docedit::nodeAs<docedit::TaskNode>(node)) {
                insertCharacterInNonParagraphTextNode(node, *sel, text);
                return;
            }
        }
        auto last = std::dynamic_pointer_cast<const docedit::ParagraphNode>(context_.document()->lastNode());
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
    host_.requestFocus();
}

void EditorTyping::insertTextInParagraphPreservingAttributions(const docedit::ParagraphNode& paragraph,
                                                                     int caretAfter, int end, const QString& text,
                                                                     int start) {
    if (host_.history().undoPhase() != UndoPhase::Restoring) {
        host_.history().pushHistorySnapshot(QStringLiteral("_insertCharPreserveAttrs"));
    }
    const auto newText = replaceKeepingAttributions(paragraph.text(), start, end, text);
    const QString id = paragraph.id();
    context_.execute(docedit::RequestBatch{
        docedit::request<docedit::ReplaceNodeRequest>(
            id, std::make_shared<docedit::ParagraphNode>(id, newText, paragraph.metadata())),
        docedit::request<docedit::ChangeSelectionRequest>(
            docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(id, caretAfter)),
            docedit::reason::kUserInteraction)});
    context_.requestRebuild();
}

void EditorTyping::insertCharacterInNonParagraphTextNode(const docedit::NodePtr& node,
                                                               const docedit::DocumentSelection& selection,
                                                               const QString& text) {
    const auto* t = docedit::asText(node);
    if (!t || !selection.base.position.isText() || !selection.extent.position.isText()) return;
    const int len = t->text().length();
    const int from = std::clamp(std::min(selection.base.position.offset, selection.extent.position.offset), 0, len);
    const auto [c, d] = detail_rich_doc_editor_insertion::insertionRange(
        t->text(), from, std::clamp(std::max(selection.base.position.offset, selection.extent.position.offset), from, len));
    if (host_.history().undoPhase() != UndoPhase::Restoring) {
        host_.history().pushHistorySnapshot(QStringLiteral("_insertCharTextNode"));
    }
    auto replacement = detail_rich_doc_editor_insertion::sameKindWithText(
        node, replaceKeepingAttributions(t->text(), c, d, text));
    if (!replacement) return;
    context_.execute(docedit::request<docedit::ReplaceNodeRequest>(node->id(), replacement));
    context_.composer()->setSelection(
        docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(node->id(), c + int(text.size()))));
    context_.requestRebuild();
    host_.drafts().emitDraftNowFromDoc(QStringLiteral("insertCharTextNode"));
    host_.requestFocus();
}

void EditorTyping::insertPlainTextAtCaret(const QString& text) {
    if (!context_.document() || !context_.composer()) return;
    suppressMdPrefixOnce_ = true;
    suppressBlockAutoConvertOnce_ = true;
    if (!host_.focused()) host_.requestFocus();
    if (const auto& sel = context_.composer()->selection(); sel && !sel->isCollapsed() && sel->base.nodeId != sel->extent.nodeId)
        context_.execute(docedit::request<docedit::DeleteContentRequest>(docedit::normalize(*context_.document(), *sel)));
    const QStringList lines = text.split(u'\n');
    if (lines.size() == 1) {
        insertCharacter(text);
        return;
    }
    const auto& sel = context_.composer()->selection();
    const auto n = sel ? context_.document()->nodeById(sel->extent.nodeId) : docedit::NodePtr();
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
            context_.execute(docedit::request<docedit::DeleteContentRequest>(docedit::DocumentRange{
                docedit::DocumentPosition::text(n->id(), o), docedit::DocumentPosition::text(n->id(), t->text().length())}));
            // Typed text rejoins the flags' one-shot path below.
            suppressMdPrefixOnce_ = true;
            suppressBlockAutoConvertOnce_ = true;
        }
    }
    if (!lines.first().isEmpty()) insertCharacter(lines.first());
    for (int i = 1; i < lines.size(); ++i) {
        const auto& cur = context_.composer()->selection();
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
        context_.execute(docedit::RequestBatch{
            docedit::request<docedit::InsertNodeAfterRequest>(cur->extent.nodeId, fresh),
            docedit::request<docedit::ChangeSelectionRequest>(
                docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(id, caretAt)),
                docedit::reason::kUserInteraction)});
    }
}
