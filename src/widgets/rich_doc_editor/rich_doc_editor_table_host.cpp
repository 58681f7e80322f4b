// Table edits through the rich editor: the host the table components call,
// and the one mutation path every table edit of the editor takes.
#include "widgets/rich_doc_editor/rich_doc_editor_table_host.h"

#include "core/doc_editor/edit_requests.h"
#include "core/editor/editor_scroll_port.h"
#include "core/table/table_edit_requests.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/editor_layout_port.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/table/qv_table_component_builder.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <cmath>

namespace detail_rich_doc_editor_table_host {

// Typing into a cell: cheap, no draft at once and no new view epoch.
const QString kCellTag = QStringLiteral("tableCell");
// A restored offset within this many logical pixels stays where it is.
constexpr double kScrollTolerance = 2.0;

// The scroll offset nearest to `offset` that shows the caret's line whole.
double keepingCaretInSight(const EditorContext& context, const EditorScrollPort& port, double offset) {
    const double viewport = port.viewportExtent();
    const docedit::DocumentComposer* composer = context.composer();
    EditorLayoutPort* layout = context.layoutPort();
    if (viewport <= 0 || !composer || !composer->selection() || !layout) return offset;
    const std::optional<QRectF> caret = layout->rectForPosition(composer->selection()->extent);
    if (!caret) return offset;
    constexpr double kRoom = 8;
    if (caret->bottom() + kRoom > offset + viewport) offset = caret->bottom() + kRoom - viewport;
    if (caret->top() - kRoom < offset) offset = caret->top() - kRoom;
    return std::clamp(offset, 0.0, std::max(0.0, port.maxExtent()));
}

bool takesCaret(const docedit::NodePtr& node) {
    return docedit::nodeAs<docedit::ParagraphNode>(node) || docedit::nodeAs<docedit::ListItemNode>(node) ||
           docedit::nodeAs<docedit::TaskNode>(node);
}

}  // namespace detail_rich_doc_editor_table_host

// ---- The editor's mutation path ----------------------------------------------

EditorTables::EditorTables(EditorContext& context, EditorTablesHost& host)
    : context_(context),
      host_(host),
      // Made before any document: the body's builders take it when first built.
      tableEditHost_(std::make_shared<QVTableEditHostImpl>(context, host, *this)) {}

EditorTables::~EditorTables() = default;

void EditorTables::applyTableMutation(const std::function<void()>& action, const QString& tag) {
    using namespace detail_rich_doc_editor_table_host;
    const bool cell = tag == kCellTag;
    host_.markMdDirty();
    lastTableMutationAt_ = context_.nowMs();
    // Cell typing counts as typing, so the poll holds the draft back meanwhile.
    if (cell) host_.noteUserInput();
    // Any other table edit may have changed the table the stamps were taken for.
    else QVTableComponentBuilder::clearCreatedAtCacheForHost(tableEditHost_.get());
    if (action) action();
    if (!cell) context_.emitDraft(tag);
    EditorScrollPort* scrollPort = context_.scrollPort();
    const double offset = scrollPort && scrollPort->hasPosition() ? scrollPort->offset() : 0.0;
    context_.addPostFrameCallback([this, cell, offset, tag] {
        if (!context_.mounted()) return;
        if (cell) {
            context_.requestRebuild();
        } else {
            // Structural edits rebuild the whole view; its scroll position
            // would jump without the restore.
            host_.bumpEditorSubtreeEpoch();
            context_.requestRebuild();
            context_.addPostFrameCallback([this, offset] {
                EditorScrollPort* port = context_.scrollPort();
                if (!context_.mounted() || !port || !port->hasPosition()) return;
                double target = std::clamp(offset, 0.0, std::max(0.0, port->maxExtent()));
                // Where it was, but never with the caret out of sight: a table
                // put in at the page's bottom leaves the caret below it.
                target = detail_rich_doc_editor_table_host::keepingCaretInSight(context_, *port, target);
                if (std::abs(target - port->offset()) > kScrollTolerance) port->jumpTo(target);
            });
        }
        if (!host_.historyRestoring()) context_.pushHistorySnapshot(tag);
        // The snapshot of a dirty document runs the draft cache over the cell
        // text, and the poll would then see nothing new to save: forget the
        // last draft so the next tick writes it. The blocks stay cached, so a
        // long note is not serialised anew on every cell edit.
        if (cell) host_.forgetLastDraftIfDirty();
    });
}

