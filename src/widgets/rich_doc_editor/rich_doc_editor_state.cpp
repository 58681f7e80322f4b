#include "widgets/rich_doc_editor/rich_doc_editor_ai.h"
#include "widgets/rich_doc_editor/rich_doc_editor_parts.h"

#include "core/blocks/virtual_nodes.h"
#include "core/doc_codec/block_reader.h"
#include "core/doc_codec/draft_envelope.h"
#include "core/doc_codec/legacy_normalization.h"
#include "core/doc_codec/markdown_writer.h"
#include "core/ai/ai_service.h"
#include "core/doc_editor/ime.h"
#include "l10n/s.h"
#include "models/resource_urls.h"
#include "widgets/rich_doc_editor/rich_doc_editor_block_drag.h"
#include "widgets/rich_doc_editor/rich_doc_editor_block_insertion.h"
#include "widgets/rich_doc_editor/rich_doc_editor_block_reveal.h"
#include "widgets/rich_doc_editor/rich_doc_editor_caret.h"
#include "widgets/rich_doc_editor/rich_doc_editor_clipboard.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_embedded_blocks.h"
#include "widgets/rich_doc_editor/rich_doc_editor_find.h"
#include "widgets/rich_doc_editor/rich_doc_editor_format_painter.h"
#include "widgets/rich_doc_editor/rich_doc_editor_formatting.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_latex_preview.h"
#include "widgets/rich_doc_editor/rich_doc_editor_legacy_images.h"
#include "widgets/rich_doc_editor/rich_doc_editor_math.h"
#include "widgets/rich_doc_editor/rich_doc_editor_link_typing.h"
#include "widgets/rich_doc_editor/rich_doc_editor_links.h"
#include "widgets/rich_doc_editor/rich_doc_editor_loading.h"
#include "widgets/rich_doc_editor/rich_doc_editor_menus.h"
#include "widgets/rich_doc_editor/rich_doc_editor_markdown.h"
#include "widgets/rich_doc_editor/rich_doc_editor_markdown_reactions.h"
#include "widgets/rich_doc_editor/rich_doc_editor_slash_menu.h"
#include "widgets/rich_doc_editor/rich_doc_editor_overlay.h"
#include "widgets/rich_doc_editor/rich_doc_editor_pointer.h"
#include "widgets/rich_doc_editor/rich_doc_editor_restore.h"
#include "widgets/rich_doc_editor/rich_doc_editor_styles.h"
#include "widgets/rich_doc_editor/rich_doc_editor_selection_report.h"
#include "widgets/rich_doc_editor/rich_doc_editor_selection_toolbar.h"
#include "widgets/rich_doc_editor/rich_doc_editor_ime.h"
#include "widgets/rich_doc_editor/rich_doc_editor_table_host.h"
#include "widgets/rich_doc_editor/rich_doc_editor_toasts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_typing.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"
#include "widgets/rich_doc_editor/rich_doc_editor_undo.h"
#include "widgets/rich_doc_editor/rich_doc_editor_virtual_header.h"
#include "widgets/rich_doc_editor/rich_doc_editor_word_count.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QtCore/QDebug>

#include <chrono>

// What the controller and the key handler run and close, sent to the parts
// that own it.
class RichDocEditorState::Parts::Routes final : public EditorCommandPort, public EditorLayersPort {
public:
    explicit Routes(RichDocEditorState& state) : s_(state) {}
    void undoWys() override { s_.parts_->undo_->undoWys(); }
    void redoWys() override { s_.parts_->undo_->redoWys(); }
    void toggleInlineAttribution(const QString& name) override { s_.parts_->formatting_->toggleInlineAttribution(name); }
    void toggleColorAttribution(const docedit::AttributionPtr& attribution) override {
        s_.parts_->formatting_->toggleColorAttribution(attribution);
    }
    void removeAttributionOfType(const QString& kind) override { s_.parts_->formatting_->removeAttributionOfType(kind); }
    void safeHeading(int level) override { s_.parts_->formatting_->safeHeading(level); }
    void toggleCodeBlockNode() override { s_.parts_->formatting_->toggleCodeBlockNode(); }

    bool isLinkPreviewShowing() const override { return s_.parts_->links_->linkCard().has_value(); }
    void dismissLinkPreview() override { s_.parts_->links_->dismissLinkPreview(); }
    bool isFormatPainterArmed() const override { return s_.parts_->formatPainter_->isFormatPainterArmed(); }
    void disarmFormatPainter() override { s_.parts_->formatPainter_->disarmFormatPainter(); }
    bool isGhostTextShowing() const override { return s_.parts_->ai_->ghostVisible(); }
    void acceptGhostText() override { s_.parts_->ai_->ghost().accept(); }
    void dismissGhostText() override { s_.parts_->ai_->dismissGhostText(); }
    // The report is kept by the state; showing and placing it is the toolbar's.
    void updateSelectionToolbarWys(const std::optional<QRectF>& rect) override {
        s_.parts_->selectionReport_->keepReportedSelectionRect(rect);
        Q_EMIT s_.selectionToolbarRectChanged();
        s_.parts_->selectionToolbar_->updateSelectionToolbarWys(rect);
    }
    QStringList filterInsertMenuItems(const QString& query) const override {
        return s_.parts_->slashMenu_->filterInsertMenuItems(query);
    }
    void applySlashSelection(const QString& id) override { s_.parts_->slashMenu_->applySlashSelection(id); }

private:
    RichDocEditorState& s_;
};

// Where the selection report goes and what it asks of the parts.
class RichDocEditorState::Parts::SelectionReportHost final : public EditorSelectionReportHost {
public:
    explicit SelectionReportHost(RichDocEditorState& state) : s_(state) {}
    EditorLayersPort& layers() override { return s_.layers(); }
    EditorLatexPreview& latexPreview() override { return *s_.parts_->latexPreview_; }

private:
    RichDocEditorState& s_;
};

