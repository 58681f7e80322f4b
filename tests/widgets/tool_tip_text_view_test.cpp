// The small tooltip label in a window on the offscreen platform: it stays
// inside the window wherever its owner sits, and inside a clipping list that
// holds its owner, and keeps its place above the owner where there is room.
#include "quick_fixture.h"

namespace tool_tip_text_view_test {

const QByteArray kScene = R"(
import QtQuick
import Tessik
Window {
    width: 320; height: 200
    property alias ownerX: owner.x
    property alias ownerY: owner.y
    property alias tipX: tipItem.x
    property alias shown: tipItem.shown
    Rectangle {
        id: owner
        objectName: "owner"
        width: 36; height: 36
        ToolTipText { id: tipItem; objectName: "tip"; waitMs: 0; text: "Switch Vault · A rather long vault name" }
    }
}
)";

class ToolTipTextView : public QuickFixture {};

TEST_F(ToolTipTextView, StaysInsideTheWindowWhereverItsOwnerSits) {
    struct Case {
        const char* name;
        int ownerX, ownerY;
        std::optional<qreal> tipX;  // a place its user gives it
        bool above;                 // still above its owner
    };
    const QList<Case> cases{
        {"at the left edge", 4, 150, std::nullopt, true},
        {"at the right edge", 280, 150, std::nullopt, true},
        {"in the middle", 142, 150, std::nullopt, true},
        {"at the top", 142, 2, std::nullopt, false},
        {"placed left of its owner at the left edge", 4, 150, -250.0, true},
    };
    QQuickWindow* w = load(kScene);
    ASSERT_TRUE(w);
    QQuickItem* tip = find(QStringLiteral("tip"));
    QQuickItem* owner = find(QStringLiteral("owner"));
    ASSERT_TRUE(tip && owner);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w->setProperty("shown", false);
        w->setProperty("ownerX", c.ownerX);
        w->setProperty("ownerY", c.ownerY);
        if (c.tipX) w->setProperty("tipX", *c.tipX);
        settle();
        w->setProperty("shown", true);
        settle(100);
        ASSERT_TRUE(tip->isVisible());
        const QRectF shown = tip->mapRectToScene(QRectF(0, 0, tip->width(), tip->height()));
        const QRectF ownerRect = owner->mapRectToScene(QRectF(0, 0, owner->width(), owner->height()));
        EXPECT_GE(shown.left(), 0);
        EXPECT_LE(shown.right(), w->width());
        EXPECT_GE(shown.top(), 0);
        EXPECT_LE(shown.bottom(), w->height());
        EXPECT_FALSE(shown.intersects(ownerRect)) << "the owner stays in sight";
        EXPECT_EQ(shown.bottom() <= ownerRect.top(), c.above);
        if (QLatin1String(c.name) == QLatin1String("in the middle")) {
            EXPECT_DOUBLE_EQ(shown.center().x(), ownerRect.center().x()) << "centred where there is room";
        }
    }
}

// A scrolled list clips what crosses its edge: a tip above an owner in the
// list's first row would be cut to a sliver, though the window has room above.
const QByteArray kClippedScene = R"(
import QtQuick
import Tessik
Window {
    width: 320; height: 300
    property alias shown: tipItem.shown
    Flickable {
        objectName: "list"
        y: 120; width: 320; height: 160
        contentHeight: 400
        clip: true
        Rectangle {
            id: owner
            objectName: "owner"
            x: 140; y: 4; width: 30; height: 30
            ToolTipText { id: tipItem; objectName: "tip"; waitMs: 0; text: "Reminders" }
        }
    }
}
)";

TEST_F(ToolTipTextView, StaysInsideAClippingListThatHoldsItsOwner) {
    QQuickWindow* w = load(kClippedScene);
    ASSERT_TRUE(w);
    QQuickItem* tip = find(QStringLiteral("tip"));
    QQuickItem* owner = find(QStringLiteral("owner"));
    QQuickItem* list = find(QStringLiteral("list"));
    ASSERT_TRUE(tip && owner && list);
    w->setProperty("shown", true);
    settle(100);
    ASSERT_TRUE(tip->isVisible());
    const QRectF shown = tip->mapRectToScene(QRectF(0, 0, tip->width(), tip->height()));
    const QRectF ownerRect = owner->mapRectToScene(QRectF(0, 0, owner->width(), owner->height()));
    const QRectF listRect = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    EXPECT_TRUE(listRect.contains(shown)) << "seen whole, not cut by the list's edge";
    EXPECT_FALSE(shown.intersects(ownerRect)) << "the owner stays in sight";
    EXPECT_GE(shown.top(), ownerRect.bottom()) << "under its owner, as there is no room above in the list";
}

}  // namespace tool_tip_text_view_test
