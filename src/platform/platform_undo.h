#pragma once
// The application's Edit menu Undo and Redo. Whoever holds the focus (the rich
// editor of a note, a text field) becomes the client: the menu's commands go
// to it, and it reports whether they are possible so the menu can enable them.
// Linux has no system undo manager; this is ours, used on the UI thread.
#include <QtCore/QObject>

enum class UndoDirection { Undo, Redo };

class PlatformUndoClient {
public:
    virtual ~PlatformUndoClient() = default;
    virtual void handlePlatformUndo(UndoDirection direction) = 0;
};

class PlatformUndoManager : public QObject {
    Q_OBJECT
public:
    static PlatformUndoManager& instance();

    PlatformUndoClient* client() const { return client_; }
    // Null leaves the menu without a client (both commands disabled).
    void setClient(PlatformUndoClient* client);
    void setUndoState(bool canUndo, bool canRedo);
    bool canUndo() const { return client_ && canUndo_; }
    bool canRedo() const { return client_ && canRedo_; }

    // The menu's commands; nothing without a client.
    void undo();
    void redo();

Q_SIGNALS:
    void stateChanged();

private:
    PlatformUndoClient* client_ = nullptr;
    bool canUndo_ = false;
    bool canRedo_ = false;
};
