#include "app/home_page/explorer/explorer_state.h"
#include "app/home_page/home_page_state.h"
#include "app/home_page/layout/home_layout.h"
#include "app/home_page/layout/home_layout_calendar.h"
#include "app/home_page/layout/home_layout_frame.h"
#include "app/home_page/layout/home_layout_prefs.h"
#include "app/home_page/layout/home_layout_tag_tree.h"
#include "app/home_page/layout/home_layout_tag_views.h"
#include "app/home_page/layout/home_layout_welcome.h"
#include "app/home_page/layout/layout_rules.h"
#include "app/home_page/layout/tag_filter_section.h"
#include "app/home_page/library/home_page_library.h"
#include "core/tags/tag_service.h"
#include "models/note_model.h"
#include "support/coro.h"
#include "support/home_page_fixture.h"
#include "support/shell_doubles.h"
#include "support/time_zone.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <ctime>

using namespace shell_test;
using namespace std::chrono_literals;
namespace lr = layout_rules;

namespace {

void spin() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class HomeLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A store of this test's own: the tag uses an earlier test recorded
        // would count here.
        TagServiceV2::setInstance(&tags);
        app = shell_test::loadedApp(file.store, timers);
        page = std::make_unique<HomePageState>(*app, shell_test::pageServices(timers, &window));
        layout = page->part<HomeLayout>();
        explorer = page->part<ExplorerState>();
    }
    void TearDown() override {
        drainPendingWork([this] { file.store.waitForIdle(); });
        page.reset();
        app.reset();
        TagServiceV2::setInstance(nullptr);
    }

    // A note updated at `updatedMs` (also its creation time unless given).
    std::shared_ptr<NoteEntry> note(const QString& title, qint64 updatedMs, bool pinned = false,
                                    std::optional<qint64> createdMs = std::nullopt, const QString& body = {}) {
        NoteMeta meta(title);
        meta.pinned = pinned;
        meta.updatedMs = updatedMs;
        meta.createdMs = createdMs ? createdMs : std::optional<qint64>(updatedMs);
        return std::make_shared<NoteEntry>(QStringLiteral("/v/notes/%1.md.enc").arg(title), meta, body);
    }
    void openVault(QList<std::shared_ptr<NoteEntry>> notes) {
        page->setVaultFolder(QStringLiteral("/v"));
        page->setListedNotes(std::move(notes));
        layout->refreshLists();
    }
    QStringList titles() const {
        QStringList out;
        for (const auto& n : layout->titles()->notes()) out << n->title();
        return out;
    }
    // "navPrefs" as the settings file holds it once `until` accepts it (the
    // saves run on the store's worker), or as it is after 3 s, failing the test.
    Json navPrefsOnDisk(const std::function<bool(const Json&)>& until = [](const Json& p) { return !p.is_null(); }) {
        Json prefs;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const Json all = file.read();
            auto ui = all.find("ui_editor");
            prefs = ui != all.end() && ui->contains("navPrefs") ? (*ui)["navPrefs"] : Json();
            return until(prefs);
        }, 3000)) << "the settings file never held the asked preferences";
        return prefs;
    }

    TagServiceV2 tags;
    SettingsFile file;
    FakeWindow window;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<NotesApp> app;
    std::unique_ptr<HomePageState> page;
    HomeLayout* layout = nullptr;
    ExplorerState* explorer = nullptr;
};

}  // namespace

TEST(LayoutRules, SearchStatusLine) {
    setInterfaceChinese(false);
    EXPECT_EQ(lr::searchStatusText(3, 2), "Keyword search: 3  ·  Semantic search (AI): 2");
    EXPECT_EQ(lr::searchStatusText(0, 4), "4 semantic results");
    setInterfaceChinese(true);
    EXPECT_EQ(lr::searchStatusText(3, 2), "关键词搜索: 3  ·  语义搜索 (AI): 2");
    EXPECT_EQ(lr::searchStatusText(0, 4), "4 个语义匹配");
    setInterfaceChinese(false);
}

