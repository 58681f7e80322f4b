#include "widgets/rich_doc_editor/wys_controller.h"

#include "core/editor/editor_scroll_port.h"
#include "core/links/unlinked_mentions.h"

#include "core/blocks/virtual_nodes.h"
#include "core/doc_codec/incremental_draft.h"
#include "core/doc_editor/edit_requests.h"
#include "widgets/rich_doc_editor/editor_layout_port.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_embedded_blocks.h"
#include "widgets/rich_doc_editor/rich_doc_editor_block_insertion.h"
#include "widgets/rich_doc_editor/rich_doc_editor_block_reveal.h"
#include "widgets/rich_doc_editor/rich_doc_editor_formatting.h"
#include "widgets/rich_doc_editor/rich_doc_editor_find.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_ime.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor_caret.h"
#include "widgets/rich_doc_editor/rich_doc_editor_links.h"
#include "widgets/rich_doc_editor/rich_doc_editor_math.h"
#include "widgets/rich_doc_editor/rich_doc_editor_table_host.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"
#include "widgets/rich_doc_editor/rich_doc_editor_word_count.h"
#include "widgets/rich_doc_editor/text_replace.h"
#include "widgets/rich_doc_editor/rich_doc_editor_loading.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"
#include "widgets/rich_doc_editor/rich_doc_editor_typing.h"
#include "widgets/rich_doc_editor/rich_doc_editor_ai.h"
#include "widgets/rich_doc_editor/rich_doc_editor_clipboard.h"
#include "widgets/rich_doc_editor/rich_doc_editor_format_painter.h"
#include "widgets/rich_doc_editor/rich_doc_editor_markdown.h"

#include <QtCore/QDebug>
#include <QtCore/QFileInfo>

