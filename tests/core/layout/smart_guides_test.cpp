#include "core/app_settings/settings_service.h"
#include "core/layout/smart_guides.h"
#include "platform/haptics.h"

#include <gtest/gtest.h>

namespace smart_guides_test {

QRectF box(double l, double t, double r, double b) { return QRectF(QPointF(l, t), QPointF(r, b)); }

TEST(SmartGuides, TheClosestEdgeOrCentreWithinEightUnitsGivesTheGuide) {
    EXPECT_TRUE(computeSmartGuides({}, box(0, 0, 10, 10)).isEmpty());

    const QRectF moving = box(100, 0, 150, 40);
    const SmartGuideHit hit = computeSmartGuides({box(0, 200, 108, 240)}, moving);
    EXPECT_EQ(hit.dx, 8.0) << "the bound is inclusive";
    EXPECT_FALSE(hit.dy);
    ASSERT_EQ(hit.lines.size(), 1);
    EXPECT_EQ(hit.lines[0], (SmartGuideLine{SmartGuideAxis::vertical, 108, 0, 240}));
    EXPECT_EQ(hit.lines[0].toString(), QStringLiteral("SmartGuideLine(SmartGuideAxis.vertical, pos=108, 0..240)"));
    EXPECT_TRUE(computeSmartGuides({box(0, 200, 108.01, 240)}, moving).isEmpty());

    const struct {
        const char* what;
        QList<QRectF> candidates;
        std::optional<double> dx;
        std::optional<double> dy;
    } cases[] = {
        // Equal distances: the earlier candidate wins.
        {"earlier candidate", {box(103, 300, 160, 340), box(97, 400, 140, 440)}, 3, std::nullopt},
        // Left to left and right to right both 3 away: the moving left edge is tried first.
        {"left edges first", {box(103, 300, 153, 340)}, 3, std::nullopt},
        {"centre to centre, top to top", {box(-200, 0, 452, 40)}, 1, 0},
        {"a closer later one", {box(107, 300, 200, 340), box(101, 400, 300, 440)}, 1, std::nullopt},
        {"top to bottom", {box(300, -5, 400, 0)}, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const SmartGuideHit h = computeSmartGuides(c.candidates, moving);
        EXPECT_EQ(h.dx, c.dx) << c.what;
        EXPECT_EQ(h.dy, c.dy) << c.what;
    }
    EXPECT_EQ(computeSmartGuides({box(103, 300, 153, 340)}, moving).lines[0].position, 103) << "the left edges line up";
    // The horizontal line spans both rectangles as passed in.
    const SmartGuideHit both = computeSmartGuides({box(-200, 0, 452, 40)}, moving);
    ASSERT_EQ(both.lines.size(), 2);
    EXPECT_EQ(both.lines[0], (SmartGuideLine{SmartGuideAxis::vertical, 126, 0, 40}));
    EXPECT_EQ(both.lines[1], (SmartGuideLine{SmartGuideAxis::horizontal, 0, -200, 452}));
    EXPECT_EQ(qHash(both.lines[1]), qHash(SmartGuideLine{SmartGuideAxis::horizontal, 0, -200, 452}));
}

class SmartGuideTrackerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SettingsService::smartGuidesEnabled = true;
        auto h = std::make_unique<MemoryHaptics>();
        haptics = h.get();
        Haptics::setInstance(std::move(h));
        for (const auto& [id, r] : std::initializer_list<std::pair<const char*, QRectF>>{
                 {"drag", box(100, 0, 150, 40)},
                 {"buddy", box(50, 100, 103, 140)},  // right edge 3 from the dragged left edge
                 {"peer", box(400, 6, 500, 60)},     // top 6 from the dragged top
                 {"far", box(2000, 0, 2100, 40)},     // outside the view
             }) {
            CanvasNode n;
            n.id = QLatin1String(id);
            n.x = r.x();
            n.y = r.y();
            n.width = r.width();
            n.height = r.height();
            data.nodes << n;
        }
    }
    void TearDown() override {
        SettingsService::smartGuidesEnabled = true;
        Haptics::setInstance(std::make_unique<DesktopHaptics>());
    }