TEST(LayoutRules, ListTopInset) {
    struct Case {
        const char* what;
        lr::TopInsetInputs in;
        double inset;
    };
    const auto with = [](auto change) {
        lr::TopInsetInputs in;
        change(in);
        return in;
    };
    const Case cases[] = {
        {"collapsed focus stack, short area", with([](auto& i) { i.measuredAreaHeight = 30; }), 64},
        {"expanded focus stack of 100 px", with([](auto& i) { i.focusStackCollapsed = false; i.measuredAreaHeight = 100; }), 108},
        {"expanded focus stack of 40 px", with([](auto& i) { i.focusStackCollapsed = false; i.measuredAreaHeight = 40; }), 64},
        {"welcome panel expanded, 300 px",
         with([](auto& i) { i.welcomePanelEnabled = true; i.welcomePanelExpanded = true; i.measuredAreaHeight = 300; }), 308},
        {"welcome panel enabled but folded", with([](auto& i) { i.welcomePanelEnabled = true; i.measuredAreaHeight = 300; }), 64},
        {"calendar activity", with([](auto& i) { i.activity = ActivityItem::calendar; }), 0},
        {"filter view", with([](auto& i) { i.subView = ExplorerSubView::filter; }), 0},
        {"search bar hidden", with([](auto& i) { i.searchBarHidden = true; i.focusStackCollapsed = false; i.measuredAreaHeight = 100; }), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(lr::listTopInset(c.in), c.inset) << c.what;
}

TEST_F(HomeLayoutTest, AMeasuredHeightMovesTheInsetOnlyWhenItChangesByMoreThanOnePixel) {
    layout->setWelcomeFocus(false, false, /*focusStackCollapsed=*/false);
    layout->measuredWelcomeFocusHeight(100);
    EXPECT_EQ(layout->listTopInset(), 108);
    QSignalSpy moved(layout, &HomeLayout::listTopInsetChanged);
    layout->measuredWelcomeFocusHeight(101);
    layout->measuredWelcomeFocusHeight(99.5);
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(layout->welcomeFocusHeight(), 100);
    layout->measuredWelcomeFocusHeight(101.5);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(layout->listTopInset(), 109.5);
}

TEST(LayoutRules, ViewChoice) {
    using V = lr::ListView;
    struct Case {
        bool vault;
        ListMode mode;
        NavDimension dim;
        TagSubView tags;
        V view;
    };
    const auto H = TagSubView::hierarchy;
    const Case cases[] = {
        {false, ListMode::titles, NavDimension::all, H, V::vaultGate},
        {false, ListMode::calendar, NavDimension::time, H, V::vaultGate},
        {true, ListMode::calendar, NavDimension::tags, H, V::calendar},
        {true, ListMode::dateTree, NavDimension::tags, H, V::dateTree},
        {true, ListMode::agenda, NavDimension::tags, H, V::agenda},
        {true, ListMode::titles, NavDimension::tags, TagSubView::usage, V::tagUsage},
        {true, ListMode::titles, NavDimension::tags, TagSubView::facet, V::tagFacet},
        {true, ListMode::tagTree, NavDimension::tags, H, V::tagTreeOfDimension},
        {true, ListMode::tagTree, NavDimension::all, H, V::tagTree},
        {true, ListMode::topicBoard, NavDimension::topics, H, V::topicBoard},
        {true, ListMode::topicTimeline, NavDimension::topics, H, V::topicTimeline},
        {true, ListMode::topicBoard, NavDimension::all, H, V::flat},
        {true, ListMode::topicTimeline, NavDimension::time, H, V::flat},
        {true, ListMode::titles, NavDimension::all, H, V::titles},
        {true, ListMode::cardGrid, NavDimension::all, H, V::cardGrid},
        {true, ListMode::flat, NavDimension::all, H, V::flat},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lr::chooseListView(c.vault, c.mode, c.dim, c.tags), c.view)
            << listModeName(c.mode).toStdString() << " in " << navDimensionName(c.dim).toStdString();
    }
}

TEST_F(HomeLayoutTest, ViewsThatAreNotBuiltFallBackToTheTitlesListAndAreNotOffered) {
    openVault({});
    EXPECT_EQ(layout->listViewName(), "titles");
    layout->switchToListMode(ListMode::flat);
    EXPECT_EQ(layout->listViewName(), "flat");
    layout->switchToListMode(ListMode::cardGrid);
    EXPECT_EQ(layout->listViewName(), "cardGrid");
    layout->switchToListMode(ListMode::dateTree);
    EXPECT_EQ(layout->listViewName(), "dateTree");
    layout->switchToListMode(ListMode::cardGrid);
    layout->switchToDimension(NavDimension::time);
    EXPECT_EQ(layout->listModeText(), "calendar");
    EXPECT_EQ(layout->listViewName(), "calendar");
    // The time dimension offers the calendar and the agenda, each its own view.
    ASSERT_EQ(layout->headerModes().size(), 2);
    EXPECT_EQ(layout->headerModes()[0].toMap().value("mode").toString(), "calendar");
    EXPECT_EQ(layout->headerModes()[1].toMap().value("mode").toString(), "agenda");
    layout->switchToListMode(ListMode::agenda);
    EXPECT_EQ(layout->listViewName(), "agenda");
    // The header offers only tabs whose view exists.
    layout->switchToDimension(NavDimension::all);
    EXPECT_EQ(layout->listModeText(), "cardGrid") << "the mode chosen for a dimension is remembered";
    const QVariantList tabs = layout->headerModes();
    ASSERT_EQ(tabs.size(), 3);
    EXPECT_EQ(tabs[0].toMap().value("mode").toString(), "titles");
    EXPECT_EQ(tabs[1].toMap().value("mode").toString(), "cardGrid");
    EXPECT_EQ(tabs[2].toMap().value("mode").toString(), "dateTree");
    EXPECT_EQ(tabs[1].toMap().value("label").toString(), "Cards");
    EXPECT_TRUE(tabs[1].toMap().value("selected").toBool());
    EXPECT_EQ(lr::allowedModesFor(NavDimension::topics), (QList<ListMode>{ListMode::topicBoard, ListMode::topicTimeline}));
    EXPECT_TRUE(lr::allowedModesFor(NavDimension::tags).isEmpty());
    page->setVaultFolder(std::nullopt);
    EXPECT_EQ(layout->listViewName(), "gate");
}

TEST(LayoutRules, DateKeys) {
    const qint64 march7 = QDateTime(QDate(2024, 3, 7), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
    {
        ScopedTimeZone east("Asia/Shanghai");
        EXPECT_EQ(lr::dateKey(std::nullopt, std::nullopt), "1970-01-01");
        EXPECT_EQ(lr::dateKey(std::nullopt, march7), "2024-03-07");
        EXPECT_EQ(lr::dateKey(march7, march7 + 40LL * 86400000), "2024-03-07") << "created wins over updated";
        // 20:00 UTC is already the next day in Shanghai.
        EXPECT_EQ(lr::dateKey(march7 + 8LL * 3600000, std::nullopt), "2024-03-08");
    }
    {
        ScopedTimeZone west("America/New_York");
        EXPECT_EQ(lr::dateKey(std::nullopt, std::nullopt), "1969-12-31");
    }
    EXPECT_EQ(lr::dateKey(QDateTime(QDate(987, 1, 2), QTime(12, 0)).toMSecsSinceEpoch(), std::nullopt), "987-01-02");
}

TEST_F(HomeLayoutTest, TitleOrderPutsHigherScoresFirstThenPinnedThenTheUsersSort) {
    openVault({note("alpha", 1000), note("beta alpha", 3000), note("gamma", 2000, /*pinned=*/true),
               note("alpha alpha", 500), note("delta", 4000)});
    EXPECT_EQ(titles(), (QStringList{"gamma", "delta", "beta alpha", "alpha", "alpha alpha"}));

    explorer->setSearchText(QStringLiteral("  ALPHA "));
    layout->refreshLists();
    EXPECT_EQ(titles(), (QStringList{"alpha alpha", "beta alpha", "alpha"}))
        << "two hits before one; equal scores by the newest change";

    // Equal scores: the pinned note first, whatever the sort says.
    openVault({note("one x", 5000), note("two x", 1000, /*pinned=*/true), note("three x", 9000)});
    explorer->setSearchText(QStringLiteral("x"));
    layout->refreshLists();
    // The pin weight also raises the pinned note's score; take it out to see the tie rule.
    page->setPageSettings([&] {
        AppSettings s = page->pageSettings();
        s.searchWeightPin = 0;
        return s;
    }());
    layout->refreshLists();
    EXPECT_EQ(titles(), (QStringList{"two x", "three x", "one x"}));
    explorer->setSortBy(NoteSortBy::title);
    layout->refreshLists();
    EXPECT_EQ(titles(), (QStringList{"two x", "one x", "three x"}));
    explorer->setSortBy(NoteSortBy::created);
    layout->refreshLists();
    EXPECT_EQ(titles(), (QStringList{"two x", "three x", "one x"}));
}

TEST_F(HomeLayoutTest, EscapeClearsTheSearchThenClosesTheFilterViewThenDoesNothing) {
    openVault({note("a", 1), note("b", 2)});
    layout->toggleFilterView();
    explorer->setSearchText(QStringLiteral("a"));
    QSignalSpy focus(layout, &HomeLayout::searchFocusDropped);

    EXPECT_EQ(layout->exitExplorerFilter(), "search");
    EXPECT_EQ(explorer->searchText(), "");
    EXPECT_EQ(layout->explorerSubViewName(), "filter");
    EXPECT_EQ(focus.count(), 1);
    EXPECT_EQ(titles().size(), 2) << "clearing refilters at once";

    EXPECT_EQ(layout->exitExplorerFilter(), "filter");
    EXPECT_EQ(layout->explorerSubViewName(), "main");
    EXPECT_EQ(layout->exitExplorerFilter(), "");
    EXPECT_EQ(layout->explorerSubViewName(), "main");
}

TEST_F(HomeLayoutTest, ActivitySelection) {
    openVault({});
    // Re-choosing the current activity of the current dimension toggles the sidebar.
    layout->selectActivity(ActivityItem::library);
    EXPECT_TRUE(layout->frame()->sidebarCollapsed());
    layout->selectActivity(ActivityItem::library);
    EXPECT_FALSE(layout->frame()->sidebarCollapsed());

    // From the calendar the filter view moves to the library but keeps the time dimension;
    // choosing Library then is a new choice, not a toggle.
    layout->selectActivity(ActivityItem::calendar);
    EXPECT_EQ(layout->navDimensionText(), "time");
    layout->toggleFilterView();
    EXPECT_EQ(layout->activityName(), "library");
    EXPECT_EQ(layout->navDimensionText(), "time");
    layout->frame()->setSidebarCollapsed(true);
    layout->selectActivity(ActivityItem::library);
    EXPECT_FALSE(layout->frame()->sidebarCollapsed());
    EXPECT_EQ(layout->navDimensionText(), "all");
    EXPECT_EQ(layout->explorerSubViewName(), "main");

    // Graph opens its page and changes nothing else.
    int graphOpened = 0;
    layout->setOpenGraphView([&] { ++graphOpened; });
    layout->toggleFilterView();
    layout->frame()->setSidebarCollapsed(true);
    layout->selectActivity(ActivityItem::graph);
    EXPECT_EQ(graphOpened, 1);
    EXPECT_EQ(layout->activityName(), "library");
    EXPECT_TRUE(layout->frame()->sidebarCollapsed());
    EXPECT_EQ(layout->explorerSubViewName(), "filter");

    const Json prefs = navPrefsOnDisk([](const Json& p) { return p.is_object() && p.value("lastDimension", "") == "all"; });
    ASSERT_TRUE(prefs.is_object());
    EXPECT_EQ(prefs.value("lastActivity", ""), "library");
    EXPECT_EQ(prefs.value("lastDimension", ""), "all");
}

TEST_F(HomeLayoutTest, TheSidebarWidthStaysWithinItsBoundsAndIsSavedAtTheEndOfADrag) {
    EXPECT_EQ(lr::clampSidebarWidth(100), 240);
    EXPECT_EQ(lr::clampSidebarWidth(5000), 800);
    const double start = layout->frame()->sidebarWidth();
    layout->frame()->sidebarDragUpdate(40);
    EXPECT_EQ(layout->frame()->sidebarWidth(), start + 40);
    layout->frame()->sidebarDragUpdate(-2000);
    EXPECT_EQ(layout->frame()->sidebarWidth(), 240);
    layout->frame()->sidebarDragUpdate(2000);
    EXPECT_EQ(layout->frame()->sidebarWidth(), 800);
    layout->frame()->sidebarDragUpdate(-150);
    spin();
    QTest::qWait(100);
    EXPECT_TRUE(file.read().value("ui_editor", Json::object()).value("navPrefs", Json()).is_null())
        << "drag updates write nothing";
    layout->frame()->sidebarDragEnd();
    const Json afterDrag = navPrefsOnDisk();
    ASSERT_TRUE(afterDrag.is_object());
    EXPECT_EQ(afterDrag.value("sidebarWidth", 0.0), 650.0);

    // A stored width out of range comes back clamped; keys of other concerns are kept.
    Json stored = {{"sidebarWidth", 5000}, {"sidebarCollapsed", true}, {"toolboxOpen", true},
                   {"viewPrefs", {{"all", "flat"}, {"time", "agenda"}}}, {"lastDimension", "all"}};
    layout->prefs()->applyNavPrefs(stored);
    EXPECT_EQ(layout->frame()->sidebarWidth(), 800);
    EXPECT_TRUE(layout->frame()->sidebarCollapsed());
    EXPECT_EQ(layout->listModeText(), "flat");
    layout->frame()->sidebarDragEnd();
    const Json saved = navPrefsOnDisk([](const Json& p) { return p.is_object() && p.value("sidebarWidth", 0.0) == 800.0; });
    ASSERT_TRUE(saved.is_object());
    EXPECT_EQ(saved.value("toolboxOpen", false), true);
    EXPECT_EQ(saved["viewPrefs"].value("time", ""), "agenda");
}

TEST_F(HomeLayoutTest, NavigationPreferencesAreReadAtStart) {
    file.write({{"ui_editor",
                 {{"navPrefs",
                   {{"lastActivity", "library"}, {"lastDimension", "all"}, {"viewPrefs", {{"all", "flat"}}},
                    {"searchBarHidden", true}, {"sidebarWidth", 120}}}}}});
    runSync(layout->prefs()->loadNavPrefs());
    EXPECT_EQ(layout->listModeText(), "flat");
    EXPECT_TRUE(layout->searchBarHidden());
    EXPECT_EQ(layout->frame()->sidebarWidth(), 240);

    // A wrongly typed value ends the reading there: what came before it
    // applies, what follows keeps its value.
    layout->prefs()->applyNavPrefs({{"lastActivity", "library"}, {"viewPrefs", {{"all", "titles"}}},
                           {"quickFilterExpanded", "yes"}, {"searchBarHidden", false}});
    EXPECT_EQ(layout->listModeText(), "titles");
    EXPECT_TRUE(layout->searchBarHidden());
}

// The toolbox's open flag and tab as jq reads them from the settings file.
TEST_F(HomeLayoutTest, ToolboxOpenAndTabAreKeptInNavPrefs) {
    layout->prefs()->applyNavPrefs({{"toolboxTab", 3.7}, {"toolboxOpen", true}});
    EXPECT_EQ(page->pageSettings().toolboxLastTab, 3) << "a numeric tab becomes the panes' starting tab";
    EXPECT_TRUE(layout->prefs()->toolboxOpen());
    layout->prefs()->recordToolboxOpen(true);  // unchanged: nothing written
    layout->prefs()->recordToolboxOpen(false);
    auto jq = [&](const char* filter) {
        QProcess p;
        p.start(QStringLiteral("jq"), {QStringLiteral("-c"), QString::fromLatin1(filter), file.store.filePath()});
        EXPECT_TRUE(p.waitForFinished(10000));
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    QString saved;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        saved = jq("[.ui_editor.navPrefs.toolboxOpen, .ui_editor.navPrefs.toolboxTab]");
        return saved == "[false,3]";
    }, 3000)) << saved.toStdString();
    layout->prefs()->applyNavPrefs({{"toolboxTab", 12}});
    EXPECT_EQ(page->pageSettings().toolboxLastTab, 4);
    EXPECT_FALSE(layout->prefs()->toolboxOpen());
}

