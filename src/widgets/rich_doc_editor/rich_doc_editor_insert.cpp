// Markdown put into the open document from outside (templates, snippets),
// and the attributed-text helpers the editing operations share.
#include "widgets/rich_doc_editor/rich_doc_editor_parts.h"

#include "core/blocks/virtual_nodes.h"
#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/ecma_regex.h"
#include "core/doc_editor/edit_requests.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_loading.h"

void RichDocEditorState::insertMarkdownAtCursorFromOutside(const QString& markdown) {
    const auto selection = getCurrentSelection();
    if (!selection || !document_) {
        appendMarkdownAtEnd(markdown);
        return;
    }
    parts_->history_->pushHistorySnapshot(QStringLiteral("template_snippet"));
    const QList<docedit::NodePtr> nodes = markdownToParagraphNodes(markdown);
    if (nodes.isEmpty()) return;
    int index = document_->indexOf(selection->extent.nodeId);
    if (index < 0) return;
    const docedit::NodePtr at = document_->nodeAt(index);
    auto* p = docedit::nodeAs<docedit::ParagraphNode>(at);
    if (p && isEffectivelyEmptyText(p->text().text())) {
        document_->deleteNode(at->id());
    } else {
        ++index;
    }
    for (const docedit::NodePtr& n : nodes) document_->insertNodeAt(index++, n);
    // After the last body node the caret needs a line of its own.
    const bool endsBody = index >= document_->nodeCount() || document_->nodeAt(index)->id() == blocks::kVirtualFooterId;
    if (endsBody) document_->insertNodeAt(index, caretParagraph());
    const docedit::NodePtr last = nodes.last();
    const auto* text = docedit::asText(last);
    composer_->setSelection(docedit::DocumentSelection::collapsed(
                                text ? docedit::DocumentPosition::text(last->id(), text->text().length())
                                     : docedit::DocumentPosition{last->id(), docedit::NodePosition::downstream()}),
                            docedit::reason::kContentChange);
    finishOutsideMarkdownChange();
}

void RichDocEditorState::appendMarkdownAtEnd(const QString& markdown) {
    // The end is the whole note's, not that of the top standing for it.
    parts_->loading_->ensureWholeNote();
    if (!document_) return;
    parts_->history_->pushHistorySnapshot(QStringLiteral("template_snippet_append"));
    const QList<docedit::NodePtr> nodes = markdownToParagraphNodes(markdown);
    if (nodes.isEmpty()) return;
    // Appended content goes before the virtual footer, which stays last.
    int index = document_->nodeCount();
    if (index > 0 && document_->nodeAt(index - 1)->id() == blocks::kVirtualFooterId) --index;
    for (const docedit::NodePtr& n : nodes) document_->insertNodeAt(index++, n);
    document_->insertNodeAt(index, caretParagraph());
    finishOutsideMarkdownChange();
}

void RichDocEditorState::finishOutsideMarkdownChange() {
    lastExportedMarkdown_ = exportMarkdown();
    if (params_.onMarkdownChanged) params_.onMarkdownChanged(lastExportedMarkdown_.text());
    emitWrappedMarkdown(lastExportedMarkdown_.text());
    parts_->history_->updateHistoryVN();
    ++documentRevision_;
    Q_EMIT rebuildRequested();
}

std::pair<docedit::AttributedText, docedit::AttributedText> RichDocEditorState::splitAttributedTextKeepingSpans(
    const docedit::AttributedText& text, int offset) {
    const int length = text.length();
    offset = std::clamp(offset, 0, length);
    docedit::AttributedText before(text.text().left(offset));
    docedit::AttributedText after(text.text().mid(offset));
    if (length == 0) return {before, after};
    for (const auto& s : text.spans()) {
        if (offset > 0 && !before.isEmpty() && s.end >= 0 && s.start <= offset - 1) {
            const int a = std::max(s.start, 0);
            const int b = std::min(s.end, offset - 1);
            if (b >= a) before.tryAddAttribution(s.attribution, a, b);
        }
        if (offset < length && !after.isEmpty() && s.end >= offset && s.start <= length - 1) {
            const int a = std::max(s.start, offset) - offset;
            const int b = std::min(s.end, length - 1) - offset;
            if (b >= a) after.tryAddAttribution(s.attribution, a, b);
        }
    }
    return {before, after};
}

bool RichDocEditorState::isEffectivelyEmptyText(const QString& text) {
    QString t = text;
    t.remove(QChar(doc_codec::kZeroWidthSpace));
    return doc_codec::codecTrimmed(t).isEmpty();
}
