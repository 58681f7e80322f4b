#pragma once
// The state of the rich editor of one note, its core: it owns the note's
// document, composer and editor (new ones on every load), installs them,
// exports and reads the app's Markdown and wires its parts, each concern a
// class of its own that sees the core through EditorContext.
//
// Headless: the view (RichDocEditor) hands it focus, scroll and frames; tests
// drive its timers and clock and run its post-frame steps themselves.
#include "core/blocks/block_side_data.h"
#include "core/doc_editor/editor.h"
#include "utils/clock.h"
#include "utils/timer_source.h"
#include "widgets/rich_doc_editor/editor_command_port.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/exported_markdown.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/rich_doc_editor/rich_doc_editor_parts_fwd.h"

#include <QtCore/QObject>
#include <QtCore/QSet>

#include <chrono>
#include <memory>
#include <optional>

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

    // ---- Parts -------------------------------------------------------------
    // Each concern of the editor is a part with its own header, made after the
    // context and seeing the core only through it and a host of its own; the
    // list of them with what each holds is docs/rich-editor.md's "Pieces".
    EditorContext& context() { return *context_; }
    EditorAi& ai();
    const EditorAi& ai() const;
    EditorBlockDrag& blockDrag();
    EditorBlockInsertion& blockInsertion();
    EditorBlockReveal& blockReveal();
    EditorCaret& caret();
    const EditorCaret& caret() const;
    EditorClipboard& clipboard();
    EditorDrafts& drafts();
    const EditorDrafts& drafts() const;
    EditorEmbeddedBlocks& embeddedBlocks();
    EditorFind& find();
    EditorFormatPainter& formatPainter();
    EditorFormatting& formatting();
    const EditorFormatting& formatting() const;
    EditorFrames& frames();
    EditorHistory& history();
    const EditorHistory& history() const;
    EditorIme& ime();
    const EditorIme& ime() const;
    EditorLatexPreview& latexPreview();
    EditorLegacyImages& legacyImages();
    EditorLinks& links();
    const EditorLinks& links() const;
    EditorLinkTyping& linkTyping();
    EditorLoading& loading();
    const EditorLoading& loading() const;
    EditorMarkdown& markdown();
    const EditorMarkdown& markdown() const;
    EditorMarkdownReactions& markdownReactions();
    EditorMath& math();
    const EditorMath& math() const;
    EditorMenus& menus();
    const EditorMenus& menus() const;
    EditorOverlay& overlay();
    const EditorOverlay& overlay() const;
    EditorPointer& pointer();
    const EditorPointer& pointer() const;
    EditorRestore& restore();
    const EditorRestore& restore() const;
    EditorSelectionReport& selectionReport();
    const EditorSelectionReport& selectionReport() const;
    EditorSelectionToolbar& selectionToolbar();
    const EditorSelectionToolbar& selectionToolbar() const;
    EditorSlashMenu& slashMenu();
    const EditorSlashMenu& slashMenu() const;
    EditorStyles& styles();
    const EditorStyles& styles() const;
    EditorTables& tables();
    const EditorTables& tables() const;
    EditorToasts& toasts();
    EditorTyping& typing();
    const EditorTyping& typing() const;
    EditorUndo& undo();
    const EditorUndo& undo() const;
    EditorViewPorts& viewPorts();
    const EditorViewPorts& viewPorts() const;
    EditorVirtualHeader& virtualHeader();
    const EditorVirtualHeader& virtualHeader() const;
    EditorWordCount& wordCount();
    const EditorWordCount& wordCount() const;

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
    QList<docedit::NodePtr> getCurrentBodyNodes() const { return currentBodyNodes(); }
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

    // ---- Installing, the selection and the keyboard ---------------------------
    // A new document of the header, the nodes (one empty paragraph when there
    // are none), a trailing caret paragraph where the caret needs one, and the
    // footer; with its composer, editor, caret and poll.
    void initEditorWithNodes(QList<docedit::NodePtr> nodes, bool skipInitSnapshot = false, bool skipEpochBump = false,
                             bool skipMathNormalize = false);
    void setSelection(const std::optional<docedit::DocumentSelection>& selection);
    std::optional<docedit::DocumentSelection> getCurrentSelection() const;

    // ---- Fields other parts of the editor read and set ----------------------
    // The Markdown last handed out: the core, the loading, the formatting
    // commands and the controller each set it.
    ExportedMarkdown lastExportedMarkdown_;
    // Bumped by the parts that change the document without a request (the
    // block drag, the embedded blocks, the AI, the outside Markdown).
    int documentRevision_ = 0;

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

    void installTypingListeners();
    void installSelectionListeners();

    // Closes every menu and the toolbar: teardown leaves nothing acting on a gone editor.
    void closeMenusForTeardown();

};
