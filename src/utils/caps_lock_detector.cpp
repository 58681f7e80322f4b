#include "utils/caps_lock_detector.h"

#include "platform/keyboard_state.h"
#include "utils/bilingual.h"

#include <QtGui/QKeyEvent>

CapsLockTracker::CapsLockTracker(const KeyboardState* keyboard, QObject* parent)
    : QObject(parent), keyboard_(keyboard) {}

QString CapsLockTracker::warningText() {
    return bilingual(QStringLiteral("Caps Lock is ON"), QStringLiteral("Caps Lock 已开启"));
}

bool CapsLockTracker::handleKeyEvent(const QKeyEvent& event) {
    KeyPhase phase = KeyPhase::Up;
    if (event.type() == QEvent::KeyPress) phase = event.isAutoRepeat() ? KeyPhase::Repeat : KeyPhase::Down;
    return handleKey(phase, event.key(), event.text());
}

bool CapsLockTracker::handleKeyPress(int key, const QString& text, bool autoRepeat) {
    return handleKey(autoRepeat ? KeyPhase::Repeat : KeyPhase::Down, key, text);
}

bool CapsLockTracker::handleKey(KeyPhase phase, int key, const QString& text) {
    if (phase == KeyPhase::Up) return false;

    if (text.size() == 1 && text.at(0).toLower() != text.at(0).toUpper()) {
        const bool upper = text.at(0) == text.at(0).toUpper();
        const KeyboardState& keyboard = keyboard_ ? *keyboard_ : KeyboardState::instance();
        const bool on = upper != keyboard.shiftHeld();
        const bool wasKnown = stateKnown_;
        stateKnown_ = true;
        if (on == capsLockOn_) {
            if (!wasKnown) Q_EMIT changed();
            return false;
        }
        capsLockOn_ = on;
        Q_EMIT changed();
        return true;
    }

    if (phase == KeyPhase::Down && key == Qt::Key_CapsLock) {
        stateKnown_ = true;
        capsLockOn_ = !capsLockOn_;
        Q_EMIT changed();
        return true;
    }
    return false;
}
