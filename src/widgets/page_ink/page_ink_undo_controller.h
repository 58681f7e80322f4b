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

    void attach(LayerSteps steps) { steps_ = std::move(steps); }
    void detach() { steps_ = {}; }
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
};
