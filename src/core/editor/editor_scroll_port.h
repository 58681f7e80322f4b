#pragma once
// Where an editor view keeps its scroll position; none until it has laid out.

class EditorScrollPort {
public:
    virtual ~EditorScrollPort() = default;
    virtual bool hasPosition() const = 0;
    virtual double offset() const = 0;
    virtual double maxExtent() const = 0;
    virtual void jumpTo(double offset) = 0;
    // Scrolls there over `durationMs` on an ease-out cubic curve; a port that
    // cannot animate jumps.
    virtual void animateTo(double offset, int durationMs) {
        (void)durationMs;
        jumpTo(offset);
    }
    // The height of the visible part.
    virtual double viewportExtent() const { return 0; }
};
