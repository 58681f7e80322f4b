// The chrome around an open note, without a window: the header's texts and
// menu, the edge handle's zones and introduction pulse on driven timers, the
// empty state's choice as the sync status moves, the full-screen button.
#include "core/sync/sync_status_service.h"
#include "utils/bilingual.h"
#include "utils/timer_source.h"
#include "widgets/common/fullscreen_toggle_button.h"
#include "widgets/editor_edge_handle/editor_edge_handle.h"
#include "widgets/editor_empty_state/editor_empty_state.h"
#include "widgets/editor_header/editor_header.h"
#include "widgets/toolbox/toolbox_controller.h"

#include <gtest/gtest.h>

namespace editor_chrome_models_test {

QStringList menuValues(const EditorHeaderModel& h) {
    QStringList out;
    for (const QVariant& v : h.menuItems()) {
        const QVariantMap m = v.toMap();
        out << (m.value("divider").toBool() ? QStringLiteral("-") : m.value("value").toString() + ":" + m.value("label").toString());
    }
    return out;
}

TEST(EditorHeader, TagsShowTwoChipsAndCountTheRest) {
    struct Case {
        QStringList tags;
        QStringList chips;
        const char* more;
        const char* moreTip;
    } const cases[] = {
        {{}, {}, "", ""},
        {{"a"}, {"a"}, "", ""},
        {{"a", "b"}, {"a", "b"}, "", ""},
        {{"a", "b", "c"}, {"a", "b"}, "+1", "c"},
        {{"a", "b", "c", "d", "e"}, {"a", "b"}, "+3", "c, d, e"},
    };
    for (const Case& c : cases) {
        EditorHeaderModel h;
        h.setTags(c.tags);
        QStringList chips;
        for (const QVariant& v : h.tagChips()) chips << v.toMap().value("name").toString();
        EXPECT_EQ(chips, c.chips) << c.tags.join(',').toStdString();
        EXPECT_EQ(h.moreTagsLabel(), QString::fromLatin1(c.more));
        EXPECT_EQ(h.moreTagsTooltip(), QString::fromLatin1(c.moreTip));
    }
}

TEST(EditorHeader, TitleWidthGateDatesAndBacklinks) {
    setInterfaceChinese(false);
    EditorHeaderModel h;
    h.setWindowWidth(500);
    EXPECT_FALSE(h.shown());
    h.setWindowWidth(501);
    EXPECT_TRUE(h.shown());

    h.setTitleText(QStringLiteral("   "));
    EXPECT_TRUE(h.titleEmpty());
    EXPECT_EQ(h.titleDisplay(), QStringLiteral("Untitled Note"));
    EXPECT_EQ(h.titleTooltip(), QStringLiteral("Click to edit"));
    h.setTitleText(QStringLiteral("  Plans  "));
    EXPECT_EQ(h.titleDisplay(), QStringLiteral("Plans"));
    EXPECT_EQ(h.titleTooltip(), QStringLiteral("View title: Plans"));

    h.setBacklinkCount(1);
    EXPECT_EQ(h.backlinkTooltip(), QStringLiteral("1 notes reference this page"));

    // Without a creation time the last update stands in, as MM/dd/yyyy.
    h.setUpdated(QDateTime(QDate(2024, 3, 7), QTime(10, 0)));
    EXPECT_EQ(h.createdTooltip(), QStringLiteral("Created at: 03/07/2024\nClick to modify"));
    h.setCreatedMs(QDateTime(QDate(2023, 12, 1), QTime(8, 0)).toMSecsSinceEpoch());
    EXPECT_EQ(h.createdTooltip(), QStringLiteral("Created at: 12/01/2023\nClick to modify"));
    setInterfaceChinese(true);
    EXPECT_EQ(h.createdTooltip(), QStringLiteral("创建于：12/01/2023\n点击修改"));
    setInterfaceChinese(false);
}

TEST(EditorHeader, PinShowsWhenPinnedOrHoveredAndTheMenuFollowsTheMode) {
    setInterfaceChinese(false);
    EditorHeaderModel h;
    EXPECT_FALSE(h.showPin());
    h.setHovered(true);
    EXPECT_TRUE(h.showPin());
    EXPECT_EQ(h.pinTooltip(), QStringLiteral("Pin Note"));
    h.setHovered(false);
    h.setPinned(true);
    EXPECT_TRUE(h.showPin());
    EXPECT_EQ(menuValues(h), QStringList({"pin:Unpin Note", "lock:Lock Note"}));
    h.setLocked(true);
    h.setCanPrint(true);
    EXPECT_EQ(menuValues(h), QStringList({"pin:Unpin Note", "lock:Unlock Note", "-", "print:Print Note"}));
    h.setWysiwyg(false);
    EXPECT_EQ(menuValues(h).last(), QStringLiteral("preview:Preview Mode"));
    h.setPreview(true);
    EXPECT_EQ(menuValues(h).last(), QStringLiteral("preview:Return to Edit"));
}

class EdgeHandleTest : public ::testing::Test {
protected:
    std::unique_ptr<EditorEdgeHandleController> handle(bool withToolbox = true, bool ai = false, QString paper = "#FFFFFF") {
        EditorEdgeHandleInputs in;
        in.toolbox = withToolbox ? &toolbox : nullptr;
        in.paperColorHex = paper;
        in.showAi = ai;
        in.aiActive = ai;
        in.onIntroShown = [this] { ++introShown; };
        in.onAiTap = [this](QRectF r) { aiTaps << r; };
        return std::make_unique<EditorEdgeHandleController>(std::move(in), timers, nullptr, timers->clock());
    }
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    ToolboxController toolbox;
    int introShown = 0;
    QList<QRectF> aiTaps;
};

TEST_F(EdgeHandleTest, ThreePulsesThenTheIntroIsMarkedAndNotShownAgain) {
    auto h = handle();
    h->setShown(true);
    EXPECT_TRUE(h->pulsing());
    timers->advance(std::chrono::milliseconds(1499));
    EXPECT_EQ(h->pulseCount(), 0);
    timers->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(h->pulseCount(), 1);
    EXPECT_TRUE(h->pulsing());
    timers->advance(std::chrono::milliseconds(3000));
    EXPECT_EQ(h->pulseCount(), 3);
    EXPECT_FALSE(h->pulsing());
    EXPECT_TRUE(toolbox.introShown());
    EXPECT_EQ(introShown, 1);

    // The next handle (a new start reads the flag into the toolbox) stays still.
    auto next = handle();
    next->setShown(true);
    EXPECT_FALSE(next->pulsing());
    timers->advance(std::chrono::milliseconds(5000));
    EXPECT_EQ(introShown, 1);
}

// The tab's opacity is the breath at each step, and the steps come on the
// grid the caret's breath uses, about 30 a second: not at every frame the
// window could draw. Once the pulse is over nothing steps.
TEST_F(EdgeHandleTest, ThePulseStepsOnTheSharedGridAboutThirtyTimesASecond) {
    auto h = handle();
    QList<qint64> steps;
    QObject::connect(h.get(), &EditorEdgeHandleController::tabOpacityChanged, [&] { steps << timers->clock()->nowMs(); });
    EXPECT_DOUBLE_EQ(h->tabOpacity(), 1);
    h->setShown(true);
    EXPECT_DOUBLE_EQ(h->tabOpacity(), 0.3);
    steps.clear();
    timers->advance(std::chrono::milliseconds(750));
    EXPECT_NEAR(h->tabOpacity(), 0.9, 1e-9) << "the top of the first breath";
    EXPECT_GE(steps.size(), 22);
    EXPECT_LE(steps.size(), 23);
    for (const qint64 at : steps) EXPECT_EQ(at % ambient_steps::kStepMs, 0) << at;

    timers->advance(std::chrono::milliseconds(3750));
    EXPECT_FALSE(h->pulsing());
    EXPECT_DOUBLE_EQ(h->tabOpacity(), 1);
    steps.clear();
    timers->advance(std::chrono::milliseconds(1000));
    EXPECT_TRUE(steps.isEmpty());
}

TEST_F(EdgeHandleTest, AHandleGoneBeforeTheThirdPulseLeavesTheIntroOwed) {
    auto h = handle();
    h->setShown(true);
    timers->advance(std::chrono::milliseconds(3000));
    h->setShown(false);
    timers->advance(std::chrono::milliseconds(5000));
    EXPECT_FALSE(toolbox.introShown());
    EXPECT_EQ(introShown, 0);
    h->setShown(true);
    EXPECT_EQ(h->pulseCount(), 0) << "starts again from the beginning";
    timers->advance(std::chrono::milliseconds(4500));
    EXPECT_TRUE(toolbox.introShown());

    // Without a toolbox: no toolbox zone and no pulse.
    auto bare = handle(false, true);
    bare->setShown(true);
    EXPECT_FALSE(bare->pulsing());
    EXPECT_FALSE(bare->hasToolboxZone());
    EXPECT_TRUE(bare->hasAiZone());
    EXPECT_FALSE(bare->hasDivider());
}

TEST_F(EdgeHandleTest, ZonesHoverAndTints) {
    auto h = handle(true, true);
    EXPECT_TRUE(h->hasDivider());
    EXPECT_DOUBLE_EQ(h->tabWidth(), 12);
    EXPECT_EQ(h->tint(), QColor(Qt::black));
    EXPECT_EQ(h->amber(), QColor("#FFA726"));
    h->setHandleHovered(true);
    h->setToolboxZoneHovered(true);
    h->setAiZoneHovered(true);
    EXPECT_DOUBLE_EQ(h->tabWidth(), 14);
    EXPECT_TRUE(h->toolboxIconShown());
    EXPECT_TRUE(h->aiIconShown());
    // Leaving the tab clears both zones even without their own leave events.
    h->setHandleHovered(false);
    EXPECT_FALSE(h->toolboxIconShown());
    EXPECT_FALSE(h->aiIconShown());

    h->tapToolbox();
    EXPECT_TRUE(toolbox.isOpen());
    EXPECT_TRUE(h->toolboxIconShown());
    EXPECT_EQ(h->chevron(), QStringLiteral("chevron_right"));
    EXPECT_DOUBLE_EQ(h->tabWidth(), 14);
    h->tapToolbox();
    EXPECT_EQ(h->chevron(), QStringLiteral("chevron_left"));
    EXPECT_DOUBLE_EQ(h->tabWidth(), 12);

    h->tapAi(QRectF());
    EXPECT_TRUE(aiTaps.isEmpty()) << "not laid out yet";
    h->tapAi(QRectF(10, 20, 14, 36));
    EXPECT_EQ(aiTaps, QList<QRectF>{QRectF(10, 20, 14, 36)});

    auto dark = handle(true, true, "#1E1E1E");
    EXPECT_EQ(dark->tint(), QColor(Qt::white));
    EXPECT_EQ(dark->amber(), QColor("#FFD54F"));
    EXPECT_DOUBLE_EQ(EditorEdgeHandleController::breathing(0), 0.3);
    EXPECT_NEAR(EditorEdgeHandleController::breathing(0.5), 0.9, 1e-9);
    EXPECT_NEAR(EditorEdgeHandleController::breathing(1), 0.3, 1e-9);
}

TEST(EditorEmptyState, TheViewFollowsTheVaultAndTheSyncStream) {
    struct Case {
        bool hasVault;
        bool empty;
        bool syncing;
        const char* view;
    } const cases[] = {
        {false, true, true, "welcome"},     {false, false, false, "welcome"}, {true, true, true, "syncing"},
        {true, true, false, "firstNote"},   {true, false, true, "selectNote"}, {true, false, false, "selectNote"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EditorEmptyStateModel::chooseView(c.hasVault, c.empty, c.syncing), QString::fromLatin1(c.view));
    }

    SyncStatusService sync;
    SyncStatusService::setInstanceForTesting(&sync);
    sync.setConnecting();
    {
        EditorEmptyStateModel m;
        m.setHasVault(true);
        EXPECT_EQ(m.view(), QStringLiteral("syncing")) << "the latest state at start";
        sync.setSynced();
        EXPECT_EQ(m.view(), QStringLiteral("firstNote"));
        sync.setSyncing();
        EXPECT_EQ(m.view(), QStringLiteral("syncing"));
        sync.setError(QStringLiteral("offline"));
        EXPECT_EQ(m.view(), QStringLiteral("firstNote"));
        sync.setConnecting();
        sync.setConflict(2);
        EXPECT_EQ(m.view(), QStringLiteral("firstNote"));
        m.setVaultEmpty(false);
        sync.setSyncing();
        EXPECT_EQ(m.view(), QStringLiteral("selectNote"));
    }
    SyncStatusService::setInstanceForTesting(nullptr);
}

TEST(FullscreenToggleButton, IconAndTooltipFollowTheDirection) {
    setInterfaceChinese(false);
    FullscreenToggleModel m;
    EXPECT_EQ(m.icon(), QStringLiteral("fullscreen"));
    EXPECT_EQ(m.tooltip(), QStringLiteral("Enter fullscreen"));
    m.setEnter(false);
    EXPECT_EQ(m.icon(), QStringLiteral("fullscreen_exit"));
    EXPECT_EQ(m.tooltip(), QStringLiteral("Exit fullscreen"));
    setInterfaceChinese(true);
    EXPECT_EQ(m.tooltip(), QStringLiteral("退出全屏"));
    setInterfaceChinese(false);
}

}  // namespace editor_chrome_models_test
