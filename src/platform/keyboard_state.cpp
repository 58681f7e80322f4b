#include "platform/keyboard_state.h"

#include "utils/instance_slot.h"

#include <QtGui/QGuiApplication>

KeyboardState& KeyboardState::instance() {
    return InstanceSlot<KeyboardState>::getOr([] { return std::make_unique<GuiKeyboardState>(); });
}

void KeyboardState::setInstance(std::unique_ptr<KeyboardState> state) {
    InstanceSlot<KeyboardState>::exchange(std::move(state));
}

bool GuiKeyboardState::shiftHeld() const {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}
