#pragma once
// The keyboard's current modifier state, as the platform reports it.
#include <atomic>
#include <memory>

class KeyboardState {
public:
    virtual ~KeyboardState() = default;

    // Whether a Shift key is held right now.
    virtual bool shiftHeld() const = 0;

    static KeyboardState& instance();
    // Replaces the process-wide source (tests).
    static void setInstance(std::unique_ptr<KeyboardState> state);
};

// Asks the window system through the GUI application; false without one.
class GuiKeyboardState : public KeyboardState {
public:
    bool shiftHeld() const override;
};

// A keyboard the test drives.
class MemoryKeyboardState : public KeyboardState {
public:
    bool shiftHeld() const override { return shift_.load(); }
    void setShiftHeld(bool held) { shift_.store(held); }

private:
    std::atomic<bool> shift_{false};
};
