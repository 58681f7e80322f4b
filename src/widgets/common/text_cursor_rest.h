#pragma once
// Qt Quick's text items (TextInput, TextEdit and the controls made of them)
// blink their cursor for as long as they hold the focus, and every blink
// draws a frame of the whole window. Like the editor's caret, they blink only
// for a while after the last input anywhere in the application: then the
// application's cursor flash time is set to none, which every text item
// follows at once with a solid cursor, and the next input gives the time
// back, so the cursors blink again.
#include "utils/clock.h"
#include "utils/timer_source.h"

#include <QtCore/QEvent>
#include <QtCore/QObject>

#include <chrono>
#include <memory>

namespace caret_rest {

// How long after the last input a caret may move (the editor's breath, a
// field's blink) before it stands still and the window draws nothing more.
inline constexpr std::chrono::milliseconds kMovesFor{9000};

// The events of a person at the keyboard, pointer, touch screen or pen.
bool isUserInput(QEvent::Type type);

}  // namespace caret_rest

class TextCursorRest : public QObject {
    Q_OBJECT

public:
    // Watches every event of the application from now on.
    explicit TextCursorRest(QObject* parent = nullptr, std::shared_ptr<TimerSource> timers = TimerSource::system(),
                            std::shared_ptr<const Clock> clock = Clock::system());
    // Gives the flash time back if it rests.
    ~TextCursorRest() override;

    bool resting() const { return resting_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arm(std::chrono::milliseconds delay);
    void onTimer();
    void rest();
    void wake();
    void giveBack();

    std::shared_ptr<TimerSource> timers_;
    std::shared_ptr<const Clock> clock_;
    std::unique_ptr<TimerSource::Handle> timer_;
    qint64 lastInputMs_ = 0;
    bool resting_ = false;
    // The flash time the rest took away.
    int flashTime_ = 0;
};
