#include "widgets/decorations/sticker_panel.h"

#include "core/sticker/recent_usage_service.h"
#include "support/qt_printers.h"
#include "widgets/dialogs/dialog_view_fixture.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace sticker_panel_test {

QStringList tabIds(const StickerPanelState& s) {
    QStringList out;
    for (const QVariant& t : s.tabs()) out << t.toMap().value("id").toString();
    return out;
}

QStringList tileIds(const StickerPanelState& s) {
    QStringList out;
    for (const QVariant& t : s.tiles()) out << t.toMap().value("resourceId").toString();
    return out;
}

struct StickerPanelStateTest : ::testing::Test {
    QTemporaryDir vault;
    RecentUsageService recent;
    void SetUp() override { recent.init(vault.path()); }
    void TearDown() override { setInterfaceChinese(false); }
    std::unique_ptr<StickerPanelState> open(QStringList favourites = {}) {
        return std::make_unique<StickerPanelState>(StickerPanelInputs{std::move(favourites), QStringLiteral("#FDF6E3"), &recent});
    }
    void writeRecent(const QByteArray& bytes) {
        QFile f(QDir(vault.path()).filePath(".decoration_usage.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
};

TEST_F(StickerPanelStateTest, WithNothingUsedTheAssetPackLeadsAndAPickMakesRecentTheFirstTab) {
    auto panel = open();
    EXPECT_EQ(tabIds(*panel), (QStringList{"builtin.dude", "builtin.stickers", "builtin.stamps", "builtin.tape", "builtin.stickyNotes"}));
    EXPECT_EQ(panel->selectedTab(), "builtin.dude");
    EXPECT_EQ(tileIds(*panel).size(), 12);
    panel->selectTab("builtin.tape");
    EXPECT_EQ(tileIds(*panel).first(), "tape-yellow-solid");
    // A tile of another tab is not on show: nothing is picked.
    panel->pick("stamp-done");
    EXPECT_TRUE(panel->isOpen());
    panel->pick("tape-blue-stripe");
    EXPECT_FALSE(panel->isOpen());
    ASSERT_TRUE(panel->result());
    EXPECT_EQ(panel->result()->resourceId, "tape-blue-stripe");
    EXPECT_EQ(recent.getRecent(), QStringList{"tape-blue-stripe"});

    auto again = open({"builtin.stickers"});
    EXPECT_EQ(tabIds(*again).mid(0, 3), (QStringList{"__recent__", "builtin.tape", "builtin.stickers"}));
    EXPECT_EQ(again->selectedTab(), "__recent__");
    EXPECT_EQ(tileIds(*again), QStringList{"tape-blue-stripe"});
    again->close();
    EXPECT_FALSE(again->result());
    EXPECT_EQ(recent.getRecent(), QStringList{"tape-blue-stripe"});
}

TEST_F(StickerPanelStateTest, SealStampsShowOnlyInChineseInTheGridAndTheRecentTab) {
    writeRecent(R"(["stamp-cn-yin","stamp-done"])");
    for (const bool chinese : {false, true}) {
        SCOPED_TRACE(chinese);
        setInterfaceChinese(chinese);
        auto panel = open();
        EXPECT_EQ(tileIds(*panel), chinese ? (QStringList{"stamp-cn-yin", "stamp-done"}) : QStringList{"stamp-done"});
        panel->selectTab("builtin.stamps");
        EXPECT_EQ(tileIds(*panel).size(), chinese ? 15 : 10);
        panel->pick("stamp-cn-yue");
        EXPECT_EQ(panel->isOpen(), !chinese);
    }
}

TEST_F(StickerPanelStateTest, TheRecentTabShowsTwelveItCanResolveInOrder) {
    QStringList ids{"user-3f2a8c1e-0b7d-4e55-9a61-2d4f7c9e8b10", "placeholder-coffee", "no-such-sticker"};
    for (int i = 0; i < 12; ++i) ids << StickerPackRegistry::instance().allPacks().at(0).items.at(i).resourceId;
    ids << "stamp-done";
    const QList<StickerSpec> shown = StickerPanelState::resolveRecent(ids, false);
    ASSERT_EQ(shown.size(), 12);
    EXPECT_EQ(shown.first().resourceId, "placeholder-coffee");
    EXPECT_EQ(shown.last().resourceId, "sticker-check");
    // A placeholder can be picked again from the recent tab.
    writeRecent(R"(["placeholder-coffee"])");
    auto panel = open();
    panel->pick("placeholder-coffee");
    ASSERT_TRUE(panel->result());
    EXPECT_EQ(panel->result()->icon, "local_cafe");
}

TEST(StickerPanelLayout, TheWidePanelIsAtMostFourFifthsOfTheWindowAndAtMost720High) {
    EXPECT_EQ(StickerPanelState::panelMaxHeightFor(600), 480);
    EXPECT_EQ(StickerPanelState::panelMaxHeightFor(1200), 720);
}

struct StickerPanelView : DialogViewTest {
    QTemporaryDir vault;
    RecentUsageService recent;
    StickerPanelState* state = nullptr;
    QCoro::Task<std::optional<StickerSpec>> show() {
        recent.init(vault.path());
        state = new StickerPanelState(StickerPanelInputs{{}, QStringLiteral("#FDF6E3"), &recent});
        DialogPresentation how;
        how.dismissOnOutsideTap = true;
        return runDialog<std::optional<StickerSpec>>(page(), state, QStringLiteral("widgets/decorations/StickerPanel.qml"), how,
                                                     std::nullopt);
    }
};

TEST_F(StickerPanelView, NarrowWindowsGetTheFullScreenFormAndWideOnesAFramedPanelThatTheHeaderMoves) {
    for (const int width : {599, 600}) {
        SCOPED_TRACE(width);
        openWindow(width, 800);
        auto showing = show();
        shown();
        QQuickItem* panel = find("dialogPanel");
        ASSERT_TRUE(panel);
        if (width < 600) {
            EXPECT_EQ(panel->width(), 599);
            EXPECT_EQ(panel->height(), 800);
        } else {
            EXPECT_LE(panel->width(), 576);
            EXPECT_LE(panel->height(), 640);
            EXPECT_TRUE(insideWindow(panel));
            const QPointF before = panel->mapToScene(QPointF(0, 0));
            QQuickItem* header = find("stickerPanelHeader");
            ASSERT_TRUE(header);
            const QPoint from = itemPoint(header, 10, header->height() / 2);
            QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, from);
            for (int i = 1; i <= 6; ++i) QTest::mouseMove(window(), from + QPoint(5 * i, 3 * i));
            QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, from + QPoint(30, 18));
            settle(60);
            const QPointF after = panel->mapToScene(QPointF(0, 0));
            EXPECT_GT(after.x() - before.x(), 10);
            EXPECT_GT(after.y() - before.y(), 5);
        }
        // Tiles of the chosen chip; a tap on one answers it.
        click(find("stickerTab_builtin.stickyNotes"));
        click(find("stickerTile_sticky-note-green"));
        const std::optional<StickerSpec> chosen = runSync(std::move(showing));
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->resourceId, "sticky-note-green");
        ASSERT_TRUE(goneSoon("stickerPanel"));
        QFile::remove(QDir(vault.path()).filePath(".decoration_usage.json"));
    }
}

TEST_F(StickerPanelView, TheCloseButtonAndATapBesideThePanelAnswerNothing) {
    openWindow(900, 700);
    setInterfaceChinese(true);
    auto showing = show();
    shown();
    QQuickItem* title = find("stickerPanelTitle");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), "装饰");
    click(find("stickerPanelClose"));
    EXPECT_FALSE(runSync(std::move(showing)));
    ASSERT_TRUE(goneSoon("stickerPanel"));
    auto again = show();
    shown();
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
    settle(30);
    EXPECT_FALSE(runSync(std::move(again)));
    EXPECT_EQ(recent.getRecent(), QStringList());
}

}  // namespace sticker_panel_test
