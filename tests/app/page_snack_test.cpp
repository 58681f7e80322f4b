#include "app/home_page/page_snack.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

struct SnackClock {
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    PageSnack snack{timers};
};

}  // namespace

TEST(PageSnack, AMessageStaysForThePagesTimeNotItsOwn) {
    struct Case {
        const char* what;
        SnackMessage message;
        std::optional<std::chrono::milliseconds> given;
        std::chrono::milliseconds shownFor;
    };
    const Case cases[] = {
        {"plain text", SnackMessage{"Saved", std::nullopt, {}, {}, {}}, std::nullopt, 1500ms},
        {"a bar built for 10 s", SnackMessage{"Copied", 10s, {}, {}, {}}, std::nullopt, 1500ms},
        {"a time given by the caller", SnackMessage{"Swipe left", 10s, {}, {}, {}}, 4s, 4s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SnackClock t;
        t.snack.show(c.message, c.given);
        t.timers->advance(c.shownFor - 1ms);
        EXPECT_EQ(t.snack.text(), c.message.text);
        EXPECT_TRUE(t.snack.actionLabel().isEmpty());
        t.timers->advance(1ms);
        EXPECT_FALSE(t.snack.shown());
    }
}

TEST(PageSnack, AMessageWithAnActionStaysUntilPressedOrDismissed) {
    SnackClock t;
    int pressed = 0;
    t.snack.show(SnackMessage{"3 changes applied", 1500ms, "Undo", [&] {
                                  ++pressed;
                                  t.snack.show(QStringLiteral("Changes reverted"));
                              }});
    t.timers->advance(10min);
    EXPECT_EQ(t.snack.text(), "3 changes applied");
    EXPECT_EQ(t.snack.actionLabel(), "Undo");
    t.snack.pressAction();
    t.snack.pressAction();
    EXPECT_EQ(pressed, 1);
    // The action's own message is a plain one, on the default time.
    EXPECT_EQ(t.snack.text(), "Changes reverted");
    EXPECT_TRUE(t.snack.actionLabel().isEmpty());
    t.timers->advance(1500ms);
    EXPECT_FALSE(t.snack.shown());

    t.snack.show(SnackMessage{"1 change applied", std::nullopt, "Undo", [&] { ++pressed; }});
    t.snack.dismiss();
    t.snack.pressAction();
    EXPECT_FALSE(t.snack.shown());
    EXPECT_EQ(pressed, 1);
}

TEST(PageSnack, ANewerMessageReplacesTheOlderAndKeepsItsOwnTime) {
    SnackClock t;
    t.snack.show(QStringLiteral("Opened vault: A"));
    t.timers->advance(1000ms);
    t.snack.show(QStringLiteral("Encryption enabled ✔"));
    t.timers->advance(1000ms);
    EXPECT_EQ(t.snack.text(), "Encryption enabled ✔");
    t.timers->advance(500ms);
    EXPECT_FALSE(t.snack.shown());
    // A plain message after one with an action takes its action away.
    t.snack.show(SnackMessage{"2 changes applied", std::nullopt, "Undo", [] {}});
    t.snack.show(QStringLiteral("Note duplicated"));
    EXPECT_TRUE(t.snack.actionLabel().isEmpty());
    t.timers->advance(1500ms);
    EXPECT_FALSE(t.snack.shown());
}

TEST(PageSnack, AnUndoWithdrawnUnderADialogComesBackUnlessANewerMessageCame) {
    SnackClock t;
    int pressed = 0;
    const auto undo = [&] { return SnackMessage{"3 changes applied", std::nullopt, "Undo", [&] { ++pressed; }, "undo"}; };
    t.snack.show(undo());
    PageSnack::Withdrawn held = t.snack.withdraw();
    EXPECT_FALSE(t.snack.shown()) << "nothing lies over the dialog";
    t.snack.restore(std::move(held));
    EXPECT_EQ(t.snack.text(), "3 changes applied");
    EXPECT_EQ(t.snack.actionLabel(), "Undo");
    EXPECT_EQ(t.snack.icon(), "undo");
    t.timers->advance(10min);
    t.snack.pressAction();
    EXPECT_EQ(pressed, 1) << "the action came back with it";

    // The dialog's own result was told meanwhile: the older undo stays away.
    t.snack.show(undo());
    held = t.snack.withdraw();
    t.snack.show(QStringLiteral("6 changes applied"));
    t.snack.restore(std::move(held));
    EXPECT_EQ(t.snack.text(), "6 changes applied");
    t.timers->advance(1500ms);
    EXPECT_FALSE(t.snack.shown());

    // A passing message just ends.
    t.snack.show(QStringLiteral("Saved"));
    held = t.snack.withdraw();
    EXPECT_FALSE(held.message.has_value());
    t.snack.restore(std::move(held));
    EXPECT_FALSE(t.snack.shown());
}
