#include "core/ink/ink_stroke_clipboard.h"
#include "models/ink/ink_test_values.h"

#include <gtest/gtest.h>

namespace ink_stroke_clipboard_test {

TEST(InkStrokeClipboard, HoldsCopiesAndAnEmptyListAsNone) {
    using namespace ink_test;
    QList<InkStroke> strokes{line(1)};
    InkEntityList entities{textBox(2, QStringLiteral("t"))};
    InkStrokeClipboard::setMixed(strokes, entities);
    strokes.push_back(line(3));
    entities.clear();
    EXPECT_EQ(InkStrokeClipboard::strokes(), QList<InkStroke>{line(1)}) << "the caller's later changes stay out";
    ASSERT_EQ(InkStrokeClipboard::entities().size(), 1);

    // Copying strokes alone clears the entities copied before.
    InkStrokeClipboard::setMixed({line(4)}, {});
    EXPECT_TRUE(InkStrokeClipboard::entities().isEmpty());
    EXPECT_TRUE(InkStrokeClipboard::hasContent());
    InkStrokeClipboard::setMixed({}, {fill(5, {{0, 0}})});
    EXPECT_TRUE(InkStrokeClipboard::strokes().isEmpty());
    EXPECT_TRUE(InkStrokeClipboard::hasContent());
    InkStrokeClipboard::setMixed({}, {});
    EXPECT_FALSE(InkStrokeClipboard::hasContent());
}

}  // namespace ink_stroke_clipboard_test
