#include "widgets/toolbox/toolbox_controller.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(ToolboxController, OpenClampsTheTabAndAlwaysNotifies) {
    struct Case {
        std::optional<int> tab;
        int shown;
    };
    const Case cases[] = {{7, 4}, {-1, 0}, {2, 2}, {std::nullopt, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab.value_or(99));
        ToolboxController t;
        t.switchTab(3);
        t.open();  // already on 3, opened once before
        QSignalSpy spy(&t, &ToolboxController::changed);
        t.open(c.tab);
        EXPECT_TRUE(t.isOpen());
        EXPECT_EQ(t.tab(), c.shown);
        EXPECT_EQ(spy.count(), 1) << "opening an open toolbox still notifies";
    }
}

TEST(ToolboxController, CloseAndToggle) {
    ToolboxController t;
    QSignalSpy spy(&t, &ToolboxController::changed);
    t.close();
    EXPECT_EQ(spy.count(), 1) << "closing a closed toolbox notifies";
    t.toggle();
    EXPECT_TRUE(t.isOpen());
    t.toggle();
    EXPECT_FALSE(t.isOpen());
    EXPECT_EQ(spy.count(), 3);
}

TEST(ToolboxController, SwitchTabIgnoresOutOfRangeAndTheCurrentTab) {
    ToolboxController t;
    t.switchTab(1);
    QSignalSpy spy(&t, &ToolboxController::changed);
    for (int tab : {5, -1, 1}) t.switchTab(tab);
    EXPECT_EQ(t.tab(), 1);
    EXPECT_EQ(spy.count(), 0);
    t.switchTab(4);
    EXPECT_EQ(t.tab(), 4);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(t.isOpen()) << "a tab change does not open the toolbox";
}

TEST(ToolboxController, InitFromSettingsIsSilent) {
    ToolboxController t;
    QSignalSpy spy(&t, &ToolboxController::changed);
    t.initFromSettings(true, 9);
    EXPECT_EQ(t.tab(), 4);
    EXPECT_TRUE(t.introShown());
    EXPECT_FALSE(t.isOpen());
    t.initFromSettings(false, -3);
    EXPECT_EQ(t.tab(), 0);
    EXPECT_EQ(spy.count(), 0);
}

TEST(ToolboxController, MarkIntroShownNotifiesOnce) {
    ToolboxController t;
    QSignalSpy spy(&t, &ToolboxController::changed);
    t.markIntroShown();
    t.markIntroShown();
    EXPECT_TRUE(t.introShown());
    EXPECT_EQ(spy.count(), 1);
}

TEST(ToolboxController, OpenLinksAndPropertiesNotifyOnce) {
    ToolboxController t;
    QSignalSpy spy(&t, &ToolboxController::changed);
    t.openLinks();
    EXPECT_TRUE(t.isOpen());
    EXPECT_EQ(t.tab(), ToolboxController::linksTab);
    EXPECT_EQ(t.linksSegment(), 0);
    EXPECT_EQ(spy.count(), 1);
    t.openProperties();
    EXPECT_EQ(t.tab(), ToolboxController::propertiesTab);
    EXPECT_EQ(spy.count(), 2);
}

// Mend: the pane closed the toolbox whenever it was under 500 wide, so the
// full-width drawer of a narrow pane could never be opened.
TEST(ToolboxController, APaneNarrowingPast500ClosesTheToolboxButANarrowPaneKeepsOneOpened) {
    ToolboxController t;
    t.paneLaidOut(420);
    t.open();
    t.paneLaidOut(430);
    EXPECT_TRUE(t.isOpen());  // opened while narrow: it fills the pane
    t.paneLaidOut(800);
    t.paneLaidOut(500);
    EXPECT_TRUE(t.isOpen());
    t.paneLaidOut(499);
    EXPECT_FALSE(t.isOpen());
    t.paneLaidOut(300);
    t.open();
    t.paneLaidOut(250);
    EXPECT_TRUE(t.isOpen());
}

}  // namespace
