#pragma once
// The X display going away (its server ended, the connection cut) is seen by
// whichever thread talks to it next, often the scene's render thread. The
// X library then ends the process from that thread while the main thread
// still runs, and the two tear the process down at once. Only the main
// thread ends it here; another thread that sees the loss waits for that.
//
// On the main thread the window system ends the process from inside the
// event loop, with no return to the code that started the loop: nothing of
// the window run's tear-down runs. What a run hands to ReleaseOnLoss runs
// first on that road instead.

#include <functional>

namespace display_loss {

// Call once, on the main thread, after the application object exists and
// before the message handlers of the application are installed (it replaces
// the handler the window system installs, and learns of the loss from the
// window system's last message). Nothing without X.
void install();

// While one lives (on the main thread, around the event loop), the process
// ending on the main thread after the display is lost runs `release` first,
// before any static object is destroyed. No event loop may run in it: the
// window system would end the process again from there.
class ReleaseOnLoss {
public:
    explicit ReleaseOnLoss(std::function<void()> release);
    ~ReleaseOnLoss();
    ReleaseOnLoss(const ReleaseOnLoss&) = delete;
    ReleaseOnLoss& operator=(const ReleaseOnLoss&) = delete;

private:
    std::function<void()> release_;
};

}  // namespace display_loss
