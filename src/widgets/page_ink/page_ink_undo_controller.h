#pragma once
// The pane's handle on the ink layer's history: the layer attaches its
// steps, the pane asks and drives them. Without a layer there is nothing to
// undo or redo.
#include <functional>

class PageInkUndoController {
public:
    struct LayerSteps {
        std::function<bool()> canUndo;
        std::function<bool()> canRedo;
        std::function<void()> undo;
        std::function<void()> redo;
    };

    // `owner` names the layer, so a layer going away never detaches the one
    // that replaced it.
    void attach(LayerSteps steps, const void* owner = nullptr) {
        steps_ = std::move(steps);
        owner_ = owner;
    }
    void detach(const void* owner = nullptr) {
        if (owner && owner != owner_) return;
        steps_ = {};
        owner_ = nullptr;
    }
    bool isAttached() const { return static_cast<bool>(steps_.canUndo); }

    bool canUndo() const { return steps_.canUndo && steps_.canUndo(); }
    bool canRedo() const { return steps_.canRedo && steps_.canRedo(); }
    void undo() {
        if (canUndo() && steps_.undo) steps_.undo();
    }
    void redo() {
        if (canRedo() && steps_.redo) steps_.redo();
    }

private:
    LayerSteps steps_;
    const void* owner_ = nullptr;
};
