// Where a block's own menu goes: its height from its rows and separators,
// limited by the overlay, and its card moved to stay inside the overlay.
#include "core/editor/block_menu.h"

#include <gtest/gtest.h>

namespace block_menu_test {

using namespace block_menu;

QList<BlockMenuItem> rows(int items, int separators) {
    QList<BlockMenuItem> out;
    for (int i = 0; i < items; ++i) out << BlockMenuItem{QStringLiteral("r%1").arg(i), QStringLiteral("edit"), QStringLiteral("Row")};
    for (int i = 0; i < separators; ++i) out.insert(1, BlockMenuItem::separator());
    return out;
}

TEST(BlockMenu, TheCardStaysInsideTheOverlayAndALongListScrolls) {
    const struct {
        const char* what;
        QList<BlockMenuItem> items;
        QPointF at;
        QSizeF overlay;
        QRectF box;
        double limit;
        bool scrolls;
    } cases[] = {
        {"three rows and a separator", rows(3, 1), {100, 100}, {1000, 800}, {100, 100, 220, 119}, 784, false},
        {"near the right edge: W - 228", rows(3, 1), {900, 100}, {1000, 800}, {772, 100, 220, 119}, 784, false},
        {"near the bottom: H - h - 8", rows(3, 1), {100, 750}, {1000, 800}, {100, 673, 220, 119}, 784, false},
        // The limit never falls below 102, even in a tiny overlay; the card then keeps 8 from the top.
        {"a 100 px overlay", rows(3, 1), {10, 50}, {400, 100}, {10, 8, 220, 102}, 102, true},
        {"longer than the overlay", rows(30, 0), {10, 10}, {400, 500}, {10, 8, 220, 484}, 484, true},
        // Narrower than the card: it starts 8 from the left.
        {"a narrow overlay", rows(1, 0), {50, 10}, {150, 500}, {8, 10, 220, 42}, 484, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Placement p = place(c.items, c.at, c.overlay);
        EXPECT_EQ(p.box, c.box);
        EXPECT_DOUBLE_EQ(p.heightLimit, c.limit);
        EXPECT_EQ(p.scrolls, c.scrolls);
    }
    EXPECT_DOUBLE_EQ(contentHeight({}), 8);
}

}  // namespace block_menu_test