// What the view's focus sets going: the drafts' pace, the caret drawn again,
// and losing it the selection toolbar's report and an unpinned preview.
class RichDocEditorState::Parts::ViewPortsHost final : public EditorViewPortsHost {
public:
    explicit ViewPortsHost(RichDocEditorState& state) : s_(state) {}
    void focusChanged() override { s_.parts_->drafts_->maybeAdjustPollingInterval(); }
    void focusLeft() override {
        if (s_.parts_->selectionReport_->lastReportedSelectionRect()) s_.layers().updateSelectionToolbarWys(std::nullopt);
        if (!s_.parts_->latexPreview_->latexPreviewPinned()) s_.parts_->latexPreview_->dismissLatexPreview();
    }
    void caretSuppressionChanged() override { Q_EMIT s_.suppressEditorCaretChanged(); }
    void requestFocus() override { Q_EMIT s_.focusRequested(); }

private:
    RichDocEditorState& s_;
};

// The reveal asks for the keyboard only when the editor has not got it.
class RichDocEditorState::Parts::BlockRevealHost final : public EditorBlockRevealHost {
public:
    explicit BlockRevealHost(RichDocEditorState& state) : s_(state) {}
    void focusEditor() override {
        if (!s_.parts_->viewPorts_->editorHasFocus()) Q_EMIT s_.focusRequested();
    }

private:
    RichDocEditorState& s_;
};

// The ids and the Markdown read the note's side tables and the load.
class RichDocEditorState::Parts::MarkdownHost final : public EditorMarkdownHost {
public:
    explicit MarkdownHost(RichDocEditorState& state) : s_(state) {}
    blocks::BlockSideTables& sideTables() const override { return s_.sideTables_; }
    ExportedMarkdown& lastExportedMarkdown() override { return s_.lastExportedMarkdown_; }
    std::optional<QString> markdownBeingLoaded() const override {
        const EditorLoading& loading = *s_.parts_->loading_;
        return loading.isLoading_ ? std::optional(loading.loadingMarkdown_) : std::nullopt;
    }

private:
    RichDocEditorState& s_;
};

// The features' view of the state: the few services they may use.
class RichDocEditorState::Parts::Context final : public EditorContext {
public:
    explicit Context(RichDocEditorState& state) : s_(state) {}
    using EditorContext::execute;
    bool mounted() const override { return s_.mounted_; }
    const RichDocEditorParams& params() const override { return s_.params_; }
    docedit::Document* document() const override { return s_.document_.get(); }
    docedit::DocumentComposer* composer() const override { return s_.composer_.get(); }
    void execute(const docedit::RequestBatch& batch) override {
        if (s_.editor_) s_.editor_->execute(batch);
    }
    void ensureWholeNote() override { s_.parts_->loading_->ensureWholeNote(); }
    void markEdited() override { s_.parts_->drafts_->markEdited(); }
    void emitDraft(const QString& reason) override { s_.parts_->drafts_->emitDraftNowFromDoc(reason); }
    void pushHistorySnapshot(const QString& tag, bool force) override { s_.parts_->history_->pushHistorySnapshot(tag, force); }
    void setSelection(const std::optional<docedit::DocumentSelection>& selection) override {
        s_.setSelection(selection);
    }
    void hideSelectionToolbar() override { s_.layers().updateSelectionToolbarWys(std::nullopt); }
    void requestRebuild() override {
        if (s_.mounted_) Q_EMIT s_.rebuildRequested();
    }
    void addPostFrameCallback(std::function<void()> fn) override { s_.addPostFrameCallback(std::move(fn)); }
    void requestFrame() override { Q_EMIT s_.frameRequested(); }
    qint64 nowMs() const override { return s_.nowMs(); }
    TimerSource& timers() const override { return *s_.timers_; }
    EditorLayoutPort* layoutPort() const override { return s_.parts_->viewPorts_->layoutPort(); }
    EditorScrollPort* scrollPort() const override { return s_.parts_->viewPorts_->scrollPort(); }
    EditorCaret& caret() override { return *s_.parts_->caret_; }

private:
    RichDocEditorState& s_;
};

// What the caret reads of the body and the layers over it.
class RichDocEditorState::Parts::CaretHost final : public EditorCaretHost {
public:
    explicit CaretHost(RichDocEditorState& state) : s_(state) {}
    bool suppressEditorCaret() const override { return s_.parts_->viewPorts_->suppressEditorCaret_; }
    QList<docedit::NodePtr> bodyNodes() const override { return s_.currentBodyNodes(); }

private:
    RichDocEditorState& s_;
};

// What the drafts read of the load, the input and the history.
class RichDocEditorState::Parts::DraftHost final : public EditorDraftHost {
public:
    explicit DraftHost(RichDocEditorState& state) : s_(state) {}
    bool loadInProgress() const override { return s_.parts_->loading_->isLoading_; }
    bool reloadInProgress() const override { return s_.parts_->loading_->reloadInProgress_; }
    int loadGeneration() const override { return s_.parts_->loading_->loadGeneration_; }
    bool imeComposing() const override { return s_.parts_->ime_->isMacOSImeComposingActive(); }
    bool focused() const override { return s_.parts_->viewPorts_->editorHasFocus(); }
    blocks::BlockSideTables& sideTables() const override { return s_.sideTables_; }
    QString lastExportedMarkdown() const override { return s_.lastExportedMarkdown_.text(); }
    bool historyBusy() const override { return s_.parts_->history_->undoPhase() != UndoPhase::Idle; }
    void typingDrafted() override { s_.parts_->history_->typingDrafted(s_.parts_->drafts_->lastUserInputAt_); }
    void draftEmitted() override { s_.parts_->wordCount_->refreshFooterWordCount(); }

private:
    RichDocEditorState& s_;
};

