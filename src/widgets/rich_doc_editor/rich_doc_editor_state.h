#pragma once
// The state of the rich editor of one note: it owns the note's document,
// composer and editor (new ones on every load), exports and reads the app's
// Markdown, counts words and restores the snapshots undo and redo step to.
// Its features (drafts and their poll, the snapshot history, find, the
// formula preview, formulas and the math editor, links, the format painter,
// copy and paste, the Markdown reactions, the table host, the slash menu, the
// menus, the pointer, the selection toolbar, the caret, formatting and block
// commands, the input method, block insertion) are parts of their own that
// see it through EditorContext.
//
// Headless: the view (RichDocEditor) hands it focus, scroll and frames; tests
// drive its timers and clock and run its post-frame steps themselves.
#include "core/blocks/block_side_data.h"
#include "core/doc_editor/editor.h"
#include "core/doc_editor/keyboard.h"
#include "utils/clock.h"
#include "utils/timer_source.h"
#include "core/editor/editor_typography.h"
#include "widgets/rich_doc_editor/editor_command_port.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/exported_markdown.h"
#include "widgets/rich_doc_editor/rich_doc_editor_body.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/rich_doc_editor/rich_doc_stylesheet.h"

#include <QtCore/QObject>
#include <QtCore/QRectF>
#include <QtCore/QSet>
#include <QtCore/QSizeF>
#include <QtGui/QColor>
#include <QtCore/QVariantMap>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

struct DocSnapshot;
class EditorDrafts;
class EditorHistory;
class EditorFind;
class EditorLatexPreview;
class EditorMath;
class EditorLinks;
class EditorFormatPainter;
class EditorClipboard;
class EditorMarkdown;
class EditorMarkdownReactions;
class EditorTables;
class EditorSlashMenu;
class EditorSelectionToolbar;
class EditorMenus;
class EditorPointer;
class EditorCaret;
class EditorFormatting;
class EditorIme;
class EditorBlockInsertion;
class EditorEmbeddedBlocks;
class EditorRestore;
class EditorUndo;
class EditorStyles;
class EditorAi;
class EditorBlockDrag;
class EditorToasts;
class EditorLegacyImages;
class EditorLinkTyping;
class EditorSelectionReport;
class EditorWordCount;
class EditorOverlay;
class EditorBlockReveal;
class EditorLoading;
class EditorFrames;
class EditorTyping;
class EditorVirtualHeader;
class EditorViewPorts;


class RichDocEditorState : public QObject {
    Q_OBJECT
public:
    using Ms = std::chrono::milliseconds;

    explicit RichDocEditorState(RichDocEditorParams params,
                                std::shared_ptr<TimerSource> timers = TimerSource::system(),
                                std::shared_ptr<const Clock> clock = Clock::system(), QObject* parent = nullptr);
    ~RichDocEditorState() override;

    const RichDocEditorParams& params() const { return params_; }
    bool mounted() const { return mounted_; }

