// Markdown put into the open document from outside (templates, snippets,
// AI text): at the caret, or at the end of the whole note.
#include "widgets/rich_doc_editor/rich_doc_editor_loading.h"

#include "core/blocks/virtual_nodes.h"
#include "core/doc_editor/composer.h"
#include "core/doc_editor/document.h"
#include "core/doc_editor/edit_requests.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/editor_text_helpers.h"
#include "widgets/rich_doc_editor/exported_markdown.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"

void EditorLoading::insertMarkdownAtCursorFromOutside(const QString& markdown) {
    const auto selection = currentSelection();
    docedit::Document* document = context_.document();
    if (!selection || !document) {
        appendMarkdownAtEnd(markdown);
        return;
    }
    host_.history().pushHistorySnapshot(QStringLiteral("template_snippet"));
    const QList<docedit::NodePtr> nodes = host_.markdownToParagraphNodes(markdown);
    if (nodes.isEmpty()) return;
    int index = document->indexOf(selection->extent.nodeId);
    if (index < 0) return;
    const docedit::NodePtr at = document->nodeAt(index);
    auto* p = docedit::nodeAs<docedit::ParagraphNode>(at);
    if (p && isEffectivelyEmptyText(p->text().text())) {
        document->deleteNode(at->id());
    } else {
        ++index;
    }
    for (const docedit::NodePtr& n : nodes) document->insertNodeAt(index++, n);
    // After the last body node the caret needs a line of its own.
    const bool endsBody = index >= document->nodeCount() || document->nodeAt(index)->id() == blocks::kVirtualFooterId;
    if (endsBody) document->insertNodeAt(index, host_.caretParagraph());
    const docedit::NodePtr last = nodes.last();
    const auto* text = docedit::asText(last);
    context_.composer()->setSelection(
        docedit::DocumentSelection::collapsed(text ? docedit::DocumentPosition::text(last->id(), text->text().length())
                                                   : docedit::DocumentPosition{last->id(), docedit::NodePosition::downstream()}),
        docedit::reason::kContentChange);
    finishOutsideMarkdownChange();
}

void EditorLoading::appendMarkdownAtEnd(const QString& markdown) {
    // The end is the whole note's, not that of the top standing for it.
    ensureWholeNote();
    docedit::Document* document = context_.document();
    if (!document) return;
    host_.history().pushHistorySnapshot(QStringLiteral("template_snippet_append"));
    const QList<docedit::NodePtr> nodes = host_.markdownToParagraphNodes(markdown);
    if (nodes.isEmpty()) return;
    // Appended content goes before the virtual footer, which stays last.
    int index = document->nodeCount();
    if (index > 0 && document->nodeAt(index - 1)->id() == blocks::kVirtualFooterId) --index;
    for (const docedit::NodePtr& n : nodes) document->insertNodeAt(index++, n);
    document->insertNodeAt(index, host_.caretParagraph());
    finishOutsideMarkdownChange();
}

void EditorLoading::finishOutsideMarkdownChange() {
    ExportedMarkdown& exported = host_.lastExportedMarkdown();
    exported = host_.exportMarkdown();
    const RichDocEditorParams& params = context_.params();
    if (params.onMarkdownChanged) params.onMarkdownChanged(exported.text());
    host_.emitWrappedMarkdown(exported.text());
    host_.history().updateHistoryVN();
    host_.bumpDocumentRevision();
    host_.rebuildNow();
}
