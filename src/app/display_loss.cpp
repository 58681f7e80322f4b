#include "app/display_loss.h"

#include <QtCore/QDebug>

#if defined(TESSIK_HAVE_X11)
#include <X11/Xlib.h>

#include <pthread.h>
#include <unistd.h>

#include <ctime>
#endif

namespace tessik::detail_display_loss {

#if defined(TESSIK_HAVE_X11)

pthread_t g_mainThread;
XIOErrorHandler g_previous = nullptr;

int onDisplayLost(Display* display) {
    if (pthread_equal(pthread_self(), g_mainThread)) {
        // The usual road: the window system's own handler ends the process
        // here, on the main thread, with the files still being written let
        // through by the writer.
        if (g_previous) return g_previous(display);
        qWarning("[Display] the X display went away");
        return 0;  // the library ends the process
    }
    qWarning("[Display] the X display went away; the main thread ends the application");
    // The main thread sees the loss too and ends the process; this thread
    // stays out of its way. Should the main thread be held up waiting on
    // this one, the process ends from here without tearing anything down.
    timespec wait{10, 0};
    while (::nanosleep(&wait, &wait) != 0) {
    }
    ::_exit(1);
}

#endif

}  // namespace tessik::detail_display_loss

void display_loss::install() {
#if defined(TESSIK_HAVE_X11)
    namespace d = tessik::detail_display_loss;
    d::g_mainThread = pthread_self();
    d::g_previous = XSetIOErrorHandler(d::onDisplayLost);
#endif
}