    // ---- Features ----------------------------------------------------------
    // What features see of this editor (editor_context.h).
    EditorContext& context() { return *context_; }
    // Drafts and their poll (rich_doc_editor_drafts.h).
    EditorDrafts& drafts();
    const EditorDrafts& drafts() const;
    // The snapshot history of undo and redo (rich_doc_editor_history.h).
    EditorHistory& history();
    const EditorHistory& history() const;
    // Find and replace (rich_doc_editor_find.h).
    EditorFind& find();
    // The LaTeX preview under the caret (rich_doc_editor_latex_preview.h).
    EditorLatexPreview& latexPreview();
    // Inserting and editing formulas, the math editor (rich_doc_editor_math.h).
    EditorMath& math();
    const EditorMath& math() const;
    // Link cards, menus, edits, the dialog and wiki completion (rich_doc_editor_links.h).
    EditorLinks& links();
    const EditorLinks& links() const;
    // The format painter (rich_doc_editor_format_painter.h).
    EditorFormatPainter& formatPainter();
    // Copy, cut and the paste chain (rich_doc_editor_clipboard.h).
    EditorClipboard& clipboard();
    // The Markdown typing shortcuts and continuous marks (rich_doc_editor_markdown_reactions.h).
    EditorMarkdownReactions& markdownReactions();
    // The table host, the active cell and table edits (rich_doc_editor_table_host.h).
    EditorTables& tables();
    const EditorTables& tables() const;
    // The slash menu (rich_doc_editor_slash_menu.h).
    EditorSlashMenu& slashMenu();
    const EditorSlashMenu& slashMenu() const;
    // The selection toolbar (rich_doc_editor_selection_toolbar.h).
    EditorSelectionToolbar& selectionToolbar();
    const EditorSelectionToolbar& selectionToolbar() const;
    // The context, header field and block menus (rich_doc_editor_menus.h).
    EditorMenus& menus();
    const EditorMenus& menus() const;
    // Hover, clicks, the pointer shape, zoom gestures and the magnifiers (rich_doc_editor_pointer.h).
    EditorPointer& pointer();
    const EditorPointer& pointer() const;
    // Where the caret is, the body's ends, the hidden-zone guard and the
    // restore clamp (rich_doc_editor_caret.h).
    EditorCaret& caret();
    const EditorCaret& caret() const;
    // Character formatting, block kinds and moves, the format at the caret
    // and what the toolbar reflects of the selection (rich_doc_editor_formatting.h).
    EditorFormatting& formatting();
    const EditorFormatting& formatting() const;
    // The input method's client and filter, the composing query and break,
    // the counted overlays (rich_doc_editor_ime.h).
    EditorIme& ime();
    const EditorIme& ime() const;
    // The app's blocks put in at the caret (rich_doc_editor_block_insertion.h).
    EditorBlockInsertion& blockInsertion();
    // Embedded blocks' menus, open edits, requests and the changes they
    // write back (rich_doc_editor_embedded_blocks.h).
    EditorEmbeddedBlocks& embeddedBlocks();
    // Writing actions, extractions, templates, write-back, ghost text and
    // AI graphs (rich_doc_editor_ai.h).
    EditorAi& ai();
    const EditorAi& ai() const;

    // What the controller and the key handler run and close, routed to the
    // parts unless another port was put in (nullptr: the state's own again).
    EditorCommandPort& commands() { return *commandPort_; }
    EditorLayersPort& layers() { return *layersPort_; }
    const EditorLayersPort& layers() const { return *layersPort_; }
    void setCommandPort(EditorCommandPort* port);
    void setLayersPort(EditorLayersPort* port);

    // ---- Hooks of the view -------------------------------------------------
    // First build: chooses and loads the initial content, attaches to the
    // controller and schedules the first-load steps for after the first frame.
    void initState();
    // The pane handed new parameters: reacts to what changed, including
    // Markdown changed from outside (past the echo and typing guards).
    void updateParams(RichDocEditorParams params);
    // Teardown: timers stop, the controller detaches, the document goes.
    // Emits nothing: the owner flushes first.
    void dispose();

    // ---- Document ----------------------------------------------------------
    docedit::Document* document() const { return document_.get(); }
    docedit::DocumentComposer* composer() const { return composer_.get(); }
    docedit::Editor* editor() const { return editor_.get(); }
    docedit::Document* tryGetDocumentOrNull() const { return document_.get(); }

    // ---- Loading and the Markdown --------------------------------------------
    // A new document of the header, the nodes (one empty paragraph when there
    // are none), a trailing caret paragraph where the caret needs one, and the
    // footer; with its composer, editor, caret and poll.
    void initEditorWithNodes(QList<docedit::NodePtr> nodes, bool skipInitSnapshot = false, bool skipEpochBump = false,
                             bool skipMathNormalize = false);
    // Markdown, a large note's top and Markdown from outside, also put in at
    // the caret (rich_doc_editor_loading.h).
    EditorLoading& loading();
    const EditorLoading& loading() const;
    // Node ids, Markdown read into nodes and the export (rich_doc_editor_markdown.h).
    EditorMarkdown& markdown();
    const EditorMarkdown& markdown() const;
    // Images that name local files become attachments (rich_doc_editor_legacy_images.h).
    EditorLegacyImages& legacyImages();
    // The footer's word count (rich_doc_editor_word_count.h).
    EditorWordCount& wordCount();
    const EditorWordCount& wordCount() const;
    void setSelection(const std::optional<docedit::DocumentSelection>& selection);
    std::optional<docedit::DocumentSelection> getCurrentSelection() const;
    // Asks the view for the keyboard unless it rests elsewhere (a field, a dialog).
    void ensureFocus();

