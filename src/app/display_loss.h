#pragma once
// The X display going away (its server ended, the connection cut) is seen by
// whichever thread talks to it next, often the scene's render thread. The
// X library then ends the process from that thread while the main thread
// still runs, and the two tear the process down at once. Only the main
// thread ends it here; another thread that sees the loss waits for that.

namespace display_loss {

// Call once, on the main thread, after the application object exists (it
// replaces the handler the window system installs). Nothing without X.
void install();

}  // namespace display_loss
