// Zoom as layout: the bounds a zoomed page's content is laid out in, the
// size the page then takes, where a click lands in the content, and the
// intrinsic extents the page reports.
#include "core/page_geometry/scaled_layout.h"

#include <QtCore/QList>

#include <gtest/gtest.h>

namespace scaled_layout_test {

using namespace scaled_layout;

TEST(ScaledLayout, ContentIsLaidOutInTheSpaceDividedByTheZoomAndDrawnMultiplied) {
    const Constraints loose{0, 800, 0, kUnbounded};
    const struct {
        double s;
        Constraints box;
        Constraints child;
        QSizeF childSize;
        QSizeF boxSize;
    } cases[] = {
        // Zoomed in the content gets half the width; its height doubles the page's.
        {2, loose, {0, 400, 0, kUnbounded}, {400, 1000}, {800, 2000}},
        {0.5, loose, {0, 1600, 0, kUnbounded}, {1600, 1000}, {800, 500}},
        // Tight bounds win: the page keeps its size.
        {2, Constraints::tight({800, 600}), {400, 400, 300, 300}, {400, 300}, {800, 600}},
        {1, loose, loose, {800, 1000}, {800, 1000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.s);
        EXPECT_EQ(childConstraints(c.box, c.s), c.child);
        EXPECT_EQ(boxSize(c.childSize, c.box, c.s), c.boxSize);
    }
}

TEST(ScaledLayout, ClicksAndIntrinsicExtentsFollowTheZoom) {
    EXPECT_EQ(toChild({100, 60}, 2), QPointF(50, 30));
    EXPECT_EQ(toChild({100, 60}, 1), QPointF(100, 60));

    // A text column whose height halves as its width doubles.
    QList<double> asked;
    const auto heightFor = [&asked](double width) {
        asked << width;
        return 400000 / width;
    };
    EXPECT_DOUBLE_EQ(intrinsic(heightFor, 800, 2), 2 * (400000 / 400.0));
    EXPECT_EQ(asked, QList<double>{400});
    EXPECT_DOUBLE_EQ(intrinsic(heightFor, 800, 0.5), 0.5 * (400000 / 1600.0));
    EXPECT_DOUBLE_EQ(intrinsic({}, 800, 2), 0);
}

}  // namespace scaled_layout_test
