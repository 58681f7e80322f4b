#pragma once
// The pane's handle on the rich editor of the note it shows: commands and
// queries that work on whichever editor state is attached, with a defined
// answer when none is. It publishes the editor's undo and redo availability.
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <optional>

class RichDocEditorState;

class WysController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY undoStateChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY undoStateChanged)
public:
    using QObject::QObject;

    // The editor state that commands go to; its history state is published
    // in a queued task, once the attaching call has returned.
    void attach(RichDocEditorState* state);
    // Only the attached state detaches: a newer editor stays.
    void detach(RichDocEditorState* state);
    RichDocEditorState* attachedState() const;
    // Publishes a new state only when one value differs.
    void syncHistoryState(bool canUndo, bool canRedo);
    WysUndoState undoState() const { return undoState_; }
    bool canUndo() const { return undoState_.canUndo; }
    bool canRedo() const { return undoState_.canRedo; }

    // Emits the draft when the document changed since the last one; true when
    // it did.
    bool flushDraftNow(const QString& reason = QStringLiteral("manual_flush"));
    // Emits the draft whether or not it changed; true when it did.
    bool forceEmitDraft();
    std::optional<Json> getCurrentDraftJson();
    // The note's Markdown, or the last export when nothing changed since
    // (allowCached); remembered as Markdown the editor itself handed out.
    QString exportMarkdownNow(bool allowCached);
    // The whole document replaced by the Markdown, undone in one step.
    void replaceAllMarkdown(const QString& markdown);
    void undo();
    void redo();

Q_SIGNALS:
    void undoStateChanged();

private:
    bool mountedEditor() const;
    // Runs a command on a mounted editor with the selection the user last
    // had, as typing would (it holds drafts back like a key press).
    void safeExecute(const std::function<void(RichDocEditorState&)>& command);

    QPointer<RichDocEditorState> state_;
    std::optional<docedit::DocumentSelection> lastKnownSelection_;
    WysUndoState undoState_;
};
