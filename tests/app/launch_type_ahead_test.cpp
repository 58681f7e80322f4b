// Keys typed during the launch before the reopened note has the keyboard:
// all of them reach the note, in order, or none do.
#include "app/home_page/launch_type_ahead.h"

#include <gtest/gtest.h>

#include <functional>

namespace launch_type_ahead_test {

using Keyboard = LaunchTypeAhead::Keyboard;

class LaunchTypeAheadTest : public ::testing::Test {
protected:
    LaunchTypeAhead make() {
        LaunchTypeAhead::Host host;
        host.keyboard = [this] { return keyboard; };
        host.launchPending = [this] { return launchPending; };
        host.dialogOpen = [this] { return dialogOpen; };
        host.deliver = [this](QKeyEvent& e) { arrive(e, true); };
        host.later = [this](std::function<void()> step) { queued.push_back(std::move(step)); };
        return LaunchTypeAhead(std::move(host));
    }

    // What a key does at the window: held, or on to whoever has the keyboard.
    void arrive(const QKeyEvent& e, bool handedOver = false) {
        if (!handedOver && ahead && ahead->keyEvent(e)) return;
        if (e.type() != QEvent::KeyPress) return;
        if (keyboard == Keyboard::editor) {
            note += e.text();
        } else if (keyboard == Keyboard::field) {
            field += e.text();
        }
    }
    void type(const QString& text, Qt::KeyboardModifiers modifiers = {}) {
        for (const QChar c : text) {
            const int key = c.isLetter() ? int(c.toUpper().unicode()) : int(c.unicode());
            arrive(QKeyEvent(QEvent::KeyPress, key, modifiers, QString(c)));
            arrive(QKeyEvent(QEvent::KeyRelease, key, modifiers, QString(c)));
        }
    }
    void key(int k, Qt::KeyboardModifiers modifiers = {}) {
        arrive(QKeyEvent(QEvent::KeyPress, k, modifiers));
        arrive(QKeyEvent(QEvent::KeyRelease, k, modifiers));
    }
    void moveKeyboard(Keyboard to) {
        keyboard = to;
        ahead->keyboardMoved();
    }
    void runQueued() {
        auto steps = std::move(queued);
        queued.clear();
        for (auto& s : steps) s();
    }

    Keyboard keyboard = Keyboard::nobody;
    bool launchPending = true;
    bool dialogOpen = false;
    std::vector<std::function<void()>> queued;
    std::optional<LaunchTypeAhead> ahead;
    QString note;
    QString field;
};

// The unlock: the password goes into its field; what is typed while it is
// checked, the library lists and the note loads goes into the note once it
// has the keyboard, also keys typed before the hand-over ran; then keys go
// their own way. A wrong password brings the field back: what was held is
// dropped, and what follows is held again.
TEST_F(LaunchTypeAheadTest, KeysTypedAheadReachTheNoteWholeAndInOrder) {
    ahead.emplace(make());
    keyboard = Keyboard::field;
    type(QStringLiteral("pw"));
    key(Qt::Key_Return);
    EXPECT_EQ(field, QStringLiteral("pw"));
    moveKeyboard(Keyboard::nobody);
    type(QStringLiteral("wrong "));
    moveKeyboard(Keyboard::field);
    EXPECT_EQ(ahead->heldCount(), 0) << "no part of the password";
    EXPECT_EQ(field, QStringLiteral("pw"));
    EXPECT_FALSE(ahead->ended());

    arrive(QKeyEvent(QEvent::KeyPress, Qt::Key_Return, {}));
    moveKeyboard(Keyboard::nobody);
    // Its release came after the field let go: no press of it is held.
    arrive(QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, {}));
    type(QStringLiteral("typed "));
    key(Qt::Key_Shift);
    type(QStringLiteral("Ahead"), Qt::ShiftModifier);
    EXPECT_EQ(ahead->heldCount(), 2 * 11);
    moveKeyboard(Keyboard::editor);
    EXPECT_EQ(note, QString()) << "handed over after the move";
    type(QStringLiteral("!"));
    runQueued();
    EXPECT_EQ(note, QStringLiteral("typed Ahead!"));
    EXPECT_TRUE(ahead->ended());
    type(QStringLiteral(" more"));
    EXPECT_EQ(note, QStringLiteral("typed Ahead! more"));
}

// Turned elsewhere first, the keys go nowhere: a click, a command key,
// Escape, a dialog, a field once the launch is over, the launch ending with
// no note to take them, or the editor gone before the hand-over.
TEST_F(LaunchTypeAheadTest, KeysTypedAheadAreDroppedWhenTheUserTurnsElsewhere) {
    struct Case {
        const char* name;
        std::function<void()> turn;
    };
    const Case cases[] = {
        {"a click", [this] { ahead->pointerPressed(); }},
        {"a command key", [this] { key(Qt::Key_N, Qt::ControlModifier); }},
        {"Escape", [this] { key(Qt::Key_Escape); }},
        {"a dialog", [this] {
             dialogOpen = true;
             moveKeyboard(Keyboard::nobody);
             dialogOpen = false;
         }},
        {"a field after the launch", [this] {
             launchPending = false;
             moveKeyboard(Keyboard::field);
             moveKeyboard(Keyboard::nobody);
         }},
        {"no note to come", [this] {
             launchPending = false;
             type(QStringLiteral("x"));
         }},
        {"the editor gone before the hand-over", [this] {
             moveKeyboard(Keyboard::editor);
             keyboard = Keyboard::nobody;
             runQueued();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keyboard = Keyboard::nobody;
        launchPending = true;
        dialogOpen = false;
        note.clear();
        field.clear();
        queued.clear();
        ahead.emplace(make());
        type(QStringLiteral("lost"));
        c.turn();
        EXPECT_TRUE(ahead->ended());
        EXPECT_EQ(ahead->heldCount(), 0);
        moveKeyboard(Keyboard::editor);
        runQueued();
        type(QStringLiteral("later"));
        EXPECT_EQ(note, QStringLiteral("later")) << "nothing of what was held, and later keys go straight in";
    }
}

}  // namespace launch_type_ahead_test
