#pragma once
// Loading a note's content into the rich editor: Markdown (behind a
// placeholder when large), a large note's top while the whole of it waits,
// and Markdown handed over from outside (past the echo and typing guards).
// The core installs the documents; this decides what and when.
#include "core/doc_editor/document_position.h"
#include "core/doc_editor/nodes.h"
#include "utils/json.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <Qt>

#include <chrono>
#include <functional>
#include <optional>

class EditorContext;
class EditorDrafts;
class EditorEmbeddedBlocks;
class EditorFind;
class EditorHistory;
class EditorIme;
class EditorTables;
class ExportedMarkdown;
struct DocSnapshot;
namespace blocks {
class BlockSideTables;
}
namespace doc_codec {
struct BlockReadContext;
}
namespace docedit {
class Editor;
class ParagraphNode;
}

// What the load asks of the core that installs documents.
class EditorLoadingHost {
public:
    virtual ~EditorLoadingHost() = default;
    // A document of the nodes, with its header, footer, caret, poll and settling frame.
    virtual void initEditorWithNodes(QList<docedit::NodePtr> nodes, bool skipMathNormalize) = 0;
    // A bare document that is no note yet (a placeholder, a large note's top).
    virtual void installDocument(const QList<docedit::NodePtr>& nodes) = 0;
    virtual docedit::Editor* editor() const = 0;
    virtual void bumpEditorSubtreeEpoch() = 0;
    virtual QString newNodeId() = 0;
    // A fresh empty paragraph for the caret to go to.
    virtual docedit::NodePtr caretParagraph() = 0;
    // The document changed under the view's feet (its cached blocks are stale).
    virtual void bumpDocumentRevision() = 0;
    virtual QList<docedit::NodePtr> markdownToParagraphNodes(const QString& markdown) = 0;
    virtual void post(std::function<void()> fn, std::chrono::milliseconds delay) = 0;
    virtual ExportedMarkdown& lastExportedMarkdown() = 0;
    virtual blocks::BlockSideTables& sideTables() const = 0;
    virtual void emitWrappedMarkdown(const QString& markdown) = 0;
    virtual QString exportMarkdown() const = 0;
    virtual void deferExportOfDocument() = 0;
    virtual doc_codec::BlockReadContext blockReadContext() = 0;
    virtual void ensureFocus() = 0;
    // Images that name local files become attachments (runs on by itself).
    virtual void migrateLegacyResources() = 0;
    // The drafts' edit count when the document was installed.
    virtual quint64 installEditMark() const = 0;
    virtual bool focused() const = 0;
    virtual std::optional<qint64> lastUserInputAt() const = 0;
    // The view builds afresh even when the editor is no longer mounted.
    virtual void rebuildNow() = 0;
    virtual EditorDrafts& drafts() = 0;
    virtual EditorHistory& history() = 0;
    virtual EditorFind& find() = 0;
    virtual EditorTables& tables() = 0;
    virtual EditorIme& ime() = 0;
    virtual EditorEmbeddedBlocks& embeddedBlocks() = 0;
};

class EditorLoading {
public:
    EditorLoading(EditorContext& context, EditorLoadingHost& host);

    // The first build's content: the draft map or text, else the Markdown
    // (also when the draft lost rules or collapsible blocks it holds); a
    // note of more than 200 blocks as its top first.
    void chooseAndLoadInitialContent();
    // After the first frame: focus, old links made native, the first
    // snapshot, and the decision whether the opened note is drafted at once.
    void runFirstLoadFinishingSteps();

    // Markdown of 5,000 UTF-16 units or more loads behind a placeholder
    // paragraph unless isSync; `done` runs once the document is installed or
    // the load was overtaken.
    void buildFromMarkdown(const QString& markdown, bool isSync = false, std::function<void()> done = {});
    // A note of many blocks: its top shows at once, the whole a moment later.
    void initEditorWithBlocksNodesAsync(QList<docedit::NodePtr> nodes, const QString& markdown);
    // Replaces the whole document; one undo brings the old one back.
    void replaceAllMarkdownFromOutside(const QString& markdown);
    // The pane handed other Markdown: false when it is the editor's own echo,
    // what it has, or arrives while the user works; else it loads.
    bool acceptOutsideMarkdown(const QString& incoming);
    // What the editor handed the pane; the pane hands it back as an echo.
    void markPendingExternalMdEcho(const QString& markdown);
    // Markdown put in at the caret (replacing an empty caret line), or at the
    // end without one; one undo takes it out again.
    void insertMarkdownAtCursorFromOutside(const QString& markdown);
    // At the end of the whole note, before the footer.
    void appendMarkdownAtEnd(const QString& markdown);

    // A large note's top stands for the whole note for a moment after it
    // opens. What acts on the whole note (select all, the document's end, an
    // insert at the end, find) puts the whole note in first, settled at once.
    void ensureWholeNote();
    // The same for what reads or saves the note, only once the top took an
    // edit: an untouched top reads as the note as stored.
    void ensureWholeNoteIfTopEdited();
    // Before another document is built: the composition ends, history and
    // draft caches go (the caller installs the new one).
    void teardownDoc();
    // Whether the key acts on the whole note (select all, the document's end).
    static bool keyWantsWholeNote(int key, Qt::KeyboardModifiers modifiers);

    // A document of the note goes in: the load is over. True when the top
    // it replaces took an edit (then due for saving).
    bool installing();
    // An install settles now rather than after its frame.
    bool settlesNow() const { return settleInstallNow_; }
    bool showingTop() const { return showingTop_; }

    // Read by the drafts, the view and the controller; tests set them.
    bool isLoading_ = false;
    QString loadingMarkdown_;
    bool reloadInProgress_ = false;
    int loadGeneration_ = 0;
    std::optional<QString> pendingExternalMdEcho_;

private:
    void runInitialDraftDecision();
    // The initial draft text, parsed once: the load and the first-frame
    // decisions each read it, and a long note's draft takes a while to parse.
    const Json* initialDraftParsed();
    void installPlaceholder(const QString& text);
    // A large note's top, shown while the whole note waits for its frame.
    void installPreview(const QList<docedit::NodePtr>& nodes);
    // The whole note in place of its top; `now`: settled before returning,
    // for a command that acts on it next.
    void installWholeNote(bool now);
    // The whole note with the top as the user left it in place of its first
    // blocks; false when the top took no edit.
    bool carryEditedTop(QList<docedit::NodePtr>& nodes);
    // The undo step back to a note as stored, before edits made in its top.
    DocSnapshot snapshotOfOpenedNote(const QList<docedit::NodePtr>& nodes);
    std::optional<docedit::DocumentSelection> currentSelection() const;
    // The export, the owner's change callbacks, the history's state and a rebuild.
    void finishOutsideMarkdownChange();

    EditorContext& context_;
    EditorLoadingHost& host_;
    bool showingTop_ = false;
    // The top's document revision as installed: a later one means an edit.
    quint64 topRevision_ = 0;
    // The top took an edit the whole note carries: its first draft is due.
    bool topEditCarried_ = false;
    // The whole note while its top stands in for it.
    std::optional<QList<docedit::NodePtr>> topWhole_;
    bool settleInstallNow_ = false;
    std::optional<qint64> pendingExternalMdEchoAt_;
    QString initialDraftSource_;
    std::optional<Json> initialDraftValue_;
    bool initialDraftRead_ = false;
    bool initialDraftEmitted_ = false;
    bool legacyLinksNormalizedOnLoad_ = false;
};
