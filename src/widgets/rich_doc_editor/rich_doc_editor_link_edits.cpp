// What the user does with a link that exists: rewrite its text or target,
// remove it keeping the text, delete the linked text, and open it.
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"

#include "core/doc_editor/edit_requests.h"
#include "core/links/link_edits.h"
#include "core/links/link_opening.h"

#include <QtCore/QPointer>

namespace detail_rich_doc_editor_link_edits {

using namespace docedit;

void replaceAndPlaceCaret(Editor& editor, const NodePtr& node, const AttributedText& text, int caret) {
    editor.execute(RequestBatch{
        request<ReplaceNodeRequest>(node->id(), RichDocEditorState::cloneTextNodeWithNewText(node, text)),
        request<ChangeSelectionRequest>(
            DocumentSelection::collapsed(DocumentPosition::text(node->id(), caret, TextAffinity::Downstream)),
            reason::kUserInteraction)});
}

void rewriteNativeLinkSpan(docedit::Editor* editor, const docedit::NodePtr& node,
                           const QString& visible, const docedit::AttributionPtr& link,
                           RichDocEditorState::LinkRange range) {
    const auto* textNode = docedit::asText(node);
    if (!editor || !textNode || textNode->text().isEmpty()) return;
    const auto& text = textNode->text();
    const int s = std::clamp(range.start, 0, text.length());
    const int e = std::clamp(range.end, 0, text.length() - 1);
    if (e < s) return;
    const docedit::AttributedText rewritten = links::rewriteLinkRange(text, s, e, visible, link);
    replaceAndPlaceCaret(*editor, node, rewritten, s + int(visible.size()));
}

}  // namespace detail_rich_doc_editor_link_edits

void RichDocEditorState::replaceNativeWebLinkSpanInParagraph(const docedit::NodePtr& node, const QString& text,
                                                             const QString& target, LinkRange range) {
    detail_rich_doc_editor_link_edits::rewriteNativeLinkSpan(editor_.get(), node, text, std::make_shared<docedit::LinkAttribution>(target), range);
}

void RichDocEditorState::replaceNativeWikiLinkSpanInParagraph(const docedit::NodePtr& node, const QString& text,
                                                              const QString& target, LinkRange range) {
    detail_rich_doc_editor_link_edits::rewriteNativeLinkSpan(editor_.get(), node, text, std::make_shared<docedit::WikiLinkAttribution>(target),
                                                             range);
}

void RichDocEditorState::removeUniversalLinkAtNodeRange(const docedit::NodePtr& node, LinkRange range) {
    const auto* textNode = docedit::asText(node);
    if (!editor_ || !textNode || textNode->text().isEmpty()) return;
    const auto& text = textNode->text();
    const int s = std::clamp(range.start, 0, text.length());
    const int e = std::clamp(range.end, 0, text.length() - 1);
    if (e < s) return;
    detail_rich_doc_editor_link_edits::replaceAndPlaceCaret(*editor_, node, links::removeLinksInRange(text, s, e), s);
}

void RichDocEditorState::deleteUniversalLinkAtNodeRange(const docedit::NodePtr& node, LinkRange range) {
    const auto* textNode = docedit::asText(node);
    if (!editor_ || !textNode || textNode->text().isEmpty()) return;
    const int n = textNode->text().length();
    const int a = std::clamp(range.start, 0, n);
    const int b = std::clamp(range.end + 1, 0, n);
    if (a >= b) return;
    const QString id = node->id();
    editor_->execute(docedit::RequestBatch{
        docedit::request<docedit::DeleteContentRequest>(
            docedit::DocumentRange{docedit::DocumentPosition::text(id, a), docedit::DocumentPosition::text(id, b)}),
        docedit::request<docedit::ChangeSelectionRequest>(
            docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(id, a)),
            docedit::reason::kUserInteraction)});
}

void RichDocEditorState::replaceLinkInRange(const docedit::NodePtr& node, int start, int end,
                                            const QString& replacement) {
    const auto* paragraph = docedit::nodeAs<docedit::ParagraphNode>(node);
    if (!paragraph) return;
    const QString text = paragraph->text().text();
    if (start < 0 || start >= end || end > text.size()) return;
    SetParagraphTextOptions options;
    options.recordHistory = true;
    options.explicitSelectionAfterEdit = docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(
        paragraph->id(), start + int(replacement.size()), docedit::TextAffinity::Downstream));
    setParagraphText(*paragraph, text.left(start) + replacement + text.mid(end), options);
    QPointer<RichDocEditorState> self(this);
    addPostFrameCallback([self] {
        if (self && self->mounted_) Q_EMIT self->rebuildRequested();
    });
}

QCoro::Task<bool> RichDocEditorState::openExternalUrl(QString url, bool allowLocalFile) {
    links::LinkOpenHooks hooks;
    auto opener = params_.openAttachment;
    if (opener) {
        hooks.openAttachment = [opener](QString ref) -> QCoro::Task<> {
            co_await opener(ref, QString(), std::nullopt);
        };
    }
    hooks.confirmOpenFile = confirmOpenLocalFile;
    const auto files = allowLocalFile ? links::LocalFileOpening::afterConfirmation : links::LocalFileOpening::refuse;
    auto opening = links::openLinkTarget(url, files, std::move(hooks));
    const bool opened = co_await std::move(opening);
    co_return opened;
}
