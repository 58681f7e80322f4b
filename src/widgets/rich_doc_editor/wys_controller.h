#pragma once
// The pane's handle on the rich editor of the note it shows: commands and
// queries that work on whichever editor state is attached, with a defined
// answer when none is. It publishes the editor's undo and redo availability
// and the formatting at the caret, each only when it changed.
//
// Guarded commands run only on a mounted editor, with the selection the user
// last had put back first (toolbars take the focus away). Direct ones call
// the state itself; undo and redo reach even an editor being torn down.
#include "core/ai/writing/ai_writing_service.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QVariantMap>

#include <optional>

class RichDocEditorState;
class ChangeNotifier;

class WysController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY undoStateChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY undoStateChanged)
    Q_PROPERTY(bool isBold READ isBold NOTIFY activeFormattingChanged)
    Q_PROPERTY(bool isItalic READ isItalic NOTIFY activeFormattingChanged)
    Q_PROPERTY(bool isUnderline READ isUnderline NOTIFY activeFormattingChanged)
    Q_PROPERTY(bool isStrikethrough READ isStrikethrough NOTIFY activeFormattingChanged)
    Q_PROPERTY(bool isCode READ isCode NOTIFY activeFormattingChanged)
    Q_PROPERTY(int headingLevel READ headingLevelOrMinusOne NOTIFY activeFormattingChanged)