// What the history reads of the document and hands back to restore.
class RichDocEditorState::Parts::HistoryHost final : public EditorHistoryHost {
public:
    explicit HistoryHost(RichDocEditorState& state) : s_(state) {}
    DocSnapshot currentSnapshot() override { return s_.currentSnapshot(); }
    void restoreSnapshot(const DocSnapshot& snapshot, const QByteArray& present) override {
        s_.parts_->restore_->restoreSnapshot(snapshot, present);
    }
    void stepRestored() override {
        if (s_.parts_->viewPorts_->suppressEditorCaret_) s_.parts_->caret_->clearSelection();
    }
    bool draftDirty() const override { return s_.parts_->drafts_->draftDirty(); }
    bool commandKeyDown() const override { return s_.parts_->pointer_->commandKeyDown(); }
    void historyStateChanged(const WysUndoState& state) override {
        Q_EMIT s_.historyChanged(state);
        if (s_.params_.controller) s_.params_.controller->syncHistoryState(state.canUndo, state.canRedo);
        s_.parts_->undo_->historyStateChanged();
    }

private:
    RichDocEditorState& s_;
};

// What links use of the overlay, the rewriting path and the commands.
class RichDocEditorState::Parts::LinksHost final : public EditorLinksHost {
public:
    explicit LinksHost(RichDocEditorState& state) : s_(state) {}
    QPointF toOverlay(const QPointF& global) const override { return s_.parts_->overlay_->toOverlay(global); }
    std::optional<QRectF> overlayRect() const override { return s_.parts_->overlay_->overlayRect(); }
    void rewriteParagraph(const docedit::ParagraphNode& paragraph, const QString& text,
                          const docedit::DocumentSelection& after) override {
        EditorTyping::SetParagraphTextOptions options;
        options.recordHistory = true;
        options.explicitSelectionAfterEdit = after;
        s_.parts_->typing_->setParagraphText(paragraph, text, options);
    }
    QString newNodeId() override { return s_.parts_->markdown_->nid(); }
    QCoro::Task<> insertRefBlock(QString blockId, QString text, QString refMode, QString previewMode,
                                 QString targetTitle) override {
        return s_.parts_->blockInsertion_->insertRefBlockNodeAtCaret(std::move(blockId), std::move(text), std::move(refMode),
                                                             std::move(previewMode), std::move(targetTitle));
    }
    void insertUniversalLink() override { s_.parts_->links_->insertUniversalLink(); }
    void ensureFocus() override { s_.parts_->viewPorts_->ensureFocus(); }
    void removeSelectionToolbar() override { s_.parts_->selectionToolbar_->removeSelectionToolbarWys(true); }

private:
    RichDocEditorState& s_;
};

// What the format painter copies at the caret and how it paints.
class RichDocEditorState::Parts::FormatPainterHost final : public EditorFormatPainterHost {
public:
    explicit FormatPainterHost(RichDocEditorState& state) : s_(state) {}
    std::pair<std::optional<BlockFormat>, docedit::AttributionList> formatAtCursor() const override {
        auto format = s_.parts_->formatting_->getFormatAtCursor();
        return {std::move(format.block), std::move(format.inlineAttributions)};
    }
    bool paintSelection(const docedit::DocumentSelection& selection, const std::optional<BlockFormat>& block,
                        const docedit::AttributionList& attributions) override {
        return s_.parts_->formatting_->paintSelectionWithFormat(selection, block, attributions);
    }

private:
    RichDocEditorState& s_;
};

// What copy and paste read of the caret and hand back to insert.
class RichDocEditorState::Parts::ClipboardHost final : public EditorClipboardHost {
public:
    explicit ClipboardHost(RichDocEditorState& state) : s_(state) {}
    bool focused() const override { return s_.parts_->viewPorts_->editorHasFocus(); }
    void ensureFocus() override { s_.parts_->viewPorts_->ensureFocus(); }
    void showToast(const QString& message, const QString& icon) override { s_.parts_->toasts_->showEditorToast(message, icon); }
    QString newNodeId() override { return s_.parts_->markdown_->nid(); }
    QString uniqueNodeId() override { return s_.parts_->markdown_->uniqueNid(); }
    blocks::BlockSideTables& sideTables() const override { return s_.sideTables_; }
    std::optional<QList<docedit::NodePtr>> readBlocks(const Json& doc) override {
        return doc_codec::tryBuildParagraphNodesFromBlocksV1SubFromMap(
            Json{{"schema_version", doc_codec::kDraftSchemaVersion}, {"payload_kind", "blocks_v1_sub"}, {"doc", doc}},
            s_.parts_->markdown_->blockReadContext(), false);
    }
    QList<docedit::NodePtr> markdownToParagraphNodes(const QString& markdown) override {
        return s_.parts_->markdown_->markdownToParagraphNodes(markdown);
    }
    void ensureTrailingCaretParagraph() override { s_.ensureTrailingCaretParagraph(); }
    void markMdDirty() override { s_.parts_->drafts_->markMdDirty(); }
    void insertPlainTextAtCaret(const QString& text) override { s_.parts_->typing_->insertPlainTextAtCaret(text); }
    void insertCharacterInNonParagraphTextNode(const docedit::NodePtr& node, const docedit::DocumentSelection& selection,
                                               const QString& text) override {
        s_.parts_->typing_->insertCharacterInNonParagraphTextNode(node, selection, text);
    }
    void insertAssetBlockNodeAtCaret(const QString& name, const QString& mime, const QString& resourceId,
                                     std::optional<qint64> sizeBytes) override {
        s_.parts_->blockInsertion_->insertAssetBlockNodeAtCaret(name, mime, resourceId, sizeBytes);
    }
    void insertImageNodeAtCaret(const QString& url) override { s_.parts_->blockInsertion_->insertImageNodeAtCaret(url); }
    std::optional<QString> activeTableId() const override {
        const auto cell = s_.parts_->tables_->activeTableCell();
        return cell ? std::optional(cell->tableId) : std::nullopt;
    }
    void setActiveTableCellImage(const QString& resource) override {
        if (const auto cell = s_.parts_->tables_->activeTableCell()) s_.parts_->tables_->setTableCellImage(*cell, resource);
    }

private:
    RichDocEditorState& s_;
};

