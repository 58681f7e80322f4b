// Every part's accessor: the parts are the state's, each made once with it.
#include "widgets/rich_doc_editor/rich_doc_editor_parts.h"

EditorDrafts& RichDocEditorState::drafts() { return *parts_->drafts_; }
const EditorDrafts& RichDocEditorState::drafts() const { return *parts_->drafts_; }
EditorHistory& RichDocEditorState::history() { return *parts_->history_; }
const EditorHistory& RichDocEditorState::history() const { return *parts_->history_; }
EditorFind& RichDocEditorState::find() { return *parts_->find_; }
EditorLatexPreview& RichDocEditorState::latexPreview() { return *parts_->latexPreview_; }
EditorMath& RichDocEditorState::math() { return *parts_->math_; }
const EditorMath& RichDocEditorState::math() const { return *parts_->math_; }
EditorLinks& RichDocEditorState::links() { return *parts_->links_; }
const EditorLinks& RichDocEditorState::links() const { return *parts_->links_; }
EditorFormatPainter& RichDocEditorState::formatPainter() { return *parts_->formatPainter_; }
EditorClipboard& RichDocEditorState::clipboard() { return *parts_->clipboard_; }
EditorMarkdownReactions& RichDocEditorState::markdownReactions() { return *parts_->markdownReactions_; }
EditorTables& RichDocEditorState::tables() { return *parts_->tables_; }
const EditorTables& RichDocEditorState::tables() const { return *parts_->tables_; }
EditorSlashMenu& RichDocEditorState::slashMenu() { return *parts_->slashMenu_; }
const EditorSlashMenu& RichDocEditorState::slashMenu() const { return *parts_->slashMenu_; }
EditorSelectionToolbar& RichDocEditorState::selectionToolbar() { return *parts_->selectionToolbar_; }
const EditorSelectionToolbar& RichDocEditorState::selectionToolbar() const { return *parts_->selectionToolbar_; }
EditorMenus& RichDocEditorState::menus() { return *parts_->menus_; }
const EditorMenus& RichDocEditorState::menus() const { return *parts_->menus_; }
EditorPointer& RichDocEditorState::pointer() { return *parts_->pointer_; }
const EditorPointer& RichDocEditorState::pointer() const { return *parts_->pointer_; }
EditorCaret& RichDocEditorState::caret() { return *parts_->caret_; }
const EditorCaret& RichDocEditorState::caret() const { return *parts_->caret_; }
EditorFormatting& RichDocEditorState::formatting() { return *parts_->formatting_; }
const EditorFormatting& RichDocEditorState::formatting() const { return *parts_->formatting_; }
EditorIme& RichDocEditorState::ime() { return *parts_->ime_; }
const EditorIme& RichDocEditorState::ime() const { return *parts_->ime_; }
EditorBlockInsertion& RichDocEditorState::blockInsertion() { return *parts_->blockInsertion_; }
EditorEmbeddedBlocks& RichDocEditorState::embeddedBlocks() { return *parts_->embeddedBlocks_; }
EditorAi& RichDocEditorState::ai() { return *parts_->ai_; }
const EditorAi& RichDocEditorState::ai() const { return *parts_->ai_; }
EditorWordCount& RichDocEditorState::wordCount() { return *parts_->wordCount_; }
const EditorWordCount& RichDocEditorState::wordCount() const { return *parts_->wordCount_; }
EditorRestore& RichDocEditorState::restore() { return *parts_->restore_; }
EditorLegacyImages& RichDocEditorState::legacyImages() { return *parts_->legacyImages_; }
EditorMarkdown& RichDocEditorState::markdown() { return *parts_->markdown_; }
const EditorMarkdown& RichDocEditorState::markdown() const { return *parts_->markdown_; }
EditorUndo& RichDocEditorState::undo() { return *parts_->undo_; }
const EditorUndo& RichDocEditorState::undo() const { return *parts_->undo_; }
const EditorRestore& RichDocEditorState::restore() const { return *parts_->restore_; }
EditorSelectionReport& RichDocEditorState::selectionReport() { return *parts_->selectionReport_; }
const EditorSelectionReport& RichDocEditorState::selectionReport() const { return *parts_->selectionReport_; }
EditorStyles& RichDocEditorState::styles() { return *parts_->styles_; }
const EditorStyles& RichDocEditorState::styles() const { return *parts_->styles_; }
EditorToasts& RichDocEditorState::toasts() { return *parts_->toasts_; }
EditorLinkTyping& RichDocEditorState::linkTyping() { return *parts_->linkTyping_; }
EditorOverlay& RichDocEditorState::overlay() { return *parts_->overlay_; }
const EditorOverlay& RichDocEditorState::overlay() const { return *parts_->overlay_; }
EditorBlockDrag& RichDocEditorState::blockDrag() { return *parts_->blockDrag_; }
EditorBlockReveal& RichDocEditorState::blockReveal() { return *parts_->blockReveal_; }
EditorTyping& RichDocEditorState::typing() { return *parts_->typing_; }
const EditorTyping& RichDocEditorState::typing() const { return *parts_->typing_; }
EditorVirtualHeader& RichDocEditorState::virtualHeader() { return *parts_->virtualHeader_; }
const EditorVirtualHeader& RichDocEditorState::virtualHeader() const { return *parts_->virtualHeader_; }
EditorViewPorts& RichDocEditorState::viewPorts() { return *parts_->viewPorts_; }
const EditorViewPorts& RichDocEditorState::viewPorts() const { return *parts_->viewPorts_; }
EditorFrames& RichDocEditorState::frames() { return *parts_->frames_; }
