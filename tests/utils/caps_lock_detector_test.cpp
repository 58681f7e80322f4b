#include "l10n/s.h"
#include "platform/keyboard_state.h"
#include "utils/caps_lock_detector.h"

#include <gtest/gtest.h>

#include <QtGui/QKeyEvent>
#include <QtTest/QSignalSpy>

namespace {

using Phase = CapsLockTracker::KeyPhase;

struct Key {
    Phase phase;
    int key;
    QString text;
    bool shift;
};

Key down(QString text, bool shift, int key = 0) { return {Phase::Down, key, std::move(text), shift}; }

TEST(CapsLockTracker, LettersAndShiftRevealTheState) {
    struct Case {
        const char* name;
        std::vector<Key> keys;
        bool on;
        bool known;
        bool lastChanged;
    };
    const Case cases[] = {
        {"a with Shift", {down("a", true)}, true, true, true},
        {"A without Shift", {down("A", false)}, true, true, true},
        {"A with Shift", {down("A", true)}, false, true, false},
        {"a without Shift", {down("a", false)}, false, true, false},
        {"digit", {down("1", false, Qt::Key_1)}, false, false, false},
        {"symbol with Shift", {down("!", true, Qt::Key_Exclam)}, false, false, false},
        {"Caps Lock first", {down("", false, Qt::Key_CapsLock)}, true, true, true},
        {"Caps Lock twice", {down("", false, Qt::Key_CapsLock), down("", false, Qt::Key_CapsLock)}, false, true, true},
        {"Caps Lock released", {{Phase::Up, Qt::Key_CapsLock, "", false}}, false, false, false},
        {"Caps Lock repeat", {{Phase::Repeat, Qt::Key_CapsLock, "", false}}, false, false, false},
        {"letter released", {{Phase::Up, Qt::Key_A, "A", false}}, false, false, false},
        {"letter repeated", {{Phase::Repeat, Qt::Key_A, "A", false}}, true, true, true},
        {"on then typed off", {down("A", false), down("a", false)}, false, true, true},
        {"Cyrillic letter", {down(QStringLiteral("Ж"), false)}, true, true, true},
        {"CJK has no case", {down(QStringLiteral("中"), false)}, false, false, false},
        {"two code units", {down("ab", true)}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryKeyboardState keyboard;
        CapsLockTracker tracker(&keyboard);
        bool changed = false;
        for (const Key& k : c.keys) {
            keyboard.setShiftHeld(k.shift);
            changed = tracker.handleKey(k.phase, k.key, k.text);
        }
        EXPECT_EQ(tracker.capsLockOn(), c.on);
        EXPECT_EQ(tracker.stateKnown(), c.known);
        EXPECT_EQ(changed, c.lastChanged);
        EXPECT_EQ(tracker.showWarning(), c.on && c.known);
    }
}

TEST(CapsLockTracker, KeyEventsAndNotifications) {
    MemoryKeyboardState keyboard;
    CapsLockTracker tracker(&keyboard);
    QSignalSpy spy(&tracker, &CapsLockTracker::changed);

    const QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "A");
    EXPECT_FALSE(tracker.handleKeyEvent(release));
    EXPECT_EQ(spy.count(), 0);

    // Known but off: the view learns that the state is known.
    const QKeyEvent lower(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_FALSE(tracker.handleKeyEvent(lower));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(tracker.stateKnown());

    const QKeyEvent upper(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "A");
    EXPECT_TRUE(tracker.handleKeyEvent(upper));
    EXPECT_EQ(spy.count(), 2);
    EXPECT_TRUE(tracker.showWarning());

    EXPECT_FALSE(tracker.handleKeyPress(Qt::Key_B, "B", true));
    EXPECT_EQ(spy.count(), 2);
}

TEST(CapsLockTracker, WarningText) {
    S::init(std::make_shared<AppLocalizationsZh>());
    EXPECT_EQ(CapsLockTracker::warningText(), "Caps Lock 已开启");
    S::init(std::make_shared<AppLocalizationsEn>());
    EXPECT_EQ(CapsLockTracker::warningText(), "Caps Lock is ON");
    S::resetForTesting();
}

}  // namespace
