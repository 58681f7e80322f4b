#include "app/display_loss.h"

#include <QtCore/QDebug>

#if defined(TESSIK_HAVE_X11)
// Qt's headers before the X ones: those define macros (None, Bool) that
// break Qt code read after them.
#include <QtGui/QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>
#endif

namespace tessik::detail_display_loss {

#if defined(TESSIK_HAVE_X11)

pthread_t g_mainThread;
XIOErrorHandler g_previous = nullptr;
QtMessageHandler g_previousMessages = nullptr;
// The loss met inside the X library's handler, where the caller is mid-call
// (or, on another thread, holds up the window's release): nothing is
// released on that road.
std::atomic<bool> g_lostInXlib{false};
std::atomic<bool> g_armed{false};
// Main thread only.
const std::function<void()>* g_release = nullptr;

bool onMainThread() { return pthread_equal(pthread_self(), g_mainThread) != 0; }

void releaseAtExit() {
    if (!onMainThread() || g_lostInXlib.load() || !g_release) return;
    const std::function<void()>* release = std::exchange(g_release, nullptr);
    (*release)();
}

bool connectionBroken() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    return connection && xcb_connection_has_error(connection) != 0;
}

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The window system's warning about the broken connection comes just
    // before it ends the process from the event loop. Registered now, the
    // release runs before every static that exists by then is destroyed.
    if (type != QtDebugMsg && type != QtInfoMsg && onMainThread() && g_release && !g_armed.load() &&
        connectionBroken()) {
        g_armed = true;
        std::atexit(releaseAtExit);
    }
    if (g_previousMessages) {
        g_previousMessages(type, context, message);
    } else {
        fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
    }
}

int onDisplayLost(Display* display) {
    g_lostInXlib = true;
    if (onMainThread()) {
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
    d::g_previousMessages = qInstallMessageHandler(d::onMessage);
#endif
}

display_loss::ReleaseOnLoss::ReleaseOnLoss(std::function<void()> release) : release_(std::move(release)) {
#if defined(TESSIK_HAVE_X11)
    tessik::detail_display_loss::g_release = &release_;
#endif
}

display_loss::ReleaseOnLoss::~ReleaseOnLoss() {
#if defined(TESSIK_HAVE_X11)
    namespace d = tessik::detail_display_loss;
    if (d::g_release == &release_) d::g_release = nullptr;
#endif
}