TEST(LayoutRules, WidthClassPaneReleaseAndSwipes) {
    EXPECT_TRUE(lr::isWide(635));
    EXPECT_FALSE(lr::isWide(634.9));
    EXPECT_TRUE(lr::listPaneStaysOpen(0.6, 0));
    EXPECT_FALSE(lr::listPaneStaysOpen(0.59, 0));
    EXPECT_TRUE(lr::listPaneStaysOpen(0.9, -300));
    EXPECT_FALSE(lr::listPaneStaysOpen(0.9, -300.5)) << "a fast fling to the left closes";
    EXPECT_TRUE(lr::leftEdgeSwipeStart(39.9));
    EXPECT_FALSE(lr::leftEdgeSwipeStart(40));
    EXPECT_TRUE(lr::rightEdgeSwipeStart(346, 400, false));
    EXPECT_FALSE(lr::rightEdgeSwipeStart(345, 400, false));
    EXPECT_FALSE(lr::rightEdgeSwipeStart(390, 400, /*penMode=*/true));
    EXPECT_EQ(lr::edgeSwipeEnd(true, false, 301, 0.1), lr::SwipeEnd::openList);
    EXPECT_EQ(lr::edgeSwipeEnd(true, false, 0, 0.41), lr::SwipeEnd::openList);
    EXPECT_EQ(lr::edgeSwipeEnd(true, false, 300, 0.4), lr::SwipeEnd::closeList);
    EXPECT_EQ(lr::edgeSwipeEnd(false, true, -201, 0), lr::SwipeEnd::toggleToolbox);
    EXPECT_EQ(lr::edgeSwipeEnd(false, true, -200, 0), lr::SwipeEnd::closeList);
    EXPECT_EQ(lr::scrimOpacity(0), 0);
    EXPECT_EQ(lr::scrimOpacity(0.002), 0) << "0.0007 is too faint to draw";
    EXPECT_DOUBLE_EQ(lr::scrimOpacity(1), 0.35);
}

TEST_F(HomeLayoutTest, NarrowFrameCollapsesOnceAndTheListPaneFollowsItsRelease) {
    EXPECT_FALSE(layout->frame()->sidebarCollapsed());
    layout->frame()->frameLaidOut(635);
    EXPECT_FALSE(layout->frame()->narrowLayout());
    layout->frame()->frameLaidOut(634.9);
    EXPECT_TRUE(layout->frame()->narrowLayout());
    EXPECT_TRUE(layout->frame()->sidebarCollapsed()) << "the narrow frame starts with the editor in front";
    layout->frame()->frameLaidOut(1200);
    EXPECT_FALSE(layout->frame()->narrowLayout());
    EXPECT_TRUE(layout->frame()->sidebarCollapsed()) << "growing again keeps the collapsed state";

    layout->frame()->frameLaidOut(400);
    layout->frame()->setSidebarCollapsed(false);
    EXPECT_TRUE(layout->frame()->listPaneReleased(0.6, 0));
    EXPECT_FALSE(layout->frame()->sidebarCollapsed());
    EXPECT_FALSE(layout->frame()->listPaneReleased(0.59, 0));
    EXPECT_TRUE(layout->frame()->sidebarCollapsed());

    // New Note brings the editor pane to the front before the note is made.
    int made = 0;
    bool collapsedWhenMade = false;
    explorer->setNewNoteFlow([&] {
        ++made;
        collapsedWhenMade = layout->frame()->sidebarCollapsed();
    });
    layout->frame()->setSidebarCollapsed(false);
    layout->newNote();
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(collapsedWhenMade);
}

TEST_F(HomeLayoutTest, OpeningANoteCollapsesTheSidebarBelow684) {
    openVault({note("a", 1)});
    int opened = 0;
    layout->setOpenNoteFlow([&](std::shared_ptr<NoteEntry>) { ++opened; });
    const QString file = QStringLiteral("/v/notes/a.md.enc");
    struct Case {
        double width;
        bool collapses;
    };
    // 683.9 is wide (from 635) yet still too narrow for list and editor.
    for (const Case c : {Case{1200, false}, Case{684, false}, Case{683.9, true}, Case{640, true}, Case{500, true}}) {
        layout->frame()->frameLaidOut(c.width);
        layout->frame()->setSidebarCollapsed(false);
        layout->openNote(file);
        EXPECT_EQ(layout->frame()->sidebarCollapsed(), c.collapses) << c.width;
    }
    EXPECT_EQ(opened, 5);
    layout->frame()->setSidebarCollapsed(false);
    layout->openNote(QStringLiteral("/v/notes/missing.md.enc"));
    EXPECT_FALSE(layout->frame()->sidebarCollapsed()) << "a row whose note is gone opens nothing and moves nothing";
}

TEST_F(HomeLayoutTest, FilterBadgeAndPanelHeight) {
    openVault({note("a", 1, true), note("b", 2)});
    EXPECT_EQ(explorer->activeFilterDimensionCount(), 0);
    explorer->setPinnedOnly(true);
    EXPECT_EQ(explorer->activeFilterDimensionCount(), 1);
    explorer->setShowHidden(true);
    EXPECT_EQ(explorer->activeFilterDimensionCount(), 1) << "the options group counts once";
    explorer->setTagFilter({QStringLiteral("work")});
    EXPECT_EQ(explorer->activeFilterDimensionCount(), 2);
    layout->toggleFilterView();
    explorer->clearAllFilters();
    EXPECT_EQ(explorer->activeFilterDimensionCount(), 0);
    EXPECT_EQ(layout->explorerSubViewName(), "filter") << "clearing keeps the filter view open";

    EXPECT_EQ(lr::filterPanelMaxHeight(400), 280);
    EXPECT_EQ(lr::filterPanelMaxHeight(800), 360);
    EXPECT_EQ(lr::filterPanelMaxHeight(2000), 420);
    EXPECT_TRUE(lr::headerCompact(479.9));
    EXPECT_FALSE(lr::headerCompact(480));
    EXPECT_TRUE(lr::sortButtonShown(ListMode::flat));
    EXPECT_FALSE(lr::sortButtonShown(ListMode::dateTree));
}

// The search dialog's Save hands new weights to the app; a search that is
// showing takes the new order at once, as the running app wires it.
TEST_F(HomeLayoutTest, SavedSearchWeightsReSortTheSearchThatIsShowing) {
    openVault({note("apple", 1000), note("orchard", 2000, false, std::nullopt, "apple pie and apple tart")});
    QObject::connect(app.get(), &NotesApp::settingsChanged, page.get(),
                     [this](const AppSettings& previous) { page->didUpdateWidget(previous); });
    explorer->setSearchText(QStringLiteral("apple"));
    layout->refreshLists();
    ASSERT_EQ(titles(), (QStringList{"apple", "orchard"})) << "a title hit weighs 5, a body hit 1";

    app->updateWeights(0, 3, 8, 0.5);
    QCoreApplication::processEvents();
    EXPECT_EQ(titles(), (QStringList{"orchard", "apple"})) << "the body now weighs most";

    // Without a search the weights change no order.
    explorer->setSearchText(QString());
    layout->refreshLists();
    const QStringList unsearched = titles();
    app->updateWeights(5, 3, 1, 0.5);
    QCoreApplication::processEvents();
    EXPECT_EQ(titles(), unsearched);
}

