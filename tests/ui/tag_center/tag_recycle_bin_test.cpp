// The tag recycle bin: deletion times, the order of the rows, marks,
// restoring (with parents and style, without the notes), permanent deletes
// and emptying behind their questions; drawn offscreen in both languages.
#include "core/tags/memory_tag_files.h"
#include "core/tags/tag_service.h"
#include "ui/tag_center/dialogs/tag_recycle_bin.h"
#include "widgets/dialogs/dialog_view_fixture.h"

namespace tessik::detail_tag_recycle_bin_test {

class TagRecycleBinTest : public DialogViewTest {
protected:
    void SetUp() override {
        DialogViewTest::SetUp();
        setInterfaceChinese(false);
        runSync(store.loadWithFiles(files.functions()));
        for (const char* id : {"root", "old", "new", "undated", "live"})
            store.graph().addTag(TagNode(QString::fromUtf8(id), QString::fromUtf8(id)));
        store.graph().addParent(QStringLiteral("new"), QStringLiteral("root"));
        runSync(store.setStyle(QStringLiteral("new"), TagStyle::fromJson(Json{{"color_hex", "#123456"}})));
        bin(QStringLiteral("old"), 1000);
        bin(QStringLiteral("new"), 5000);
        bin(QStringLiteral("undated"), std::nullopt);
        TagServiceV2::setInstance(&store);
    }
    void TearDown() override {
        TagServiceV2::setInstance(nullptr);
        DialogViewTest::TearDown();
    }
    void bin(const QString& id, std::optional<qint64> at) {
        // A time of 0 sorts as a tag without one.
        TagNode n = *store.graph().getNode(id);
        n.deletedAt = at.value_or(0);
        store.graph().updateNode(id, n);
    }
    std::unique_ptr<TagRecycleBinState> open(QList<bool> answers = {}) {
        auto b = std::make_unique<TagRecycleBinState>(&store);
        b->setConfirm([this, answers](ConfirmDialogOptions o) mutable -> QCoro::Task<bool> {
            asked << o.text;
            co_return answers.isEmpty() ? false : answers.takeFirst();
        });
        return b;
    }
    MemoryTagFiles files;
    TagServiceV2 store;
    QStringList asked;
};

}  // namespace tessik::detail_tag_recycle_bin_test

using namespace tessik::detail_tag_recycle_bin_test;