void EditorTables::documentInstalled() {
    tableEditHost_->activeCell.reset();
    QVTableComponentBuilder::clearCreatedAtCacheForHost(tableEditHost_.get());
}

std::optional<EditorTables::TableCell> EditorTables::activeTableCell() const {
    if (!tableEditHost_->activeCell) return std::nullopt;
    const auto& a = *tableEditHost_->activeCell;
    return TableCell{a.tableId, a.row, a.col};
}

void EditorTables::setTableCellImage(const TableCell& cell, const QString& resource) {
    if (!context_.document()) return;
    applyTableMutation(
        [this, cell, resource] {
            context_.execute(
                {docedit::request<table::QVUpdateTableCellImageRequest>(cell.tableId, cell.row, cell.column, resource)});
        },
        table::tabletag::kCellImage);
}

// ---- The host ----------------------------------------------------------------

// A later host may get this address: it must not find these stamps.
QVTableEditHostImpl::~QVTableEditHostImpl() { QVTableComponentBuilder::clearCreatedAtCacheForHost(this); }

void QVTableEditHostImpl::applyTableMutation(const QString& tag, const docedit::RequestBatch& requests) {
    tables_.applyTableMutation([this, requests] { context_.execute(requests); }, tag);
}

void QVTableEditHostImpl::markDocumentDirty() {
    host_.markMdDirty();
    // A column resized with the editor unfocused must not wait for the idle poll.
    host_.pollAtActiveRate();
}

bool QVTableEditHostImpl::acceptsEdits() const { return context_.mounted(); }

QStringList QVTableEditHostImpl::latexFavoriteIds() const { return context_.params().latexFavoriteIds; }

void QVTableEditHostImpl::updateLatexFavorites(const QStringList& ids) {
    if (context_.params().onLatexFavoritesChanged) context_.params().onLatexFavoritesChanged(ids);
}

std::optional<QString> QVTableEditHostImpl::paperColorHex() const {
    const QString& hex = context_.params().paperColorHex;
    return hex.isEmpty() ? std::nullopt : std::optional(hex);
}

void QVTableEditHostImpl::placeCaretAfterTable(const QString& tableId) {
    using namespace detail_rich_doc_editor_table_host;
    docedit::Document* doc = context_.document();
    if (!doc || !context_.composer()) return;
    const int index = doc->indexOf(tableId);
    if (index < 0) return;
    docedit::NodePtr next = doc->nodeAt(index + 1);
    if (!next || !docedit::nodeAs<docedit::ParagraphNode>(next)) {
        // Straight into the document: no history step and no dirty mark of its own.
        next = std::make_shared<docedit::ParagraphNode>(host_.uniqueNodeId(), docedit::AttributedText());
        doc->insertNodeAt(index + 1, next);
    }
    context_.composer()->setSelection(docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(next->id(), 0)),
                                     docedit::reason::kUserInteraction);
    host_.ensureFocus();
}

void QVTableEditHostImpl::suspendEditorImeForOverlay() {
    using namespace detail_rich_doc_editor_table_host;
    if (host_.focused()) host_.releaseFocus();
    docedit::Document* doc = context_.document();
    if (!doc || !context_.composer()) return;
    const auto selection = context_.composer()->selection();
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
        target = std::make_shared<docedit::ParagraphNode>(host_.uniqueNodeId(), docedit::AttributedText());
        doc->insertNodeAt(doc->nodeCount(), target);
    }
    context_.composer()->setSelection(
        docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(target->id(), 0)),
        docedit::reason::kUserInteraction);
}

void QVTableEditHostImpl::resumeEditorImeAfterOverlay() { host_.resumeImeAfterOverlay(); }

void QVTableEditHostImpl::setOpenCellCommit(const QString& tableId, std::function<void()> commit) {
    host_.setOpenBlockEdit(tableId, std::move(commit));
}

void QVTableEditHostImpl::requestEditorUndo() {
    host_.undo();
}

void QVTableEditHostImpl::requestEditorRedo() {
    host_.redo();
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
    const auto resolve = context_.params().resolveResourceBytes;
    if (!resolve) co_return std::nullopt;
    co_return co_await resolve(resourceUrlFor(imageRef));
}

QCoro::Task<std::optional<QString>> QVTableEditHostImpl::saveImageBytes(QByteArray bytes) {
    const auto save = context_.params().savePastedImage;
    if (!save) co_return std::nullopt;
    const std::optional<QString> text = co_await save(std::move(bytes));
    if (!text) co_return std::nullopt;
    co_return imageUrlFromMarkdown(*text);
}