// What tables use of the focus, the poll, the view and undo.
class RichDocEditorState::Parts::TablesHost final : public EditorTablesHost {
public:
    explicit TablesHost(RichDocEditorState& state) : s_(state) {}
    bool focused() const override { return s_.parts_->viewPorts_->editorHasFocus(); }
    void ensureFocus() override { s_.parts_->viewPorts_->ensureFocus(); }
    void releaseFocus() override { Q_EMIT s_.focusReleaseRequested(); }
    QString uniqueNodeId() override { return s_.parts_->markdown_->uniqueNid(); }
    void noteUserInput() override { s_.parts_->drafts_->noteUserInput(); }
    void markMdDirty() override { s_.parts_->drafts_->markMdDirty(); }
    void pollAtActiveRate() override {
        EditorDrafts& drafts = *s_.parts_->drafts_;
        if (drafts.currentPollInterval() != drafts.activePollInterval()) drafts.startPolling(drafts.activePollInterval());
    }
    void forgetLastDraftIfDirty() override {
        if (s_.parts_->drafts_->draftDirty()) s_.parts_->drafts_->blockCache().forgetLastDraft();
    }
    void bumpEditorSubtreeEpoch() override { s_.bumpEditorSubtreeEpoch(); }
    bool historyRestoring() const override { return s_.parts_->history_->undoPhase() == UndoPhase::Restoring; }
    void setOpenBlockEdit(const QString& blockId, std::function<void()> commit) override {
        s_.parts_->embeddedBlocks_->setOpenBlockEdit(blockId, std::move(commit));
    }
    void resumeImeAfterOverlay() override { s_.parts_->ime_->resumeImeAfterOverlay(); }
    void undo() override {
        s_.parts_->ime_->breakImeCompositionSoft();
        s_.commands().undoWys();
    }
    void redo() override {
        s_.parts_->ime_->breakImeCompositionSoft();
        s_.commands().redoWys();
    }

private:
    RichDocEditorState& s_;
};

// What the Markdown reactions hold back on, queue on and rewrite through.
class RichDocEditorState::Parts::MarkdownReactionsHost final : public EditorMarkdownReactionsHost {
public:
    explicit MarkdownReactionsHost(RichDocEditorState& state) : s_(state) {}
    bool reactionsPaused() const override {
        return s_.parts_->typing_->rewritingParagraph() || s_.parts_->virtualHeader_->replacingViewNode() || s_.parts_->history_->undoPhase() == UndoPhase::Restoring;
    }
    void queueChangeReaction(std::function<void()> reaction) override {
        s_.parts_->frames_->queueChangeReaction(std::move(reaction));
    }
    void rewriteParagraph(const docedit::ParagraphNode& paragraph, const QString& text) override {
        EditorTyping::SetParagraphTextOptions options;
        options.recordHistory = true;
        s_.parts_->typing_->setParagraphText(paragraph, text, options);
    }
    void scheduleWikiLinkRepairIfNeeded(const QString& nodeId) override { s_.parts_->linkTyping_->scheduleWikiLinkRepairIfNeeded(nodeId); }
    bool applyStickyWebLinkAtCaretIfNeeded(const QString& nodeId) override {
        return s_.parts_->linkTyping_->applyStickyWebLinkAtCaretIfNeeded(nodeId);
    }
    bool normalizeLegacyLinks(const QString& nodeId) override {
        return s_.editor_ && doc_codec::normalizeLegacyLinksToNativeInParagraphOnLoad(*s_.editor_, nodeId);
    }

private:
    RichDocEditorState& s_;
};

// The slash menu's offered items, the overlay it is placed in, its redraw.
class RichDocEditorState::Parts::SlashMenuHost final : public EditorSlashMenuHost {
public:
    explicit SlashMenuHost(RichDocEditorState& state) : s_(state) {}
    QStringList offeredInsertMenuItems(const QString& query) const override { return s_.layers().filterInsertMenuItems(query); }
    std::optional<QRectF> overlayRect() const override { return s_.parts_->overlay_->overlayRect(); }
    QPointF toOverlay(const QPointF& global) const override { return s_.parts_->overlay_->toOverlay(global); }
    void menusChanged() override { Q_EMIT s_.menusChanged(); }

private:
    RichDocEditorState& s_;
};

// What the menus read of the overlay and the caret, and the commands their rows run.
class RichDocEditorState::Parts::MenusHost final : public EditorMenusHost {
public:
    explicit MenusHost(RichDocEditorState& state) : s_(state) {}
    void menusChanged() override { Q_EMIT s_.menusChanged(); }
    std::optional<QRectF> overlayRect() const override { return s_.parts_->overlay_->overlayRect(); }
    double overlayTopPadding() const override { return s_.parts_->overlay_->topPadding(); }
    double overlayBottomPadding() const override { return s_.parts_->overlay_->bottomPadding(); }
    QPointF toOverlay(const QPointF& global) const override { return s_.parts_->overlay_->toOverlay(global); }
    void hideInsertMenu() override { s_.parts_->slashMenu_->hideWysInsertMenu(); }
    void removeSelectionToolbar() override { s_.parts_->selectionToolbar_->removeSelectionToolbarWys(); }
    void post(std::function<void()> fn) override { s_.post(std::move(fn)); }
    std::optional<int> headingLevelOf(const docedit::DocumentNode& node) const override {
        return EditorMarkdownReactions::headingLevelOf(node);
    }
    Styles activeStylesAtSelection() const override {
        const EditorFormatting::ActiveStyles styles = s_.parts_->formatting_->getActiveStylesAtSelection();
        return {styles.fontScale, styles.highlightHex, styles.textColorHex};
    }
    std::optional<qint64> listStartNumber(const QString& itemId) const override {
        return s_.sideTables_.listStartNumber(itemId);
    }
    NoteHeaderComponentBuilder* headerBuilder() const override { return s_.parts_->virtualHeader_->headerBuilder(); }
    bool formulaEditorAvailable() const override { return bool(s_.parts_->math_->mathEditDialogPresenter); }
    bool aiActionsAvailable() const override {
        return s_.ai().backend().providerConfigured();
    }
    void runAiAction(const QString& id) override { s_.ai().runMenuAction(id); }
    QCoro::Task<> cutSelection() override { return s_.parts_->clipboard_->cutSelectionToClipboardFromContextMenu(); }
    QCoro::Task<> copySelection() override { return s_.parts_->clipboard_->copySelectionToClipboardFromContextMenu(); }
    QCoro::Task<> paste() override { return s_.parts_->clipboard_->pasteFromClipboardFromContextMenu(); }
    QCoro::Task<> pasteAsPlainText() override { return s_.parts_->clipboard_->pasteAsPlainText(); }
    void toggleInlineAttribution(const QString& name) override { s_.commands().toggleInlineAttribution(name); }
    void clearInlineFormatting() override { s_.parts_->formatting_->clearInlineFormatting(); }
    void applyHighlightFromMenu(const std::optional<QString>& hex) override {
        s_.parts_->formatting_->applyHighlightFromMenu(hex);
    }
    void applyTextColorFromMenu(const std::optional<QString>& hex) override {
        s_.parts_->formatting_->applyTextColorFromMenu(hex);
    }
    void toggleColorAttribution(const docedit::AttributionPtr& attribution) override {
        s_.commands().toggleColorAttribution(attribution);
    }
    void removeAttributionOfType(const QString& kind) override { s_.commands().removeAttributionOfType(kind); }
    void setBlockAlign(const QString& align) override { s_.parts_->formatting_->setBlockAlign(align); }
    void insertLink() override { s_.parts_->links_->insertUniversalLink(); }
    void insertHrBlock() override { s_.parts_->blockInsertion_->insertHrBlock(); }
    QCoro::Task<> openFormulaEditorFromMenu() override { return s_.parts_->math_->openFormulaEditorFromMenu(); }
    void setListStartNumber(const docedit::NodePtr& item, std::optional<qint64> number) override {
        s_.parts_->formatting_->setListStartNumber(item, number);
    }

private:
    RichDocEditorState& s_;
};

