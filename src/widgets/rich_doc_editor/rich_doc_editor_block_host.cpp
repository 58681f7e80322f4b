// The block builders' host: what every block's builder and hosted component
// may ask of this editor (typography, list numbers, reminders, images, assets,
// whiteboards, diagrams), each answer read from the state when it is asked.
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor_toasts.h"
#include "core/doc_editor/edit_requests.h"
#include "models/resource_urls.h"
#include "widgets/blocks/qvnote_asset_block_builder.h"
#include "widgets/blocks/qvnote_hr_builder.h"
#include "widgets/blocks/ink_canvas_block_hooks.h"
#include "widgets/diagram/qvnote_diagram_builder.h"
#include "widgets/canvas/qvnote_canvas_block_builder.h"
#include "platform/clipboard.h"
#include "utils/platform_utils.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_embedded_blocks.h"
#include "widgets/rich_doc_editor/rich_doc_editor_styles.h"
#include "widgets/rich_doc_editor/rich_doc_editor_math.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"
#include "widgets/rich_doc_editor/wys_controller.h"
#include "widgets/rich_doc_editor/rich_doc_editor_menus.h"
#include "widgets/rich_doc_editor/rich_doc_editor_pointer.h"
#include "widgets/rich_doc_editor/rich_doc_editor_table_host.h"
#include "widgets/rich_doc_editor/rich_doc_editor_loading.h"

namespace tessik::detail_rich_doc_editor_block_host {

// Imports the file through the editor's import and points the node at the
// new address, keeping its id, alternative text and metadata.
QCoro::Task<std::optional<QString>> replaceImageNode(QPointer<RichDocEditorState> state, QString nodeId, QString path) {
    if (!state || !state->params().saveImageFromUrl) co_return std::nullopt;
    auto importing = state->params().saveImageFromUrl(path);
    const std::optional<QString> answer = co_await std::move(importing);
    if (!state || !answer || !state->editor() || !state->document()) co_return std::nullopt;
    const std::optional<QString> url = links::coerceToAttachmentUrl(*answer);
    if (!url) co_return std::nullopt;
    auto image = std::dynamic_pointer_cast<const docedit::ImageNode>(state->document()->nodeById(nodeId));
    if (!image) co_return std::nullopt;
    auto replaced = std::make_shared<docedit::ImageNode>(image->id(), *url, image->altText(), image->metadata());
    state->editor()->execute(docedit::request<docedit::ReplaceNodeRequest>(nodeId, replaced));
    state->drafts().emitDraftNowFromDoc(QStringLiteral("imageReplace"));
    co_return url;
}

// A whiteboard card's resource id from the pane's import answer: its
// address without "att://" or "qv://asset/", any other text as it is.
std::optional<QString> canvasResourceIdOf(const std::optional<QString>& url) {
    if (!url) return std::nullopt;
    QString id = url->trimmed();
    if (id.startsWith(QLatin1String("att://"))) id = id.mid(6);
    else if (id.startsWith(QLatin1String("qv://asset/"))) id = id.mid(11);
    if (id.isEmpty()) return std::nullopt;
    return id;
}

// What a diagram and a whiteboard block both ask of the editor: deleting
// themselves, focus taken and handed back, their menus.
template <class Hooks>
void wireEmbeddedBlock(Hooks& h, QPointer<RichDocEditorState> state, const QString& nodeId) {
    h.deleteBlock = [state, nodeId] {
        if (state) state->embeddedBlocks().deleteBlockFromEmbedded(nodeId);
    };
    h.embeddedFocus = [state] {
        if (state) state->embeddedBlocks().embeddedFocusTaken();
    };
    h.focusReturn = [state] {
        if (state) state->embeddedBlocks().handleEmbeddedFocusReturn();
    };
    h.showMenu = [state](QList<BlockMenuItem> items, QPointF at, std::function<void(std::optional<QString>)> done) {
        if (state) state->menus().showBlockCleanMenu(std::move(items), at, std::move(done));
    };
    h.registerMenu = [state](const QString& id, typename Hooks::MenuOpener opener) {
        if (state) state->embeddedBlocks().registerEmbeddedBlockMenu(id, std::move(opener));
    };
}

}  // namespace tessik::detail_rich_doc_editor_block_host

