#include "core/ink/ink_canvas_size_preset.h"

#include <gtest/gtest.h>

namespace ink_canvas_size_preset_test {

TEST(InkCanvasSizePreset, RecognisesASizeEitherWayRoundAndExactlyOnly) {
    struct Case {
        double width, height;
        const char* key;  // null: none
    };
    const Case cases[] = {
        {1240, 1754, "a4"},        {1754, 1240, "a4"},     {2000, 1500, "sketchpad"}, {1500, 2000, "sketchpad"},
        {2000, 1501, nullptr},     {1240.5, 1754, nullptr}, {1800, 3200, "wide"},      {3200, 1800, "wide"},
        {816, 414, "phone"},       {2048, 2048, "square"},  {0, 0, nullptr},
        // "wide" comes first and matches "tall" turned, so "tall" is never the answer.
        // a5 is 874 x 1240; its landscape 1240 x 874 is no paper preset's own size.
        {1240, 874, "a5"},
    };
    for (const Case& c : cases) {
        const std::optional<InkCanvasSizePreset> p = findMatchingPreset(c.width, c.height);
        EXPECT_EQ(p ? p->key.toStdString() : std::string("none"), c.key ? c.key : "none") << c.width << " x " << c.height;
    }
    EXPECT_TRUE(findMatchingPreset(1275, 2100)->isPaper());
    EXPECT_FALSE(findMatchingPreset(820, 1100)->isPaper());
    EXPECT_EQ(InkCanvasSizePreset::paperPresets().size() + InkCanvasSizePreset::devicePresets().size() +
                  InkCanvasSizePreset::drawingPresets().size(),
              12);
}

}  // namespace ink_canvas_size_preset_test