// What the pointer opens, focuses and asks of the keys and the header.
class RichDocEditorState::Parts::PointerHost final : public EditorPointerHost {
public:
    explicit PointerHost(RichDocEditorState& state) : s_(state) {}
    bool focused() const override { return s_.parts_->viewPorts_->editorHasFocus(); }
    void requestFocus() override { Q_EMIT s_.focusRequested(); }
    void ensureFocus() override { s_.parts_->viewPorts_->ensureFocus(); }
    bool isFormatPainterArmed() const override { return s_.layers().isFormatPainterArmed(); }
    EditorLinks& links() override { return *s_.parts_->links_; }
    EditorFormatPainter& formatPainter() override { return *s_.parts_->formatPainter_; }
    NoteHeaderComponentBuilder* headerBuilder() const override {
        return s_.parts_->virtualHeader_->headerBuilder() ? s_.parts_->virtualHeader_->headerBuilder()
                                                         : s_.parts_->virtualHeader_->findHeaderBuilder();
    }
    NoteHeaderComponentBuilder* findHeaderBuilder() const override { return s_.parts_->virtualHeader_->findHeaderBuilder(); }
    void showHeaderFieldContextMenuAt(const QPointF& globalPosition) override {
        s_.parts_->menus_->showHeaderFieldContextMenuAt(globalPosition);
    }
    void showContextMenuAt(const QPointF& globalPosition) override { s_.parts_->menus_->showWysContextMenuAt(globalPosition); }
    void setContextMenuOpen(bool open) override { s_.parts_->selectionReport_->contextMenuOpen_ = open; }
    void removeSelectionToolbar() override { s_.parts_->selectionToolbar_->removeSelectionToolbarWys(false); }
    void replaceSelectionToolbar() override { s_.layers().updateSelectionToolbarWys(s_.parts_->selectionToolbar_->selectionToolbarRect_); }
    void computeAndReportSelectionRect() override { s_.parts_->selectionReport_->computeAndReportSelectionRect(); }
    std::optional<docedit::DocumentSelection> currentSelection() const override { return s_.getCurrentSelection(); }
    void emitMouseCursorChanged() override { Q_EMIT s_.mouseCursorChanged(); }

private:
    RichDocEditorState& s_;
};

// What the selection toolbar reads of the editor, and the commands its buttons run.
class RichDocEditorState::Parts::SelectionToolbarHost final : public EditorSelectionToolbarHost {
public:
    explicit SelectionToolbarHost(RichDocEditorState& state) : s_(state) {}
    bool contextMenuOpen() const override { return s_.parts_->selectionReport_->contextMenuOpen_; }
    bool findPanelVisible() const override { return s_.parts_->find_->panelVisible(); }
    bool magnifierShown() const override { return s_.parts_->pointer_->isMagnifierShown(); }
    std::optional<QRectF> overlayRect() const override { return s_.parts_->overlay_->overlayRect(); }
    QPointF toOverlay(const QPointF& global) const override { return s_.parts_->overlay_->toOverlay(global); }
    void menusChanged() override { Q_EMIT s_.menusChanged(); }
    bool aiWritingAvailable() const override { return s_.parts_->ai_->aiWritingAvailable(); }
    void runAiAction(const QString& id) override { s_.ai().runMenuAction(id); }
    bool formatPainterArmed() const override { return s_.parts_->formatPainter_->isFormatPainterArmed(); }
    bool formatPainterLocked() const override { return s_.parts_->formatPainter_->isFormatPainterLocked(); }
    void tapFormatPainter(qint64 pressedAtMs) override { s_.parts_->formatPainter_->tapFormatPainter(pressedAtMs); }
    QString highlightBarHex() const override {
        const EditorFormatting& formatting = *s_.parts_->formatting_;
        return formatting.getActiveStylesAtSelection().highlightHex.value_or(
            formatting.lastHighlightColorHex_.value_or(QString()));
    }
    QString textColorBarHex() const override {
        const EditorFormatting& formatting = *s_.parts_->formatting_;
        return formatting.getActiveStylesAtSelection().textColorHex.value_or(
            formatting.lastTextColorHex_.value_or(QString()));
    }
    std::optional<QString> activeAlignAtSelection() const override {
        return s_.parts_->formatting_->getActiveAlignAtSelection();
    }
    void toggleInlineAttribution(const QString& attribution) override { s_.commands().toggleInlineAttribution(attribution); }
    void clearInlineFormatting() override { s_.parts_->formatting_->clearInlineFormatting(); }
    void insertLink() override { s_.parts_->links_->insertUniversalLink(); }
    void copySelection() override { QCoro::Task<> task = s_.parts_->clipboard_->copySelectionToClipboardFromContextMenu(); }
    void cutSelection() override { QCoro::Task<> task = s_.parts_->clipboard_->cutSelectionToClipboardFromContextMenu(); }
    void paste() override { QCoro::Task<> task = s_.parts_->clipboard_->pasteFromClipboardFromContextMenu(); }
    void pasteAsPlainText() override { QCoro::Task<> task = s_.parts_->clipboard_->pasteAsPlainText(); }
    void selectAllBody() override {
        s_.parts_->loading_->ensureWholeNote();
        const auto first = s_.parts_->caret_->getFirstBodyPosition();
        const auto last = s_.parts_->caret_->getLastBodyPosition();
        if (first && last) s_.setSelection(docedit::DocumentSelection{*first, *last});
    }
    void setBlockAlign(const QString& align) override { s_.parts_->formatting_->setBlockAlign(align); }
    void applyHighlight(const std::optional<QString>& hex) override { s_.parts_->formatting_->applyHighlightFromMenu(hex); }
    void applyTextColor(const std::optional<QString>& hex) override { s_.parts_->formatting_->applyTextColorFromMenu(hex); }

private:
    RichDocEditorState& s_;
};