TEST_F(HomeLayoutTest, SearchCounter) {
    EXPECT_EQ(lr::searchCounterText(99), "99");
    EXPECT_EQ(lr::searchCounterText(100), "99+");
    EXPECT_EQ(lr::searchCounterText(0), "0");

    QList<std::shared_ptr<NoteEntry>> notes;
    for (int i = 0; i < 120; ++i) notes << note(QStringLiteral("note %1").arg(i), i, false, std::nullopt, i < 99 ? "kiwi" : "");
    openVault(notes);
    layout->setSearchText(QStringLiteral("kiwi"));
    EXPECT_EQ(layout->searchMatches(), 99);
    EXPECT_EQ(layout->searchCounter(), "99");
    layout->setSearchText(QStringLiteral("note"));
    EXPECT_EQ(layout->searchCounter(), "99+");
    layout->setSearchText(QStringLiteral("durian"));
    EXPECT_EQ(layout->searchMatches(), 0);
    EXPECT_EQ(layout->searchCounter(), "0");
    // Spaces only: the field is not empty, so the counter counts every note.
    layout->setSearchText(QStringLiteral("   "));
    EXPECT_EQ(layout->searchMatches(), 120);
}

TEST_F(HomeLayoutTest, TheListRefiltersTwoHundredMillisecondsAfterTheLastKeystroke) {
    openVault({note("apple", 1), note("banana", 2)});
    layout->setSearchText(QStringLiteral("ap"));
    timers->advance(150ms);
    layout->setSearchText(QStringLiteral("app"));
    timers->advance(150ms);
    EXPECT_EQ(titles().size(), 2) << "still typing";
    timers->advance(50ms);
    EXPECT_EQ(titles(), (QStringList{"apple"}));
}

TEST_F(HomeLayoutTest, FlatListGroupsByDayNewestFirstClosedUntilTapped) {
    ScopedTimeZone utc("UTC");
    const qint64 day = 86400000;
    const qint64 d1 = QDateTime(QDate(2024, 3, 7), QTime(9, 0), Qt::UTC).toMSecsSinceEpoch();
    openVault({note("old", d1), note("new", d1 + day), note("newer", d1 + day + 3600000), note("pin", d1, true)});
    layout->switchToListMode(ListMode::flat);
    layout->refreshLists();
    const auto kinds = [&] {
        QStringList out;
        for (int r = 0; r < layout->flat()->rowCount(); ++r) {
            const QModelIndex i = layout->flat()->index(r);
            const QString kind = i.data(FlatListModel::KindRole).toString();
            out << (kind == "day" ? i.data(FlatListModel::KeyRole).toString() : kind == "pinnedHeader" ? kind
                                                                                                        : i.data(tile_roles::TitleRole).toString());
        }
        return out;
    };
    EXPECT_EQ(kinds(), (QStringList{"pinnedHeader", "pin", "2024-03-08", "2024-03-07"}));
    EXPECT_EQ(layout->dateGroupExpansion().value("2024-03-08", true), false) << "a new day is recorded closed";
    layout->toggleDateGroup(QStringLiteral("2024-03-08"));
    EXPECT_EQ(kinds(), (QStringList{"pinnedHeader", "pin", "2024-03-08", "newer", "new", "2024-03-07"}));
    layout->refreshLists();
    EXPECT_EQ(kinds().size(), 6) << "the open day survives a rebuild";
    layout->switchToListMode(ListMode::dateTree);
    layout->switchToListMode(ListMode::flat);
    layout->refreshLists();
    EXPECT_EQ(kinds(), (QStringList{"pinnedHeader", "pin", "2024-03-08", "2024-03-07"})) << "the date tree starts afresh";

    explorer->setPinnedOnly(true);
    layout->refreshLists();
    EXPECT_EQ(kinds(), (QStringList{"pinnedHeader", "pin"}));
    EXPECT_FALSE(layout->flatPinnedOnlyEmpty());
    openVault({note("plain", d1)});
    EXPECT_TRUE(layout->flatPinnedOnlyEmpty()) << "shows \"No pinned notes\"";
}


TEST_F(HomeLayoutTest, TheTagsDimensionShowsTheTagGraphTreeWithItsOwnExpansionAndSortMode) {
    TagServiceV2 store;
    TagServiceV2::setInstance(&store);
    const auto restore = qScopeGuard([] { TagServiceV2::setInstance(nullptr); });
    TagNode work(QStringLiteral("work"), QStringLiteral("work"));
    work.sortOrder = 200;
    TagNode home(QStringLiteral("home"), QStringLiteral("home"));
    home.sortOrder = 100;
    TagNode child(QStringLiteral("2024"), QStringLiteral("2024"));
    child.parents = {QStringLiteral("work")};
    store.graph().addTag(work);
    store.graph().addTag(home);
    store.graph().addTag(child);
    auto tagged = [&](const QString& title, QStringList tags, qint64 updated) {
        auto n = note(title, updated);
        n->setTags(tags);
        return n;
    };
    openVault({tagged("plan", {"work", "2024"}, 3000), tagged("memo", {"work"}, 2000), tagged("cake", {"home"}, 1000)});
    layout->selectActivity(ActivityItem::tags);
    layout->refreshLists();
    EXPECT_EQ(layout->listViewName(), "tagTree");
    const QVariantList tabs = layout->tagSubViews();
    ASSERT_EQ(tabs.size(), 3);
    EXPECT_EQ(tabs[0].toMap().value("label").toString(), "Hierarchy");
    EXPECT_EQ(tabs[1].toMap().value("label").toString(), "Category");
    EXPECT_EQ(tabs[2].toMap().value("label").toString(), "Frequent");
    EXPECT_TRUE(tabs[0].toMap().value("selected").toBool());

    const auto rows = [&] {
        QStringList out;
        TagTreeModel* m = layout->tagTreeView()->tagTree();
        for (int r = 0; r < m->rowCount(); ++r) {
            const QModelIndex i = m->index(r);
            out << (i.data(TagTreeModel::KindRole).toString() == "node"
                        ? i.data(TagTreeModel::NameRole).toString() + " " + i.data(TagTreeModel::CountTextRole).toString()
                        : "- " + i.data(tile_roles::TitleRole).toString());
        }
        return out;
    };
    // Custom order by default: home (100) before work (200).
    EXPECT_EQ(rows(), (QStringList{"home 1", "work 1/2"}));
    layout->tagTreeView()->toggleTagNode(QStringLiteral("taggraph:work"));
    EXPECT_EQ(rows(), (QStringList{"home 1", "work 1/2", "- memo", "2024 1"}));
    layout->tagTreeView()->expandTagTreeToLevel(999);
    EXPECT_EQ(rows(), (QStringList{"home 1", "- cake", "work 1/2", "- memo", "2024 1", "- plan"}));
    const QVariantList levels = layout->tagTreeView()->tagTree()->levelItems();
    ASSERT_EQ(levels.size(), 4) << "Collapse All, a divider, levels 1 and 2";
    EXPECT_EQ(levels[3].toMap().value("label").toString(), "Expand 2 levels");
    layout->tagTreeView()->expandTagTreeToLevel(0);
    EXPECT_EQ(rows(), (QStringList{"home 1", "work 1/2"}));

    // The sort button changes the page's copy and writes the settings file now.
    layout->tagTreeView()->setTagSortMode(QStringLiteral("name"));
    EXPECT_EQ(rows(), (QStringList{"home 1", "work 1/2"}));
    layout->tagTreeView()->setTagSortMode(QStringLiteral("usage"));
    EXPECT_EQ(rows(), (QStringList{"work 1/2", "home 1"}));
    EXPECT_EQ(page->pageSettings().tagSortMode, "usage");
    ASSERT_TRUE(QTest::qWaitFor([&] { return file.read().value("app", Json::object()).value("tagSortMode", "") == "usage"; }, 3000));

    // Nothing passes the filters: only the empty state, although the vault has tags.
    openVault({});
    EXPECT_TRUE(layout->tagTreeView()->tagTree()->empty());
}

