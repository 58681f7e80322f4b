#pragma once
// The editor's parts and their hosts, held by pointer so that their names
// stay out of rich_doc_editor_state.h: only the state's own sources include
// this one. The state makes them in order after the context; they go in
// reverse, the AI part first, as its teardown still asks the others.
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"

#include <memory>

class EditorBlockInsertionHost;
class EditorBlockRevealHost;
class EditorCaretHost;
class EditorClipboardHost;
class EditorDraftHost;
class EditorEmbeddedBlocksHost;
class EditorFormatPainterHost;
class EditorFormattingHost;
class EditorHistoryHost;
class EditorImeHost;
class EditorLegacyImagesHost;
class EditorLoadingHost;
class EditorLinksHost;
class EditorMarkdownHost;
class EditorMarkdownReactionsHost;
class EditorMathHost;
class EditorMenusHost;
class EditorPointerHost;
class EditorRestoreHost;
class EditorSelectionReportHost;
class EditorSelectionToolbarHost;
class EditorSlashMenuHost;
class EditorStylesHost;
class EditorTablesHost;
class EditorTypingHost;
class EditorUndoHost;
class EditorViewPortsHost;

struct RichDocEditorState::Parts {
    Parts();
    ~Parts();

    // The core's side of the features' context, of the ports and of each
    // part's host: members here, so they reach the core's private steps and
    // a new host adds no line to the state's header.
    class Context;
    class Routes;
    class BlockInsertionHost;
    class BlockRevealHost;
    class CaretHost;
    class ClipboardHost;
    class DraftHost;
    class EmbeddedBlocksHost;
    class FormatPainterHost;
    class FormattingHost;
    class HistoryHost;
    class ImeHost;
    class LinksHost;
    class LegacyImagesHost;
    class LoadingHost;
    class MarkdownHost;
    class MarkdownReactionsHost;
    class MathHost;
    class MenusHost;
    class PointerHost;
    class RestoreHost;
    class SelectionReportHost;
    class SelectionToolbarHost;
    class SlashMenuHost;
    class StylesHost;
    class TablesHost;
    class TypingHost;
    class ViewPortsHost;
    class UndoHost;

    // The ports' routes go last, after every part that may still ask them.
    std::unique_ptr<Routes> routes_;
    std::unique_ptr<EditorFrames> frames_;
    // Where the menus, cards and toolbar are placed.
    std::unique_ptr<EditorOverlay> overlay_;
    // The view's focus and ports, which every part may still ask.
    std::unique_ptr<EditorViewPortsHost> viewPortsHost_;
    std::unique_ptr<EditorViewPorts> viewPorts_;
    std::unique_ptr<EditorMarkdownHost> markdownHost_;
    std::unique_ptr<EditorMarkdown> markdown_;
    std::unique_ptr<EditorCaretHost> caretHost_;
    std::unique_ptr<EditorCaret> caret_;
    std::unique_ptr<EditorDraftHost> draftHost_;
    std::unique_ptr<EditorDrafts> drafts_;
    std::unique_ptr<EditorHistoryHost> historyHost_;
    std::unique_ptr<EditorHistory> history_;
    std::unique_ptr<EditorFind> find_;
    std::unique_ptr<EditorLatexPreview> latexPreview_;
    std::unique_ptr<EditorMathHost> mathHost_;
    std::unique_ptr<EditorMath> math_;
    std::unique_ptr<EditorLinksHost> linksHost_;
    std::unique_ptr<EditorLinks> links_;
    std::unique_ptr<EditorFormatPainterHost> formatPainterHost_;
    std::unique_ptr<EditorFormatPainter> formatPainter_;
    std::unique_ptr<EditorClipboardHost> clipboardHost_;
    std::unique_ptr<EditorClipboard> clipboard_;
    std::unique_ptr<EditorMarkdownReactionsHost> markdownReactionsHost_;
    std::unique_ptr<EditorMarkdownReactions> markdownReactions_;
    std::unique_ptr<EditorTablesHost> tablesHost_;
    std::unique_ptr<EditorTables> tables_;
    std::unique_ptr<EditorSlashMenuHost> slashMenuHost_;
    std::unique_ptr<EditorSlashMenu> slashMenu_;
    std::unique_ptr<EditorSelectionToolbarHost> selectionToolbarHost_;
    std::unique_ptr<EditorSelectionToolbar> selectionToolbar_;
    std::unique_ptr<EditorMenusHost> menusHost_;
    std::unique_ptr<EditorMenus> menus_;
    std::unique_ptr<EditorPointerHost> pointerHost_;
    std::unique_ptr<EditorPointer> pointer_;
    std::unique_ptr<EditorFormattingHost> formattingHost_;
    std::unique_ptr<EditorFormatting> formatting_;
    std::unique_ptr<EditorImeHost> imeHost_;
    std::unique_ptr<EditorIme> ime_;
    std::unique_ptr<EditorBlockInsertionHost> blockInsertionHost_;
    std::unique_ptr<EditorBlockInsertion> blockInsertion_;
    std::unique_ptr<EditorEmbeddedBlocksHost> embeddedBlocksHost_;
    std::unique_ptr<EditorEmbeddedBlocks> embeddedBlocks_;
    std::unique_ptr<EditorRestoreHost> restoreHost_;
    std::unique_ptr<EditorRestore> restore_;
    std::unique_ptr<EditorUndoHost> undoHost_;
    std::unique_ptr<EditorUndo> undo_;
    std::unique_ptr<EditorStylesHost> stylesHost_;
    std::unique_ptr<EditorStyles> styles_;
    std::unique_ptr<EditorBlockDrag> blockDrag_;
    std::unique_ptr<EditorToasts> toasts_;
    std::unique_ptr<EditorLinkTyping> linkTyping_;
    std::unique_ptr<EditorSelectionReportHost> selectionReportHost_;
    std::unique_ptr<EditorSelectionReport> selectionReport_;
    std::unique_ptr<EditorWordCount> wordCount_;
    std::unique_ptr<EditorBlockRevealHost> blockRevealHost_;
    std::unique_ptr<EditorBlockReveal> blockReveal_;
    std::unique_ptr<EditorLoadingHost> loadingHost_;
    std::unique_ptr<EditorLoading> loading_;
    std::unique_ptr<EditorLegacyImagesHost> legacyImagesHost_;
    std::unique_ptr<EditorLegacyImages> legacyImages_;
    std::unique_ptr<EditorTypingHost> typingHost_;
    std::unique_ptr<EditorTyping> typing_;
    std::unique_ptr<EditorVirtualHeader> virtualHeader_;
    // Made last, gone first: its teardown still asks the others.
    std::unique_ptr<EditorAi> ai_;
};
