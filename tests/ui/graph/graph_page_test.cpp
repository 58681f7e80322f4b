#include "core/tags/memory_tag_files.h"
#include "core/tags/tag_service.h"
#include "support/coro.h"
#include "ui/graph/graph_page.h"
#include "ui/tag_center/views/tag_graph_view.h"
#include "utils/bilingual.h"
#include "widgets/frosted_menu.h"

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
    // The sources with a loaded store of three tags, flowers under garden.
    GraphPageSources withTags() {
        runSync(store.loadWithFiles(files.functions()));
        for (const char* id : {"garden", "flowers", "work"}) store.graph().addTag(TagNode(QString::fromLatin1(id), QString::fromLatin1(id)));
        store.graph().addParent(QStringLiteral("flowers"), QStringLiteral("garden"));
        GraphPageSources s = sources();
        s.tags = &store;
        return s;
    }
    MemoryTagFiles files;
    TagServiceV2 store;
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

// The free tag map's first menu pins or unpins; the first pin, by a drag
// or from the menu, tells once how to undo it, and the hint goes after 3 s.
TEST_F(GraphPageTest, TheFirstPinOfTheFreeTagMapSaysHowToUndoItOnce) {
    setInterfaceChinese(false);
    const GraphPageSources s = withTags();
    GraphPage page(s);
    page.setGraphType(QStringLiteral("tags"));
    page.setTagTree(false);
    TagGraphState& map = *page.tagState();
    ASSERT_EQ(map.nodeCount(), 3);

    const auto labels = [&](const QString& tag) {
        const QList<FrostedMenuEntry*> entries = page.pinMenuEntries(tag);
        QStringList out;
        for (const FrostedMenuEntry* e : entries) out << (e->isDivider ? QStringLiteral("-") : e->value.toString() + QLatin1Char('=') + e->label);
        qDeleteAll(entries);
        return out;
    };
    EXPECT_EQ(labels(QStringLiteral("work")),
              (QStringList{"toggle_pin=Pin position", "-", "open_tag_menu=More actions…"}));

    // A drag pins where it drops, and says so.
    map.startDrag(QStringLiteral("work"));
    map.dragTo(QStringLiteral("work"), map.chipRect(QStringLiteral("work")).center() + QPointF(30, 10));
    EXPECT_TRUE(page.snackText().isEmpty()) << "nothing said before the drop";
    map.endDrag();
    EXPECT_TRUE(map.isPinned(QStringLiteral("work")));
    EXPECT_EQ(page.snackText(), QStringLiteral("Pinned (right-click to unpin)"));
    EXPECT_EQ(labels(QStringLiteral("work"))[0], QStringLiteral("toggle_pin=Unpin"));
    timers->advance(2999ms);
    EXPECT_FALSE(page.snackText().isEmpty());
    timers->advance(1ms);
    EXPECT_TRUE(page.snackText().isEmpty()) << "gone after 3 s";

    // Unpinning and pinning again from the menu: the hint was given.
    map.togglePin(QStringLiteral("work"));
    EXPECT_FALSE(map.isPinned(QStringLiteral("work")));
    map.togglePin(QStringLiteral("garden"));
    EXPECT_TRUE(map.isPinned(QStringLiteral("garden")));
    EXPECT_TRUE(page.snackText().isEmpty()) << "once per map";

    // A new map (the page opened again) tells again, here first from the menu, in Chinese.
    setInterfaceChinese(true);
    GraphPage again(s);
    again.setGraphType(QStringLiteral("tags"));
    again.setTagTree(false);
    again.tagState()->togglePin(QStringLiteral("flowers"));
    EXPECT_EQ(again.snackText(), QStringLiteral("已固定（右键取消）"));
    setInterfaceChinese(false);
    for (int i = 0; i < 400 && timers->pendingCount() > 0; ++i) timers->advance(16ms);
}

