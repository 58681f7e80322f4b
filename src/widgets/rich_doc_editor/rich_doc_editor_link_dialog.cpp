// The link command: the caret or selection pre-fills the link dialog, and its
// result is written as a web link, a wiki link or a block reference.
#include "widgets/rich_doc_editor/rich_doc_editor_links.h"

#include "core/doc_editor/edit_requests.h"
#include "core/links/link_edits.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/rich_doc_editor_caret.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QPointer>

EditorLinks::EditorLinks(EditorContext& context, EditorLinksHost& host) : context_(context), host_(host) {}

EditorLinks::~EditorLinks() = default;

void EditorLinks::dispose() {
    dismissWikiLinkOverlay();
    pendingWikiLink_.reset();
    if (linkDialog_) linkDialog_->cancel();
    hoverLinkTimer_.reset();
    dismissLinkPreview();
}

QCoro::Task<std::optional<UniversalLinkResult>> EditorLinks::showUniversalLinkDialog(
    QString displayText, QString target, std::optional<QString> dialogTitle) {
    QPointer<EditorLinks> self(this);
    if (linkDialog_) linkDialog_->cancel();
    UniversalLinkDialogState::Sources sources{context_.params().queryWikiLinks, context_.params().fetchNoteBlocks};
    auto dialog = std::make_unique<UniversalLinkDialogState>(std::move(displayText), std::move(target),
                                                             std::move(dialogTitle), std::move(sources));
    QPointer<UniversalLinkDialogState> shown(dialog.get());
    linkDialog_ = std::move(dialog);
    Q_EMIT linkDialogChanged();
    auto closing = qCoro(shown.data(), &UniversalLinkDialogState::finished);
    co_await std::move(closing);
    if (!self || !shown) co_return std::nullopt;
    std::optional<UniversalLinkResult> result = shown->result();
    if (linkDialog_.get() == shown.data()) {
        // Gone after this turn: the view may still be handling its click.
        linkDialog_.release()->deleteLater();
        Q_EMIT linkDialogChanged();
        // The dialog held the keyboard; give it back to the page.
        if (context_.mounted()) host_.ensureFocus();
    }
    co_return result;
}

void EditorLinks::insertUniversalLink() { auto running = insertUniversalLinkAsync(); }

QCoro::Task<> EditorLinks::insertUniversalLinkAsync() {
    QPointer<EditorLinks> self(this);
    if (!context_.document() || !context_.composer()) co_return;
    host_.removeSelectionToolbar();
    std::optional<EditorCaret::ParagraphCtx> ctx = context_.caret().paragraphCtx();
    if (!ctx && context_.params().controller) {
        if (const auto remembered = context_.params().controller->lastKnownSelection();
            remembered && remembered->base.nodeId == remembered->extent.nodeId && remembered->base.position.isText() &&
            remembered->extent.position.isText()) {
            if (auto p = std::dynamic_pointer_cast<const docedit::ParagraphNode>(
                    context_.document()->nodeById(remembered->extent.nodeId))) {
                const int a = remembered->base.position.offset;
                const int b = remembered->extent.position.offset;
                ctx = EditorCaret::ParagraphCtx{p, std::min(a, b), std::max(a, b), a == b};
            }
        }
    }
    if (!ctx) {
        // Somewhere to write: a first paragraph, the last one, or a new last one.
        std::shared_ptr<const docedit::ParagraphNode> p;
        int offset = 0;
        const int count = context_.document()->nodeCount();
        const docedit::NodePtr last = count > 0 ? context_.document()->nodeAt(count - 1) : nullptr;
        if (auto lastParagraph = std::dynamic_pointer_cast<const docedit::ParagraphNode>(last)) {
            p = lastParagraph;
            offset = p->text().length();
        } else {
            auto fresh = std::make_shared<docedit::ParagraphNode>(host_.newNodeId(), docedit::AttributedText());
            context_.document()->insertNodeAt(count, fresh);
            p = fresh;
        }
        ctx = EditorCaret::ParagraphCtx{p, offset, offset, true};
    }
    QString display;
    QString target;
    const QString raw = ctx->node->text().text();
    if (!ctx->collapsed && ctx->end <= raw.size()) {
        std::tie(display, target) =
            UniversalLinkDialogState::prefillFromSelection(raw.mid(ctx->start, ctx->end - ctx->start));
    }
    auto dialog = showUniversalLinkDialog(display, target);
    const std::optional<UniversalLinkResult> result = co_await std::move(dialog);
    if (!self || !result || !context_.mounted()) co_return;
    if (result->asBlock && result->type == QLatin1String("wiki")) {
        auto inserting = host_.insertRefBlock(result->blockId, result->text, result->refMode, result->refPreview,
                                              result->target);
        co_await std::move(inserting);
        co_return;
    }
    writeUniversalLinkResult(*result, ctx->node->id(), ctx->start, ctx->end);
}

void EditorLinks::writeUniversalLinkResult(const UniversalLinkResult& result, const QString& nodeId, int start,
                                           int end) {
    if (!context_.document()) return;
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(context_.document()->nodeById(nodeId));
    if (!p) return;
    const auto& text = p->text();
    int s = std::clamp(start, 0, text.length());
    int e = std::clamp(end, s, text.length());
    if (s == e && !text.isEmpty()) {
        // A caret in a link replaces the whole link.
        if (const auto span = findUniversalLinkSpanAtOffset(text, std::max(0, s - 1))) {
            s = span->start;
            e = span->end + 1;
        }
    }
    QString visible = result.text.trimmed();
    if (visible.isEmpty()) visible = s < e ? text.text().mid(s, e - s) : result.target;
    if (visible.isEmpty() || result.target.trimmed().isEmpty()) return;
    if (result.type == QLatin1String("wiki")) {
        insertWikiLinkCore(visible, nodeId, e, s, result.target);
        return;
    }
    const auto link = std::make_shared<docedit::LinkAttribution>(result.target);
    docedit::AttributedText rewritten;
    if (s < e) {
        rewritten = links::rewriteLinkRange(text, s, e - 1, visible, link);
    } else {
        docedit::AttributedText linked(visible);
        linked.addAttribution(link, 0, int(visible.size()) - 1);
        rewritten = links::spliceKeepingSpans(text, s, s, linked);
    }
    context_.execute(docedit::RequestBatch{
        docedit::request<docedit::ReplaceNodeRequest>(
            nodeId, std::make_shared<docedit::ParagraphNode>(nodeId, rewritten, p->metadata())),
        docedit::request<docedit::ChangeSelectionRequest>(
            docedit::DocumentSelection::collapsed(
                docedit::DocumentPosition::text(nodeId, s + int(visible.size()), docedit::TextAffinity::Downstream)),
            docedit::reason::kUserInteraction)});
    removeLinkFromComposerPreferences();
}

void EditorLinks::removeLinkFromComposerPreferences() {
    if (!context_.composer()) return;
    const auto styles = context_.composer()->typingStyles();
    docedit::AttributionList kept;
    for (const auto& a : styles) {
        if (!dynamic_cast<const docedit::LinkAttribution*>(a.get())) kept.append(a);
    }
    if (kept.size() != styles.size()) context_.composer()->setTypingStyles(kept);
}
