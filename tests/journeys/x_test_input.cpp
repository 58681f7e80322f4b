#include "journeys/x_test_input.h"

#include <X11/Xlib.h>
extern "C" {
#include <xdo.h>
}

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <mutex>
#include <poll.h>

namespace journeys {

namespace detail_x_test_input {

// Xlib's handlers are the process's; a journey's thread reads the error
// its own call raised (a window gone) instead of the process ending on it.
thread_local int t_error = 0;

int onError(Display*, XErrorEvent* e) {
    t_error = e->error_code;
    return 0;
}

// The server ended (a journey cuts its display off): the connection's exit
// handler below marks it dead instead of ending the test process.
int onIoError(Display*) { return 0; }

void onIoExit(Display*, void* dead) { *static_cast<bool*>(dead) = true; }

void installHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        XSetErrorHandler(onError);
        XSetIOErrorHandler(onIoError);
    });
}

bool isCommand(const std::string& word) {
    static const char* const kCommands[] = {"mousemove", "click", "mousedown", "mouseup", "key", "keydown", "keyup", "type"};
    for (const char* c : kCommands) {
        if (word == c) return true;
    }
    return false;
}

bool number(const std::string& text, long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 0);
    return end && *end == '\0';
}

}  // namespace detail_x_test_input

struct XTestInput::State {
    std::string display;
    xdo_t* xdo = nullptr;
    bool dead = false;
    // Typing reads its text as multibyte characters in the thread's locale.
    locale_t utf8 = locale_t(0);
    // Never shown: the window manager answers a question about it.
    Window probe = 0;
    Atom askExtents = 0;
    Atom extents = 0;

    void open() {
        dead = false;
        // Opened here: the library's own open prints to the test's output
        // when the server is gone.
        Display* d = XOpenDisplay(display.c_str());
        if (!d) return;
        XSetIOErrorExitHandler(d, detail_x_test_input::onIoExit, &dead);
        xdo = xdo_new_with_opened_display(d, display.c_str(), 1);
        if (!xdo) {
            XCloseDisplay(d);
            return;
        }
        probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(d, probe, PropertyChangeMask);
        askExtents = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
        extents = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
    }
    void shut() {
        if (!xdo) return;
        if (dead) {
            // A connection whose server is gone is only let go of.
            xdo->close_display_when_freed = 0;
        } else if (probe) {
            XDestroyWindow(xdo->xdpy, probe);
        }
        probe = 0;
        xdo_free(xdo);
        xdo = nullptr;
    }
    // The window manager takes a press on an application's window before the
    // application does (openbox focuses and raises on it, holding the
    // pointer meanwhile), and keys sent after the press reached the
    // application first while the manager was slow to get to it: a field
    // clicked and typed into got its text in the field focused before. The
    // manager handles its events in order, so once it has answered a
    // question sent after the press, the press has gone on.
    bool windowManagerCaughtUp(std::chrono::milliseconds limit) {
        Display* d = xdo->xdpy;
        XEvent ask{};
        ask.xclient.type = ClientMessage;
        ask.xclient.window = probe;
        ask.xclient.message_type = askExtents;
        ask.xclient.format = 32;
        XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &ask);
        XFlush(d);
        const auto until = std::chrono::steady_clock::now() + limit;
        for (;;) {
            XEvent e;
            while (!dead && XCheckTypedWindowEvent(d, probe, PropertyNotify, &e)) {
                if (e.xproperty.atom == extents) return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (dead || left.count() <= 0) return false;
            pollfd fd{ConnectionNumber(d), POLLIN, 0};
            ::poll(&fd, 1, int(std::min<long long>(left.count(), 100)));
            // Reads what arrived into the queue looked at above.
            XEventsQueued(d, QueuedAfterReading);
        }
    }
};

XTestInput::XTestInput(std::string display) : s_(std::make_unique<State>()) {
    detail_x_test_input::installHandlers();
    s_->display = std::move(display);
    s_->utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    s_->open();
}

XTestInput::~XTestInput() {
    s_->shut();
    if (s_->utf8) ::freelocale(s_->utf8);
}

bool XTestInput::ok() const { return s_->xdo && !s_->dead; }

void XTestInput::reopen() {
    s_->shut();
    s_->open();
}

void XTestInput::close() { s_->shut(); }

bool XTestInput::handles(const std::vector<std::string>& args) {
    // Typed text ends a chain and is not looked at; key names follow key
    // commands; anything else is an option or a number.
    std::string last;
    for (const std::string& w : args) {
        if (detail_x_test_input::isCommand(w)) {
            if (w == "type") return true;
            last = w;
            continue;
        }
        long unused = 0;
        if (last.empty()) return false;
        if (w.rfind("--", 0) == 0 || detail_x_test_input::number(w, unused)) continue;
        if (last != "key" && last != "keydown" && last != "keyup") return false;
    }
    return !last.empty();
}