TEST_F(HomeLayoutTest, TheDateTreeListsPinnedNotesInTheirCardUnlessOnlyPinnedNotesAreShown) {
    ScopedTimeZone utc("UTC");
    const qint64 d1 = QDateTime(QDate(2024, 3, 7), QTime(9, 0), Qt::UTC).toMSecsSinceEpoch();
    openVault({note("plain", d1), note("pin", d1 + 3600000, true)});
    layout->switchToListMode(ListMode::dateTree);
    layout->refreshLists();
    const auto kinds = [&] {
        QStringList out;
        DateTreeModel* m = layout->dateTree();
        for (int r = 0; r < m->rowCount(); ++r) {
            const QModelIndex i = m->index(r);
            const QString kind = i.data(DateTreeModel::KindRole).toString();
            out << (kind == "note" || kind == "pinnedNote" ? i.data(tile_roles::TitleRole).toString()
                                                           : kind + ":" + i.data(DateTreeModel::LabelRole).toString());
        }
        return out;
    };
    EXPECT_EQ(kinds(), (QStringList{"pinnedHeader:", "pin", "year:2024"}));
    layout->toggleDateTreeRow(QStringLiteral("Y2024"));
    layout->toggleDateTreeRow(QStringLiteral("Y2024-M3"));
    layout->toggleDateTreeRow(QStringLiteral("D2024-03-07"));
    EXPECT_EQ(kinds(), (QStringList{"pinnedHeader:", "pin", "year:2024", "month:Total 2 notes", "day:07", "pin", "plain"}));
    // The open month's last row carries its gap; nothing else does.
    QList<bool> ends;
    for (int r = 0; r < layout->dateTree()->rowCount(); ++r) {
        ends << layout->dateTree()->index(r).data(DateTreeModel::MonthEndRole).toBool();
    }
    EXPECT_EQ(ends, (QList<bool>{false, false, false, false, false, false, true}));
    // A view switch keeps the rows' state; choosing the tree again starts it closed.
    layout->switchToListMode(ListMode::titles);
    layout->refreshLists();
    EXPECT_EQ(layout->dateTreeExpansion().value(QStringLiteral("D2024-03-07")), true);
    layout->switchToListMode(ListMode::dateTree);
    layout->refreshLists();
    EXPECT_EQ(kinds(), (QStringList{"pinnedHeader:", "pin", "year:2024"}));
    for (const char* key : {"Y2024", "Y2024-M3", "D2024-03-07"}) layout->toggleDateTreeRow(QString::fromLatin1(key));
    EXPECT_EQ(kinds().size(), 7);

    explorer->setPinnedOnly(true);
    layout->refreshLists();
    EXPECT_EQ(kinds(), (QStringList{"year:2024", "month:Total 1 notes", "day:07", "pin"})) << "no card over a pinned-only tree";
    EXPECT_FALSE(layout->flatPinnedOnlyEmpty());
    openVault({note("plain", d1)});
    EXPECT_TRUE(layout->flatPinnedOnlyEmpty()) << "shows only \"No pinned notes\"";
}

