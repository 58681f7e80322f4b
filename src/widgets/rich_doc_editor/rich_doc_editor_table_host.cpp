// Table edits through the rich editor: the host the table components call,
// and the one mutation path every table edit of the editor takes.
#include "widgets/rich_doc_editor/rich_doc_editor_table_host.h"

#include "core/blocks/collapsible_block_requests.h"
#include "core/doc_codec/codec_chars.h"
#include "core/doc_editor/edit_requests.h"
#include "core/table/table_edit_requests.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/table/qv_table_component_builder.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <cmath>

namespace detail_rich_doc_editor_table_host {

// Typing into a cell: cheap, no draft at once and no new view epoch.
const QString kCellTag = QStringLiteral("tableCell");
// A restored offset within this many logical pixels stays where it is.
constexpr double kScrollTolerance = 2.0;

bool takesCaret(const docedit::NodePtr& node) {
    return docedit::nodeAs<docedit::ParagraphNode>(node) || docedit::nodeAs<docedit::ListItemNode>(node) ||
           docedit::nodeAs<docedit::TaskNode>(node);
}

}  // namespace detail_rich_doc_editor_table_host

// ---- The editor's mutation path ----------------------------------------------

void RichDocEditorState::applyTableMutation(const std::function<void()>& action, const QString& tag) {
    using namespace detail_rich_doc_editor_table_host;
    const bool cell = tag == kCellTag;
    drafts_->markMdDirty();
    lastTableMutationAt_ = nowMs();
    // Cell typing counts as typing, so the poll holds the draft back meanwhile.
    if (cell) lastUserInputAt_ = nowMs();
    // Any other table edit may have changed the table the stamps were taken for.
    else QVTableComponentBuilder::clearCreatedAtCacheForHost(tableEditHost_.get());
    if (action) action();
    if (!cell) drafts_->emitDraftNowFromDoc(tag);
    const double offset = scrollPort_ && scrollPort_->hasPosition() ? scrollPort_->offset() : 0.0;
    addPostFrameCallback([this, cell, offset, tag] {
        if (!mounted_) return;
        if (cell) {
            Q_EMIT rebuildRequested();
        } else {
            // Structural edits rebuild the whole view; its scroll position
            // would jump without the restore.
            bumpEditorSubtreeEpoch();
            Q_EMIT rebuildRequested();
            addPostFrameCallback([this, offset] {
                if (!mounted_ || !scrollPort_ || !scrollPort_->hasPosition()) return;
                const double target = std::clamp(offset, 0.0, std::max(0.0, scrollPort_->maxExtent()));
                if (std::abs(target - scrollPort_->offset()) > kScrollTolerance) scrollPort_->jumpTo(target);
            });
        }
        if (history_->undoPhase() != UndoPhase::Restoring) history_->pushHistorySnapshot(tag);
        // The snapshot of a dirty document runs the draft cache over the cell
        // text, and the poll would then see nothing new to save: forget the
        // last draft so the next tick writes it. The blocks stay cached, so a
        // long note is not serialised anew on every cell edit.
        if (cell && drafts_->draftDirty()) drafts_->blockCache().forgetLastDraft();
    });
}

std::optional<RichDocEditorState::TableCell> RichDocEditorState::activeTableCell() const {
    if (!tableEditHost_ || !tableEditHost_->activeCell) return std::nullopt;
    const auto& a = *tableEditHost_->activeCell;
    return TableCell{a.tableId, a.row, a.col};
}

void RichDocEditorState::setTableCellImage(const TableCell& cell, const QString& resource) {
    if (!editor_) return;
    applyTableMutation(
        [this, cell, resource] {
            editor_->execute(docedit::request<table::QVUpdateTableCellImageRequest>(cell.tableId, cell.row, cell.column,
                                                                                   resource));
        },
        table::tabletag::kCellImage);
}

// ---- The host ----------------------------------------------------------------

// A later host may get this address: it must not find these stamps.
QVTableEditHostImpl::~QVTableEditHostImpl() { QVTableComponentBuilder::clearCreatedAtCacheForHost(this); }

void QVTableEditHostImpl::applyTableMutation(const QString& tag, const docedit::RequestBatch& requests) {
    editor_.applyTableMutation(
        [this, requests] {
            if (editor_.editor()) editor_.editor()->execute(requests);
        },
        tag);
}

void QVTableEditHostImpl::markDocumentDirty() {
    EditorDrafts& drafts = editor_.drafts();
    drafts.markMdDirty();
    // A column resized with the editor unfocused must not wait for the idle poll.
    if (drafts.currentPollInterval() != drafts.activePollInterval()) drafts.startPolling(drafts.activePollInterval());
}

QStringList QVTableEditHostImpl::latexFavoriteIds() const { return editor_.params().latexFavoriteIds; }

void QVTableEditHostImpl::updateLatexFavorites(const QStringList& ids) {
    if (editor_.params().onLatexFavoritesChanged) editor_.params().onLatexFavoritesChanged(ids);
}

