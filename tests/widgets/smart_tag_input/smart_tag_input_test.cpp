// Proposals of the tag name field: scores, order, cap, paths, and the keys
// and debounce of its state.
#include "core/tags/tag_service.h"
#include "widgets/smart_tag_input/smart_tag_input.h"
#include "widgets/smart_tag_input/tag_match.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

namespace smart_tag_input_test {

void addTags(TagGraph& g, const QStringList& ids) {
    for (const QString& id : ids) g.addTag(TagNode(id, id));
}

TEST(TagMatchTest, ScoresFollowTheFirstRuleThatApplies) {
    struct Case {
        const char* query;
        const char* id;
        double score;
        bool exact;
    };
    const Case cases[] = {
        {"tag", "Tag", 1.0, true},
        {"tag", "tags", 0.89, false},
        {"tag", "my-tag", 0.67, false},
        {"tag", "t-a-g", 0.3, false},        // fuzzy, no runs
        {"tg", "tig", 0.5 * 2 / 3, false},    // fuzzy
        {"abc", "xabcd", 0.69, false},        // substring wins over fuzzy
        {"ab", "aab", 0.69, false},
        {"zz", "tag", 0.0, false},
        {"a/b", "a/b/c", 0.88, false},        // a slash is matched as text
        {" ", "a b", 0.69, false},            // one space is a query
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " / " + c.id);
        bool exact = false;
        EXPECT_NEAR(tag_match::score(QString::fromUtf8(c.query), QString::fromUtf8(c.id), &exact), c.score, 1e-9);
        EXPECT_EQ(exact, c.exact);
    }
    // Runs of adjacent matches add 0.05 each; the fuzzy score never passes 0.6.
    EXPECT_NEAR(tag_match::fuzzyScore(QStringLiteral("abc"), QStringLiteral("abxc")), 0.5 * 3 / 4 + 0.05, 1e-9);
    EXPECT_NEAR(tag_match::fuzzyScore(QStringLiteral("abcdefgh"), QStringLiteral("abcdefghx")), 0.6, 1e-9);
    // The thresholds the floating point arithmetic gives.
    const QString q = QStringLiteral("q");
    EXPECT_GT(tag_match::score(q, q + QString(60, QLatin1Char('x'))), tag_match::kThreshold);
    EXPECT_LT(tag_match::score(q, q + QString(61, QLatin1Char('x'))), tag_match::kThreshold);
    EXPECT_GT(tag_match::score(q, QString(39, QLatin1Char('x')) + q), tag_match::kThreshold);
    EXPECT_LE(tag_match::score(q, QString(40, QLatin1Char('x')) + q), tag_match::kThreshold);
}

TEST(TagMatchTest, MatchesAreRankedCappedAndSkipExcludedAndWeakOnes) {
    TagGraph g;
    addTags(g, {QStringLiteral("t-a-g"), QStringLiteral("my-tag"), QStringLiteral("tags"), QStringLiteral("Tag")});
    const QList<TagMatch> m = tag_match::findMatches(g, QStringLiteral("tag"), {});
    ASSERT_EQ(m.size(), 3);
    EXPECT_EQ(m[0].tagId, QStringLiteral("Tag"));
    EXPECT_TRUE(m[0].isExact);
    EXPECT_EQ(m[1].tagId, QStringLiteral("tags"));
    EXPECT_EQ(m[2].tagId, QStringLiteral("my-tag"));
    EXPECT_TRUE(tag_match::findMatches(g, QStringLiteral("tag"), {QStringLiteral("Tag"), QStringLiteral("tags"),
                                                                   QStringLiteral("my-tag")}).isEmpty());
    EXPECT_TRUE(tag_match::findMatches(g, QString(), {}).isEmpty());

    TagGraph many;
    for (int i = 0; i < 10; ++i) addTags(many, {QStringLiteral("ab%1").arg(i)});
    addTags(many, {QStringLiteral("ab")});
    const QList<TagMatch> capped = tag_match::findMatches(many, QStringLiteral("ab"), {});
    ASSERT_EQ(capped.size(), 8);
    EXPECT_EQ(capped[0].tagId, QStringLiteral("ab"));
    for (int i = 1; i < 8; ++i) EXPECT_EQ(capped[i].tagId, QStringLiteral("ab%1").arg(i - 1));  // store order
}