// A refresh that lists the same rows changes them in place, so a row's
// press outlives it; other rows reset the list.
TEST_F(HomeLayoutTest, ARefreshChangesTheSameRowsInPlaceAndResetsTheListForOthers) {
    ScopedTimeZone utc("UTC");
    const qint64 d1 = QDateTime(QDate(2024, 3, 7), QTime(9, 0), Qt::UTC).toMSecsSinceEpoch();
    const auto notes = [&] {
        return QList<std::shared_ptr<NoteEntry>>{note(QStringLiteral("pin"), d1 + 7200000, true), note(QStringLiteral("plain"), d1),
                                                 note(QStringLiteral("later"), d1 + 3600000)};
    };
    struct Case {
        ListMode mode;
        std::function<QAbstractItemModel*()> model;
        std::function<void()> open;
    };
    const QList<Case> cases{
        {ListMode::titles, [&] { return layout->titles(); }, [] {}},
        {ListMode::flat, [&] { return layout->flat(); },
         [&] {
             for (const FlatListModel::Group& g : layout->flat()->groups()) layout->toggleDateGroup(g.key);
         }},
        {ListMode::dateTree, [&] { return layout->dateTree(); },
         [&] {
             for (const char* key : {"Y2024", "Y2024-M3", "D2024-03-07"}) layout->toggleDateTreeRow(QString::fromLatin1(key));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        layout->switchToListMode(c.mode);
        openVault(notes());
        c.open();
        QAbstractItemModel* m = c.model();
        const auto shownTitles = [&] {
            QStringList out;
            for (int r = 0; r < m->rowCount(); ++r) {
                const QString t = m->index(r, 0).data(tile_roles::TitleRole).toString();
                if (!t.isEmpty()) out << t;
            }
            return out;
        };
        const QStringList before = shownTitles();
        ASSERT_TRUE(before.contains(QStringLiteral("plain"))) << before.join(',').toStdString();
        QSignalSpy resets(m, &QAbstractItemModel::modelReset);
        QSignalSpy changes(m, &QAbstractItemModel::dataChanged);

        // The same notes read again, one of them retitled in place.
        QList<std::shared_ptr<NoteEntry>> again = notes();
        NoteMeta meta = again[1]->meta();
        meta.title = QStringLiteral("plain, retitled");
        again[1] = std::make_shared<NoteEntry>(again[1]->file(), meta, QString());
        page->setListedNotes(again);
        layout->refreshLists();
        EXPECT_EQ(resets.count(), 0);
        EXPECT_GE(changes.count(), 1);
        QStringList expected = before;
        for (QString& t : expected) {
            if (t == QLatin1String("plain")) t = QStringLiteral("plain, retitled");
        }
        EXPECT_EQ(shownTitles(), expected) << "the rows show the notes as read again";

        // A note more: the rows are others.
        again << note(QStringLiteral("new"), d1 + 60000);
        page->setListedNotes(again);
        layout->refreshLists();
        EXPECT_EQ(resets.count(), 1);
        EXPECT_TRUE(shownTitles().contains(QStringLiteral("new")));
    }
}

TEST_F(HomeLayoutTest, TheTopicsBarOffersTheTopTagsOfTheTitlesListAndTogglesTheTagFilter) {
    auto tagged = [&](const QString& title, QStringList tags) {
        auto n = note(title, 1000);
        n->setTags(tags);
        return n;
    };
    openVault({tagged("a", {"ml", " ai "}), tagged("b", {"ai"}), tagged("c", {})});
    layout->refreshLists();
    EXPECT_TRUE(layout->topicTags().isEmpty()) << "only the topics dimension has the bar";
    layout->selectActivity(ActivityItem::topics);
    layout->refreshLists();
    EXPECT_EQ(layout->listViewName(), "topicBoard");
    // The bar belongs to the title list of the topics dimension.
    layout->switchToListMode(ListMode::titles);
    layout->refreshLists();
    ASSERT_EQ(layout->listViewName(), "titles");
    const auto names = [&] {
        QStringList out;
        for (const QVariant& v : layout->topicTags()) out << v.toMap().value("name").toString() + (v.toMap().value("selected").toBool() ? "*" : "");
        return out;
    };
    EXPECT_EQ(names(), (QStringList{"ai", "ml"}));
    layout->toggleTopicTag(QStringLiteral("ml"), true);
    EXPECT_EQ(explorer->tagFilter(), QStringList{"ml"});
    EXPECT_EQ(names(), (QStringList{"ai", "ml*"})) << "the bar counts the notes the list now shows";
    layout->toggleTopicTag(QStringLiteral("ml"), false);
    EXPECT_TRUE(explorer->tagFilter().isEmpty());
}

TEST_F(HomeLayoutTest, TagViewsNarrowTheListThroughTheTagFilterAndRecordOneUsePerExpansion) {
    auto tagged = [&](const QString& title, QStringList tags, qint64 updated) {
        auto n = note(title, updated);
        n->setTags(tags);
        return n;
    };
    openVault({tagged("plan", {"work", "2024"}, 3000), tagged("memo", {"work"}, 2000), tagged("cake", {"home"}, 1000)});
    layout->selectActivity(ActivityItem::tags);
    layout->setTagSubView(QStringLiteral("facet"));
    EXPECT_EQ(layout->listViewName(), "tagFacet");
    EXPECT_FALSE(layout->tagViews()->tagsEmpty());
    EXPECT_TRUE(layout->tagViews()->tagFilterResults().isEmpty());
    layout->tagViews()->tagFacets()->tapChip(QStringLiteral("work"));
    EXPECT_EQ(explorer->tagFilter(), QStringList{"work"});
    const QVariantMap results = layout->tagViews()->tagFilterResults();
    EXPECT_EQ(results.value("count").toString(), "2 notes");
    QStringList shown;
    for (const QVariant& v : results.value("notes").toList()) shown << v.toMap().value("title").toString();
    EXPECT_EQ(shown, (QStringList{"plan", "memo"}));
    EXPECT_EQ(TagServiceV2::instance().getTagUsageCount(QStringLiteral("work")), 1);
    layout->tagViews()->tagFacets()->tapChip(QStringLiteral("work"));
    EXPECT_TRUE(explorer->tagFilter().isEmpty());

    layout->setTagSubView(QStringLiteral("usage"));
    EXPECT_EQ(layout->listViewName(), "tagUsage");
    layout->tagViews()->tagUsage()->tapChip(QStringLiteral("home"));
    EXPECT_EQ(explorer->tagFilter(), QStringList{"home"});
    EXPECT_EQ(TagServiceV2::instance().getTagUsageCount(QStringLiteral("home")), 1) << "one expansion, one use";
    layout->tagViews()->tagUsage()->tapChip(QStringLiteral("work"));
    EXPECT_EQ(explorer->tagFilter(), QStringList{"work"}) << "the chip expanded before leaves the filter";
    layout->tagViews()->clearTagFilter();
    EXPECT_TRUE(explorer->tagFilter().isEmpty());

    openVault({note("bare", 1000)});
    EXPECT_TRUE(layout->tagViews()->tagsEmpty());
}

TEST_F(HomeLayoutTest, TheBoardsChoiceOfRoleIsKeptOnTheNote) {
    auto n = note("sketch", 1000);
    n->setTags({"work"});
    openVault({n});
    layout->selectActivity(ActivityItem::topics);
    layout->refreshLists();
    ASSERT_EQ(layout->listViewName(), "topicBoard");
    EXPECT_EQ(layout->tagViews()->topicBoard()->topic(), "work");
    layout->tagViews()->topicBoard()->classify(n->file(), QStringLiteral("idea"));
    ASSERT_TRUE(n->meta().aiTopic.has_value());
    EXPECT_EQ(json::str(*n->meta().aiTopic, "role"), "idea");
    EXPECT_TRUE(n->isDirty());
    layout->switchToListMode(ListMode::topicTimeline);
    layout->refreshLists();
    EXPECT_EQ(layout->listViewName(), "topicTimeline");
    EXPECT_EQ(layout->tagViews()->topicTimeline()->topic(), "work");
    EXPECT_EQ(layout->tagViews()->topicTimeline()->groups().size(), 1);
}

TEST_F(HomeLayoutTest, TheFocusStackNarrowsTheListClearsFiltersAndKeepsItsFold) {
    const qint64 now = timers->clock()->nowMs();
    const qint64 day = 24LL * 3600 * 1000;
    openVault({note("today", now), note("pinned", now - 2 * day, true), note("week", now - 3 * day),
               note("old", now - 40 * day)});
    runSync(layout->prefs()->loadNavPrefs());
    layout->welcomeView()->collapseWelcomePanel();
    layout->refreshLists();
    FocusStackModel* stack = layout->welcomeView()->focusStack();
    EXPECT_EQ(stack->form(), "collapsed") << "no stored fold: collapsed";
    EXPECT_TRUE(stack->quickFiltersExpanded());
    EXPECT_EQ(stack->todayCount(), 1);
    EXPECT_EQ(stack->recentCount(), 2);
    EXPECT_EQ(stack->pinnedCount(), 1);
    stack->tapFocus(QStringLiteral("recent7"));
    layout->refreshLists();
    EXPECT_EQ(titles(), (QStringList{"pinned", "week"}));
    EXPECT_EQ(stack->recentCount(), 2) << "the counts ignore the focus filter";
    stack->tapFocus(QStringLiteral("recent7"));
    layout->refreshLists();
    EXPECT_EQ(titles().size(), 4);

    // Quick Today: a date range and the filter view; Clear keeps the focus filter.
    stack->tapFocus(QStringLiteral("pinned"));
    stack->quickToday();
    layout->refreshLists();
    EXPECT_EQ(layout->explorerSubViewName(), "filter");
    EXPECT_EQ(stack->activeFilterCount(), 1);
    explorer->setShowHidden(true);
    layout->refreshLists();
    EXPECT_EQ(stack->activeFilterCount(), 2);
    stack->clearFilters();
    layout->refreshLists();
    EXPECT_EQ(stack->activeFilterCount(), 0);
    EXPECT_FALSE(explorer->hasDateRange());
    EXPECT_EQ(stack->focusFilterName(), "pinned");
    EXPECT_EQ(titles(), QStringList{"pinned"});

    stack->toggleCollapsed();
    layout->refreshLists();
    EXPECT_EQ(stack->form(), "expanded");
    stack->toggleQuickFilters();
    const Json prefs = navPrefsOnDisk([](const Json& p) {
        return p.contains("focusStackCollapsed") && p.value("quickFilterExpanded", true) == false;
    });
    EXPECT_EQ(prefs.value("focusStackCollapsed", true), false);
    EXPECT_EQ(prefs.value("quickFilterExpanded", true), false);
}

TEST_F(HomeLayoutTest, ADayStampReadBeforeTheWindowsFirstFrameIsSavedAfterIt) {
    // The launch reads the settings file after these are read, and a read
    // queues behind every write asked before it.
    page->holdUntilFirstFrame();
    openVault({note("a", timers->clock()->nowMs())});
    runSync(layout->prefs()->loadNavPrefs());
    EXPECT_TRUE(layout->welcomeView()->welcomeShown());
    file.store.waitForIdle();
    EXPECT_TRUE(file.read().value("ui_editor", Json::object()).value("navPrefs", Json()).is_null())
        << "written before the first frame";

    page->firstFrameDrawn();
    layout->firstFrameStep(HomeFrameStep::heavyInit);
    const QString today = timers->clock()->nowLocal().date().toString(Qt::ISODate);
    EXPECT_EQ(json::str(navPrefsOnDisk([](const Json& p) { return p.contains("lastWelcomePanelDate"); }),
                        "lastWelcomePanelDate"),
              today);
}

TEST_F(HomeLayoutTest, TheDaysFirstStartShowsTheWelcomePanelUntilItIsCollapsed) {
    openVault({note("a", timers->clock()->nowMs())});
    runSync(layout->prefs()->loadNavPrefs());
    EXPECT_TRUE(layout->welcomeView()->welcomeShown()) << "a first start has no stored date";
    EXPECT_EQ(layout->welcomeView()->welcome()->todayCount(), 1);
    const QString today = timers->clock()->nowLocal().date().toString(Qt::ISODate);
    EXPECT_EQ(json::str(navPrefsOnDisk([](const Json& p) { return p.contains("lastWelcomePanelDate"); }),
                        "lastWelcomePanelDate"),
              today);
    timers->advance(299s);
    EXPECT_TRUE(layout->welcomeView()->welcomeShown());
    timers->advance(1s);
    EXPECT_FALSE(layout->welcomeView()->welcomeShown()) << "five minutes hide it";
    // The same day again: no panel.
    runSync(layout->prefs()->loadNavPrefs());
    EXPECT_FALSE(layout->welcomeView()->welcomeShown());
    // The next local day brings it back, without a periodic check in between.
    const QDateTime now = timers->clock()->nowLocal();
    timers->advance(std::chrono::milliseconds(now.msecsTo(QDateTime(now.date().addDays(1), QTime(0, 0, 2)))));
    EXPECT_TRUE(layout->welcomeView()->welcomeShown());
    layout->welcomeView()->collapseWelcomePanel();
    EXPECT_FALSE(layout->welcomeView()->welcomeShown());
}

// A launch reads the settings and the navigation preferences at once. The
// day's welcome follows the user's setting whichever read ends first, and
// the setting turned off later puts the focus stack back in its place.
TEST_F(HomeLayoutTest, TheDaysWelcomeFollowsTheSettingWhicheverReadEndsFirst) {
    page.reset();
    app.reset();
    AppSettings off;
    off.enableWelcomePanel = false;
    runSync(file.store.saveApp(off));
    NotesApp::Options o;
    o.settings = &file.store;
    o.timers = timers;
    o.systemPrefersDark = [] { return false; };
    app = std::make_unique<NotesApp>(o);
    page = std::make_unique<HomePageState>(*app, shell_test::pageServices(timers, &window));
    QObject::connect(app.get(), &NotesApp::settingsChanged, page.get(),
                     [this](const AppSettings& previous) { page->didUpdateWidget(previous); });
    layout = page->part<HomeLayout>();
    openVault({note("a", timers->clock()->nowMs())});

    // The preferences' read is asked first, so it ends first.
    QCoro::Task<void> prefs = layout->prefs()->loadNavPrefs();
    runSync(app->loadAppSettings());
    runSync(std::move(prefs));
    EXPECT_FALSE(layout->welcomeView()->welcomeShown()) << "the setting is off";
    EXPECT_NE(layout->welcomeView()->focusStack()->form(), "empty") << "the focus stack is in its place";
    file.store.waitForIdle();
    EXPECT_FALSE(file.read().value("ui_editor", Json::object()).value("navPrefs", Json::object()).contains("lastWelcomePanelDate"))
        << "no day is stamped for a welcome not shown";

    AppSettings on = app->settings();
    on.enableWelcomePanel = true;
    app->updateFullSettings(on);
    EXPECT_FALSE(layout->welcomeView()->welcomeShown()) << "turned on, it waits for the next day";

    // The next start greets the day; turned off while it shows, it goes.
    runSync(layout->prefs()->loadNavPrefs());
    ASSERT_TRUE(layout->welcomeView()->welcomeShown());
    QSignalSpy shown(layout->welcomeView(), &HomeLayoutWelcome::welcomeShownChanged);
    AppSettings offAgain = app->settings();
    offAgain.enableWelcomePanel = false;
    app->updateFullSettings(offAgain);
    EXPECT_FALSE(layout->welcomeView()->welcomeShown());
    EXPECT_EQ(shown.count(), 1) << "the view is told";
    layout->refreshLists();
    EXPECT_NE(layout->welcomeView()->focusStack()->form(), "empty");
}

TEST_F(HomeLayoutTest, TheWelcomePanelSpeaksTheLanguageSwitchedTo) {
    openVault({note("", timers->clock()->nowMs())});
    runSync(layout->prefs()->loadNavPrefs());
    ASSERT_TRUE(layout->welcomeView()->welcomeShown());
    ASSERT_EQ(layout->welcomeView()->welcome()->recentNotes().value(0).toMap().value("title"), "Untitled");
    const auto restore = qScopeGuard([&] {
        AppSettings en = app->settings();
        en.locale = QStringLiteral("en");
        app->updateFullSettings(en);
    });
    QSignalSpy changed(layout->welcomeView()->welcome(), &WelcomePanelModel::changed);
    AppSettings zh = app->settings();
    zh.locale = QStringLiteral("zh");
    app->updateFullSettings(zh);
    // The view re-reads the panel only when it says it changed.
    ASSERT_TRUE(changed.wait(1000)) << "the panel was told of the switch";
    EXPECT_EQ(layout->welcomeView()->welcome()->recentNotes().value(0).toMap().value("title"), QStringLiteral("无标题"));
    EXPECT_EQ(layout->welcomeView()->welcome()->greeting(), welcome::greeting(timers->clock()->nowLocal().time().hour()));
    EXPECT_TRUE(interfaceIsChinese());
}

TEST_F(HomeLayoutTest, TheCalendarMonthRollsOverTheYearAndItsFiltersAreSaved) {
    timers->clock()->setMs(QDateTime(QDate(2025, 12, 10), QTime(9, 0)).toMSecsSinceEpoch());
    openVault({note("a", timers->clock()->nowMs())});
    layout->selectActivity(ActivityItem::calendar);
    layout->refreshLists();
    EXPECT_EQ(layout->listView(), lr::ListView::calendar);
    EXPECT_EQ(layout->calendarView()->calendarMonth(), QDate(2025, 12, 1));
    EXPECT_EQ(layout->calendarView()->calendar()->shownKey(), "2025-12-10");

    layout->calendarView()->calendarSelectDay(QStringLiteral("2025-12-31"));
    layout->calendarView()->calendarStepMonth(1);
    EXPECT_EQ(layout->calendarView()->calendarMonth(), QDate(2026, 1, 1));
    EXPECT_FALSE(layout->calendarView()->calendarSelectedDay()) << "a new month clears the chosen day";
    EXPECT_EQ(layout->calendarView()->calendar()->shownKey(), "2026-01-01");
    layout->calendarView()->calendarStepMonth(-2);
    EXPECT_EQ(layout->calendarView()->calendarMonth(), QDate(2025, 11, 1));

    layout->calendarView()->calendarToggleFilter(QStringLiteral("dueDates"));
    EXPECT_FALSE(layout->calendarView()->calendar()->filterDueDates());
    Json filters;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        filters = file.read().value("app", Json::object()).value("calendarFilters", Json::object());
        return filters.is_object() && filters.value("dueDates", true) == false;
    }, 3000)) << "the settings file keeps the flipped flag";
    EXPECT_EQ(filters.value("notes", false), true);
}

