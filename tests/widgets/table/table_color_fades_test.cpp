// Colour changes of painted table surfaces ease over 200 ms.
#include "widgets/table/table_color_fades.h"

#include <gtest/gtest.h>

namespace table_color_fades_test {

TEST(TableColorFades, ANewTargetEasesFromWhatIsShownAndSettles) {
    TableColorFades fades;
    const quint64 cell = TableColorFades::cellKey(3, 1);
    const QColor white(255, 255, 255);
    const QColor blue(0, 0, 255);
    EXPECT_EQ(fades.at(cell, white), white) << "first seen: no easing";
    EXPECT_FALSE(fades.running());

    EXPECT_EQ(fades.at(cell, blue), white) << "a change starts where the colour is";
    EXPECT_TRUE(fades.running());
    fades.advance(100);
    const QColor half = fades.at(cell, blue);
    EXPECT_NEAR(half.redF(), 0.5, 0.01);
    EXPECT_NEAR(half.blueF(), 1.0, 0.01);

    // Turned back half-way: from the half colour, not from blue.
    EXPECT_EQ(fades.at(cell, white).rgba(), half.rgba());
    fades.advance(200);
    EXPECT_EQ(fades.at(cell, white), white);
    EXPECT_FALSE(fades.running());
    fades.advance(16);
    EXPECT_FALSE(fades.running());
}

TEST(TableColorFades, KeysKeepTheirOwnColoursAndClearForgetsThem) {
    TableColorFades fades;
    const QColor clear(0, 0, 0, 0);
    const QColor tint(0, 0, 0, 20);
    const quint64 keys[] = {TableColorFades::cellKey(0, 0), TableColorFades::cellKey(0, 1), TableColorFades::cellKey(1, 0),
                            TableColorFades::headerKey(0, 0), TableColorFades::headerKey(1, 0)};
    for (quint64 k : keys) fades.at(k, clear);
    fades.at(keys[1], tint);
    fades.advance(200);
    for (quint64 k : keys) EXPECT_EQ(fades.at(k, k == keys[1] ? tint : clear), k == keys[1] ? tint : clear);
    EXPECT_FALSE(fades.running());

    fades.at(keys[0], tint);
    ASSERT_TRUE(fades.running());
    fades.clear();
    EXPECT_FALSE(fades.running());
    EXPECT_EQ(fades.at(keys[0], tint), tint) << "cleared: shown at once";
}

}  // namespace table_color_fades_test
