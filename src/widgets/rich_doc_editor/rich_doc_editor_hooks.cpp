// What embedded blocks (collapsible blocks, tables, images, canvases,
// drawings, diagrams, references, attachments) get from the editor: caret and
// focus hand-over, their own menus, deletion, image replacement and imports,
// attachments and the paper settings; the virtual header's operations and the
// viewport counter.
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"

#include "core/blocks/virtual_nodes.h"
#include "core/doc_editor/edit_requests.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/virtual_blocks/note_header_builder.h"

#include <QtCore/QPointer>

void RichDocEditorState::setSuppressEditorCaret(bool value) {
    if (suppressEditorCaret_ == value) return;
    suppressEditorCaret_ = value;
    Q_EMIT suppressEditorCaretChanged();
    if (!value) return;
    if (focused_) Q_EMIT focusReleaseRequested();
    clearSelection();
}

void RichDocEditorState::anchorSelectionToNode(const QString& nodeId, bool after) {
    if (suppressEditorCaret_) return;
    setSelection(docedit::DocumentSelection::collapsed(docedit::DocumentPosition{
        nodeId, after ? docedit::NodePosition::downstream() : docedit::NodePosition::upstream()}));
}

void RichDocEditorState::embeddedFocusTaken() {
    // Focus stays where the block put it: only the caret goes.
    if (!suppressEditorCaret_) {
        suppressEditorCaret_ = true;
        Q_EMIT suppressEditorCaretChanged();
    }
    embeddedEditingActive_ = true;
    clearSelection();
}

void RichDocEditorState::handleEmbeddedFocusReturn() {
    if (suppressEditorCaret_) {
        suppressEditorCaret_ = false;
        Q_EMIT suppressEditorCaretChanged();
    }
    embeddedEditingActive_ = false;
}

void RichDocEditorState::registerEmbeddedBlockMenu(const QString& blockId, EmbeddedMenuCallback callback) {
    if (!callback) {
        embeddedBlockMenus_.remove(blockId);
        return;
    }
    embeddedBlockMenus_.insert(blockId, std::move(callback));
}

void RichDocEditorState::setOpenBlockEdit(const QString& blockId, std::function<void()> commit) {
    if (!commit) {
        openBlockEdits_.remove(blockId);
        return;
    }
    openBlockEdits_.insert(blockId, std::move(commit));
}

void RichDocEditorState::commitOpenBlockEdits() {
    // A commit takes itself back out of the list: run a copy.
    const QList<std::function<void()>> commits = openBlockEdits_.values();
    openBlockEdits_.clear();
    for (const auto& commit : commits) commit();
}

namespace tessik::detail_rich_doc_editor_hooks {

// The menu is held by the coroutine: the block may register again while it runs.
QCoro::Task<> runEmbeddedMenu(RichDocEditorState::EmbeddedMenuCallback open, QPointF at) {
    auto opening = open(at);
    co_await std::move(opening);
}

}  // namespace tessik::detail_rich_doc_editor_hooks

bool RichDocEditorState::openEmbeddedBlockMenu(const QString& blockId, QPointF globalPosition) {
    const auto it = embeddedBlockMenus_.constFind(blockId);
    if (it == embeddedBlockMenus_.constEnd() || !*it || !mounted_) return false;
    auto opening = tessik::detail_rich_doc_editor_hooks::runEmbeddedMenu(*it, globalPosition);
    return true;
}

void RichDocEditorState::cancelEmbeddedScrollPin() {
    if (mounted_) ++embeddedScrollPinSeq_;
}

void RichDocEditorState::deleteBlockFromEmbedded(const QString& blockId) {
    if (!editor_) return;
    editor_->execute(docedit::request<docedit::DeleteNodeRequest>(blockId));
    drafts_->setDraftDirty(true);
    drafts_->setMarkdownExportDirty(true);
    if (!mounted_) return;
    ++documentRevision_;
    Q_EMIT rebuildRequested();
}