// What formulas read of the load, the input and the history, and the
// services they share with the core.
class RichDocEditorState::Parts::MathHost final : public EditorMathHost {
public:
    explicit MathHost(RichDocEditorState& state) : s_(state) {}
    QString uniqueNodeId() override { return s_.parts_->markdown_->uniqueNid(); }
    bool historyRestoring() const override { return s_.parts_->history_->undoPhase() == UndoPhase::Restoring; }
    bool loading() const override { return s_.parts_->loading_->isLoading_; }
    std::optional<qint64> lastUserInputAt() const override { return s_.parts_->drafts_->lastUserInputAt_; }
    void post(std::function<void()> fn, std::chrono::milliseconds delay) override { s_.post(std::move(fn), delay); }
    void ensureFocus() override { s_.parts_->viewPorts_->ensureFocus(); }
    bool selectionReported() const override { return s_.parts_->selectionReport_->lastReportedSelectionRect().has_value(); }
    void notifySelectionRect() override { s_.parts_->selectionReport_->notifySelectionRect(); }

private:
    RichDocEditorState& s_;
};

// What the formatting commands ask of the drafts, the history, the styles
// and the block kinds, and the focus they hand over around a heading change.
class RichDocEditorState::Parts::FormattingHost final : public EditorFormattingHost {
public:
    explicit FormattingHost(RichDocEditorState& state) : s_(state) {}
    void syncFormattingToController() override { s_.parts_->selectionReport_->syncFormattingToController(); }
    void markMdDirty() override { s_.parts_->drafts_->markMdDirty(); }
    void forgetExportedMarkdown() override {
        s_.lastExportedMarkdown_.clear();
        s_.parts_->drafts_->setMarkdownExportDirty(true);
    }
    void noteFormatToggle() override { s_.parts_->history_->noteFormatToggle(); }
    void showToast(const QString& message, const QString& icon) override { s_.parts_->toasts_->showEditorToast(message, icon); }
    void clearInlineFormattingFromPreferences() override { s_.parts_->typing_->clearInlineFormattingFromPreferences(); }
    std::optional<int> headingLevelOf(const docedit::DocumentNode& node) const override {
        return EditorMarkdownReactions::headingLevelOf(node);
    }
    docedit::AttributionPtr headingBodyAttrForLevel(int level) const override {
        return EditorMarkdownReactions::headingBodyAttrForLevel(level);
    }
    double headingSizeForLevel(int level) const override { return s_.parts_->styles_->headingSizeForLevel(level); }
    double runtimeFontSize() const override { return s_.parts_->styles_->runtimeFontSize(); }
    blocks::BlockSideTables& sideTables() const override { return s_.sideTables_; }
    bool focused() const override { return s_.parts_->viewPorts_->editorHasFocus(); }
    void releaseFocus() override { Q_EMIT s_.focusReleaseRequested(); }
    void requestFocus() override { Q_EMIT s_.focusRequested(); }
    QList<docedit::NodePtr> bodyNodes() const override { return s_.currentBodyNodes(); }
    int virtualHeaderOffset() const override { return s_.parts_->virtualHeader_->virtualHeaderOffsetValue(); }
    QString newNodeId() override { return s_.parts_->markdown_->nid(); }
    void ensureTrailingCaretParagraph() override { s_.ensureTrailingCaretParagraph(); }
    void moveBlocks(const QStringList& ids, int delta) override {
        BlockMoveEngine::moveBlocks(s_.parts_->blockDrag_->blockMoveCtx(), ids, delta);
    }
    void skipNextSelectionToolbar() override { s_.parts_->selectionToolbar_->setSkipNextToolbar(); }

private:
    RichDocEditorState& s_;
};

// What the input method reads and asks of the editor: focus, the caret's
// suppression, and the platform's commit.
class RichDocEditorState::Parts::ImeHost final : public EditorImeHost {
public:
    explicit ImeHost(RichDocEditorState& state) : s_(state) {}
    bool editorFocused() const override { return s_.parts_->viewPorts_->editorHasFocus(); }
    bool editorCaretSuppressed() const override { return s_.parts_->viewPorts_->suppressEditorCaret_; }
    void setEditorCaretSuppressed(bool suppressed) override {
        s_.parts_->viewPorts_->suppressEditorCaret_ = suppressed;
        Q_EMIT s_.suppressEditorCaretChanged();
    }
    void releaseFocus() override { Q_EMIT s_.focusReleaseRequested(); }
    void requestFocus() override { Q_EMIT s_.focusRequested(); }
    void requestPlatformCommit() override { Q_EMIT s_.imeCommitRequested(); }

private:
    RichDocEditorState& s_;
};