TEST_F(HomeLayoutTest, TopicsReplaceOrClearTheTagFilterAndABlankNewTopicSaysNothing) {
    setInterfaceChinese(false);
    EXPECT_EQ(lr::newTopicSnack(QStringLiteral("  tessiknotes project ")), "(Placeholder) New topic: tessiknotes project");
    EXPECT_FALSE(lr::newTopicSnack(QStringLiteral("   ")));
    EXPECT_FALSE(lr::newTopicSnack(QString()));

    NoteMeta work(QStringLiteral("w"), {QStringLiteral("work")});
    work.updatedMs = 1;
    auto older = std::make_shared<NoteEntry>(QStringLiteral("/v/notes/w.md.enc"), work, QString());
    NoteMeta home(QStringLiteral("h"), {QStringLiteral("home")});
    home.updatedMs = 2;
    auto newer = std::make_shared<NoteEntry>(QStringLiteral("/v/notes/h.md.enc"), home, QString());
    NoteMeta pin(QStringLiteral("p"));
    pin.updatedMs = 0;
    pin.pinned = true;
    auto pinned = std::make_shared<NoteEntry>(QStringLiteral("/v/notes/p.md.enc"), pin, QString());
    EXPECT_EQ(layout->boardOrder({older, newer, pinned}), (QList<std::shared_ptr<NoteEntry>>{pinned, newer, older}))
        << "pinned first, then the newest update";

    openVault({older, newer, pinned});
    explorer->setTagFilter({QStringLiteral("work")});
    layout->selectActivity(ActivityItem::topics);
    layout->refreshLists();
    ASSERT_EQ(layout->listView(), lr::ListView::topicBoard);
    layout->tagViews()->topicBoard()->chipToggled(QStringLiteral("home"), true);
    EXPECT_EQ(explorer->tagFilter(), QStringList{"home"}) << "the board's tag replaces the filter";
    layout->tagViews()->topicBoard()->chipToggled(QStringLiteral("home"), false);
    EXPECT_TRUE(explorer->tagFilter().isEmpty());
}

// ---- The tag card, its sheet, the sub-views' counts and the reveal ------------