public:
    using QObject::QObject;

    // ---- Attachment --------------------------------------------------------
    // The editor state that commands go to; its history state is published
    // in a queued task, once the attaching call has returned.
    void attach(RichDocEditorState* state);
    // Only the attached state detaches: a newer editor stays.
    void detach(RichDocEditorState* state);
    RichDocEditorState* attachedState() const;
    // Publish a new value only when it differs.
    void syncHistoryState(bool canUndo, bool canRedo);
    void syncActiveFormatting(const WysActiveFormatting& formatting);
    // The selection that guarded commands put back.
    void rememberSelection(const docedit::DocumentSelection& selection) {
        const bool moved = !lastKnownSelection_ || lastKnownSelection_->extent.nodeId != selection.extent.nodeId;
        lastKnownSelection_ = selection;
        if (moved) Q_EMIT caretBlockChanged();
    }
    std::optional<docedit::DocumentSelection> lastKnownSelection() const { return lastKnownSelection_; }

    WysUndoState undoState() const { return undoState_; }
    bool canUndo() const { return undoState_.canUndo; }
    bool canRedo() const { return undoState_.canRedo; }
    const WysActiveFormatting& activeFormatting() const { return activeFormatting_; }
    bool isBold() const { return activeFormatting_.isBold; }
    bool isItalic() const { return activeFormatting_.isItalic; }
    bool isUnderline() const { return activeFormatting_.isUnderline; }
    bool isStrikethrough() const { return activeFormatting_.isStrikethrough; }
    bool isCode() const { return activeFormatting_.isCode; }
    int headingLevelOrMinusOne() const { return activeFormatting_.headingLevel.value_or(-1); }

    // Asked first by the paste chain; true consumes the paste.
    std::function<QCoro::Task<bool>()> pasteHook;

    // ---- Formatting --------------------------------------------------------
    Q_INVOKABLE void bold();
    Q_INVOKABLE void italic();
    Q_INVOKABLE void underline();
    Q_INVOKABLE void strike();
    Q_INVOKABLE void codeInline();
    Q_INVOKABLE void subscript();
    Q_INVOKABLE void superscript();
    // With a colour (six hex digits) toggles it; without, removes every text
    // colour of the selection.
    void textColor(const std::optional<QString>& hex);
    void highlight(const std::optional<QString>& hex);
    // A scale within 0.01 of 1 removes font sizes; any other toggles it.
    Q_INVOKABLE void fontSize(double scale);
    Q_INVOKABLE void toggleTextColorLastUsed();
    Q_INVOKABLE void toggleHighlightLastUsed();
    Q_INVOKABLE void clearInlineFormatting();
    bool toggleFormatPainter(bool locked);
    bool isFormatPainterLocked() const;
    // Clamped to 0..6; 0 makes body text.
    Q_INVOKABLE void heading(int level);
    Q_INVOKABLE void bullet();
    Q_INVOKABLE void ordered();
    Q_INVOKABLE void task();
    Q_INVOKABLE void quote();
    Q_INVOKABLE void fenceCode();
    Q_INVOKABLE void moveBlockUp();
    Q_INVOKABLE void moveBlockDown();
    Q_INVOKABLE void selectAll();

    // ---- Inserts -------------------------------------------------------------
    Q_INVOKABLE void insertTable(int rows, int columns);
    Q_INVOKABLE void insertCharacter(const QString& text);
    Q_INVOKABLE void insertMathInline(const QString& latex);
    Q_INVOKABLE void insertMathBlock(const QString& latex);
    Q_INVOKABLE void insertInkCanvasBlock();
    Q_INVOKABLE void insertCanvasBlock();
    Q_INVOKABLE void insertDiagramBlock();
    Q_INVOKABLE void insertFoldMarker();
    Q_INVOKABLE void insertHrBlock();
    Q_INVOKABLE void appendTodoSkeleton();
    // An attachment block, or an image (into the active table cell when a
    // table of this document reported one).
    void insertAsset(const QString& fileName, const QString& resource, bool asImage,
                     std::optional<qint64> sizeBytes = std::nullopt);
    Q_INVOKABLE void link();
    Q_INVOKABLE void universalLink();
    Q_INVOKABLE void insertMarkdownAtCursor(const QString& markdown);
    // The whole document replaced by the Markdown, undone in one step.
    Q_INVOKABLE void replaceAllMarkdown(const QString& markdown);
    // Links the occurrence-th unlinked match of the text (case-insensitive,
    // counted across the document from 0) to a wiki target.
    bool addWikiLinkToText(const QString& text, int occurrence, const QString& target);
    // A note was renamed: links to the old title follow the new one (also
    // their shown text where it was the old title); the draft goes at once.
    Q_INVOKABLE void updateWikiLinkTargets(const QString& oldTitle, const QString& newTitle);

    // ---- Clipboard, history, find --------------------------------------------
    QCoro::Task<> paste();
    QCoro::Task<> pasteAsPlainText();
    QCoro::Task<> cut();
    QCoro::Task<> copy();
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    Q_INVOKABLE void refreshPlatformUndoState();
    Q_INVOKABLE void findAll(const QString& query);
    Q_INVOKABLE int findNext();
    Q_INVOKABLE int findPrev();

    // ---- Scrolling and focus -------------------------------------------------
    Q_INVOKABLE void scrollToBlockById(const QString& id);
    Q_INVOKABLE void scrollToTaskByText(const QString& text);
    Q_INVOKABLE void scrollToHeader(int index);
    Q_INVOKABLE void requestFocus();
    Q_INVOKABLE void suppressCaret(bool hide);
    Q_INVOKABLE void suspendImeForOverlay();
    Q_INVOKABLE void resumeImeAfterOverlay();
    Q_INVOKABLE bool editorHasFocus() const;
    Q_INVOKABLE bool hasSelection() const;

    // ---- Drafts and export ---------------------------------------------------
    // Emits the draft when the document changed since the last one; true when
    // it did.
    bool flushDraftNow(const QString& reason = QStringLiteral("manual_flush"));
    // Emits the draft whether or not it changed; true when it did.
    bool forceEmitDraft();
    void markMetaDirty();
    // The note's Markdown, or the last export when nothing changed since
    // (allowCached); remembered as Markdown the editor itself handed out.
    QString exportMarkdownNow(bool allowCached);
    // The note's Markdown as it stands, changing no export state (a copy).
    QString markdownSnapshot() const;
    std::optional<Json> getCurrentDraftJson();

    // ---- Queries -------------------------------------------------------------
    QString getLivePlainText() const;
    // Body nodes (no virtual header or footer); none while loading.
    std::optional<QList<docedit::NodePtr>> getDocumentNodes() const;
    QString getSelectedTextMultiNode() const;
    QList<QPair<QString, QString>> getImageResources() const;
    QStringList getCanvasLabels() const;
    bool addAiCanvasData(const QVariantMap& data);

    // ---- In-editor AI (wys_controller_ai.cpp) --------------------------------
    void launchAiWriting(AiWritingAction action);
    void launchAiExtraction(const QString& kind);
    void showAiCustomInstructionDialog();
    void showAiTranslateDialog();
    void showAiTemplateDialog();
    // An entry of the AI menu; false for one that is not the editor's.
    bool runAiMenuAction(const QString& id);
    std::optional<QString> blockTypeOf(const QString& blockId) const;
    // In content coordinates; none when the layout cannot say.
    std::optional<QRectF> getBlockRect(const QString& blockId, bool isUpstream = false) const;
    // The block's top edge as the editor has it now, without laying the
    // block out: what handwriting over the page follows, every frame.
    std::optional<double> getBlockTop(const QString& blockId) const;
    // The block under a y of the viewport: the one that spans it, else the
    // last one above it, else the first one laid out.
    std::optional<QString> findBlockIdAtViewportY(double y) const;
    double scrollOffset() const;
    double contentHeight() const;
    // Notifies on every scroll and document change of the attached editor;
    // without one, a shared notifier that never fires.
    ChangeNotifier* viewportChange() const;
    // An editor is attached and shown: commands reach it.
    bool mountedEditor() const;

Q_SIGNALS:
    void undoStateChanged();
    void activeFormattingChanged();
    // The caret went into another block.
    void caretBlockChanged();

private:
    // Runs a command on a mounted editor with the selection the user last
    // had, as typing would (it holds drafts back like a key press).
    void safeExecute(const std::function<void(RichDocEditorState&)>& command);

    QPointer<RichDocEditorState> state_;
    std::optional<docedit::DocumentSelection> lastKnownSelection_;
    WysUndoState undoState_;
    WysActiveFormatting activeFormatting_;
};
