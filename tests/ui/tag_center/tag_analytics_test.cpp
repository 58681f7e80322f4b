// Tag analytics: the figures over a small graph and its notes, the ranked
// lists, orphans and the forced orphan delete behind its question; drawn
// offscreen in both languages.
#include "core/tags/memory_tag_files.h"
#include "core/tags/tag_analytics.h"
#include "core/tags/tag_service.h"
#include "ui/tag_center/dialogs/tag_analytics_dialog.h"
#include "widgets/dialogs/dialog_view_fixture.h"

namespace tessik::detail_tag_analytics_test {

class TagAnalyticsTest : public DialogViewTest {
protected:
    void SetUp() override {
        DialogViewTest::SetUp();
        setInterfaceChinese(false);
        runSync(store.loadWithFiles(files.functions()));
        TagServiceV2::setInstance(&store);
    }
    void TearDown() override {
        TagServiceV2::setInstance(nullptr);
        DialogViewTest::TearDown();
    }
    void add(const QString& id, const QStringList& parents = {}) {
        store.graph().addTag(TagNode(id, id));
        for (const QString& p : parents) store.graph().addParent(id, p);
    }
    static QList<TaggedNote> notes(const QList<QStringList>& lists) {
        QList<TaggedNote> out;
        int i = 0;
        for (const QStringList& l : lists) out << TaggedNote{QStringLiteral("/v/n%1.md.enc").arg(++i), [l] { return l; }};
        return out;
    }
    static QStringList ids(const QList<TagStats>& list) {
        QStringList out;
        for (const TagStats& t : list) out << t.tagId;
        return out;
    }
    MemoryTagFiles files;
    TagServiceV2 store;
};

}  // namespace tessik::detail_tag_analytics_test

using namespace tessik::detail_tag_analytics_test;

TEST_F(TagAnalyticsTest, FiguresListsAndClasses) {
    const TagAnalyticsSummary none = TagAnalyticsSummary::compute(store, {});
    EXPECT_EQ(none.totalTags, 0);
    EXPECT_EQ(none.maxDepth, 0);
    EXPECT_EQ(none.avgUsagePerTag, 0);

    add("a");
    add("b", {"a"});
    add("c", {"b"});
    add("binned");
    add("under-binned", {"binned"});
    store.graph().softDeleteTag(QStringLiteral("binned"));
    for (int i = 0; i < 12; ++i) add(QStringLiteral("o%1").arg(i, 2, 10, QLatin1Char('0')));
    const TagAnalyticsSummary s =
        TagAnalyticsSummary::compute(store, {{"a", "c", "ghost"}, {"c", "ghost"}, {"a"}, {}});
    EXPECT_EQ(s.totalTags, 16);
    EXPECT_EQ(s.totalUsages, 6) << "a text that is no tag counts too";
    EXPECT_NEAR(s.avgUsagePerTag, 6.0 / 16, 1e-9);
    EXPECT_EQ(s.maxDepth, 3) << "a > b > c";
    EXPECT_EQ(s.rootCount, 13) << "a and the twelve o's; a tag under a binned parent is no root";
    EXPECT_EQ(s.leafCount, 14);
    EXPECT_EQ(s.unusedCount, 14);
    EXPECT_EQ(s.orphanCount, 13) << "b has a child";
    EXPECT_EQ(s.orphanTags.size(), 10) << "the first ten only";
    EXPECT_EQ(ids(s.topUsed).mid(0, 2), (QStringList{"a", "c"}));
    EXPECT_EQ(s.topUsed.size(), 10) << "tags without notes fill the list";
    EXPECT_EQ(s.topConnected.at(0).tagId, "b");
    EXPECT_EQ(s.topConnected.at(0).connections(), 2);
}

TEST_F(TagAnalyticsTest, AnOrphanIsDeletedOnlyAfterYesAndEverythingIsRecounted) {
    add("used");
    add("lonely");
    TagAnalyticsState a(notes({{"used"}}), &store);
    QList<bool> answers{false, true};
    a.setConfirm([&answers](ConfirmDialogOptions o) -> QCoro::Task<bool> {
        EXPECT_EQ(o.text, "Are you sure you want to delete tag \"lonely\"? This won't affect notes using this tag.");
        co_return answers.takeFirst();
    });
    EXPECT_EQ(a.summary().orphanCount, 1);
    runSync(a.deleteOrphanTag(QStringLiteral("lonely"), QStringLiteral("lonely")));
    EXPECT_FALSE(store.getTag(QStringLiteral("lonely"))->isDeleted());
    runSync(a.deleteOrphanTag(QStringLiteral("lonely"), QStringLiteral("lonely")));
    EXPECT_TRUE(store.getTag(QStringLiteral("lonely"))->isDeleted()) << "into the recycle bin";
    EXPECT_EQ(a.snackText(), "Tags deleted: lonely");
    EXPECT_EQ(a.summary().orphanCount, 0);
    EXPECT_EQ(a.summary().totalTags, 1);
}

TEST_F(TagAnalyticsTest, DrawnInBothLanguages) {
    add("used");
    add("lonely");
    for (const bool zh : {false, true}) {
        SCOPED_TRACE(zh ? "zh" : "en");
        setInterfaceChinese(zh);
        openWindow(900, 760, zh);
        auto showing = TagAnalyticsDialog::show(page(), notes({{"used"}, {"used"}, {"x"}}));
        shown();
        ASSERT_TRUE(find(QStringLiteral("tagAnalytics")));
        EXPECT_EQ(find(QStringLiteral("analyticsValue1"))->property("text").toString(), "3");
        EXPECT_EQ(find(QStringLiteral("analyticsValue2"))->property("text").toString(), "1.5");
        EXPECT_TRUE(find(QStringLiteral("analyticsSection_used")));
        EXPECT_TRUE(find(QStringLiteral("analyticsSuggestions"))->isVisible());
        click(find(QStringLiteral("analyticsClose")));
        runSync(std::move(showing));
        EXPECT_TRUE(goneSoon(QStringLiteral("tagAnalytics")));
    }
}
