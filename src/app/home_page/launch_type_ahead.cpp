#include "app/home_page/launch_type_ahead.h"

#include <utility>

namespace tessik::detail_launch_type_ahead {

// Keys that only shape another key: never held, and they end nothing.
bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

}  // namespace tessik::detail_launch_type_ahead

LaunchTypeAhead::LaunchTypeAhead(Host host) : host_(std::move(host)) {}

bool LaunchTypeAhead::isTypingKey(const QKeyEvent& event) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)) return false;
    const int key = event.key();
    return key != Qt::Key_Escape && !(key >= Qt::Key_F1 && key <= Qt::Key_F35);
}

bool LaunchTypeAhead::keyEvent(const QKeyEvent& event) {
    using namespace tessik::detail_launch_type_ahead;
    if (state_ == State::ended) return false;
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::KeyRelease) return false;
    if (isModifierKey(event.key())) return false;
    const bool press = event.type() == QEvent::KeyPress;
    if (!isTypingKey(event)) {
        // A command or Escape: the user acts on the window, not on the note to come.
        if (press) dropAndEnd();
        return false;
    }
    if (state_ == State::holding) {
        if (host_.dialogOpen && host_.dialogOpen()) {
            dropAndEnd();
            return false;
        }
        const Keyboard keyboard = host_.keyboard ? host_.keyboard() : Keyboard::nobody;
        if (keyboard == Keyboard::editor) {
            // The note took the keyboard before its move was seen: what was held goes first.
            state_ = State::handingOver;
            handOver();
            return false;
        }
        if (keyboard == Keyboard::field) {
            // Typed into the field (the unlock's password); what was held is no part of it.
            held_.clear();
            if (!host_.launchPending || !host_.launchPending()) state_ = State::ended;
            return false;
        }
        if (!host_.launchPending || !host_.launchPending()) {
            dropAndEnd();
            return false;
        }
    }
    // A release is held only after its press: the Return that sent the
    // password was pressed in the field.
    if (!press) {
        bool pressHeld = false;
        for (const Held& h : std::as_const(held_)) {
            if (h.type == QEvent::KeyPress && h.key == event.key()) pressHeld = true;
        }
        if (!pressHeld) return false;
    }
    held_.append({event.type(), event.key(), event.modifiers(), event.nativeScanCode(), event.nativeVirtualKey(),
                  event.nativeModifiers(), event.text(), event.isAutoRepeat()});
    return true;
}

void LaunchTypeAhead::keyboardMoved() {
    if (state_ != State::holding) return;
    if (host_.dialogOpen && host_.dialogOpen()) {
        dropAndEnd();
        return;
    }
    const Keyboard keyboard = host_.keyboard ? host_.keyboard() : Keyboard::nobody;
    if (keyboard == Keyboard::editor) {
        if (held_.isEmpty()) {
            state_ = State::ended;
            return;
        }
        // After the move has been handled: keys that come meanwhile are
        // held behind the others.
        state_ = State::handingOver;
        if (host_.later) {
            host_.later([this] { handOver(); });
        } else {
            handOver();
        }
    } else if (keyboard == Keyboard::field) {
        held_.clear();
        if (!host_.launchPending || !host_.launchPending()) state_ = State::ended;
    }
}

void LaunchTypeAhead::pointerPressed() {
    if (state_ != State::ended) dropAndEnd();
}

void LaunchTypeAhead::dropAndEnd() {
    held_.clear();
    state_ = State::ended;
}

void LaunchTypeAhead::handOver() {
    if (state_ != State::handingOver) return;
    state_ = State::ended;
    // The editor lost the keyboard again before the keys reached it.
    if (!host_.keyboard || host_.keyboard() != Keyboard::editor || !host_.deliver) {
        held_.clear();
        return;
    }
    const QList<Held> keys = std::exchange(held_, {});
    for (const Held& h : keys) {
        QKeyEvent event(h.type, h.key, h.modifiers, h.nativeScanCode, h.nativeVirtualKey, h.nativeModifiers, h.text,
                        h.autoRepeat);
        host_.deliver(event);
    }
}
