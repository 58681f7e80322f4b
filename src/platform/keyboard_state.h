#pragma once
// The keyboard's current modifier state, as the platform reports it.
#include <atomic>
#include <memory>

class KeyboardState {
public:
    virtual ~KeyboardState() = default;

    // Whether a Shift key is held right now.
    virtual bool shiftHeld() const = 0;
    // Whether a Control key, or a Command key (Meta in Qt's terms), is held.
    virtual bool controlHeld() const = 0;
    virtual bool metaHeld() const = 0;

    static KeyboardState& instance();
    // Replaces the process-wide source (tests).
    static void setInstance(std::unique_ptr<KeyboardState> state);
};

// Asks the window system through the GUI application; false without one.
class GuiKeyboardState : public KeyboardState {
public:
    bool shiftHeld() const override;
    bool controlHeld() const override;
    bool metaHeld() const override;
};

// A keyboard the test drives.
class MemoryKeyboardState : public KeyboardState {
public:
    bool shiftHeld() const override { return shift_.load(); }
    void setShiftHeld(bool held) { shift_.store(held); }
    bool controlHeld() const override { return control_.load(); }
    void setControlHeld(bool held) { control_.store(held); }
    bool metaHeld() const override { return meta_.load(); }
    void setMetaHeld(bool held) { meta_.store(held); }

private:
    std::atomic<bool> shift_{false};
    std::atomic<bool> control_{false};
    std::atomic<bool> meta_{false};
};
