#include "widgets/ink_canvas/ink_every_move.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

#include <optional>

namespace ink_every_move_test {

bool merged() { return QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents); }

struct Setting {
    explicit Setting(bool on) : before_(merged()) { QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, on); }
    ~Setting() { QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, before_); }
    bool before_;
};

// Two views holding at once, let go in either order, whichever setting the
// application had: moves stay whole until the last lets go, which gives the
// setting back.
TEST(InkEveryMoveHold, MovesStayWholeUntilTheLastHoldGoesAndTheSettingComesBack) {
    for (const bool mergedAtFirst : {true, false}) {
        for (const bool firstGoesFirst : {true, false}) {
            SCOPED_TRACE(testing::Message() << "merged at first " << mergedAtFirst << ", first goes first " << firstGoesFirst);
            const Setting setting(mergedAtFirst);
            {
                InkEveryMoveHold first;
                std::optional<InkEveryMoveHold> second(std::in_place);
                first.set(true);
                EXPECT_FALSE(merged());
                second->set(true);
                second->set(true);
                EXPECT_FALSE(merged());
                if (firstGoesFirst) {
                    first.set(false);
                    first.set(false);
                    EXPECT_FALSE(merged()) << "the other view still draws";
                    second.reset();
                } else {
                    second.reset();
                    EXPECT_FALSE(merged()) << "the other view still draws";
                    first.set(false);
                }
                EXPECT_EQ(merged(), mergedAtFirst);
                // Taken again after all went: the setting is read afresh.
                first.set(true);
                EXPECT_FALSE(merged());
            }
            EXPECT_EQ(merged(), mergedAtFirst) << "a hold destroyed while held lets go";
        }
    }
}

}  // namespace ink_every_move_test