blocks::BlockHostPtr RichDocEditor::makeBlockHost() {
    const RichDocEditorParams& p = state_->params();
    auto host = std::const_pointer_cast<blocks::BlockBuilderHost>(blockHostFromParams(p, state_->styles().runtimeFontSize()));
    QPointer<RichDocEditorState> state(state_.get());
    host->typography = [state]() -> std::optional<EditorTypography> {
        if (!state) return std::nullopt;
        return state->styles().typography();
    };
    host->listStartNumber = [state](const QString& nodeId) -> std::optional<qint64> {
        return state ? state->sideTables().listStartNumber(nodeId) : std::nullopt;
    };
    host->listStartGeneration = [state]() -> quint64 { return state ? state->sideTables().startNumbersGeneration() : 0; };
    host->taskReminder = [state](const QString& nodeId) -> std::optional<blocks::TaskReminderData> {
        return state ? state->sideTables().taskReminder(nodeId) : std::nullopt;
    };
    host->editTaskReminder = [state](const QString& nodeId) {
        if (!state || !state->editor()) return;
        auto pending = state->embeddedBlocks().handleSetTaskReminder(nodeId, state->sideTables().taskReminder(nodeId));
    };
    host->deleteHrNode = [state](const QString& nodeId) {
        // Ignored while the editor is gone or its document is being replaced.
        if (!state || !state->editor() || state->loading().isLoading_) return;
        blocks::deleteHrNodeById(*state->editor(), nodeId);
    };
    host->formulas = formulas_;
    host->editMathBlock = [state](const QString& nodeId, const QString& latex, const QRectF&) {
        if (!state || !state->editor() || state->loading().isLoading_) return;
        auto pending = state->math().onBlockMathTap(latex, nodeId);
    };
    host->nowMs = [clock = clock_] { return clock->nowMs(); };
    host->tableHost = state_->tables().tableEditHost().get();
    host->timers = timers_;
    WysController* controller = p.controller;
    host->suppressCaret = [controller](bool on) {
        if (controller) controller->suppressCaret(on);
    };
    host->anchorSelection = [state](const QString& nodeId, bool after) {
        if (!state || !state->editor() || state->viewPorts().suppressEditorCaret_) return;
        const docedit::NodePosition edge = after ? docedit::NodePosition::downstream() : docedit::NodePosition::upstream();
        state->editor()->composer().setSelection(docedit::DocumentSelection::collapsed({nodeId, edge}));
    };
    host->blockHandledSecondaryClick = [state] {
        if (state) state->pointer().blockHandledSecondaryClick_ = true;
    };
    if (!imageViews_) imageViews_ = std::make_shared<blocks::ImageViewControllers>();
    host->imageViews = imageViews_;
    host->imageHooks = [state, timers = timers_, resolve = p.resolveResourceBytes](const QString& nodeId) {
        ImageViewHooks h;
        h.timers = timers;
        h.resolve = resolve;
        h.setMetadata = [state, nodeId](const QString& key, const QVariant& value) {
            if (!state || !state->editor() || !state->document()) return;
            if (auto batch = imageMetadataRequests(*state->document(), nodeId, key, value)) state->editor()->execute(*batch);
        };
        h.deleteNode = [state, nodeId] {
            if (!state || !state->editor() || !state->document()) return;
            state->editor()->execute(imageDeleteRequests(*state->document(), nodeId));
        };
        h.replace = [state, nodeId](QString path) {
            return tessik::detail_rich_doc_editor_block_host::replaceImageNode(state, nodeId, std::move(path));
        };
        h.showMenu = [state](QList<BlockMenuItem> items, QPointF at, std::function<void(std::optional<QString>)> done) {
            if (state) state->menus().showBlockCleanMenu(std::move(items), at, std::move(done));
        };
        h.toast = [state](const QString& message) {
            if (state) state->toasts().showEditorToast(message, QString());
        };
        h.registerMenu = [state](const QString& id, ImageViewHooks::MenuOpener opener) {
            if (state) state->embeddedBlocks().registerEmbeddedBlockMenu(id, std::move(opener));
        };
        h.openRegisteredMenu = [state](const QString& id, QPointF at) {
            return state && state->embeddedBlocks().openEmbeddedBlockMenu(id, at);
        };
        return h;
    };
    {
        auto ink = std::make_shared<blocks::InkCanvasBlockHooks>();
        if (!inkViews_) inkViews_ = std::make_shared<blocks::InkCanvasViews>();
        ink->views = inkViews_;
        ink->getNoteId = [state] { return state ? state->params().noteId : QString(); };
        ink->getPagePaperColorHex = [state] { return state ? state->params().paperColorHex : QString(); };
        ink->getPagePaperStyle = [state] { return state ? state->params().paperStyle : QString(); };
        ink->getPageLineStyle = [state] { return state ? state->params().lineStyle : QString(); };
        ink->getPageLineColorHex = [state] { return state ? state->params().lineColor : QString(); };
        ink->onBlockAttrsChanged = [state](const QString& id, const InkCanvasAttrs& attrs) {
            if (state) state->embeddedBlocks().onInkCanvasAttrsChanged(id, attrs);
        };
        ink->onBlockAttrsChangedLive = [state](const QString& id, const InkCanvasAttrs& attrs) {
            if (state) state->embeddedBlocks().onInkCanvasAttrsChanged(id, attrs, true);
        };
        ink->onBlockDelete = [state](const QString& id) {
            if (state) state->embeddedBlocks().onInkCanvasDeleteBlock(id);
        };
        ink->onEmbeddedFocus = [state] {
            if (state) state->embeddedBlocks().embeddedFocusTaken();
        };
        ink->onEmbeddedFocusReturn = [state] {
            if (state) state->embeddedBlocks().handleEmbeddedFocusReturn();
        };
        ink->registerBlockMenu = [state](const QString& id, blocks::InkCanvasBlockHooks::MenuOpener opener) {
            if (state) state->embeddedBlocks().registerEmbeddedBlockMenu(id, std::move(opener));
        };
        ink->blockHandledSecondaryClick = host->blockHandledSecondaryClick;
        host->inkCanvas = ink;
    }
    if (!diagramViews_) diagramViews_ = std::make_shared<blocks::DiagramViewControllers>();
    host->diagramViews = diagramViews_;
    auto diagrams = std::make_shared<blocks::DiagramBlockHost>();
    diagrams->defaultTheme = p.diagramTheme.isEmpty() ? QStringLiteral("modern") : p.diagramTheme;
    diagrams->hooks = [state, timers = timers_](const QString& nodeId) {
        DiagramViewHooks h;
        h.timers = timers;
        auto blocksOf = [state]() -> EditorEmbeddedBlocks* { return state ? &state->embeddedBlocks() : nullptr; };
        h.codeChanged = [blocksOf, nodeId](const QString& source) {
            if (auto* b = blocksOf()) b->onDiagramCodeChanged(nodeId, source);
        };
        h.widthChanged = [blocksOf, nodeId](std::optional<double> width) {
            if (auto* b = blocksOf()) b->onDiagramWidthChanged(nodeId, width);
        };
        h.themeChanged = [blocksOf, nodeId](const QString& theme, std::optional<QString> accent, std::optional<Json> layout) {
            if (auto* b = blocksOf()) b->onDiagramThemeChanged(nodeId, theme, accent, layout);
        };
        h.metadataChanged = [blocksOf, nodeId](const QString& key, std::optional<QVariant> value) {
            if (auto* b = blocksOf()) b->onDiagramMetadataChanged(nodeId, key, value);
        };
        h.duplicate = [blocksOf, nodeId] {
            if (auto* b = blocksOf()) b->onDiagramDuplicate(nodeId);
        };
        tessik::detail_rich_doc_editor_block_host::wireEmbeddedBlock(h, state, nodeId);
        h.toast = [state](const QString& message) {
            if (state) state->toasts().showEditorToast(message, QString());
        };
        h.copyText = [](const QString& text) { Clipboard::instance().setText(text); };
        h.copyPng = [](const QByteArray& png) { return Clipboard::instance().setPng(png); };
        h.openUrl = [](const QString& url) { return safeLaunchUrl(url); };
        return h;
    };
    host->diagrams = diagrams;
    if (!canvasViews_) canvasViews_ = std::make_shared<blocks::CanvasBlockControllers>();
    host->canvasViews = canvasViews_;
    auto canvases = std::make_shared<blocks::CanvasBlockHost>();
    canvases->noteId = p.noteId;
    canvases->hooks = [state](const QString& nodeId) {
        CanvasBlockHooks h;
        auto blocksOf = [state]() -> EditorEmbeddedBlocks* { return state ? &state->embeddedBlocks() : nullptr; };
        h.dataChanged = [blocksOf, nodeId](const Json& data) {
            if (auto* b = blocksOf()) b->onCanvasDataChanged(nodeId, data);
        };
        tessik::detail_rich_doc_editor_block_host::wireEmbeddedBlock(h, state, nodeId);
        h.copyText = [](const QString& text) { Clipboard::instance().setText(text); };
        h.undo = [state] {
            if (state) state->commands().undoWys();
        };
        h.redo = [state] {
            if (state) state->commands().redoWys();
        };
        h.toast = [state](const QString& message) {
            if (state) state->toasts().showEditorToast(message, QString());
        };
        // The pane's own callbacks, kept as they were given: a block removed
        // with its editor still tells the shell it left.
        // Only what the pane gives is offered on the board.
        if (state && state->params().onPickNote) {
            h.pickNote = [state]() -> QCoro::Task<std::optional<std::pair<QString, QString>>> {
                if (!state || !state->params().onPickNote) co_return std::nullopt;
                co_return co_await state->params().onPickNote();
            };
        }
        if (state && state->params().saveImageFromUrl) {
            h.importFile = [state](QString path) -> QCoro::Task<std::optional<QString>> {
                if (!state || !state->params().saveImageFromUrl) co_return std::nullopt;
                const std::optional<QString> url = co_await state->params().saveImageFromUrl(std::move(path));
                co_return tessik::detail_rich_doc_editor_block_host::canvasResourceIdOf(url);
            };
        }
        h.openNote = [state](const QString& noteId) {
            if (state && state->params().onLinkClick) state->params().onLinkClick(noteId);
        };
        h.openResource = [state](const QString& resourceId) {
            if (!state || !state->params().openAttachment) return;
            auto opening = state->params().openAttachment(resourceId, QString(), std::nullopt);
        };
        h.notePreview = [](const QString& noteId) { return CanvasBlockController::notePreviewFor(noteId); };
        h.enterCanvasMode = state ? state->params().onEnterCanvasMode : nullptr;
        h.exitCanvasMode = state ? state->params().onExitCanvasMode : nullptr;
        h.loadResource = [state](QString url) -> QCoro::Task<std::optional<QByteArray>> {
            if (!state || !state->params().resolveResourceBytes) co_return std::nullopt;
            co_return co_await state->params().resolveResourceBytes(std::move(url));
        };
        h.savePicture = [state](QByteArray bytes) -> QCoro::Task<std::optional<QString>> {
            if (!state || !state->params().savePastedImage) co_return std::nullopt;
            // The editor's store answers the picture's markdown: its address is in the parentheses.
            const std::optional<QString> markdown = co_await state->params().savePastedImage(std::move(bytes));
            if (!markdown) co_return std::nullopt;
            const qsizetype open = markdown->lastIndexOf(QLatin1Char('('));
            const qsizetype close = markdown->lastIndexOf(QLatin1Char(')'));
            if (open < 0 || close <= open + 1) co_return std::nullopt;
            co_return markdown->mid(open + 1, close - open - 1);
        };
        return h;
    };
    host->canvases = canvases;
    host->loadEmbedContent = p.getEmbedContent;
    // Both cards open their target through the pane's link handler; a
    // reference passes its title, as a link to the note of that title.
    auto onLinkClick = p.onLinkClick;
    host->openEmbedTarget = [onLinkClick](const QString& target) {
        if (onLinkClick) onLinkClick(target);
    };
    host->openRefTarget = [state](const QString&, const QString& title) {
        if (state) state->embeddedBlocks().openReferenceLink(title);
    };
    host->openDeck = p.openDeck;
    auto openAttachment = p.openAttachment;
    host->openAsset = [openAttachment](const QString& resourceId, const QString&, const std::optional<QString>&) {
        blocks::openExternalUrl(resourceId, [openAttachment](const QString& url) {
            if (openAttachment) openAttachment(url, QString(), std::nullopt);
        });
    };
    return host;
}
