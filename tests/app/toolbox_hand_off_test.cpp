// From the navigation to the toolbox: the toggle of the activity taps, the
// narrow page bringing its note view on screen first, and the swipe hint
// shown once per settings file.
#include "app/home_page/layout/home_layout_frame.h"
#include "app/home_page/layout/home_layout_prefs.h"
#include "support/tabs_fixture.h"
#include "app/home_page/home_page_toolbox_hand_off.h"
#include "widgets/editor_pane/editor_pane_toolbox.h"
#include "widgets/editor_pane/editor_pane_state.h"
#include "widgets/toolbox/toolbox_controller.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>

using namespace std::chrono_literals;

namespace toolbox_hand_off_test {

using tabs_fixture::TabsTest;

class HandOffTest : public TabsTest {
protected:
    void SetUp() override {
        TabsTest::SetUp();
        layout = page->part<HomeLayout>();
        ASSERT_NE(layout, nullptr);
    }
    bool toolboxOpen() const {
        const EditorPaneState* pane = tabs->activeEditor();
        return pane && pane->part<EditorPaneToolbox>()->controller()->isOpen();
    }
    QString navPrefs(const char* filter) const {
        QProcess p;
        p.start(QStringLiteral("jq"), {QStringLiteral("-c"), QStringLiteral(".ui_editor.navPrefs") + QString::fromLatin1(filter),
                                       file.store.filePath()});
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    HomeLayout* layout = nullptr;
};

TEST_F(HandOffTest, WithoutANoteTheToggleSaysWhereToStart) {
    tabs->toolbox().toggleToolboxFromNav();
    EXPECT_EQ(snacks, QStringList({"Create or open a vault from the left panel"}));
}

TEST_F(HandOffTest, TheToggleOpensAndClosesTheCurrentPanesToolboxAndAnActivityTapClosesIt) {
    openTabs(2);
    tabs->toolbox().toggleToolboxFromNav();
    EXPECT_TRUE(toolboxOpen());
    tabs->toolbox().toggleToolboxFromNav();
    EXPECT_FALSE(toolboxOpen());

    // An activity tap with the toolbox open closes it; with it closed it stays so.
    tabs->toolbox().toggleToolboxFromNav();
    ASSERT_TRUE(toolboxOpen());
    layout->selectActivity(ActivityItem::tags);
    EXPECT_FALSE(toolboxOpen());
    layout->selectActivity(ActivityItem::library);
    EXPECT_FALSE(toolboxOpen());
}

TEST_F(HandOffTest, ANarrowPageShowsItsNoteFirstAndOpensTheToolboxAfterTheFrame) {
    openTabs(1);
    layout->frame()->frameLaidOut(400);
    ASSERT_TRUE(layout->frame()->narrowLayout());
    layout->frame()->setSidebarCollapsed(false);
    tabs->toolbox().toggleToolboxFromNav();
    EXPECT_TRUE(layout->frame()->sidebarCollapsed()) << "the note view comes on screen at once";
    QCoreApplication::processEvents();
    EXPECT_TRUE(toolboxOpen()) << "and its toolbox opens after the frame";
}

TEST_F(HandOffTest, TheSwipeHintShowsOnceAndOnlyInTheNarrowLayout) {
    layout->prefs()->applyNavPrefs(Json::object());
    ASSERT_TRUE(layout->prefs()->toolboxSwipeHintPending());
    // Wide: no hint, still pending.
    tabs->toolbox().showToolboxSwipeHintIfNeeded();
    timers->advance(1s);
    EXPECT_FALSE(page->snack()->shown());
    EXPECT_TRUE(layout->prefs()->toolboxSwipeHintPending());

    layout->frame()->frameLaidOut(400);
    tabs->toolbox().showToolboxSwipeHintIfNeeded();
    // Recorded before it shows.
    EXPECT_FALSE(layout->prefs()->toolboxSwipeHintPending());
    // The write is queued by then; its end is awaited, however long a
    // loaded disk takes to sync it.
    file.store.waitForIdle();
    EXPECT_EQ(navPrefs(".toolboxSwipeHintShown"), QStringLiteral("true"));
    timers->advance(799ms);
    EXPECT_FALSE(page->snack()->shown());
    timers->advance(1ms);
    ASSERT_TRUE(page->snack()->shown());
    EXPECT_EQ(page->snack()->text(), QStringLiteral("Swipe left from the right edge to open Toolbox"));
    EXPECT_EQ(page->snack()->icon(), QStringLiteral("swipe_left"));
    timers->advance(3999ms);
    EXPECT_TRUE(page->snack()->shown()) << "four seconds";
    timers->advance(1ms);
    EXPECT_FALSE(page->snack()->shown());

    // Not again, in this run or after reading the saved preferences.
    tabs->toolbox().showToolboxSwipeHintIfNeeded();
    timers->advance(1s);
    EXPECT_FALSE(page->snack()->shown());
    layout->prefs()->applyNavPrefs(Json{{"toolboxSwipeHintShown", true}});
    EXPECT_FALSE(layout->prefs()->toolboxSwipeHintPending());
}

}  // namespace toolbox_hand_off_test
