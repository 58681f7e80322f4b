// Pages and list numbers of a note printed as the editor shows it: the
// fill, the heading look-ahead, nodes taller than a page, numbering across
// pages under each list-break rule, and the pages handwriting adds.
#include "export/renderers/pdf_visual_paging.h"

#include "core/table/qv_table_node.h"

#include <gtest/gtest.h>

namespace pdf_visual_paging_test {

using docedit::NodePtr;

NodePtr para(const char* type = nullptr) {
    docedit::Metadata m;
    if (type) m.insert(QStringLiteral("blockType"), QVariant::fromValue(docedit::named(QString::fromLatin1(type))));
    return std::make_shared<docedit::ParagraphNode>(docedit::newNodeId(), docedit::AttributedText(QStringLiteral("x")), m);
}
NodePtr heading() { return para("header2"); }
NodePtr ordered(int indent = 0) {
    return std::make_shared<docedit::ListItemNode>(docedit::newNodeId(), docedit::ListItemType::Ordered,
                                                   docedit::AttributedText(QStringLiteral("o")), indent);
}
NodePtr bullet(int indent = 0) {
    return std::make_shared<docedit::ListItemNode>(docedit::newNodeId(), docedit::ListItemType::Unordered,
                                                   docedit::AttributedText(QStringLiteral("u")), indent);
}
NodePtr task() { return std::make_shared<docedit::TaskNode>(docedit::newNodeId(), docedit::AttributedText(QStringLiteral("t"))); }

TEST(PdfVisualPaging, PagesFillWithTheHeadingLookAheadAndOversizeNodesAlone) {
    struct Case {
        const char* what;
        QList<double> heights;
        QList<NodePtr> nodes;
        double header;
        QList<QList<int>> pages;
    };
    const QList<Case> cases = {
        {"400, 400, 300", {400, 400, 300}, {para(), para(), para()}, 0, {{0, 1}, {2}}},
        {"the header counts on the first page", {500, 400}, {para(), para()}, 150, {{0}, {1}}},
        {"exactly full still fits", {500, 500}, {para(), para()}, 0, {{0, 1}}},
        {"a heading moves on with what follows", {850, 100, 200}, {para(), heading(), para()}, 0, {{0}, {1, 2}}},
        {"a small follower leaves it", {850, 100, 40}, {para(), heading(), para()}, 0, {{0, 1, 2}}},
        {"a last heading has no look-ahead", {950, 40}, {para(), heading()}, 0, {{0, 1}}},
        {"an oversize node stands alone", {1500, 100}, {para(), para()}, 0, {{0}, {1}}},
        {"after others it closes their page first", {100, 1500, 100}, {para(), para(), para()}, 0, {{0}, {1}, {2}}},
        {"no nodes: one empty page", {}, {}, 120, {{}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pdf_visual_paging::groupNodesIntoPages(c.heights, c.nodes, 1000, c.header), c.pages);
    }
}

TEST(PdfVisualPaging, OrderedListsAreNumberedAcrossPagesByTheBreakRule) {
    struct Case {
        const char* what;
        QList<NodePtr> nodes;
        ListBreakBehavior behavior;
        QMap<int, int> numbers;
    };
    const QList<Case> cases = {
        {"a code block under headingOnly", {ordered(), ordered(), para("code_block"), ordered()}, ListBreakBehavior::headingOnly,
         {{0, 1}, {1, 2}, {3, 3}}},
        {"a code block under blockLevelOnly", {ordered(), ordered(), para("code_block"), ordered()},
         ListBreakBehavior::blockLevelOnly, {{0, 1}, {1, 2}, {3, 1}}},
        {"a heading restarts", {ordered(), heading(), ordered()}, ListBreakBehavior::headingOnly, {{0, 1}, {2, 1}}},
        {"a table under blockLevelOnly", {ordered(), table::QVTableNode::empty(1, 1, QStringLiteral("t")), ordered()},
         ListBreakBehavior::blockLevelOnly, {{0, 1}, {2, 1}}},
        {"any paragraph under anyNonList", {ordered(), para(), ordered()}, ListBreakBehavior::anyNonList, {{0, 1}, {2, 1}}},
        {"nested", {ordered(0), ordered(1), ordered(1), ordered(0)}, ListBreakBehavior::headingOnly,
         {{0, 1}, {1, 1}, {2, 2}, {3, 2}}},
        {"a bullet at the same indent restarts", {ordered(), bullet(), ordered()}, ListBreakBehavior::headingOnly, {{0, 1}, {2, 1}}},
        {"a task never does", {ordered(), task(), ordered()}, ListBreakBehavior::anyNonList, {{0, 1}, {2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pdf_visual_paging::precomputeOrderedListNumbers(c.nodes, c.behavior), c.numbers);
    }
    EXPECT_TRUE(pdf_visual_paging::isHeadingNode(heading()));
    EXPECT_FALSE(pdf_visual_paging::isHeadingNode(para("blockquote")));
    EXPECT_FALSE(pdf_visual_paging::isHeadingNode(ordered()));
}

TEST(PdfVisualPaging, HandwritingBelowTheTextAddsPagesUpTo256) {
    EXPECT_EQ(pdf_visual_paging::pagesWithInk(1, 0, 3500, 1000), 4) << "three editor pages below the last text page";
    EXPECT_EQ(pdf_visual_paging::pagesWithInk(1, 0, 400'500, 1000), 257) << "400 pages below adds only 256";
    EXPECT_EQ(pdf_visual_paging::pagesWithInk(3, 50, 100, 1000), 3) << "ink on a text page adds none";
    EXPECT_EQ(pdf_visual_paging::pagesWithInk(2, 0, -1, 1000), 2) << "no strokes";
    EXPECT_EQ(pdf_visual_paging::pagesWithInk(2, 0, 5000, 0), 2) << "no editor page height";
}

}  // namespace pdf_visual_paging_test