    // ---- Undo and redo ---------------------------------------------------------
    // What a step restores and how (rich_doc_editor_restore.h).
    EditorRestore& restore();
    const EditorRestore& restore() const;
    // Undo and redo, the Edit menu's with them (rich_doc_editor_undo.h).
    EditorUndo& undo();
    const EditorUndo& undo() const;

    // ---- Input the view reports --------------------------------------------
    // Its focus, the caret's suppression, where the keyboard rests outside,
    // its ports and viewport changes (rich_doc_editor_view_ports.h). A key
    // or edit command is the drafts' (`drafts().noteUserInput()`); the keys
    // held are the pointer's (`pointer().setModifierKeys`).
    EditorViewPorts& viewPorts();
    const EditorViewPorts& viewPorts() const;

    // ---- Layout and the selection report -----------------------------------
    // The selection's box for the toolbar, the formatting the controller
    // publishes, the AI overlays' anchor (rich_doc_editor_selection_report.h).
    EditorSelectionReport& selectionReport();
    const EditorSelectionReport& selectionReport() const;
    QList<docedit::NodePtr> getCurrentBodyNodes() const { return currentBodyNodes(); }

    // ---- Styles ----------------------------------------------------------------
    // The stylesheet, link colour, line metrics, typography and the body's
    // font size as zoomed (rich_doc_editor_styles.h).
    EditorStyles& styles();
    const EditorStyles& styles() const;
    // This note's task reminders and list start numbers; the state makes
    // them the active tables wherever it loads, saves or exports.
    blocks::BlockSideTables& sideTables() const { return sideTables_; }
    bool editorReady() const { return editorReady_; }
    // A new one each time the view must build its editor afresh.
    int editorEpoch() const { return editorEpoch_; }
    // The loading card covers the editor until a document is ready; a large
    // note's top, shown while the rest goes in, is not covered.
    bool loadingCardShown() const;
    double contentOpacity() const { return contentOpacity_; }

    // A short message over the editor (rich_doc_editor_toasts.h).
    EditorToasts& toasts();

    // ---- Editing operations the controller calls -----------------------------
    // They are the parts': copy and paste the clipboard's, links the links',
    // the format painter its own, the AI's writing and whiteboards the AI's,
    // the note's pictures the embedded blocks'.

    // Links in text while it is edited (rich_doc_editor_link_typing.h).
    EditorLinkTyping& linkTyping();

    // ---- Typing -----------------------------------------------------------------
    // Keys, the action chain, text put in at the caret and the paragraph
    // rewrite (rich_doc_editor_typing.h).
    EditorTyping& typing();
    const EditorTyping& typing() const;

    // ---- Frames ------------------------------------------------------------
    // Work for after the next frame, the reactions waiting for it and queued
    // tasks (rich_doc_editor_frames.h).
    EditorFrames& frames();

    // ---- Fields other parts of the editor read and set ----------------------
    ExportedMarkdown lastExportedMarkdown_;

    int documentRevision_ = 0;

    // ---- The menus' overlay and the selection toolbar ---------------------------
    // Where the menus, cards and toolbar are placed (rich_doc_editor_overlay.h).
    EditorOverlay& overlay();
    const EditorOverlay& overlay() const;
    // The context menu, the header field menu, a block's own menu, the start
    // number dialog and the colours they are drawn in are the menus'
    // (rich_doc_editor_menus.h); a secondary click is the pointer's; the
    // selection toolbar is the toolbar's (rich_doc_editor_selection_toolbar.h).

    // ---- Embedded-block hooks and the virtual header ----------------------------
    // The caret's hand-over to a block is the embedded blocks' part's.
    // The virtual header and footer and the header's builder (rich_doc_editor_virtual_header.h).
    EditorVirtualHeader& virtualHeader();
    const EditorVirtualHeader& virtualHeader() const;
    // The block drag's and the move engine's view of this editor and the
    // gutter's drag controller (rich_doc_editor_block_drag.h).
    EditorBlockDrag& blockDrag();

