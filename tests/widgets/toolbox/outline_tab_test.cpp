// The Outline tab's rows without a window: nesting by level, the level
// filter, collapsing, the caret's heading and the task counter.
#include "widgets/toolbox/tabs/outline_tab.h"

#include <gtest/gtest.h>

namespace {

OutlineTabInputs withHeadings(QList<OutlineItem> headings, int caret = -1) {
    OutlineTabInputs in;
    in.headings = std::move(headings);
    in.caretOffset = caret;
    in.paperColorHex = QStringLiteral("#FFFFFF");
    return in;
}

// "text@depth" for each row shown, with "*" on the active one.
QStringList shown(const OutlineTabState& tab) {
    QStringList out;
    for (const QVariant& v : tab.rows()) {
        const QVariantMap row = v.toMap();
        out << row.value("text").toString() + u'@' + QString::number(row.value("depth").toInt()) +
                   (row.value("active").toBool() ? QStringLiteral("*") : QString());
    }
    return out;
}

// Two chapters: A with a section and a deeper heading under it, B with only
// an H3; then an H1 C with nothing under it.
const QList<OutlineItem> kChapters{{1, "A", 0},  {2, "A.1", 10}, {4, "A.1.x", 20},
                                   {1, "B", 30}, {3, "B.deep", 40}, {1, "C", 50}};

TEST(OutlineTab, HeadingsNestByLevelAndIndentByLevelNotByNesting) {
    OutlineTabState tab(withHeadings({{1, "Top", 0}, {3, "Third", 10}, {2, "Second", 20}}));
    EXPECT_EQ(shown(tab), (QStringList{"Top@0", "Third@2", "Second@1"}));
    const QVariantMap top = tab.rows().at(0).toMap();
    EXPECT_TRUE(top.value("hasChildren").toBool());
    EXPECT_FALSE(tab.rows().at(1).toMap().value("hasChildren").toBool()) << "the H2 is no child of the H3";
}

TEST(OutlineTab, LevelFilterKeepsTheCounterAndItsLabel) {
    struct Case {
        int filter;
        QList<OutlineItem> headings;
        QStringList rows;
        QString empty;
        QString label;
    };
    const QList<Case> cases{
        {0, kChapters, {"A@0", "A.1@1", "A.1.x@3", "B@0", "B.deep@2", "C@0"}, "none", "All Levels"},
        {2, kChapters, {"A@0", "A.1@1", "B@0", "C@0"}, "none", "H1-2"},
        {3, kChapters, {"A@0", "A.1@1", "B@0", "B.deep@2", "C@0"}, "none", "H1-3"},
        {2, {{3, "x", 0}, {3, "y", 5}}, {}, "noMatch", "H1-2"},
        {0, {}, {}, "noHeadings", "All Levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        OutlineTabState tab(withHeadings(c.headings));
        tab.setLevelFilter(c.filter);
        EXPECT_EQ(shown(tab), c.rows);
        EXPECT_EQ(tab.emptyState(), c.empty);
        EXPECT_EQ(tab.filterLabel(), c.label);
        EXPECT_EQ(tab.counterText(), QString::number(c.headings.size())) << "the counter counts before filtering";
    }
    OutlineTabState tab(withHeadings(kChapters));
    for (const int refused : {1, 5, -1}) tab.setLevelFilter(refused);
    EXPECT_EQ(tab.levelFilter(), 0);
}

TEST(OutlineTab, CollapsingHidesTheSubtreeAndCollapseAllTakesTheFilteredTree) {
    OutlineTabState tab(withHeadings(kChapters));
    tab.toggleCollapsed(0);
    EXPECT_EQ(shown(tab), (QStringList{"A@0", "B@0", "B.deep@2", "C@0"}));
    EXPECT_TRUE(tab.anyCollapsed()) << "Expand All is offered";
    tab.collapseOrExpandAll();
    EXPECT_FALSE(tab.anyCollapsed());
    EXPECT_EQ(shown(tab).size(), 6);

    // At H1-H2 only A has a child left; B's H3 is filtered out, so B stays open.
    tab.setLevelFilter(2);
    tab.collapseOrExpandAll();
    EXPECT_EQ(tab.collapsed(), QSet<int>{0});
    // All levels again: the collapse is kept by position, B is still open.
    tab.setLevelFilter(0);
    EXPECT_EQ(shown(tab), (QStringList{"A@0", "B@0", "B.deep@2", "C@0"}));
    tab.collapseOrExpandAll();
    tab.collapseOrExpandAll();
    EXPECT_EQ(tab.collapsed(), (QSet<int>{0, 10, 30})) << "every heading with children, at every depth";
}

TEST(OutlineTab, TheActiveHeadingIsTheLastShownOneAtOrBeforeTheCaret) {
    struct Case {
        const char* name;
        int caret;
        int filter;
        std::optional<int> collapsed;
        QString active;  // empty: no row marked
    };
    // The headings at 10 (A), 20 (A.1), 30 (A.1.x), 40 (B), 50 (B.deep), 60 (C).
    const Case cases[] = {
        {"no caret", -1, 0, {}, ""},
        {"before the first heading", 5, 0, {}, ""},
        {"on a heading", 40, 0, {}, "B"},
        {"in the text under a heading", 55, 0, {}, "B.deep"},
        {"the filter skips the deeper heading", 55, 2, {}, "B"},
        {"under a collapsed heading, nothing is marked", 35, 0, 20, ""},
        {"the collapsed heading itself is marked", 25, 0, 20, "A.1"},
    };
    QList<OutlineItem> headings = kChapters;
    for (OutlineItem& h : headings) h.offset += 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutlineTabState tab(withHeadings(headings, c.caret));
        tab.setLevelFilter(c.filter);
        if (c.collapsed) tab.toggleCollapsed(*c.collapsed);
        QString active;
        for (const QString& row : shown(tab)) {
            if (row.endsWith(u'*')) active = row.section(u'@', 0, 0);
        }
        EXPECT_EQ(active, c.active);
    }
}

TEST(OutlineTab, TasksCountTheCheckedOnesAndNewInputsKeepTheViewState) {
    OutlineTabInputs in = withHeadings(kChapters);
    in.tasks = {{"buy paper", true, 0}, {"write", false, 1}, {"post", false, 0}};
    OutlineTabState tab(in);
    tab.setLevelFilter(3);
    tab.toggleCollapsed(0);
    tab.setShowTasks(true);
    EXPECT_EQ(tab.counterText(), QStringLiteral("1/3"));
    ASSERT_EQ(tab.taskRows().size(), 3);
    EXPECT_EQ(tab.taskRows().at(1).toMap().value("indent").toInt(), 1);

    // The note's text changed: a heading renamed, one more task.
    OutlineTabInputs next = in;
    next.headings[3].text = QStringLiteral("B renamed");
    next.tasks.append({"file", true, 0});
    tab.setInputs(next);
    EXPECT_TRUE(tab.showTasks());
    EXPECT_EQ(tab.levelFilter(), 3);
    EXPECT_EQ(tab.counterText(), QStringLiteral("2/4"));
    tab.setShowTasks(false);
    EXPECT_EQ(shown(tab), (QStringList{"A@0", "B renamed@0", "B.deep@2", "C@0"}));
    tab.setShowTasks(true);
    tab.setInputs(withHeadings(kChapters));
    EXPECT_EQ(tab.emptyState(), QStringLiteral("noTasks"));
}

}  // namespace
