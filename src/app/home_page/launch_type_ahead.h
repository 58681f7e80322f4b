#pragma once
// Keys typed during the launch before anything takes them: while the unlock
// checks the password, the library lists and the kept note loads, no field
// has the keyboard and the keys went nowhere, until the note's editor took
// it and the rest of them went in (the end of a word without its start).
// They are held instead, and go to the note's editor, in order, once it
// takes the keyboard; when the user turns elsewhere first (a click, a
// command key, a field or a dialog that takes the keys) they are dropped.
// All of them reach the note or none does.
#include <QtCore/QList>
#include <QtGui/QKeyEvent>

#include <functional>
#include <memory>

class LaunchTypeAhead {
public:
    // Who has the window's keyboard.
    enum class Keyboard { nobody, editor, field };

    struct Host {
        std::function<Keyboard()> keyboard;
        // The launch still runs, or the note it opened is about to take the keyboard.
        std::function<bool()> launchPending;
        // A dialog is open over the window.
        std::function<bool()> dialogOpen;
        // Sends an event to the window as if typed.
        std::function<void(QKeyEvent& event)> deliver;
        // Runs a step once the event under way has been handled.
        std::function<void(std::function<void()> step)> later;
    };

    explicit LaunchTypeAhead(Host host);

    // A key event that reached the window: true when it is held (the caller
    // stops it there).
    bool keyEvent(const QKeyEvent& event);
    // The window's keyboard went to another item.
    void keyboardMoved();
    // A mouse button or a touch went down in the window.
    void pointerPressed();

    bool ended() const { return state_ == State::ended; }
    int heldCount() const { return int(held_.size()); }

private:
    enum class State { holding, handingOver, ended };
    // Keys that write or move within text: no Control, Meta or Alt, and not
    // Escape or a function key, which act on the window.
    static bool isTypingKey(const QKeyEvent& event);
    void dropAndEnd();
    void handOver();

    Host host_;
    State state_ = State::holding;
    struct Held {
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        quint32 nativeScanCode;
        quint32 nativeVirtualKey;
        quint32 nativeModifiers;
        QString text;
        bool autoRepeat;
    };
    QList<Held> held_;
};