namespace detail_wys_controller {

// A remembered selection is put back only when both of its nodes are still
// there; offsets are clamped to the texts as they are now.
std::optional<docedit::DocumentSelection> restorableSelection(const docedit::Document& doc,
                                                              const docedit::DocumentSelection& sel) {
    auto clampEnd = [&doc](const docedit::DocumentPosition& p) -> std::optional<docedit::DocumentPosition> {
        const docedit::NodePtr node = doc.nodeById(p.nodeId);
        if (!node) return std::nullopt;
        const auto* text = docedit::asText(node);
        if (!text || !p.position.isText()) return p;
        return docedit::DocumentPosition::text(p.nodeId, std::clamp(p.position.offset, 0, text->text().length()),
                                               p.position.affinity);
    };
    const auto base = clampEnd(sel.base);
    const auto extent = clampEnd(sel.extent);
    if (!base || !extent) return std::nullopt;
    return docedit::DocumentSelection{*base, *extent};
}

QString guessMimeFromName(const QString& name) {
    static const QList<QPair<QString, QString>> kTable = {
        {QStringLiteral(".png"), QStringLiteral("image/png")},
        {QStringLiteral(".jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral(".jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral(".gif"), QStringLiteral("image/gif")},
        {QStringLiteral(".webp"), QStringLiteral("image/webp")},
        {QStringLiteral(".bmp"), QStringLiteral("image/bmp")},
        {QStringLiteral(".heic"), QStringLiteral("image/heic")},
        {QStringLiteral(".heif"), QStringLiteral("image/heic")},
        {QStringLiteral(".pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral(".zip"), QStringLiteral("application/zip")},
        {QStringLiteral(".md"), QStringLiteral("text/markdown")},
        {QStringLiteral(".txt"), QStringLiteral("text/plain")},
        {QStringLiteral(".doc"), QStringLiteral("application/msword")},
        {QStringLiteral(".docx"),
         QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document")},
        {QStringLiteral(".ppt"), QStringLiteral("application/vnd.ms-powerpoint")},
        {QStringLiteral(".pptx"),
         QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation")},
        {QStringLiteral(".xls"), QStringLiteral("application/vnd.ms-excel")},
        {QStringLiteral(".xlsx"), QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")},
    };
    const QString lower = name.toLower();
    for (const auto& [ext, mime] : kTable) {
        if (lower.endsWith(ext)) return mime;
    }
    return QStringLiteral("application/octet-stream");
}

// Never notifies: stands in for the viewport signal while no editor is attached.
ChangeNotifier* detachedViewportFallback() {
    static ChangeNotifier* fallback = new ChangeNotifier();
    return fallback;
}

}  // namespace detail_wys_controller

// ---- Attachment ------------------------------------------------------------

void WysController::attach(RichDocEditorState* state) {
    state_ = state;
    if (!state) return;
    QPointer<RichDocEditorState> attached(state);
    state->frames().post([this, attached, guard = QPointer<WysController>(this)] {
        if (!guard || !attached || attached != state_ || !attached->mounted()) return;
        const WysUndoState s = attached->history().historyState();
        syncHistoryState(s.canUndo, s.canRedo);
    });
}

RichDocEditorState* WysController::attachedState() const { return state_; }

void WysController::detach(RichDocEditorState* state) {
    if (state_ == state) state_ = nullptr;
}

void WysController::syncHistoryState(bool canUndo, bool canRedo) {
    if (undoState_.canUndo == canUndo && undoState_.canRedo == canRedo) return;
    undoState_ = WysUndoState{canUndo, canRedo};
    Q_EMIT undoStateChanged();
}

void WysController::syncActiveFormatting(const WysActiveFormatting& formatting) {
    if (activeFormatting_ == formatting) return;
    activeFormatting_ = formatting;
    Q_EMIT activeFormattingChanged();
}

bool WysController::mountedEditor() const { return state_ && state_->mounted(); }

void WysController::safeExecute(const std::function<void(RichDocEditorState&)>& command) {
    if (!mountedEditor()) {
        qDebug() << "[WysController] Command ignored: State is null or unmounted.";
        return;
    }
    RichDocEditorState& s = *state_;
    const auto current = s.getCurrentSelection();
    if (current) lastKnownSelection_ = current;
    if (!current || !s.viewPorts().editorHasFocus()) {
        if (!s.viewPorts().editorHasFocus()) s.viewPorts().ensureFocus();
        if (lastKnownSelection_ && s.document()) {
            if (auto sel = detail_wys_controller::restorableSelection(*s.document(), *lastKnownSelection_)) {
                s.setSelection(sel);
            }
        }
    }
    s.drafts().noteUserInput();
    command(s);
}

// ---- Formatting --------------------------------------------------------------

void WysController::bold() {
    safeExecute([](RichDocEditorState& s) { s.commands().toggleInlineAttribution(docedit::attr::kBold); });
}
void WysController::italic() {
    safeExecute([](RichDocEditorState& s) { s.commands().toggleInlineAttribution(docedit::attr::kItalics); });
}
void WysController::underline() {
    safeExecute([](RichDocEditorState& s) { s.commands().toggleInlineAttribution(docedit::attr::kUnderline); });
}
void WysController::strike() {
    safeExecute([](RichDocEditorState& s) { s.commands().toggleInlineAttribution(docedit::attr::kStrikethrough); });
}
void WysController::codeInline() {
    safeExecute([](RichDocEditorState& s) { s.commands().toggleInlineAttribution(docedit::attr::kCode); });
}
void WysController::subscript() {
    safeExecute([](RichDocEditorState& s) { s.formatting().toggleSuperSubscript(false); });
}
void WysController::superscript() {
    safeExecute([](RichDocEditorState& s) { s.formatting().toggleSuperSubscript(true); });
}

void WysController::textColor(const std::optional<QString>& hex) {
    safeExecute([&hex](RichDocEditorState& s) {
        if (hex) s.commands().toggleColorAttribution(std::make_shared<docedit::QvTextColorAttribution>(*hex));
        else s.commands().removeAttributionOfType(QStringLiteral("text_color"));
    });
}

void WysController::highlight(const std::optional<QString>& hex) {
    safeExecute([&hex](RichDocEditorState& s) {
        if (hex) s.commands().toggleColorAttribution(std::make_shared<docedit::QvHighlightAttribution>(*hex));
        else s.commands().removeAttributionOfType(QStringLiteral("highlight"));
    });
}

void WysController::fontSize(double scale) {
    safeExecute([scale](RichDocEditorState& s) {
        if (std::abs(scale - 1.0) >= 0.01) s.commands().toggleColorAttribution(std::make_shared<docedit::QvFontSizeAttribution>(scale));
        else s.commands().removeAttributionOfType(QStringLiteral("font_size"));
    });
}

void WysController::toggleTextColorLastUsed() {
    safeExecute([](RichDocEditorState& s) { s.formatting().toggleTextColorLastUsed(); });
}
void WysController::toggleHighlightLastUsed() {
    safeExecute([](RichDocEditorState& s) { s.formatting().toggleHighlightLastUsed(); });
}

void WysController::clearInlineFormatting() {
    if (state_) state_->formatting().clearInlineFormatting();
}

bool WysController::toggleFormatPainter(bool locked) { return state_ ? state_->formatPainter().toggleFormatPainter(locked) : false; }

bool WysController::isFormatPainterLocked() const { return state_ ? state_->formatPainter().isFormatPainterLocked() : false; }

void WysController::heading(int level) {
    const int clamped = std::clamp(level, 0, 6);
    safeExecute([clamped](RichDocEditorState& s) { s.commands().safeHeading(clamped); });
}

void WysController::bullet() {
    safeExecute([](RichDocEditorState& s) { s.formatting().toggleUnorderedListNode(); });
}
void WysController::ordered() {
    safeExecute([](RichDocEditorState& s) { s.formatting().toggleOrderedListNode(); });
}
void WysController::task() {
    safeExecute([](RichDocEditorState& s) { s.formatting().toggleTaskNode(); });
}
void WysController::quote() {
    safeExecute([](RichDocEditorState& s) { s.formatting().toggleBlockquoteNode(); });
}
void WysController::fenceCode() {
    safeExecute([](RichDocEditorState& s) { s.commands().toggleCodeBlockNode(); });
}
void WysController::moveBlockUp() {
    if (state_) state_->formatting().handleMoveBlockUp();
}
void WysController::moveBlockDown() {
    if (state_) state_->formatting().handleMoveBlockDown();
}

void WysController::selectAll() {
    safeExecute([](RichDocEditorState& s) {
        s.loading().ensureWholeNote();
        const auto first = s.caret().getFirstBodyPosition();
        const auto last = s.caret().getLastBodyPosition();
        if (!first || !last || !s.editor()) return;
        s.editor()->execute(docedit::request<docedit::ChangeSelectionRequest>(docedit::DocumentSelection{*first, *last},
                                                                              docedit::reason::kUserInteraction));
    });
}

// ---- Inserts -------------------------------------------------------------------

void WysController::insertTable(int rows, int columns) {
    safeExecute([=](RichDocEditorState& s) { s.blockInsertion().insertTableNodeAtCaret(rows, columns); });
}
void WysController::insertCharacter(const QString& text) {
    safeExecute([&text](RichDocEditorState& s) { s.typing().insertCharacter(text); });
}
void WysController::insertMathInline(const QString& latex) {
    safeExecute([&latex](RichDocEditorState& s) { s.math().insertLatexFromToolbar(latex, false); });
}
void WysController::insertMathBlock(const QString& latex) {
    safeExecute([&latex](RichDocEditorState& s) { s.math().insertLatexFromToolbar(latex, true); });
}
void WysController::insertInkCanvasBlock() {
    safeExecute([](RichDocEditorState& s) { s.blockInsertion().insertInkCanvasBlock(); });
}
void WysController::insertCanvasBlock() {
    safeExecute([](RichDocEditorState& s) { s.blockInsertion().insertCanvasBlock(); });
}
void WysController::insertDiagramBlock() {
    safeExecute([](RichDocEditorState& s) { s.blockInsertion().insertDiagramNodeAtCaret(); });
}
void WysController::insertFoldMarker() {
    safeExecute([](RichDocEditorState& s) { s.blockInsertion().insertFoldMarker(); });
}
void WysController::insertHrBlock() {
    safeExecute([](RichDocEditorState& s) { s.blockInsertion().insertHrBlock(); });
}
void WysController::appendTodoSkeleton() {
    safeExecute([](RichDocEditorState& s) { s.formatting().appendTodoSkeleton(); });
}

void WysController::insertAsset(const QString& fileName, const QString& resource, bool asImage,
                                std::optional<qint64> sizeBytes) {
    if (!asImage) {
        safeExecute([&](RichDocEditorState& s) {
            s.blockInsertion().insertAssetBlockNodeAtCaret(fileName, detail_wys_controller::guessMimeFromName(fileName), resource,
                                          sizeBytes);
        });
        return;
    }
    if (!mountedEditor()) return;
    const auto cell = state_->tables().activeTableCell();
    safeExecute([&](RichDocEditorState& s) {
        if (cell) s.tables().setTableCellImage(*cell, resource);
        else s.blockInsertion().insertImageNodeAtCaret(resource);
    });
}

void WysController::link() {
    safeExecute([](RichDocEditorState& s) { s.links().insertUniversalLink(); });
}
void WysController::universalLink() {
    safeExecute([](RichDocEditorState& s) { s.links().insertUniversalLink(); });
}

void WysController::insertMarkdownAtCursor(const QString& markdown) {
    safeExecute([&markdown](RichDocEditorState& s) { s.loading().insertMarkdownAtCursorFromOutside(markdown); });
}

void WysController::replaceAllMarkdown(const QString& markdown) {
    safeExecute([&markdown](RichDocEditorState& s) {
        try {
            s.loading().replaceAllMarkdownFromOutside(markdown);
        } catch (const std::exception& e) {
            qDebug() << "[WysController] replaceAllMarkdown failed:" << e.what();
        }
    });
}

bool WysController::addWikiLinkToText(const QString& text, int occurrence, const QString& target) {
    if (!mountedEditor() || text.isEmpty() || !state_->document()) return false;
    RichDocEditorState& s = *state_;
    int count = 0;
    for (const docedit::NodePtr& node : s.document()->nodes()) {
        const auto* textNode = docedit::asText(node);
        if (!textNode) continue;
        const docedit::AttributedText& attributed = textNode->text();
        const QString& body = attributed.text();
        // Compared in place, window by window: offsets into a lower-cased copy
        // drift where lower-casing changes a character's length.
        for (int from = 0; from + text.size() <= body.size();) {
            const int at = int(body.indexOf(text, from, Qt::CaseInsensitive));
            if (at < 0) break;
            const int end = at + int(text.size()) - 1;
            from = end + 1;
            // "Note" inside "Notebook" is not a mention of it.
            if (!links::isWholeWordAt(body, at, end + 1)) continue;
            bool linked = false;
            for (const auto& span : attributed.spansIn(at, end)) {
                if (dynamic_cast<const docedit::WikiLinkAttribution*>(span.attribution.get())) linked = true;
            }
            if (linked) continue;
            if (count++ != occurrence) continue;
            docedit::AttributedText updated = attributed;
            if (!updated.tryAddAttribution(std::make_shared<docedit::WikiLinkAttribution>(target), at, end)) return false;
            s.editor()->execute(docedit::request<docedit::ReplaceNodeRequest>(
                node->id(), cloneTextNodeWithNewText(node, updated)));
            s.drafts().setDraftDirty(true);
            s.drafts().emitDraftNowFromDoc(QStringLiteral("addWikiLinkToText"));
            return true;
        }
    }
    return false;
}

// ---- Clipboard, history, find ---------------------------------------------------

QCoro::Task<> WysController::paste() {
    if (QPointer<RichDocEditorState> s = state_) co_await s->clipboard().pasteFromClipboardFromContextMenu();
}
QCoro::Task<> WysController::pasteAsPlainText() {
    if (QPointer<RichDocEditorState> s = state_) co_await s->clipboard().pasteAsPlainText();
}
QCoro::Task<> WysController::cut() {
    if (QPointer<RichDocEditorState> s = state_) co_await s->clipboard().cutSelectionToClipboardFromContextMenu();
}
QCoro::Task<> WysController::copy() {
    if (QPointer<RichDocEditorState> s = state_) co_await s->clipboard().copySelectionToClipboardFromContextMenu();
}

void WysController::undo() {
    if (state_) state_->commands().undoWys();
}

void WysController::redo() {
    if (state_) state_->commands().redoWys();
}

void WysController::refreshPlatformUndoState() {
    if (state_) state_->history().updateHistoryVN();
}

void WysController::findAll(const QString& query) {
    if (state_) state_->find().openFindPanel(false, query);
}
int WysController::findNext() { return state_ ? state_->find().navigateMatch(1) : 0; }
int WysController::findPrev() { return state_ ? state_->find().navigateMatch(-1) : 0; }

void WysController::updateWikiLinkTargets(const QString& oldTitle, const QString& newTitle) {
    if (!mountedEditor()) return;
    state_->links().updateWikiLinkTargets(oldTitle, newTitle);
}

// ---- Scrolling and focus ----------------------------------------------------------

void WysController::scrollToBlockById(const QString& id) {
    safeExecute([&id](RichDocEditorState& s) { s.blockReveal().scrollToBlockById(id); });
}
void WysController::scrollToTaskByText(const QString& text) {
    safeExecute([&text](RichDocEditorState& s) { s.blockReveal().scrollToTaskByText(text); });
}
void WysController::scrollToHeader(int index) {
    safeExecute([index](RichDocEditorState& s) { s.blockReveal().scrollToHeaderByIndex(index); });
}

void WysController::requestFocus() {
    if (!mountedEditor()) return;
    RichDocEditorState& s = *state_;
    if (s.viewPorts().suppressEditorCaret_) {
        s.viewPorts().suppressEditorCaret_ = false;
        Q_EMIT s.suppressEditorCaretChanged();
    }
    // Also when a header field or a block inside the editor holds the
    // keyboard: the editor counts as focused then, yet the body must take it.
    Q_EMIT s.focusRequested();
    for (const docedit::NodePtr& n : s.getCurrentBodyNodes()) {
        const auto pos = n->isTextNode() ? docedit::DocumentPosition::text(n->id(), 0)
                                         : docedit::DocumentPosition{n->id(), docedit::NodePosition::upstream()};
        s.setSelection(docedit::DocumentSelection::collapsed(pos));
        return;
    }
}

void WysController::suppressCaret(bool hide) {
    if (!mountedEditor() || state_->viewPorts().suppressEditorCaret_ == hide) return;
    state_->viewPorts().suppressEditorCaret_ = hide;
    if (hide) state_->caret().clearSelection();
    Q_EMIT state_->suppressEditorCaretChanged();
}

void WysController::suspendImeForOverlay() {
    if (state_) state_->ime().suspendImeForOverlay();
}
void WysController::resumeImeAfterOverlay() {
    if (state_) state_->ime().resumeImeAfterOverlay();
}

bool WysController::editorHasFocus() const { return state_ && state_->viewPorts().editorHasFocus(); }

bool WysController::hasSelection() const {
    if (!state_) return false;
    const auto sel = state_->getCurrentSelection();
    return sel && !sel->isCollapsed();
}

// ---- Drafts and export -------------------------------------------------------------

bool WysController::flushDraftNow(const QString& reason) {
    // What was typed into a large note's top is saved with the whole note:
    // a close right after the open flushes here.
    if (mountedEditor()) state_->loading().ensureWholeNoteIfTopEdited();
    if (!mountedEditor() || state_->loading().isLoading_) return false;
    state_->embeddedBlocks().commitOpenBlockEdits();
    if (!state_->drafts().draftDirty()) return false;
    state_->drafts().emitDraftNowFromDoc(reason);
    return true;
}

bool WysController::forceEmitDraft() {
    if (mountedEditor()) state_->loading().ensureWholeNoteIfTopEdited();
    if (!mountedEditor() || state_->loading().isLoading_) return false;
    state_->embeddedBlocks().commitOpenBlockEdits();
    state_->drafts().emitDraftNowFromDoc(QStringLiteral("force_cache_refresh"));
    return true;
}

void WysController::markMetaDirty() {
    if (mountedEditor()) state_->drafts().setDraftDirty(true);
}

std::optional<Json> WysController::getCurrentDraftJson() {
    if (mountedEditor()) state_->loading().ensureWholeNoteIfTopEdited();
    if (!mountedEditor() || state_->loading().isLoading_) return std::nullopt;
    if (!state_->drafts().lastDraftJson().isEmpty()) return json::parseObject(state_->drafts().lastDraftJson());
    if (auto payload = state_->drafts().peekDraft(true)) return payload->map();
    return std::nullopt;
}

QString WysController::markdownSnapshot() const {
    if (mountedEditor()) state_->loading().ensureWholeNoteIfTopEdited();
    if (!state_ || state_->loading().isLoading_) return {};
    return state_->markdown().exportMarkdown();
}

QString WysController::exportMarkdownNow(bool allowCached) {
    if (!mountedEditor()) return {};
    RichDocEditorState& s = *state_;
    s.loading().ensureWholeNoteIfTopEdited();
    if (s.loading().isLoading_) return s.loading().loadingMarkdown_.isEmpty() ? s.lastExportedMarkdown_.text() : s.loading().loadingMarkdown_;
    EditorDrafts& drafts = s.drafts();
    if (allowCached && !drafts.draftDirty() && !drafts.markdownExportDirty() && !s.lastExportedMarkdown_.isEmpty()) {
        s.loading().markPendingExternalMdEcho(s.lastExportedMarkdown_.text());
        return s.lastExportedMarkdown_.text();
    }
    const QString md = s.markdown().exportMarkdown();
    s.lastExportedMarkdown_ = md;
    drafts.setMarkdownExportDirty(false);
    // The pane hands this text back as the note's Markdown; the editor must
    // not take it for a change from outside.
    s.loading().markPendingExternalMdEcho(md);
    return md;
}

// ---- Queries ---------------------------------------------------------------------------

QString WysController::getLivePlainText() const { return state_ ? state_->wordCount().computeLivePlainText() : QString(); }

std::optional<QList<docedit::NodePtr>> WysController::getDocumentNodes() const {
    if (mountedEditor()) state_->loading().ensureWholeNoteIfTopEdited();
    if (!mountedEditor() || state_->loading().isLoading_) return std::nullopt;
    return state_->getCurrentBodyNodes();
}

QString WysController::getSelectedTextMultiNode() const { return state_ ? state_->clipboard().getSelectedTextMultiNode() : QString(); }

QList<QPair<QString, QString>> WysController::getImageResources() const {
    return state_ ? state_->embeddedBlocks().getImageResources() : QList<QPair<QString, QString>>();
}

QStringList WysController::getCanvasLabels() const { return state_ ? state_->ai().canvasLabels() : QStringList(); }

bool WysController::addAiCanvasData(const QVariantMap& data) {
    return state_ ? state_->ai().addAiCanvasData(data) : false;
}

std::optional<QString> WysController::blockTypeOf(const QString& blockId) const {
    if (!state_ || !state_->document()) return std::nullopt;
    const docedit::NodePtr node = state_->document()->nodeById(blockId);
    if (!node) return std::nullopt;
    const QVariant v = node->meta(QStringLiteral("qvBlockType"));
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    return v.toString();
}

std::optional<QRectF> WysController::getBlockRect(const QString& blockId, bool isUpstream) const {
    if (!mountedEditor() || !state_->viewPorts().layoutPort()) return std::nullopt;
    try {
        const docedit::DocumentPosition pos = isUpstream
                                                  ? docedit::DocumentPosition{blockId, docedit::NodePosition::upstream()}
                                                  : docedit::DocumentPosition::text(blockId, 0);
        return state_->viewPorts().layoutPort()->rectForPosition(pos);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<double> WysController::getBlockTop(const QString& blockId) const {
    if (!mountedEditor() || !state_->viewPorts().layoutPort()) return std::nullopt;
    return state_->viewPorts().layoutPort()->blockTop(blockId);
}

std::optional<QString> WysController::findBlockIdAtViewportY(double y) const {
    if (!mountedEditor() || !state_->document()) return std::nullopt;
    const double docY = y + scrollOffset();
    std::optional<QString> first;
    std::optional<QString> lastAbove;
    for (const docedit::NodePtr& node : state_->document()->nodes()) {
        const auto rect = getBlockRect(node->id());
        if (!rect) continue;
        if (!first) first = node->id();
        if (rect->top() <= docY && rect->bottom() >= docY) return node->id();
        if (docY < rect->top()) break;
        lastAbove = node->id();
    }
    return lastAbove ? lastAbove : first;
}

double WysController::scrollOffset() const {
    if (!state_ || !state_->viewPorts().scrollPort() || !state_->viewPorts().scrollPort()->hasPosition()) return 0;
    return state_->viewPorts().scrollPort()->offset();
}

double WysController::contentHeight() const {
    if (!state_ || !state_->viewPorts().scrollPort() || !state_->viewPorts().scrollPort()->hasPosition()) return 0;
    return state_->viewPorts().scrollPort()->maxExtent() + state_->viewPorts().scrollPort()->viewportExtent();
}

ChangeNotifier* WysController::viewportChange() const {
    return state_ ? state_->viewPorts().viewportChangeCounter() : detail_wys_controller::detachedViewportFallback();
}