    // Scrolling to a block, a task or a heading (rich_doc_editor_block_reveal.h).
    EditorBlockReveal& blockReveal();

Q_SIGNALS:
    // The context menu, header field menu, slash menu or toolbar changed.
    void menusChanged();
    // The link dialog opened or closed.
    void linkDialogChanged();
    // A hover card appeared or went.
    void linkCardChanged();
    // The wiki link list opened, closed, moved its selection or got entries.
    void wikiCompletionChanged();
    // A new document, composer and editor are in place.
    void documentInstalled();
    void rebuildRequested();
    void frameRequested();
    void historyChanged(WysUndoState state);
    void focusRequested();
    // A new epoch: the view builds its editor afresh.
    void editorEpochChanged(int epoch);
    void viewportChanged();
    void selectionToolbarRectChanged();
    void suppressEditorCaretChanged();
    // The platform's input method should commit what it composes.
    void imeCommitRequested();
    // An overlay takes the keyboard: the editor gives up its focus.
    void focusReleaseRequested();
    // The pointer shape over the content changed (once per frame at most).
    void mouseCursorChanged();

private:
    // The frames' post and post-frame work, for the state's own steps.
    void post(std::function<void()> fn, Ms delay = Ms(0));
    void addPostFrameCallback(std::function<void()> fn);
    void installDocument(const QList<docedit::NodePtr>& nodes, bool withAppHandlers);
    // Table and collapsible requests, the table host and the formula click check of a new editor.
    void installAppRequestHandlers();
    void installNodes(QList<docedit::NodePtr> nodes, bool skipInitSnapshot, bool skipEpochBump, bool skipMathNormalize,
                      bool restoring);
    // The drafts' edit count when the document was installed: the steps
    // queued for the note as it opened take that much for stored, and no
    // edit typed before they run.
    quint64 installEditMark_ = 0;
    void emitWrappedMarkdown(const QString& markdown);
    void rebuildLowerTitles();
    docedit::NodePtr caretParagraph();
    void ensureTrailingCaretParagraph();
    void bumpEditorSubtreeEpoch();
    void attachDocumentListener();
    DocSnapshot currentSnapshot();
    QList<docedit::NodePtr> currentBodyNodes() const;
    qint64 nowMs() const { return clock_->nowMs(); }
    QList<docedit::NodePtr> nodes() const;

    RichDocEditorParams params_;
    std::shared_ptr<TimerSource> timers_;
    std::shared_ptr<const Clock> clock_;
    bool mounted_ = true;
    // The ports in use: the routes to the parts (held with them), or what was put in.
    EditorCommandPort* commandPort_ = nullptr;
    EditorLayersPort* layersPort_ = nullptr;
    // Features hold the context: it is made first and goes last.
    std::unique_ptr<EditorContext> context_;
    // The parts and their hosts (rich_doc_editor_parts.h).
    struct Parts;
    std::unique_ptr<Parts> parts_;
    // Made beside their views of the state (rich_doc_editor_hooks.cpp, _undo.cpp, _look.cpp, _loading.cpp).
    void makeEmbeddedBlocks();
    void makeRestore();
    void makeStyles();
    void makeLoading();

    std::unique_ptr<docedit::Document> document_;
    std::unique_ptr<docedit::DocumentComposer> composer_;
    std::unique_ptr<docedit::Editor> editor_;
    QList<QMetaObject::Connection> documentConnections_;
    docedit::Document* viewportListenedDocument_ = nullptr;
    QMetaObject::Connection viewportConnection_;
    // Old documents live until the frame after a new one is installed.
    std::vector<std::unique_ptr<QObject>> retired_;

    // The core's own: epochs, readiness, the look of a restore, the note's side tables.
    int editorEpoch_ = 0;
    bool editorReady_ = false;
    double contentOpacity_ = 1.0;
    mutable blocks::BlockSideTables sideTables_;
    QSet<QString> lowerTitles_;

    void installTypingListeners();
    void installSelectionListeners();

    // Closes every menu and the toolbar: teardown leaves nothing acting on a gone editor.
    void closeMenusForTeardown();

};
