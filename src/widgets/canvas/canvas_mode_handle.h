#pragma once
// What a whiteboard block hands the app shell while its board is live: the
// board's state, read at the moment it is needed (none once the board is
// gone), and the way out of the editing. The shell keeps the last one given.
#include <functional>
#include <utility>

class InfiniteCanvasWidget;
class InfiniteCanvasWidgetState;

class CanvasModeHandle {
public:
    CanvasModeHandle(std::function<InfiniteCanvasWidget*()> canvas, std::function<void()> exit)
        : canvas_(std::move(canvas)), exit_(std::move(exit)) {}

    // The live board's view, or null when it is not on screen.
    InfiniteCanvasWidget* canvas() const { return canvas_ ? canvas_() : nullptr; }
    InfiniteCanvasWidgetState* canvasState() const;
    // Ends the block's editing, as a tap outside it does.
    void onExit() const {
        if (exit_) exit_();
    }

private:
    std::function<InfiniteCanvasWidget*()> canvas_;
    std::function<void()> exit_;
};
