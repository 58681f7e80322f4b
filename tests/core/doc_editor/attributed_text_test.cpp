#include "core/doc_editor/attributed_text.h"

#include <gtest/gtest.h>

using namespace docedit;

namespace {

AttributedText boldWorld() {
    // "hello world" with "world" bold (6..10).
    AttributedText t(QStringLiteral("hello world"));
    t.addAttribution(named(attr::kBold), 6, 10);
    return t;
}

struct InsertCase {
    const char* name;
    int offset;
    int expectStart;
    int expectEnd;
};

class InsertAtSpanEdge : public ::testing::TestWithParam<InsertCase> {};

TEST_P(InsertAtSpanEdge, SpanGrowsOnlyWhenInsertionIsInside) {
    const auto c = GetParam();
    AttributedText t = boldWorld();
    t.insert(c.offset, QStringLiteral("XY"));
    ASSERT_EQ(t.spans().size(), 1) << t.toDebugString().toStdString();
    EXPECT_EQ(t.spans()[0].start, c.expectStart) << c.name;
    EXPECT_EQ(t.spans()[0].end, c.expectEnd) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Edges, InsertAtSpanEdge,
                         ::testing::Values(InsertCase{"before span, outside", 5, 8, 12},
                                           InsertCase{"at span start: pushed", 6, 8, 12},
                                           InsertCase{"inside span: grows", 8, 6, 12},
                                           InsertCase{"at last char: grows", 10, 6, 12},
                                           InsertCase{"right after span: stays", 11, 6, 10}));

TEST(AttributedText, InsertedTextCarryingTheStyleMergesWithTheSpanBeforeIt) {
    AttributedText t = boldWorld();
    t.insert(11, QStringLiteral("!!"), {named(attr::kBold)});
    ASSERT_EQ(t.spans().size(), 1);
    EXPECT_EQ(t.spans()[0].start, 6);
    EXPECT_EQ(t.spans()[0].end, 12);
}

TEST(AttributedText, ConflictingValuesOfOneKindAreRefusedUnlessOverwritten) {
    AttributedText t(QStringLiteral("click here"));
    t.addAttribution(std::make_shared<LinkAttribution>(QStringLiteral("https://a")), 0, 4);
    EXPECT_THROW(t.addAttribution(std::make_shared<LinkAttribution>(QStringLiteral("https://b")), 3, 8),
                 IncompatibleAttributionError);
    EXPECT_FALSE(t.tryAddAttribution(std::make_shared<LinkAttribution>(QStringLiteral("https://b")), 3, 8));
    // Different kinds overlap freely; an equal link merges.
    EXPECT_NO_THROW(t.addAttribution(named(attr::kBold), 2, 8));
    EXPECT_NO_THROW(t.addAttribution(std::make_shared<LinkAttribution>(QStringLiteral("https://a")), 5, 6));
    EXPECT_EQ(t.spansIn(0, 9).size(), 2);

    t.addAttribution(std::make_shared<LinkAttribution>(QStringLiteral("https://b")), 3, 8, true);
    auto at2 = t.spanWithIdAt(2, QStringLiteral("link"));
    auto at5 = t.spanWithIdAt(5, QStringLiteral("link"));
    ASSERT_TRUE(at2 && at5);
    EXPECT_EQ(static_cast<const LinkAttribution&>(*at2->attribution).url(), QStringLiteral("https://a"));
    EXPECT_EQ(at2->end, 2);
    EXPECT_EQ(static_cast<const LinkAttribution&>(*at5->attribution).url(), QStringLiteral("https://b"));
}

TEST(AttributedText, WikiSyntaxInstancesAreDistinctButOneSharedInstanceMerges) {
    AttributedText t(QStringLiteral("[[Note]]"));
    auto shared = std::make_shared<WikiSyntaxAttribution>();
    t.addAttribution(shared, 0, 1);
    t.addAttribution(shared, 6, 7);
    t.addAttribution(std::make_shared<WikiSyntaxAttribution>(), 2, 2);
    EXPECT_EQ(t.spans().size(), 3);
    EXPECT_TRUE(t.hasAttributionAt(7, shared));
    EXPECT_FALSE(t.hasAttributionAt(2, shared));
    EXPECT_TRUE(t.hasAttributionIdAt(2, QStringLiteral("wiki_syntax")));
}

TEST(AttributedText, RemovingARangeShrinksSplitsAndDropsSpans) {
    AttributedText t(QStringLiteral("abcdefghij"));
    t.addAttribution(named(attr::kItalics), 2, 7);
    t.addAttribution(named(attr::kBold), 4, 5);
    t.remove(3, 7);  // "abc" + "hij"
    EXPECT_EQ(t.text(), QStringLiteral("abchij"));
    ASSERT_EQ(t.spans().size(), 1);
    EXPECT_EQ(t.spans()[0].attribution->id(), attr::kItalics);
    EXPECT_EQ(t.spans()[0].start, 2);
    EXPECT_EQ(t.spans()[0].end, 3);

    t.removeAttribution(named(attr::kItalics), 3, 3);
    EXPECT_TRUE(t.hasAttributionAt(2, named(attr::kItalics)));
    EXPECT_FALSE(t.hasAttributionAt(3, named(attr::kItalics)));
}

TEST(AttributedText, ToggleRemovesOnlyWhenTheWholeRangeCarriesIt) {
    AttributedText t = boldWorld();
    t.toggleAttribution(named(attr::kBold), 4, 8);  // partly bold: adds
    EXPECT_TRUE(t.hasAttributionThroughout(named(attr::kBold), 4, 10));
    t.toggleAttribution(named(attr::kBold), 4, 8);  // now all bold: removes
    EXPECT_FALSE(t.hasAttributionAt(4, named(attr::kBold)));
    EXPECT_TRUE(t.hasAttributionThroughout(named(attr::kBold), 9, 10));
}

TEST(AttributedText, PlaceholdersCountAsOneCharacterAndMoveWithEdits) {
    AttributedText t(QStringLiteral("a=b"));
    t.insertPlaceholder(1, std::make_shared<InlineMathPlaceholder>(QStringLiteral("x^2")));
    EXPECT_EQ(t.length(), 4);
    EXPECT_EQ(t.text().at(1).unicode(), AttributedText::kPlaceholderChar);
    t.insert(0, QStringLiteral(">>"));
    ASSERT_TRUE(t.placeholderAt(3));
    EXPECT_EQ(static_cast<const InlineMathPlaceholder&>(*t.placeholderAt(3)).latex, QStringLiteral("x^2"));

    auto [head, tail] = t.split(3);
    EXPECT_TRUE(head.placeholders().isEmpty());
    EXPECT_TRUE(tail.placeholderAt(0));

    t.remove(3, 4);
    EXPECT_TRUE(t.placeholders().isEmpty());
    EXPECT_EQ(t.text(), QStringLiteral(">>a=b"));
}

TEST(AttributedText, SplitThenAppendGivesBackTheSameText) {
    AttributedText t = boldWorld();
    t.addAttribution(std::make_shared<QvTextColorAttribution>(QStringLiteral("F44336")), 0, 7);
    for (int cut = 0; cut <= t.length(); ++cut) {
        auto [a, b] = t.split(cut);
        a.append(b);
        EXPECT_EQ(a, t) << "cut at " << cut << ": " << a.toDebugString().toStdString();
    }
}

TEST(AttributedText, InsertingAttributedTextKeepsExactlyItsOwnSpans) {
    AttributedText t(QStringLiteral("abcd"));
    t.addAttribution(named(attr::kBold), 0, 3);
    AttributedText piece(QStringLiteral("XY"));
    piece.addAttribution(named(attr::kItalics), 0, 1);
    t.insert(2, piece);
    EXPECT_EQ(t.text(), QStringLiteral("abXYcd"));
    EXPECT_FALSE(t.hasAttributionAt(2, named(attr::kBold)));
    EXPECT_TRUE(t.hasAttributionAt(4, named(attr::kBold)));
    EXPECT_TRUE(t.hasAttributionThroughout(named(attr::kItalics), 2, 3));
}

TEST(AttributedText, RunsCutAtEveryChangeOfAttributionsAndAroundPlaceholders) {
    AttributedText t(QStringLiteral("aaabbbccc"));
    t.addAttribution(named(attr::kBold), 3, 8);
    t.addAttribution(named(attr::kItalics), 6, 8);
    t.insertPlaceholder(9, std::make_shared<InlineMathPlaceholder>(QStringLiteral("y")));
    const auto runs = t.runs();
    ASSERT_EQ(runs.size(), 4);
    EXPECT_EQ(runs[0].end, 3);
    EXPECT_EQ(runs[1].attributions.size(), 1);
    EXPECT_EQ(runs[2].attributions.size(), 2);
    EXPECT_TRUE(runs[3].placeholder);
}

}  // namespace