QCoro::Task<std::optional<QString>> RichDocEditorState::replaceEmbeddedImage(QString source, QString nodeId) {
    if (!params_.saveImageFromUrl) co_return std::nullopt;
    QPointer<RichDocEditorState> self(this);
    auto saving = params_.saveImageFromUrl(source);
    const std::optional<QString> reference = co_await saving;
    if (!self || !reference || !editor_ || !document_) co_return reference;
    const auto* image = dynamic_cast<const docedit::ImageNode*>(document_->nodeById(nodeId).get());
    if (!image) co_return reference;
    auto replacement = std::make_shared<docedit::ImageNode>(nodeId, *reference, image->altText(), image->metadata());
    editor_->execute(docedit::request<docedit::ReplaceNodeRequest>(nodeId, replacement));
    drafts_->setDraftDirty(true);
    drafts_->resetIdleTicks();
    drafts_->emitDraftNowFromDoc(QStringLiteral("imageReplace"));
    co_return reference;
}

QCoro::Task<std::optional<QString>> RichDocEditorState::importEmbeddedImage(QString source) {
    if (!params_.saveImageFromUrl) co_return std::nullopt;
    auto saving = params_.saveImageFromUrl(source);
    const std::optional<QString> reference = co_await saving;
    if (!reference) co_return std::nullopt;
    static const QString att = QStringLiteral("att://");
    static const QString asset = QStringLiteral("qv://asset/");
    if (reference->startsWith(att)) co_return reference->mid(att.size());
    if (reference->startsWith(asset)) co_return reference->mid(asset.size());
    co_return reference;
}

QCoro::Task<std::optional<QByteArray>> RichDocEditorState::embeddedAttachmentBytes(QString resourceId) {
    if (!params_.resolveResourceBytes) co_return std::nullopt;
    auto reading = params_.resolveResourceBytes(QStringLiteral("att://") + resourceId);
    co_return co_await reading;
}

void RichDocEditorState::openEmbeddedAttachment(const QString& resourceId) {
    if (params_.openAttachment) (void)params_.openAttachment(resourceId, QString(), std::nullopt);
}

void RichDocEditorState::openReferenceLink(const std::optional<QString>& target) {
    if (target && params_.onLinkClick) params_.onLinkClick(*target);
}

RichDocEditorState::DrawingSettingsGetters RichDocEditorState::drawingSettingsGetters() {
    QPointer<RichDocEditorState> self(this);
    auto read = [self](QString RichDocEditorParams::*field) {
        return [self, field]() -> QString { return self ? self->params_.*field : QString(); };
    };
    DrawingSettingsGetters g;
    g.noteId = read(&RichDocEditorParams::noteId);
    g.lineColor = read(&RichDocEditorParams::lineColor);
    g.lineStyle = read(&RichDocEditorParams::lineStyle);
    g.paperStyle = read(&RichDocEditorParams::paperStyle);
    g.paperColorHex = read(&RichDocEditorParams::paperColorHex);
    g.none = [] { return QString(); };
    return g;
}

NoteHeaderComponentBuilder* RichDocEditorState::findHeaderBuilder() const {
    for (const auto& builder : params_.virtualBlockBuilders) {
        if (auto* header = dynamic_cast<const NoteHeaderComponentBuilder*>(builder.get())) {
            return const_cast<NoteHeaderComponentBuilder*>(header);
        }
    }
    return headerBuilder_;
}

void RichDocEditorState::updateVirtualHeaderNode(const docedit::NodePtr& node) {
    if (!document_ || document_->nodeCount() == 0 || !node) return;
    const docedit::NodePtr first = document_->nodeAt(0);
    if (!dynamic_cast<const blocks::NoteHeaderNode*>(first.get())) return;
    // Straight on the document: neither the history nor the draft records it.
    document_->deleteNode(first->id());
    document_->insertNodeAt(0, node);
    if (mounted_) Q_EMIT rebuildRequested();
}

void RichDocEditorState::updateVirtualFooterNode(const docedit::NodePtr& node) {
    if (!document_ || document_->nodeCount() == 0 || !node) return;
    const docedit::NodePtr last = document_->nodeAt(document_->nodeCount() - 1);
    if (!dynamic_cast<const blocks::NoteFooterNode*>(last.get())) return;
    // As the header: the footer is the view's, never an edit.
    document_->deleteNode(last->id());
    document_->insertNodeAt(document_->nodeCount(), node);
    if (mounted_) Q_EMIT rebuildRequested();
}

void RichDocEditorState::notifyViewportChanged() {
    if (mounted_) Q_EMIT viewportChanged();
}
