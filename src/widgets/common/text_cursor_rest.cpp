#include "widgets/common/text_cursor_rest.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtGui/QStyleHints>

namespace caret_rest {

bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}

}  // namespace caret_rest

TextCursorRest::TextCursorRest(QObject* parent, std::shared_ptr<TimerSource> timers, std::shared_ptr<const Clock> clock)
    : QObject(parent), timers_(std::move(timers)), clock_(std::move(clock)) {
    lastInputMs_ = clock_->nowMs();
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    arm(caret_rest::kMovesFor);
}

TextCursorRest::~TextCursorRest() {
    if (resting_) giveBack();
}

bool TextCursorRest::eventFilter(QObject* watched, QEvent* event) {
    // Seen once for the window and again for each item it reaches: only a
    // time is kept, the timer is not touched.
    if (caret_rest::isUserInput(event->type())) {
        lastInputMs_ = clock_->nowMs();
        if (resting_) wake();
    }
    return QObject::eventFilter(watched, event);
}

void TextCursorRest::arm(std::chrono::milliseconds delay) {
    timer_ = timers_->startSingleShot(delay, [this] { onTimer(); });
}

void TextCursorRest::onTimer() {
    auto fired = std::move(timer_);
    const qint64 left = lastInputMs_ + caret_rest::kMovesFor.count() - clock_->nowMs();
    if (left > 0) arm(std::chrono::milliseconds(left));
    else rest();
}

void TextCursorRest::rest() {
    QStyleHints* hints = QGuiApplication::styleHints();
    flashTime_ = hints->cursorFlashTime();
    // A desktop that asked for no blinking has nothing to rest.
    if (flashTime_ <= 0) return;
    resting_ = true;
    hints->setCursorFlashTime(0);
}

void TextCursorRest::wake() {
    giveBack();
    arm(caret_rest::kMovesFor);
}

void TextCursorRest::giveBack() {
    resting_ = false;
    QStyleHints* hints = QGuiApplication::styleHints();
    // Someone else's flash time, set while resting, stays.
    if (hints->cursorFlashTime() == 0) hints->setCursorFlashTime(flashTime_);
}
