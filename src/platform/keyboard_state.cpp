#include "platform/keyboard_state.h"

#include <QtCore/QMutex>
#include <QtGui/QGuiApplication>

namespace {
QMutex g_slotMutex;

std::unique_ptr<KeyboardState>& slot() {
    static std::unique_ptr<KeyboardState> instance;
    return instance;
}
}  // namespace

KeyboardState& KeyboardState::instance() {
    QMutexLocker lock(&g_slotMutex);
    auto& s = slot();
    if (!s) s = std::make_unique<GuiKeyboardState>();
    return *s;
}

void KeyboardState::setInstance(std::unique_ptr<KeyboardState> state) {
    QMutexLocker lock(&g_slotMutex);
    slot() = std::move(state);
}

bool GuiKeyboardState::shiftHeld() const {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}