// What block insertion reads of focus, ids, the history and the tables.
class RichDocEditorState::Parts::BlockInsertionHost final : public EditorBlockInsertionHost {
public:
    explicit BlockInsertionHost(RichDocEditorState& state) : s_(state) {}
    void ensureFocus() override { s_.parts_->viewPorts_->ensureFocus(); }
    QString newNodeId() override { return s_.parts_->markdown_->nid(); }
    QString uniqueNodeId() override { return s_.parts_->markdown_->uniqueNid(); }
    docedit::NodePtr caretParagraph() override { return s_.caretParagraph(); }
    void ensureTrailingCaretParagraph() override { s_.ensureTrailingCaretParagraph(); }
    bool historyRestoring() const override { return s_.parts_->history_->undoPhase() == UndoPhase::Restoring; }
    void markDraftAndExportDirty() override {
        s_.parts_->drafts_->setDraftDirty(true);
        s_.parts_->drafts_->setMarkdownExportDirty(true);
    }
    void applyTableMutation(const std::function<void()>& action, const QString& tag) override {
        s_.parts_->tables_->applyTableMutation(action, tag);
    }

private:
    RichDocEditorState& s_;
};

// What a key reaches of the core and its parts.
class RichDocEditorState::Parts::TypingHost final : public EditorTypingHost {
public:
    explicit TypingHost(RichDocEditorState& state) : s_(state) {}
    docedit::Editor* editor() const override { return s_.editor_.get(); }
    bool focused() const override { return s_.parts_->viewPorts_->editorHasFocus(); }
    bool suppressEditorCaret() const override { return s_.parts_->viewPorts_->suppressEditorCaret_; }
    EditorStyles& styles() override { return *s_.parts_->styles_; }
    void prepareWholeNoteForKey(int key, Qt::KeyboardModifiers modifiers) override {
        if (EditorLoading::keyWantsWholeNote(key, modifiers)) s_.parts_->loading_->ensureWholeNote();
    }
    void postTask(std::function<void()> fn) override { s_.post(std::move(fn)); }
    void requestFocus() override { Q_EMIT s_.focusRequested(); }
    QString newNodeId() override { return s_.parts_->markdown_->nid(); }
    docedit::NodePtr caretParagraph() override { return s_.caretParagraph(); }
    EditorCommandPort& commands() override { return s_.commands(); }
    EditorLayersPort& layers() override { return s_.layers(); }
    EditorAi& ai() override { return *s_.parts_->ai_; }
    EditorClipboard& clipboard() override { return *s_.parts_->clipboard_; }
    EditorDrafts& drafts() override { return *s_.parts_->drafts_; }
    EditorFind& find() override { return *s_.parts_->find_; }
    EditorFormatting& formatting() override { return *s_.parts_->formatting_; }
    EditorHistory& history() override { return *s_.parts_->history_; }
    EditorIme& ime() override { return *s_.parts_->ime_; }
    EditorLatexPreview& latexPreview() override { return *s_.parts_->latexPreview_; }
    EditorLinkTyping& linkTyping() override { return *s_.parts_->linkTyping_; }
    EditorLinks& links() override { return *s_.parts_->links_; }
    EditorMath& math() override { return *s_.parts_->math_; }
    EditorMenus& menus() override { return *s_.parts_->menus_; }
    EditorPointer& pointer() override { return *s_.parts_->pointer_; }
    EditorSelectionReport& selectionReport() override { return *s_.parts_->selectionReport_; }
    EditorSlashMenu& slashMenu() override { return *s_.parts_->slashMenu_; }

private:
    RichDocEditorState& s_;
};

