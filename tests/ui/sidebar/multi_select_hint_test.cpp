#include "ui/sidebar/multi_select_hint.h"

#include <gtest/gtest.h>

TEST(MultiSelectHint, FadesAtThreeSecondsGoesAtThreePointSixAndTakesItsTimersAlong) {
    ManualTimerSource timers;
    auto hint = std::make_unique<MultiSelectHint>(timers);
    EXPECT_TRUE(hint->showHint());
    EXPECT_EQ(hint->hintOpacity(), 1.0);
    timers.advance(std::chrono::milliseconds(2999));
    EXPECT_EQ(hint->hintOpacity(), 1.0);
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(hint->hintOpacity(), 0.0);
    EXPECT_TRUE(hint->showHint());
    timers.advance(std::chrono::milliseconds(600));
    EXPECT_FALSE(hint->showHint());
    // A hint made anew (the selection started again) shows for its own three seconds.
    hint = std::make_unique<MultiSelectHint>(timers);
    EXPECT_TRUE(hint->showHint());
    // Gone before its timers: they are cancelled, nothing fires into it.
    hint.reset();
    timers.advance(std::chrono::milliseconds(5000));
}