std::optional<QString> QVTableEditHostImpl::paperColorHex() const {
    const QString& hex = editor_.params().paperColorHex;
    return hex.isEmpty() ? std::nullopt : std::optional(hex);
}

void QVTableEditHostImpl::placeCaretAfterTable(const QString& tableId) {
    using namespace detail_rich_doc_editor_table_host;
    docedit::Document* doc = editor_.document();
    if (!doc || !editor_.composer()) return;
    const int index = doc->indexOf(tableId);
    if (index < 0) return;
    docedit::NodePtr next = doc->nodeAt(index + 1);
    if (!next || !docedit::nodeAs<docedit::ParagraphNode>(next)) {
        // Straight into the document: no history step and no dirty mark of its own.
        next = std::make_shared<docedit::ParagraphNode>(editor_.uniqueNid(), docedit::AttributedText());
        doc->insertNodeAt(index + 1, next);
    }
    editor_.composer()->setSelection(docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(next->id(), 0)),
                                     docedit::reason::kUserInteraction);
    editor_.ensureFocus();
}

void QVTableEditHostImpl::suspendEditorImeForOverlay() {
    using namespace detail_rich_doc_editor_table_host;
    if (editor_.focused_) Q_EMIT editor_.focusReleaseRequested();
    docedit::Document* doc = editor_.document();
    if (!doc || !editor_.composer()) return;
    const auto selection = editor_.composer()->selection();
    if (!selection) return;
    const docedit::NodePtr node = doc->nodeById(selection->extent.nodeId);
    if (takesCaret(node)) return;
    const int index = doc->indexOf(selection->extent.nodeId);
    if (index < 0) return;
    docedit::NodePtr target;
    for (int i = index + 1; i < doc->nodeCount() && !target; ++i) {
        if (takesCaret(doc->nodeAt(i))) target = doc->nodeAt(i);
    }
    if (!target) {
        target = std::make_shared<docedit::ParagraphNode>(editor_.uniqueNid(), docedit::AttributedText());
        doc->insertNodeAt(doc->nodeCount(), target);
    }
    editor_.composer()->setSelection(
        docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(target->id(), 0)),
        docedit::reason::kUserInteraction);
}

void QVTableEditHostImpl::resumeEditorImeAfterOverlay() { editor_.resumeImeAfterOverlay(); }

void QVTableEditHostImpl::setOpenCellCommit(const QString& tableId, std::function<void()> commit) {
    editor_.setOpenBlockEdit(tableId, std::move(commit));
}

void QVTableEditHostImpl::requestEditorUndo() {
    editor_.breakImeCompositionSoft();
    editor_.undoWys();
}

void QVTableEditHostImpl::requestEditorRedo() {
    editor_.breakImeCompositionSoft();
    editor_.redoWys();
}

QString QVTableEditHostImpl::resourceUrlFor(const QString& imageRef) {
    for (const char* scheme : {"att://", "attachment://", "qv://asset/"}) {
        if (imageRef.startsWith(QLatin1String(scheme))) return imageRef;
    }
    return QStringLiteral("att://") + imageRef;
}

std::optional<QString> QVTableEditHostImpl::imageUrlFromMarkdown(const QString& markdown) {
    static const QRegularExpression image(QStringLiteral(R"(!\[.*?\]\((.+?)\))"));
    const auto m = image.match(markdown);
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1);
}

QCoro::Task<std::optional<QByteArray>> QVTableEditHostImpl::resolveResourceBytes(QString imageRef) {
    const auto resolve = editor_.params().resolveResourceBytes;
    if (!resolve) co_return std::nullopt;
    co_return co_await resolve(resourceUrlFor(imageRef));
}

QCoro::Task<std::optional<QString>> QVTableEditHostImpl::saveImageBytes(QByteArray bytes) {
    const auto save = editor_.params().savePastedImage;
    if (!save) co_return std::nullopt;
    const std::optional<QString> text = co_await save(std::move(bytes));
    if (!text) co_return std::nullopt;
    co_return imageUrlFromMarkdown(*text);
}

void RichDocEditorState::installAppRequestHandlers() {
    editor_->prependHandler(blocks::qvCollapsibleBlockRequestHandler);
    editor_->prependHandler(table::qvTableRequestHandler);
    // One host for the editor's life: builders made before the first
    // document (or kept across a reload) hold it, so it never goes while they
    // do; what it knew of the last document is dropped.
    if (!tableEditHost_) {
        tableEditHost_ = std::make_shared<QVTableEditHostImpl>(*this);
    } else {
        tableEditHost_->activeCell.reset();
        QVTableComponentBuilder::clearCreatedAtCacheForHost(tableEditHost_.get());
    }
    documentConnections_ << connect(composer_.get(), &docedit::DocumentComposer::selectionChanged, this,
                                    [this] { checkInlineMathPlaceholderClick(); });
}