// Focusing a tag fades what is not related to it to 0.3 over 200 ms, and
// back; a change halfway starts from where the nodes are.
TEST_F(GraphPageTest, FocusFadesTheUnrelatedTagsOver200Ms) {
    const GraphPageSources s = withTags();
    GraphPage page(s);
    page.setGraphType(QStringLiteral("tags"));
    TagGraphState& map = *page.tagState();
    const auto shown = [&](const char* id) {
        const QString tag = QString::fromLatin1(id);
        const bool dimmed = map.focusedTagId() && !map.relatedTags().contains(tag);
        return map.nodeOpacity(tag, dimmed ? 0.3 : 1.0);
    };
    EXPECT_DOUBLE_EQ(shown("work"), 1.0);
    map.focus(QStringLiteral("garden"));
    EXPECT_DOUBLE_EQ(shown("work"), 1.0) << "the fade starts where it was";
    EXPECT_DOUBLE_EQ(shown("flowers"), 1.0);
    timers->advance(96ms);
    EXPECT_NEAR(shown("work"), 1.0 - 0.7 * 96 / 200, 1e-9);
    EXPECT_DOUBLE_EQ(shown("flowers"), 1.0) << "related: not dimmed";
    // Unfocused halfway: back up from there.
    const double halfway = shown("work");
    map.focus(std::nullopt);
    EXPECT_DOUBLE_EQ(shown("work"), halfway);
    timers->advance(96ms);
    EXPECT_NEAR(shown("work"), halfway + (1.0 - halfway) * 96 / 200, 1e-9);
    timers->advance(200ms);
    EXPECT_DOUBLE_EQ(shown("work"), 1.0);
    map.focus(QStringLiteral("flowers"));
    timers->advance(208ms);
    EXPECT_DOUBLE_EQ(shown("work"), 0.3);
    EXPECT_EQ(timers->pendingCount(), 0) << "nothing runs once the fade is done";
}

// The narrow layout's menu: its rows follow the mode, the current note, the
// pins and the view, and each row does what its toolbar twin does.
TEST_F(GraphPageTest, TheOverflowMenuRowsAndWhatTheyDo) {
    setInterfaceChinese(false);
    const auto values = [](const GraphPage& p) {
        QStringList out;
        for (const QVariant& v : p.overflowEntries()) {
            const QVariantMap r = v.toMap();
            out << (r.contains(QStringLiteral("divider")) ? QStringLiteral("-")
                    : r.contains(QStringLiteral("header")) ? QStringLiteral("#") + r.value(QStringLiteral("header")).toString()
                    : r.value(QStringLiteral("value")).toString() + (r.value(QStringLiteral("checked")).toBool() ? "*" : "") +
                          (r.value(QStringLiteral("enabled")).toBool() ? "" : "!"));
        }
        return out;
    };
    GraphPage none(sources());
    EXPECT_EQ(values(none), (QStringList{"search", "reset_view", "generate_canvas", "rebuild_index", "-", "view_global*",
                                         "view_local!", "-", "open_display_settings"}))
        << "no current note: no locate row, Current disabled";

    GraphPage page(sources(QStringLiteral("beta")));
    page.chooseOverflow(QStringLiteral("view_local"));
    EXPECT_EQ(page.viewMode(), QStringLiteral("local"));
    EXPECT_EQ(values(page), (QStringList{"search", "reset_view", "locate_current", "generate_canvas", "rebuild_index", "-",
                                         "view_global", "view_local*", "#Levels", "depth_1", "depth_2*", "depth_3", "-",
                                         "open_display_settings"}));
    page.chooseOverflow(QStringLiteral("depth_1"));
    EXPECT_EQ(page.localDepth(), 1);
    page.chooseOverflow(QStringLiteral("search"));
    EXPECT_TRUE(page.searchOpen());
    EXPECT_EQ(values(page)[0], QStringLiteral("search*"));
    page.chooseOverflow(QStringLiteral("search"));
    EXPECT_FALSE(page.searchOpen());
    // A display setting's value goes to the settings.
    page.chooseOverflow(QStringLiteral("shape_pill"));
    EXPECT_EQ(page.nodeShape(), QStringLiteral("shape_pill"));

    page.setGraphType(QStringLiteral("tags"));
    EXPECT_EQ(values(page), (QStringList{"search", "tag_refresh", "-", "tag_layout_hierarchy*", "tag_layout_force"}));
    page.chooseOverflow(QStringLiteral("tag_layout_force"));
    EXPECT_FALSE(page.tagTree());
    EXPECT_TRUE(page.isOpen());

    page.setGraphType(QStringLiteral("notes"));
    page.chooseOverflow(QStringLiteral("generate_canvas"));
    EXPECT_EQ(page.result().kind, GraphPageResult::Kind::whiteboard);
    for (int i = 0; i < 400 && timers->pendingCount() > 0; ++i) timers->advance(16ms);
}

}  // namespace graph_page_test