RichDocEditorState::RichDocEditorState(RichDocEditorParams params, std::shared_ptr<TimerSource> timers,
                                       std::shared_ptr<const Clock> clock, QObject* parent)
    : QObject(parent), params_(std::move(params)), timers_(std::move(timers)), clock_(std::move(clock)),
      parts_(std::make_unique<Parts>()) {
    parts_->routes_ = std::make_unique<Parts::Routes>(*this);
    parts_->frames_ = std::make_unique<EditorFrames>(*timers_, [this] { Q_EMIT frameRequested(); });
    parts_->overlay_ = std::make_unique<EditorOverlay>();
    commandPort_ = parts_->routes_.get();
    layersPort_ = parts_->routes_.get();
    context_ = std::make_unique<Parts::Context>(*this);
    parts_->viewPortsHost_ = std::make_unique<Parts::ViewPortsHost>(*this);
    parts_->viewPorts_ = std::make_unique<EditorViewPorts>(*context_, *parts_->viewPortsHost_);
    connect(this, &RichDocEditorState::viewportChanged, parts_->viewPorts_->viewportChangeCounter(), &ChangeNotifier::notify);
    parts_->markdownHost_ = std::make_unique<Parts::MarkdownHost>(*this);
    parts_->markdown_ = std::make_unique<EditorMarkdown>(*context_, *parts_->markdownHost_, clock_);
    parts_->caretHost_ = std::make_unique<Parts::CaretHost>(*this);
    parts_->caret_ = std::make_unique<EditorCaret>(*context_, *parts_->caretHost_);
    parts_->imeHost_ = std::make_unique<Parts::ImeHost>(*this);
    parts_->ime_ = std::make_unique<EditorIme>(*context_, *parts_->imeHost_);
    parts_->ime_->setSmartPunctuation(params_.smartPunctuation);
    parts_->draftHost_ = std::make_unique<Parts::DraftHost>(*this);
    parts_->drafts_ = std::make_unique<EditorDrafts>(*context_, *parts_->draftHost_);
    parts_->historyHost_ = std::make_unique<Parts::HistoryHost>(*this);
    parts_->history_ = std::make_unique<EditorHistory>(*context_, *parts_->historyHost_);
    parts_->find_ = std::make_unique<EditorFind>(*context_);
    parts_->latexPreview_ = std::make_unique<EditorLatexPreview>(*context_);
    parts_->mathHost_ = std::make_unique<Parts::MathHost>(*this);
    parts_->math_ = std::make_unique<EditorMath>(*context_, *parts_->mathHost_);
    parts_->linksHost_ = std::make_unique<Parts::LinksHost>(*this);
    parts_->links_ = std::make_unique<EditorLinks>(*context_, *parts_->linksHost_);
    connect(parts_->links_.get(), &EditorLinks::linkMenuChanged, this, &RichDocEditorState::menusChanged);
    connect(parts_->links_.get(), &EditorLinks::linkDialogChanged, this, &RichDocEditorState::linkDialogChanged);
    connect(parts_->links_.get(), &EditorLinks::linkCardChanged, this, &RichDocEditorState::linkCardChanged);
    connect(parts_->links_.get(), &EditorLinks::wikiCompletionChanged, this, &RichDocEditorState::wikiCompletionChanged);
    parts_->formatPainterHost_ = std::make_unique<Parts::FormatPainterHost>(*this);
    parts_->formatPainter_ = std::make_unique<EditorFormatPainter>(*context_, *parts_->formatPainterHost_);
    parts_->clipboardHost_ = std::make_unique<Parts::ClipboardHost>(*this);
    parts_->clipboard_ = std::make_unique<EditorClipboard>(*context_, *parts_->clipboardHost_);
    parts_->markdownReactionsHost_ = std::make_unique<Parts::MarkdownReactionsHost>(*this);
    parts_->markdownReactions_ = std::make_unique<EditorMarkdownReactions>(*context_, *parts_->markdownReactionsHost_);
    parts_->tablesHost_ = std::make_unique<Parts::TablesHost>(*this);
    parts_->tables_ = std::make_unique<EditorTables>(*context_, *parts_->tablesHost_);
    parts_->slashMenuHost_ = std::make_unique<Parts::SlashMenuHost>(*this);
    parts_->slashMenu_ = std::make_unique<EditorSlashMenu>(*context_, *parts_->slashMenuHost_);
    parts_->menusHost_ = std::make_unique<Parts::MenusHost>(*this);
    parts_->menus_ = std::make_unique<EditorMenus>(*context_, *parts_->menusHost_);
    parts_->pointerHost_ = std::make_unique<Parts::PointerHost>(*this);
    parts_->pointer_ = std::make_unique<EditorPointer>(*context_, *parts_->pointerHost_);
    parts_->selectionToolbarHost_ = std::make_unique<Parts::SelectionToolbarHost>(*this);
    parts_->selectionToolbar_ = std::make_unique<EditorSelectionToolbar>(*context_, *parts_->selectionToolbarHost_);
    parts_->formattingHost_ = std::make_unique<Parts::FormattingHost>(*this);
    parts_->formatting_ = std::make_unique<EditorFormatting>(*context_, *parts_->formattingHost_);
    parts_->blockInsertionHost_ = std::make_unique<Parts::BlockInsertionHost>(*this);
    parts_->blockInsertion_ = std::make_unique<EditorBlockInsertion>(*context_, *parts_->blockInsertionHost_);
    makeEmbeddedBlocks();
    makeRestore();
    makeStyles();
    makeLoading();
    parts_->blockDrag_ = std::make_unique<EditorBlockDrag>(*this, timers_);
    parts_->toasts_ = std::make_unique<EditorToasts>(*context_);
    parts_->linkTyping_ = std::make_unique<EditorLinkTyping>(*context_);
    parts_->selectionReportHost_ = std::make_unique<Parts::SelectionReportHost>(*this);
    parts_->selectionReport_ = std::make_unique<EditorSelectionReport>(*context_, *parts_->selectionReportHost_);
    parts_->wordCount_ = std::make_unique<EditorWordCount>(*context_);
    parts_->blockRevealHost_ = std::make_unique<Parts::BlockRevealHost>(*this);
    parts_->blockReveal_ = std::make_unique<EditorBlockReveal>(*context_, *parts_->blockRevealHost_);
    parts_->typingHost_ = std::make_unique<Parts::TypingHost>(*this);
    parts_->typing_ = std::make_unique<EditorTyping>(*context_, *parts_->typingHost_);
    parts_->virtualHeader_ = std::make_unique<EditorVirtualHeader>(*context_);
    parts_->ai_ = std::make_unique<EditorAi>(*this);
    connect(this, &RichDocEditorState::rebuildRequested, this, [this] { parts_->pointer_->notifyCursorDelegatesChanged(); });
}

RichDocEditorState::~RichDocEditorState() {
    // A port put in may be gone before the state: the teardown asks the routes.
    setCommandPort(nullptr);
    setLayersPort(nullptr);
    parts_->ai_->teardown();
    mounted_ = false;
    parts_->drafts_->stopPolling();
    parts_->history_->cancelCooldown();
    parts_->selectionReport_->cancelPendingReport();
    parts_->toasts_->discard();
    parts_->frames_->cancelTasks();
    // The editor and composer refer to the document: drop them first.
    parts_->ime_->attachEditor(nullptr);
    editor_.reset();
    composer_.reset();
    document_.reset();
}

RichDocEditorState::Parts::Parts() = default;
RichDocEditorState::Parts::~Parts() = default;

QList<docedit::NodePtr> RichDocEditorState::nodes() const {
    return document_ ? document_->nodes() : QList<docedit::NodePtr>();
}

void RichDocEditorState::addPostFrameCallback(std::function<void()> fn) {
    parts_->frames_->addPostFrameCallback(std::move(fn));
}

void RichDocEditorState::post(std::function<void()> fn, Ms delay) { parts_->frames_->post(std::move(fn), delay); }

// ---- The menus' teardown -------------------------------------------------------

void RichDocEditorState::closeMenusForTeardown() {
    parts_->menus_->closeAllContextMenus();
    parts_->menus_->hideHeaderFieldMenu();
    parts_->slashMenu_->hideWysInsertMenu();
    parts_->selectionToolbar_->closeForTeardown();
}

// ---- The ports' routes ----------------------------------------------------------

void RichDocEditorState::setCommandPort(EditorCommandPort* port) { commandPort_ = port ? port : parts_->routes_.get(); }
void RichDocEditorState::setLayersPort(EditorLayersPort* port) { layersPort_ = port ? port : parts_->routes_.get(); }
