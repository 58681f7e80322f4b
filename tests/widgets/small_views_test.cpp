#include "quick_fixture.h"
#include "utils/bilingual.h"
#include "widgets/edge_resize_handle.h"
#include "widgets/sync_status_dot.h"

#include <QtTest/QTest>

TEST(SyncDotLook, EveryStatus) {
    setInterfaceChinese(false);
    struct {
        SyncStatus status;
        QRgb rgb;
        int alpha;
        const char* tooltip;
        bool pulsing;
        SyncDotLook::Action action;
    } cases[] = {
        {SyncStatus::notConfigured, 0x9E9E9E, 77, "Sync not configured", false, SyncDotLook::setupTap},
        {SyncStatus::disconnected, 0x9E9E9E, 102, "Disconnected", false, SyncDotLook::tap},
        {SyncStatus::connecting, 0x2196F3, 153, "Connecting…", true, SyncDotLook::tap},
        {SyncStatus::syncing, 0x2196F3, 204, "Syncing…", true, SyncDotLook::tap},
        {SyncStatus::synced, 0x4CAF50, 179, "Synced", false, SyncDotLook::tap},
        {SyncStatus::offline, 0x9E9E9E, 128, "Offline", false, SyncDotLook::tap},
    };
    for (const auto& c : cases) {
        SyncStatusState s;
        s.status = c.status;
        const SyncDotLook look = syncDotLook(s);
        EXPECT_EQ(look.color.rgb() & 0xFFFFFF, c.rgb) << c.tooltip;
        EXPECT_EQ(look.color.alpha(), c.alpha) << c.tooltip;
        EXPECT_EQ(look.tooltip, QString::fromUtf8(c.tooltip));
        EXPECT_EQ(look.pulsing, c.pulsing) << c.tooltip;
        EXPECT_EQ(look.action, c.action) << c.tooltip;
    }
}

TEST(SyncDotLook, TooltipsWithCountsAndMessages) {
    setInterfaceChinese(false);
    SyncStatusState s;
    s.status = SyncStatus::syncing;
    s.pendingDownloads = 2;
    EXPECT_EQ(syncDotLook(s).tooltip, QStringLiteral("Syncing… ↑0 ↓2"));
    s.status = SyncStatus::conflict;
    s.conflictCount = 3;
    EXPECT_EQ(syncDotLook(s).tooltip, QStringLiteral("3 conflicts pending"));
    EXPECT_EQ(syncDotLook(s).action, SyncDotLook::conflictTap);
    s.status = SyncStatus::error;
    EXPECT_EQ(syncDotLook(s).tooltip, QStringLiteral("Sync error"));
    s.errorMessage = QString();
    EXPECT_EQ(syncDotLook(s).tooltip, QString());  // empty message: no tooltip
    s.errorMessage = QStringLiteral("401 Unauthorized");
    EXPECT_EQ(syncDotLook(s).tooltip, QStringLiteral("401 Unauthorized"));
    setInterfaceChinese(true);
    s.status = SyncStatus::conflict;
    EXPECT_EQ(syncDotLook(s).tooltip, QStringLiteral("3 个冲突待解决"));
    s.status = SyncStatus::syncing;
    s.pendingUploads = 1;
    EXPECT_EQ(syncDotLook(s).tooltip, QStringLiteral("同步中… ↑1 ↓2"));
    setInterfaceChinese(false);
}

