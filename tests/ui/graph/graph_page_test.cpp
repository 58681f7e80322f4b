#include "ui/graph/graph_page.h"
#include "ui/tag_center/views/tag_graph_view.h"

#include <gtest/gtest.h>

#include <chrono>

namespace graph_page_test {

using namespace std::chrono_literals;

class GraphPageTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();

    GraphPageSources sources(std::optional<QString> current = std::nullopt) {
        GraphPageSources s;
        for (const char* t : {"Alpha plan", "Beta", "Plan B", "Gamma"}) {
            s.notes << GraphNoteInput{QString::fromLatin1(t).toLower().replace(QLatin1Char(' '), QLatin1Char('-')),
                                      QString::fromLatin1(t), {}, 0};
        }
        s.currentNoteId = current;
        s.links = [](const QString& id) { return id == QLatin1String("beta") ? QStringList{"gamma"} : QStringList{}; };
        s.egoSlice = [](const QString& centre, int, int) { return QSet<QString>{centre, QStringLiteral("gamma")}; };
        s.clock = timers->clock();
        s.timers = timers;
        return s;
    }
};

TEST_F(GraphPageTest, OpensOnTheDefaultsAndFiltersTheBadge) {
    GraphPage page(sources(QStringLiteral("beta")));
    EXPECT_EQ(page.graphType(), QStringLiteral("notes"));
    EXPECT_EQ(page.settings(), GraphDisplaySettings{});
    EXPECT_EQ(page.countBadge(), QStringLiteral("4"));
    EXPECT_EQ(page.statRows()[1].toMap().value("value"), QStringLiteral("1"));
    page.setViewMode(QStringLiteral("local"));
    EXPECT_EQ(page.countBadge(), QStringLiteral("2/4"));
    page.setHideOrphans(true);
    EXPECT_TRUE(page.hideOrphans());
    // The pill shape replaces the label rows by a line of information.
    page.applySetting(QStringLiteral("shape_pill"));
    EXPECT_TRUE(page.settingRows()[0].toMap().value("info").toBool());
    // Without a current note the local view cannot be chosen.
    GraphPage none(sources());
    none.setViewMode(QStringLiteral("local"));
    EXPECT_EQ(none.viewMode(), QStringLiteral("global"));
}

TEST_F(GraphPageTest, FindKeyEnterAndEscape) {
    GraphPage page(sources());
    int focusAsks = 0;
    QObject::connect(&page, &GraphPage::focusSearch, [&] { ++focusAsks; });
    EXPECT_TRUE(page.findKey());
    EXPECT_TRUE(page.searchOpen());
    page.setSearchText(QStringLiteral(" PLAN"));
    EXPECT_EQ(page.searchBadge(), QStringLiteral("1/2"));
    page.nextMatch();
    EXPECT_EQ(page.searchBadge(), QStringLiteral("2/2"));
    // Ctrl+F again only gives the field the keys back; the query stays.
    EXPECT_TRUE(page.findKey());
    EXPECT_EQ(focusAsks, 2);
    EXPECT_EQ(page.search().query(), QStringLiteral("plan"));
    page.setSearchText(QStringLiteral("zzz"));
    EXPECT_EQ(page.searchBadge(), QStringLiteral("No matches"));
    EXPECT_TRUE(page.noMatches());
    // Escape closes the search first, then the page.
    page.escapePressed();
    EXPECT_FALSE(page.searchOpen());
    EXPECT_TRUE(page.isOpen());
    page.escapePressed();
    EXPECT_FALSE(page.isOpen());
    EXPECT_EQ(page.result().kind, GraphPageResult::Kind::none);
}

TEST_F(GraphPageTest, HandsBackWhatTheUserAsked) {
    struct Case {
        std::function<void(GraphPage&)> act;
        GraphPageResult::Kind kind;
        QString id;
    };
    const Case cases[] = {
        {[](GraphPage& p) { p.openNote(QStringLiteral("beta")); }, GraphPageResult::Kind::openNote, "beta"},
        {[](GraphPage& p) { p.filterByTag(QStringLiteral("work")); }, GraphPageResult::Kind::filter, "work"},
        {[](GraphPage& p) { p.editTagStyle(QStringLiteral("work")); }, GraphPageResult::Kind::editStyle, "work"},
        {[](GraphPage& p) { p.close(); }, GraphPageResult::Kind::none, ""},
    };
    for (const Case& c : cases) {
        GraphPage page(sources());
        c.act(page);
        EXPECT_FALSE(page.isOpen());
        EXPECT_EQ(page.result().kind, c.kind);
        EXPECT_EQ(page.result().id, c.id);
        // A second request after the page closed changes nothing.
        page.openNote(QStringLiteral("gamma"));
        EXPECT_EQ(page.result().kind, c.kind);
    }
    // The whiteboard takes the notes handed to the graph and the orphans flag.
    GraphPage page(sources(QStringLiteral("beta")));
    page.setViewMode(QStringLiteral("local"));
    page.setHideOrphans(true);
    page.requestWhiteboard();
    EXPECT_EQ(page.result().kind, GraphPageResult::Kind::whiteboard);
    EXPECT_EQ(page.result().notes.size(), 2);
    EXPECT_FALSE(page.result().includeIsolated);
}

TEST_F(GraphPageTest, WithoutTagsTheTagMapIsEmpty) {
    GraphPage page(sources());
    page.setGraphType(QStringLiteral("tags"));
    EXPECT_EQ(page.tagCount(), 0);
    EXPECT_TRUE(page.tagTree());
    page.setTagTree(false);
    EXPECT_FALSE(page.tagTree());
    // Nothing to place or move: no timer is left once a frame has passed.
    timers->advance(20ms);
    EXPECT_EQ(timers->pendingCount(), 0);
}

}  // namespace graph_page_test
