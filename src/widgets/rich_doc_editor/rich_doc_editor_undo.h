#pragma once
// Undo and redo as the user asks for them: the editor's keys and commands,
// and the Edit menu's while the editor has the keyboard (the platform's undo
// client). Stepping through the snapshots is the history's; this guards the
// step and tells the menu what it can do.
#include "platform/platform_undo.h"

class EditorCommandPort;
class EditorContext;
class EditorDrafts;
class EditorHistory;
class EditorIme;

// What undo and redo need of the editor beyond its context.
class EditorUndoHost {
public:
    virtual ~EditorUndoHost() = default;
    virtual EditorHistory& history() = 0;
    virtual EditorDrafts& drafts() = 0;
    virtual EditorIme& ime() = 0;
    // A large note's top or placeholder stands for the note.
    virtual bool loading() const = 0;
    virtual bool focused() const = 0;
    // Where the Edit menu's undo goes: the commands' port (a test may put its own in).
    virtual EditorCommandPort& commands() = 0;
};

class EditorUndo final : public PlatformUndoClient {
public:
    EditorUndo(EditorContext& context, EditorUndoHost& host);
    EditorUndo(const EditorUndo&) = delete;
    EditorUndo& operator=(const EditorUndo&) = delete;

    // The composition ends first; undo reads the live document, not the last draft.
    void undoWys();
    void redoWys();
    // The Edit menu's view of the history (the host's own, while it has one).
    bool canUndo() const;
    bool canRedo() const;
    void handlePlatformUndo(UndoDirection direction) override;
    // The editor took or lost the keyboard: the Edit menu follows it.
    void handlePlatformUndoFocusChange();
    // The history's state changed: the menu follows while it is ours.
    void historyStateChanged();
    // Teardown: the menu no longer comes here.
    void release();

private:
    EditorContext& context_;
    EditorUndoHost& host_;
};
