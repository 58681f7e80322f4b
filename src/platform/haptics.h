#pragma once
// Haptic feedback of the pointing device. Desktops on Linux have none, so
// the real one does nothing; tests count the clicks asked for.
#include <memory>

class Haptics {
public:
    virtual ~Haptics() = default;

    // The light tick of a selection lining up.
    virtual void selectionClick() = 0;

    static Haptics& instance();
    // Replaces the process-wide instance (tests).
    static void setInstance(std::unique_ptr<Haptics> haptics);
};

class DesktopHaptics : public Haptics {
public:
    void selectionClick() override {}
};

class MemoryHaptics : public Haptics {
public:
    void selectionClick() override { ++clicks_; }
    int clicks() const { return clicks_; }

private:
    int clicks_ = 0;
};