TEST(TagMatchTest, PathsFollowFirstParentsAndStopOnALoop) {
    TagGraph g;
    addTags(g, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("x/y")});
    g.addParent(QStringLiteral("b"), QStringLiteral("a"));
    g.addParent(QStringLiteral("c"), QStringLiteral("b"));
    TagMatch m;
    m.path = tag_match::tagPath(g, QStringLiteral("c"));
    EXPECT_EQ(m.path, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(m.pathDisplay(), QStringLiteral("a > b"));
    m.path = tag_match::tagPath(g, QStringLiteral("x/y"));
    EXPECT_EQ(m.pathDisplay(), QStringLiteral("x"));
    m.path = tag_match::tagPath(g, QStringLiteral("a"));
    EXPECT_EQ(m.pathDisplay(), QString());

    // Damaged data: a's first parent is c (the graph refuses it, a file may not).
    TagNode looped(QStringLiteral("a"), QStringLiteral("a"));
    looped.parents = {QStringLiteral("c")};
    g.updateNode(QStringLiteral("a"), looped);
    EXPECT_EQ(tag_match::tagPath(g, QStringLiteral("c")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

class SmartTagInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        addTags(store.graph(), {QStringLiteral("work"), QStringLiteral("workshop"), QStringLiteral("home")});
        input.setStore(&store);
        input.setTimerSource(timers);
    }
    void type(const QString& text) {
        input.setText(text);
        timers->advance(std::chrono::milliseconds(SmartTagInput::kDebounceMs));
    }

    TagServiceV2 store;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    SmartTagInput input;
};

TEST_F(SmartTagInputTest, ProposalsWaitForAPauseInTyping) {
    input.setText(QStringLiteral("w"));
    timers->advance(std::chrono::milliseconds(100));
    input.setText(QStringLiteral("wo"));
    timers->advance(std::chrono::milliseconds(100));
    EXPECT_TRUE(input.matches().isEmpty());
    EXPECT_EQ(timers->pendingCount(), 1);
    timers->advance(std::chrono::milliseconds(50));
    ASSERT_EQ(input.matches().size(), 2);
    EXPECT_TRUE(input.listShown());
    EXPECT_EQ(input.highlight(), 0);
    // A caret move restarts the wait as well.
    input.selectionMoved();
    EXPECT_EQ(timers->pendingDelays(), QList<std::chrono::milliseconds>{std::chrono::milliseconds(150)});
    type(QString());
    EXPECT_TRUE(input.matches().isEmpty());
    EXPECT_FALSE(input.listShown());
    EXPECT_EQ(input.highlight(), -1);
}

TEST_F(SmartTagInputTest, KeysMoveChooseAndCreate) {
    QSignalSpy selected(&input, &SmartTagInput::tagSelected);
    QSignalSpy created(&input, &SmartTagInput::createNew);
    type(QStringLiteral("wor"));
    input.arrowUp();
    EXPECT_EQ(input.highlight(), 0);
    input.arrowDown();
    input.arrowDown();
    EXPECT_EQ(input.highlight(), 1);  // stops at the last
    // Escape hides the list; Enter still chooses the highlighted proposal.
    input.escape();
    EXPECT_FALSE(input.listShown());
    input.submit();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0][0].toString(), QStringLiteral("workshop"));
    EXPECT_EQ(input.text(), QStringLiteral("workshop"));
    EXPECT_TRUE(created.isEmpty());

    type(QStringLiteral("  new  "));
    EXPECT_EQ(input.highlight(), -1);
    input.submit();
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created[0][0].toString(), QStringLiteral("new"));
    type(QStringLiteral("   "));
    input.submit();
    EXPECT_EQ(created.size(), 1);
}

TEST_F(SmartTagInputTest, LosingFocusHidesTheListAndKeepsTheText) {
    type(QStringLiteral("home"));
    ASSERT_TRUE(input.listShown());
    EXPECT_TRUE(input.matchRows().at(0).toMap().value(QStringLiteral("isExact")).toBool());
    input.focusLost();
    EXPECT_FALSE(input.listShown());
    EXPECT_EQ(input.text(), QStringLiteral("home"));
}

}  // namespace smart_tag_input_test