std::string XTestInput::run(const std::vector<std::string>& args) {
    namespace d = detail_x_test_input;
    if (!ok()) return "no connection to the X server";
    xdo_t* x = s_->xdo;
    const size_t n = args.size();
    size_t i = 0;
    // The options of a command, each with one value.
    auto options = [&](const std::string& command, std::initializer_list<std::pair<const char*, long*>> known) -> std::string {
        while (i < n && args[i].rfind("--", 0) == 0 && args[i] != "--") {
            bool found = false;
            for (const auto& [name, value] : known) {
                if (args[i] != name) continue;
                if (i + 1 >= n || !d::number(args[i + 1], *value)) return command + ": " + name + " needs a number";
                i += 2;
                found = true;
                break;
            }
            if (!found) return command + ": unknown option " + args[i];
        }
        return {};
    };
    auto sent = [&](const std::string& command, int ret) -> std::string {
        XSync(x->xdpy, False);
        if (s_->dead) return command + ": the X server went away";
        if (d::t_error != 0) return command + ": X error " + std::to_string(d::t_error);
        if (ret != XDO_SUCCESS) return command + " failed";
        return {};
    };
    // A press, once the window manager has let it go on to the application.
    auto pressed = [&](const std::string& command, int ret) -> std::string {
        std::string failed = sent(command, ret);
        if (failed.empty() && !s_->windowManagerCaughtUp(std::chrono::seconds(30))) {
            failed = s_->dead ? command + ": the X server went away" : command + ": the window manager did not answer in 30 s";
        }
        return failed;
    };
    d::t_error = 0;
    while (i < n) {
        const std::string command = args[i++];
        std::string failed;
        if (command == "mousemove") {
            long window = -1, px = 0, py = 0;
            failed = options(command, {{"--window", &window}});
            if (failed.empty() && (i + 1 >= n || !d::number(args[i], px) || !d::number(args[i + 1], py))) {
                failed = "mousemove needs x and y";
            }
            if (failed.empty()) {
                i += 2;
                int screen = 0;
                if (window >= 0) {
                    // The library reads a gone window's attributes unchecked
                    // and crashes on them: the window is looked up here.
                    XWindowAttributes attr{};
                    Window child = 0;
                    int rx = 0, ry = 0;
                    if (!XGetWindowAttributes(x->xdpy, Window(window), &attr) ||
                        !XTranslateCoordinates(x->xdpy, Window(window), attr.root, int(px), int(py), &rx, &ry, &child)) {
                        return "mousemove: no window " + std::to_string(window);
                    }
                    px = rx;
                    py = ry;
                    screen = XScreenNumberOfScreen(attr.screen);
                }
                failed = sent(command, xdo_move_mouse(x, int(px), int(py), screen));
            }
        } else if (command == "click") {
            long repeat = 1, delayMs = 100, button = 0;
            failed = options(command, {{"--repeat", &repeat}, {"--delay", &delayMs}});
            if (failed.empty() && (i >= n || !d::number(args[i], button))) failed = "click needs a button";
            if (failed.empty()) {
                ++i;
                failed = pressed(command, xdo_click_window_multiple(x, CURRENTWINDOW, int(button), int(repeat),
                                                                    useconds_t(delayMs * 1000)));
            }
        } else if (command == "mousedown" || command == "mouseup") {
            long button = 0;
            if (i >= n || !d::number(args[i], button)) {
                failed = command + " needs a button";
            } else {
                ++i;
                failed = command == "mousedown" ? pressed(command, xdo_mouse_down(x, CURRENTWINDOW, int(button)))
                                                : sent(command, xdo_mouse_up(x, CURRENTWINDOW, int(button)));
            }
        } else if (command == "key" || command == "keydown" || command == "keyup") {
            long delayMs = 12;
            failed = options(command, {{"--delay", &delayMs}});
            if (failed.empty() && (i >= n || d::isCommand(args[i]))) failed = command + " needs keys";
            while (failed.empty() && i < n && !d::isCommand(args[i])) {
                const char* keys = args[i++].c_str();
                const useconds_t delay = useconds_t(delayMs * 1000);
                const int ret = command == "key"       ? xdo_send_keysequence_window(x, CURRENTWINDOW, keys, delay)
                                : command == "keydown" ? xdo_send_keysequence_window_down(x, CURRENTWINDOW, keys, delay)
                                                       : xdo_send_keysequence_window_up(x, CURRENTWINDOW, keys, delay);
                failed = sent(command + " " + keys, ret);
            }
        } else if (command == "type") {
            long delayMs = 12;
            failed = options(command, {{"--delay", &delayMs}});
            if (failed.empty() && i < n && args[i] == "--") ++i;
            const locale_t before = s_->utf8 ? ::uselocale(s_->utf8) : locale_t(0);
            while (failed.empty() && i < n) {
                failed = sent(command, xdo_enter_text_window(x, CURRENTWINDOW, args[i++].c_str(), useconds_t(delayMs * 1000)));
            }
            if (before) ::uselocale(before);
        } else {
            failed = "unknown command " + command;
        }
        if (!failed.empty()) return failed;
    }
    return {};
}

}  // namespace journeys