TEST(TagFilterSection, TheCardTakesTheSixMostUsedAndTheSheetOffersTheRestInLibraryOrder) {
    namespace tfs = tag_filter_section;
    struct Case {
        const char* what;
        QStringList all;
        QHash<QString, int> freq;
        QStringList card;
        QStringList sheet;
    };
    const Case cases[] = {
        {"six names: no sheet", {"a", "b", "c", "d", "e", "f"}, {{"f", 9}}, {"f", "a", "b", "c", "d", "e"}, {}},
        {"seven: the least used is left for the sheet",
         {"a", "b", "c", "d", "e", "f", "g"},
         {{"a", 1}, {"b", 7}, {"c", 7}, {"d", 3}, {"e", 2}, {"f", 5}, {"g", 4}},
         {"b", "c", "f", "g", "d", "e"},
         {"a"}},
        {"equal counts by code unit (capitals first), a missing count is 0",
         {"apple", "Banana", "cherry", "Date", "elder", "fig", "grape", "honey"},
         {{"fig", 2}},
         {"fig", "Banana", "Date", "apple", "cherry", "elder"},
         {"grape", "honey"}},
        {"no tags", {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tfs::cardTags(c.all, c.freq), c.card) << c.what;
        EXPECT_EQ(tfs::sheetCandidates(c.all, c.freq), c.sheet) << c.what;
    }
    const QStringList candidates{"Work", "network", "home", "WORKSHOP"};
    EXPECT_EQ(tfs::matching(candidates, QStringLiteral("  WOR ")), (QStringList{"Work", "network", "WORKSHOP"}));
    EXPECT_EQ(tfs::matching(candidates, QStringLiteral("   ")), candidates);
    EXPECT_TRUE(tfs::matching(candidates, QStringLiteral("zzz")).isEmpty());
}

TEST(TagFilterSection, TheChipCarriesTheStoredStyleAndANotesTaskState) {
    TagServiceV2 store;
    TagServiceV2::setInstance(&store);
    const auto restore = qScopeGuard([] { TagServiceV2::setInstance(nullptr); });
    TagStyle style;
    style.colorHex = QStringLiteral("#E53935");
    runSync(store.setStyle(QStringLiteral("urgent"), style));
    NoteMeta meta(QStringLiteral("task"));
    meta.taskStatus = QStringLiteral("completed");
    meta.dueDateMs = 1700000000000;
    NoteEntry note(QStringLiteral("/v/notes/t.md.enc"), meta, QString());

    const QVariantMap plain = tag_filter_section::coloredTagChip(QStringLiteral("urgent"), true, {.selected = true});
    EXPECT_EQ(plain.value("label").toString(), "urgent");
    EXPECT_EQ(plain.value("tagStyle").toMap().value("color_hex").toString(), "#E53935");
    EXPECT_TRUE(plain.value("selected").toBool());
    EXPECT_TRUE(plain.value("selectable").toBool());
    EXPECT_FALSE(plain.value("isCompleted").toBool());
    EXPECT_FALSE(plain.contains("deadline"));

    const QVariantMap onTile =
        tag_filter_section::coloredTagChip(QStringLiteral("urgent"), false, {.dense = true, .note = &note});
    EXPECT_TRUE(onTile.value("dense").toBool());
    EXPECT_FALSE(onTile.value("selectable").toBool());
    EXPECT_TRUE(onTile.value("isCompleted").toBool());
    EXPECT_EQ(onTile.value("deadline").toDateTime().toMSecsSinceEpoch(), 1700000000000);
}

TEST(AllTagsSheet, TheWorkingSelectionIsACopyThatOnlyApplyHandsBack) {
    {
        AllTagsSheetState sheet({"x", "y", "Zeta"}, {"a", "x"});
        sheet.setSearch(QStringLiteral("ZE"));
        ASSERT_EQ(sheet.chips().size(), 1);
        EXPECT_EQ(sheet.chips()[0].toMap().value("label").toString(), "Zeta");
        sheet.toggle(QStringLiteral("Zeta"));
        sheet.setSearch({});
        QStringList selected;
        for (const QVariant& c : sheet.chips()) {
            if (c.toMap().value("selected").toBool()) selected << c.toMap().value("label").toString();
        }
        EXPECT_EQ(selected, (QStringList{"x", "Zeta"}));
        sheet.toggle(QStringLiteral("x"));
        sheet.apply();
        ASSERT_TRUE(sheet.result().has_value());
        EXPECT_EQ(*sheet.result(), (QStringList{"a", "Zeta"})) << "a name that is no candidate stays selected";
    }
    {
        AllTagsSheetState sheet({"x"}, {"a", "x"});
        sheet.setSearch(QStringLiteral("x"));
        sheet.reset();
        EXPECT_TRUE(sheet.search().isEmpty());
        EXPECT_TRUE(sheet.selection().isEmpty());
        sheet.outsideTapped();
        EXPECT_FALSE(sheet.result().has_value());
        sheet.toggle(QStringLiteral("x"));
        EXPECT_TRUE(sheet.selection().isEmpty()) << "a closed sheet changes nothing";
    }
    AllTagsSheetState sheet({}, {});
    const std::pair<double, double> heights[] = {{400, 360}, {700, 490}, {1200, 640}};
    for (const auto& [window, panel] : heights) {
        sheet.setWindowHeight(window);
        EXPECT_DOUBLE_EQ(sheet.panelHeight(), panel) << window;
    }
}

TEST_F(HomeLayoutTest, TheTagCardTogglesExactNamesAndItsSheetReplacesTheWholeFilterWithoutRecordingUses) {
    TagServiceV2 store;
    TagServiceV2::setInstance(&store);
    const auto restore = qScopeGuard([] { TagServiceV2::setInstance(nullptr); });
    QList<std::shared_ptr<NoteEntry>> notes;
    // "t1" on seven notes down to "t7" on one: the card holds t1..t6.
    for (int i = 1; i <= 7; ++i) {
        QStringList tags;
        for (int t = 1; t <= 8 - i; ++t) tags << QStringLiteral("t%1").arg(t);
        auto n = note(QStringLiteral("n%1").arg(i), 1000 * i);
        n->setTags(tags);
        notes << n;
    }
    openVault(notes);
    page->part<HomePageLibrary>()->rebuildTagLists();
    layout->refreshLists();

    auto cardChips = [&] {
        QStringList out;
        for (const QVariant& c : layout->tagViews()->tagFilterCard().value("chips").toList()) {
            const QVariantMap m = c.toMap();
            out << m.value("label").toString() + (m.value("selected").toBool() ? "*" : "");
        }
        return out;
    };
    EXPECT_EQ(cardChips(), (QStringList{"t1", "t2", "t3", "t4", "t5", "t6"}));
    EXPECT_EQ(layout->tagViews()->tagFilterCard().value("more").toInt(), 1);
    EXPECT_EQ(layout->tagViews()->tagFilterCard().value("moreTooltip").toString(), "More tags (1)");
    EXPECT_FALSE(layout->tagViews()->tagFilterCard().value("active").toBool());

    layout->tagViews()->toggleCardTag(QStringLiteral("t2"));
    EXPECT_EQ(explorer->tagFilter(), QStringList{"t2"});
    EXPECT_EQ(cardChips()[1], "t2*");
    EXPECT_TRUE(layout->tagViews()->tagFilterCard().value("active").toBool());
    layout->tagViews()->toggleCardTag(QStringLiteral("t3"));
    EXPECT_EQ(cardChips()[1], "t2") << "selected only while the filter is exactly that name";
    EXPECT_EQ(store.getTagUsageCount(QStringLiteral("t2")), 0) << "the card records no use";

    // The sheet offers t7; Clear Selection then Apply empties the whole filter.
    QStringList offered;
    layout->tagViews()->setAllTagsSheetForTests([&](QStringList candidates, QStringList selection) -> QCoro::Task<std::optional<QStringList>> {
        offered = candidates;
        AllTagsSheetState sheet(candidates, selection);
        sheet.clearSelection();
        sheet.apply();
        co_return sheet.result();
    });
    runSync(layout->tagViews()->runAllTagsSheet(nullptr));
    EXPECT_EQ(offered, QStringList{"t7"});
    EXPECT_TRUE(explorer->tagFilter().isEmpty());

    // Picking t7 keeps the card's t2, and closing without Apply changes nothing.
    layout->tagViews()->toggleCardTag(QStringLiteral("t2"));
    layout->tagViews()->setAllTagsSheetForTests([](QStringList candidates, QStringList selection) -> QCoro::Task<std::optional<QStringList>> {
        AllTagsSheetState sheet(candidates, selection);
        sheet.toggle(QStringLiteral("t7"));
        sheet.apply();
        co_return sheet.result();
    });
    runSync(layout->tagViews()->runAllTagsSheet(nullptr));
    EXPECT_EQ(explorer->tagFilter(), (QStringList{"t2", "t7"}));
    EXPECT_EQ(store.getTagUsageCount(QStringLiteral("t7")), 0) << "the sheet records no use";
    layout->tagViews()->setAllTagsSheetForTests([](QStringList, QStringList) -> QCoro::Task<std::optional<QStringList>> { co_return std::nullopt; });
    runSync(layout->tagViews()->runAllTagsSheet(nullptr));
    EXPECT_EQ(explorer->tagFilter(), (QStringList{"t2", "t7"}));

    // Six names: no further chip, and the sheet does not open.
    notes.removeFirst();
    openVault(notes);
    page->part<HomePageLibrary>()->rebuildTagLists();
    EXPECT_EQ(layout->tagViews()->tagFilterCard().value("more").toInt(), 0);
    bool opened = false;
    layout->tagViews()->setAllTagsSheetForTests([&](QStringList, QStringList) -> QCoro::Task<std::optional<QStringList>> {
        opened = true;
        co_return QStringList{};
    });
    runSync(layout->tagViews()->runAllTagsSheet(nullptr));
    EXPECT_FALSE(opened);
}

TEST_F(HomeLayoutTest, TheSubViewsCountNoDateLabelAndMatchTagsInAnyLetterCase) {
    auto tagged = [&](const QString& title, QStringList tags, qint64 updated) {
        auto n = note(title, updated);
        n->setTags(tags);
        return n;
    };
    layout->selectActivity(ActivityItem::tags);
    for (const char* view : {"facet", "usage"}) {
        layout->setTagSubView(QString::fromLatin1(view));
        openVault({tagged("a", {"Today"}, 1000), tagged("b", {"本月", "This Month"}, 2000)});
        EXPECT_TRUE(layout->tagViews()->tagsEmpty()) << view << ": date labels alone give \"No tags yet\"";
        openVault({tagged("old", {"Work"}, 1000), tagged("new", {"work", "Today"}, 3000), tagged("x", {"home"}, 2000)});
        EXPECT_FALSE(layout->tagViews()->tagsEmpty()) << view;
        layout->tagViews()->toggleFilterTag(QStringLiteral("WORK"), true);
        const QVariantMap results = layout->tagViews()->tagFilterResults();
        QStringList shown;
        for (const QVariant& v : results.value("notes").toList()) shown << v.toMap().value("title").toString();
        EXPECT_EQ(shown, (QStringList{"new", "old"})) << view << ": both letter cases match, newest first";
        EXPECT_EQ(results.value("count").toString(), "2 notes") << view;
        layout->tagViews()->clearTagFilter();
        EXPECT_TRUE(layout->tagViews()->tagFilterResults().isEmpty()) << view;
    }
}

TEST_F(HomeLayoutTest, RevealingATagShowsTheHierarchyWithOnlyItsBranchOpen) {
    TagServiceV2 store;
    TagServiceV2::setInstance(&store);
    const auto restore = qScopeGuard([] { TagServiceV2::setInstance(nullptr); });
    TagNode work(QStringLiteral("work"), QStringLiteral("work"));
    TagNode project(QStringLiteral("project"), QStringLiteral("project"));
    project.parents = {QStringLiteral("work")};
    TagNode alpha(QStringLiteral("alpha"), QStringLiteral("alpha"));
    alpha.parents = {QStringLiteral("project")};
    TagNode home(QStringLiteral("home"), QStringLiteral("home"));
    for (const TagNode& n : {work, project, alpha, home}) store.graph().addTag(n);
    store.graph().rebuildEffectiveChildrenIndex();
    auto n = note(QStringLiteral("plan"), 1000);
    n->setTags({"alpha", "home"});
    openVault({n});
    explorer->setTagFilter({QStringLiteral("home")});
    layout->selectActivity(ActivityItem::tags);
    layout->setTagSubView(QStringLiteral("usage"));
    layout->tagTreeView()->tagTreeExpanded()[QStringLiteral("taggraph:home")] = true;
    layout->tagTreeView()->tagTreeExpanded()[QStringLiteral("tagtree:home")] = true;
    layout->selectActivity(ActivityItem::library);

    layout->navigateToTagInHierarchy(QStringLiteral("alpha"));
    EXPECT_TRUE(explorer->tagFilter().isEmpty());
    EXPECT_EQ(layout->activityName(), "tags");
    EXPECT_EQ(layout->listViewName(), "tagTree");
    EXPECT_TRUE(layout->tagSubViews()[0].toMap().value("selected").toBool());
    QStringList open;
    for (auto it = layout->tagTreeView()->tagTreeExpanded().cbegin(); it != layout->tagTreeView()->tagTreeExpanded().cend(); ++it) {
        if (it.value()) open << it.key();
    }
    open.sort();
    EXPECT_EQ(open, (QStringList{"taggraph:alpha", "taggraph:project", "taggraph:work", "tagtree:home"}));
    EXPECT_FALSE(layout->frame()->sidebarCollapsed()) << "revealing while on tags does not fold the sidebar";
    layout->navigateToTagInHierarchy(QStringLiteral("alpha"));
    EXPECT_FALSE(layout->frame()->sidebarCollapsed());
}