    CanvasData data;
    MemoryHaptics* haptics = nullptr;
    SmartGuideTracker tracker;
    const QRectF visible = box(0, -100, 1000, 600);
    const QString drag = QStringLiteral("drag");
};

TEST_F(SmartGuideTrackerTest, ADragShowsGuidesAndTheReleaseSnapsTheUnpinnedNodes) {
    CanvasNode follower;
    follower.id = QStringLiteral("follower");
    follower.x = 600;
    follower.y = 300;
    CanvasNode pinned = follower;
    pinned.id = QStringLiteral("pinned");
    pinned.pinned = true;
    data.nodes << follower << pinned;
    const QSet<QString> moving{drag, QStringLiteral("follower"), QStringLiteral("pinned")};

    tracker.update(data, drag, moving, visible);
    ASSERT_TRUE(tracker.hit());
    EXPECT_EQ(tracker.hit()->dx, 3.0);
    EXPECT_EQ(tracker.hit()->dy, 6.0);
    EXPECT_TRUE(tracker.snapX() && tracker.snapY());
    EXPECT_EQ(haptics->clicks(), 1);
    tracker.update(data, drag, moving, visible);
    EXPECT_EQ(haptics->clicks(), 1) << "the tick sounds only when an axis newly lines up";

    EXPECT_EQ(tracker.snapOnRelease(data, drag, moving, visible), std::make_pair(true, true));
    EXPECT_EQ(data.nodeById(drag)->bounds().topLeft(), QPointF(103, 6));
    EXPECT_EQ(data.nodeById(QStringLiteral("follower"))->bounds().topLeft(), QPointF(603, 306));
    EXPECT_EQ(data.nodeById(QStringLiteral("pinned"))->bounds().topLeft(), QPointF(600, 300));
    tracker.clear();
    EXPECT_FALSE(tracker.hit() || tracker.snapX() || tracker.snapY());

    // Moved away, the guides go; lined up again, the tick sounds again.
    data.nodeById(drag)->x = 900;
    data.nodeById(drag)->y = 560;
    tracker.update(data, drag, {drag}, visible);
    EXPECT_FALSE(tracker.hit());
    data.nodeById(drag)->x = 101;
    tracker.update(data, drag, {drag}, visible);
    EXPECT_EQ(haptics->clicks(), 2);
}

TEST_F(SmartGuideTrackerTest, NoGuidesWhenOffPinnedOrOutOfSight) {
    // Only a horizontal guide: the release moves the node vertically alone,
    // so the grid still snaps x.
    data.nodes.removeAt(1);
    EXPECT_EQ(tracker.snapOnRelease(data, drag, {drag}, visible), std::make_pair(false, true));
    EXPECT_EQ(data.nodeById(drag)->bounds().topLeft(), QPointF(100, 6));

    EXPECT_FALSE(tracker.hitTest(data, std::nullopt, {}, visible));
    SettingsService::smartGuidesEnabled = false;
    EXPECT_FALSE(tracker.hitTest(data, drag, {drag}, visible));
    EXPECT_EQ(tracker.snapOnRelease(data, drag, {drag}, visible), std::make_pair(false, false));
    SettingsService::smartGuidesEnabled = true;
    data.nodeById(drag)->pinned = true;
    EXPECT_FALSE(tracker.hitTest(data, drag, {drag}, visible));
    data.nodeById(drag)->pinned = false;

    // A node outside the view, or one that only touches its edge, is no candidate.
    data.nodeById(drag)->x = 1995;
    EXPECT_FALSE(tracker.hitTest(data, drag, {drag}, visible)->dx) << "the node out of sight is 5 away";
    const QRectF touching = box(0, -100, 400, 600);
    data.nodeById(drag)->x = 395;
    data.nodeById(drag)->y = 200;
    const std::optional<SmartGuideHit> hit = tracker.hitTest(data, drag, {drag}, touching);
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit->isEmpty()) << "the peer's left edge only touches the view";
}

}  // namespace smart_guides_test
