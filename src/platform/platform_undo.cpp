#include "platform/platform_undo.h"

PlatformUndoManager& PlatformUndoManager::instance() {
    static PlatformUndoManager manager;
    return manager;
}

void PlatformUndoManager::setClient(PlatformUndoClient* client) {
    if (client_ == client) return;
    client_ = client;
    if (!client) {
        canUndo_ = false;
        canRedo_ = false;
    }
    Q_EMIT stateChanged();
}

void PlatformUndoManager::setUndoState(bool canUndo, bool canRedo) {
    if (canUndo_ == canUndo && canRedo_ == canRedo) return;
    canUndo_ = canUndo;
    canRedo_ = canRedo;
    Q_EMIT stateChanged();
}

void PlatformUndoManager::undo() {
    if (client_) client_->handlePlatformUndo(UndoDirection::Undo);
}

void PlatformUndoManager::redo() {
    if (client_) client_->handlePlatformUndo(UndoDirection::Redo);
}
