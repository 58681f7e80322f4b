#include "widgets/ink_canvas/ink_width_picker.h"

#include <gtest/gtest.h>

namespace ink_width_picker_test {

TEST(InkWidthPicker, OpeningTypingAndPresets) {
    struct Open {
        double width;
        const char* shown;
    };
    for (const Open& o : {Open{0.2, "0.50"}, Open{32, "20.0"}, Open{0.8, "0.80"}, Open{10, "10.0"}, Open{2.5, "2.50"}}) {
        InkWidthPicker p;
        p.setInitialWidth(o.width);
        EXPECT_EQ(p.text(), QString::fromLatin1(o.shown)) << o.width;
    }
    struct Typed {
        const char* text;
        double width;
        const char* field;
    };
    for (const Typed& t : {Typed{"25", 20, "25"}, Typed{"0", 0.5, "0"}, Typed{" 3.25 ", 3.25, " 3.25 "}, Typed{"", 2.5, "2.50"},
                           Typed{".", 2.5, "2.50"}, Typed{"1.2.3", 2.5, "2.50"}}) {
        InkWidthPicker p;
        p.setInitialWidth(2.5);
        p.applyFromText(QString::fromLatin1(t.text));
        EXPECT_DOUBLE_EQ(p.width(), t.width) << t.text;
        EXPECT_EQ(p.text(), QString::fromLatin1(t.field)) << t.text;
    }
    struct Chosen {
        double width;
        const char* key;
    };
    for (const Chosen& c : {Chosen{2.5, "medium"}, Chosen{2.505, "medium"}, Chosen{2.52, ""}, Chosen{0.8, "xfine"}, Chosen{10, "xthick"}}) {
        InkWidthPicker p;
        p.apply(c.width);
        EXPECT_EQ(p.selectedKey(), QString::fromLatin1(c.key)) << c.width;
    }
    EXPECT_EQ(InkWidthPicker::previewHeight(20), 30);
    EXPECT_EQ(InkWidthPicker::previewHeight(5), 22);
    EXPECT_EQ(InkWidthPicker::presets().size(), 5);
    EXPECT_EQ(InkWidthPicker::labelForKey(QStringLiteral("other")), QStringLiteral("other"));
}

}  // namespace ink_width_picker_test