TEST(EdgeResizeHandleStyle, SizesAndColours) {
    EdgeResizeHandleStyle s;
    s.setProperty("thickness", 4);
    s.setProperty("active", true);
    EXPECT_EQ(s.visibleThickness(), 6);
    EXPECT_EQ(s.radius(), 4);
    EXPECT_EQ(s.gripWidth(), 6);
    EXPECT_EQ(s.gripHeight(), 48);
    s.setProperty("vertical", false);
    s.setProperty("hitExtent", 20);
    EXPECT_EQ(s.gripWidth(), 48);
    EXPECT_EQ(s.gripHeight(), 6);
    EXPECT_EQ(s.targetHeight(), 20);
    // Light accent: near-black fill; dark accent: white fill.
    s.setProperty("color", QColor(Qt::white));
    EXPECT_EQ(s.resolvedFill().rgba(), 0xA81B1B1Bu);  // 0.66 while active
    s.setProperty("active", false);
    s.setProperty("color", QColor(0x20, 0x40, 0x80));
    EXPECT_EQ(s.resolvedFill().rgba(), 0x80FFFFFFu);
    EXPECT_EQ(s.borderColor().alpha(), 230);
    s.setProperty("fillColor", QColor(Qt::red));
    s.setProperty("hasFillColor", true);
    EXPECT_EQ(s.resolvedFill().rgba(), 0x80FF0000u);
}

class SmallViews : public QuickFixture {};

TEST_F(SmallViews, StatusDotFollowsTheServiceAndTapsOnlyWithAnAction) {
    SyncStatusService service;
    SyncStatusService::setInstanceForTesting(&service);
    ASSERT_TRUE(load(R"(
import QtQuick
import Tessik
Window {
    id: win
    width: 120; height: 80; color: "white"
    property int taps: 0
    SyncStatusDot { objectName: "dot"; x: 40; y: 30; size: 16; tapAction: function() { win.taps++ } }
}
)"));
    auto* dot = find(QStringLiteral("dot"));
    auto* model = dot->property("model").value<QObject*>();
    EXPECT_EQ(model->property("status").toInt(), int(SyncStatus::notConfigured));
    EXPECT_FALSE(dot->property("tappable").toBool());  // setup action missing
    service.setConflict(2);
    settle();
    EXPECT_FALSE(dot->property("tappable").toBool());  // no conflict action
    service.setSynced();
    settle();
    EXPECT_TRUE(dot->property("tappable").toBool());
    QTest::mouseClick(window(), Qt::LeftButton, {}, itemPoint(dot, 9, 9));
    settle();
    EXPECT_EQ(window()->property("taps").toInt(), 1);
    service.setSyncing(1, 0);
    settle(300);
    EXPECT_LT(find(QStringLiteral("syncIcon"))->opacity(), 1.0);  // pulsing
    QImage img = grab();
    keep(img, QStringLiteral("sync-dot"));
    SyncStatusService::setInstanceForTesting(nullptr);
}

TEST_F(SmallViews, ResizeHandleReportsPressesAndPassesThemOn) {
    ASSERT_TRUE(load(R"(
import QtQuick
import Tessik
Window {
    id: win
    width: 120; height: 120; color: "#406080"
    property int downs: 0
    property int under: 0
    MouseArea { anchors.fill: parent; onPressed: win.under++ }
    EdgeResizeHandle { objectName: "handle"; x: 50; y: 30; hitExtent: 18; thickness: 4; color: "white"
                       onPointerDown: win.downs++ }
}
)"));
    auto* handle = find(QStringLiteral("handle"));
    EXPECT_EQ(handle->width(), 18);
    EXPECT_EQ(handle->height(), 48);
    EXPECT_EQ(find(QStringLiteral("grip"))->width(), 4);
    QTest::mouseClick(window(), Qt::LeftButton, {}, itemPoint(handle, 9, 24));
    settle();
    EXPECT_EQ(window()->property("downs").toInt(), 1);
    EXPECT_EQ(window()->property("under").toInt(), 1);
    QImage img = grab();
    keep(img, QStringLiteral("resize-handle"));
    // The grip is drawn in the middle of its target and nowhere else across it.
    EXPECT_FALSE(near(img.pixel(itemPoint(handle, 9, 24)), qRgb(0x40, 0x60, 0x80), 8));
    EXPECT_TRUE(near(img.pixel(itemPoint(handle, 1, 24)), qRgb(0x40, 0x60, 0x80), 2));
}