TEST(TagRecycleBinTime, ElapsedTimesAndTheDate) {
    const qint64 now = QDateTime(QDate(2026, 3, 20), QTime(12, 0)).toMSecsSinceEpoch();
    constexpr qint64 s = 1000, m = 60 * s, h = 60 * m, d = 24 * h;
    const struct {
        qint64 ago;
        const char* en;
        const char* zh;
    } cases[] = {
        {30 * s, "Just now", "刚刚"},       {-5 * m, "Just now", "刚刚"},
        {59 * m, "59 m ago", "59 分钟前"},  {5 * h, "5 h ago", "5 小时前"},
        {1 * d, "1 days ago", "1天前"},     {6 * d + 23 * h, "6 days ago", "6天前"},
        {8 * d, "2026-03-12", "2026-03-12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.en);
        EXPECT_EQ(TagRecycleBinState::formatDeletedTime(now - c.ago, now, false), QString::fromUtf8(c.en));
        EXPECT_EQ(TagRecycleBinState::formatDeletedTime(now - c.ago, now, true), QString::fromUtf8(c.zh));
    }
}

TEST_F(TagRecycleBinTest, RestoreMarkedAndOneBringBackTheTagWithItsParentsAndStyle) {
    auto b = open();
    EXPECT_EQ(b->ids(), (QStringList{"new", "old", "undated"})) << "newest first, no time last";
    b->toggleMark(QStringLiteral("new"));
    b->toggleMark(QStringLiteral("old"));
    EXPECT_EQ(b->markedCount(), 2);
    runSync(b->restoreSelected());
    EXPECT_EQ(b->snackText(), "Restored 2 tag(s)");
    EXPECT_EQ(b->markedCount(), 0);
    EXPECT_EQ(b->ids(), QStringList{"undated"});
    const TagNodePtr back = store.getTag(QStringLiteral("new"));
    EXPECT_FALSE(back->isDeleted());
    EXPECT_EQ(back->parents, QStringList{"root"});
    EXPECT_EQ(store.getStyle(QStringLiteral("new")).colorHex, QStringLiteral("#123456"));
    runSync(b->restoreTag(QStringLiteral("undated")));
    EXPECT_EQ(b->snackText(), "Restored tag: undated");
    EXPECT_EQ(b->count(), 0);
}

TEST_F(TagRecycleBinTest, PermanentStepsOnlyAfterTheirQuestion) {
    {
        auto b = open({false, false, false});
        b->toggleMark(QStringLiteral("old"));
        runSync(b->confirmDeletePermanently(QStringLiteral("new")));
        runSync(b->deleteSelectedPermanently());
        runSync(b->confirmEmptyRecycleBin());
        EXPECT_EQ(b->count(), 3) << "cancelled: nothing changes";
        EXPECT_EQ(asked, (QStringList{
                             "Are you sure you want to permanently delete tag \"new\"? This cannot be undone.",
                             "Are you sure you want to permanently delete 1 tag(s)? This cannot be undone.",
                             "Are you sure you want to permanently delete 3 tag(s) from the recycle bin? This cannot be undone.",
                         }));
    }
    asked.clear();
    auto b = open({true, true, true});
    runSync(b->confirmDeletePermanently(QStringLiteral("new")));
    EXPECT_FALSE(store.graph().getNode(QStringLiteral("new")));
    EXPECT_FALSE(store.tagStyles().contains(QStringLiteral("new"))) << "its style goes with it";
    b->toggleMark(QStringLiteral("old"));
    runSync(b->deleteSelectedPermanently());
    EXPECT_EQ(b->ids(), QStringList{"undated"});
    runSync(b->confirmEmptyRecycleBin());
    EXPECT_EQ(b->count(), 0);
    EXPECT_EQ(b->snackText(), "Recycle bin emptied");
    EXPECT_TRUE(store.getTag(QStringLiteral("live"))) << "live tags stay";
}

TEST_F(TagRecycleBinTest, DrawnWithItsRowsOrEmptyInBothLanguages) {
    for (const bool zh : {false, true}) {
        SCOPED_TRACE(zh ? "zh" : "en");
        setInterfaceChinese(zh);
        openWindow(800, 600, zh);
        auto showing = TagRecycleBin::show(page());
        shown();
        ASSERT_TRUE(find(QStringLiteral("binRow_new")));
        EXPECT_EQ(find(QStringLiteral("recycleBinCount"))->property("text").toString(), zh ? "3" : "3");
        EXPECT_FALSE(find(QStringLiteral("binRestoreMarked"))->isVisible());
        click(find(QStringLiteral("binRow_old")));
        ASSERT_TRUE(find(QStringLiteral("binRestoreMarked"))->isVisible());
        EXPECT_EQ(find(QStringLiteral("binRestoreMarked"))->property("text").toString(), zh ? "恢复 (1)" : "Restore (1)");
        click(find(QStringLiteral("binRestoreMarked")));
        settle(100);
        EXPECT_FALSE(find(QStringLiteral("binRow_old")));
        click(find(QStringLiteral("binClose")));
        runSync(std::move(showing));
        EXPECT_TRUE(goneSoon(QStringLiteral("tagRecycleBin")));
        bin(QStringLiteral("old"), 1000);
    }
    runSync(store.emptyRecycleBin());
    auto showing = TagRecycleBin::show(page());
    shown();
    EXPECT_TRUE(find(QStringLiteral("recycleBinEmpty"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("recycleBinCount"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("binClear"))->isVisible());
    click(find(QStringLiteral("binClose")));
    runSync(std::move(showing));
}
