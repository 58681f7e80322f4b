// The tag center's state without a window: statistics, the rows of the
// list, card and cloud views, the list's selection, and the page's
// questions carried out against a tag store in memory.
#include "models/tag_clock.h"
#include "core/tags/tag_service.h"
#include "ui/tag_center/tag_center_page.h"
#include "ui/tag_center/views/tag_center_views.h"
#include "core/tags/memory_tag_files.h"
#include "support/coro.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

namespace tag_center_page_test {

namespace tcv = tag_center_views;

QStringList ids(const QVariantList& rows) {
    QStringList out;
    for (const QVariant& r : rows) out << r.toMap().value(QStringLiteral("tagId")).toString();
    return out;
}

class TagCenterPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        setInterfaceChinese(false);
        runSync(store.loadWithFiles(files.functions()));
    }
    void add(const QString& id, const QStringList& parents = {}) {
        TagNode n(id, id);
        store.graph().addTag(n);
        // Added last to first, so the list ends in the given order.
        for (auto it = parents.rbegin(); it != parents.rend(); ++it) store.graph().addParent(id, *it);
    }
    std::unique_ptr<TagCenterPage> open(std::optional<QList<TaggedNote>> notes = std::nullopt) {
        return std::make_unique<TagCenterPage>(std::move(notes), &store);
    }
    static void waitIdle(TagCenterPage& page) {
        QElapsedTimer t;
        t.start();
        while (page.busy() && t.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
    }
    MemoryTagFiles files;
    TagServiceV2 store;
};

TEST_F(TagCenterPageTest, OrdersOfTheListAndTheCards) {
    for (const char* id : {"beta", "Alpha", "alpha"}) add(QString::fromLatin1(id));
    add(QStringLiteral("kid"), {QStringLiteral("beta")});
    add(QStringLiteral("kid2"), {QStringLiteral("alpha"), QStringLiteral("beta")});  // beta second
    const TagGraph& g = store.graph();
    EXPECT_EQ(tcv::listOrder(g, QString(), tcv::SortOption::name, true),
              (QStringList{"Alpha", "alpha", "beta", "kid", "kid2"}));
    EXPECT_EQ(tcv::listOrder(g, QString(), tcv::SortOption::name, false),
              (QStringList{"kid2", "kid", "beta", "Alpha", "alpha"}));
    // Only first parents count as children.
    const QStringList byChildren = tcv::listOrder(g, QString(), tcv::SortOption::children, false);
    EXPECT_EQ(byChildren.mid(0, 2), (QStringList{"beta", "alpha"}));
    EXPECT_EQ(tcv::cardOrder(g, QString()), (QStringList{"Alpha", "alpha", "beta", "kid", "kid2"}));

    TagGraph search;
    for (const char* id : {"Abc", "xAB", "a-b"}) search.addTag(TagNode(QString::fromLatin1(id), QString::fromLatin1(id)));
    EXPECT_EQ(tcv::filtered(search, QStringLiteral("ab")), (QStringList{"Abc", "xAB"}));
}

TEST_F(TagCenterPageTest, CardTooltipsAndLastUse) {
    add(QStringLiteral("big"));
    for (int i = 0; i < 10; ++i) add(QStringLiteral("c%1").arg(i), {QStringLiteral("big")});
    const QString tip = tcv::cardTooltip(store, QStringLiteral("big"), 0);
    EXPECT_EQ(tip, QStringLiteral("Includes: c0, c1, c2, c3, c4, c5, c6, c7, +2"));
    EXPECT_EQ(tcv::cardTooltip(store, QStringLiteral("c3"), 0), QStringLiteral("Belongs to: big"));

    const qint64 now = QDateTime(QDate(2026, 12, 19), QTime(12, 0)).toMSecsSinceEpoch();
    struct Case {
        qint64 ago;
        const char* text;
    };
    const Case cases[] = {
        {-5000, "Just now"},  {59'000, "Just now"},          {90'000, "1 m ago"},
        {3 * 3'600'000LL, "3 h ago"}, {30 * 3'600'000LL, "1 days ago"}, {8 * 86'400'000LL, "12/11"},
    };
    for (const Case& c : cases) EXPECT_EQ(tcv::lastUsedText(now - c.ago, now), QString::fromLatin1(c.text)) << c.text;
    setInterfaceChinese(true);
    EXPECT_EQ(tcv::lastUsedText(now - 90'000, now), QStringLiteral("1 分钟前"));
    setInterfaceChinese(false);
}

TEST_F(TagCenterPageTest, CloudWeightsScalesAndASteadyArrangement) {
    for (const char* id : {"a", "b", "c", "d"}) add(QString::fromLatin1(id));
    OrderedMap<QString, int> none;
    for (const tcv::CloudChip& c : tcv::cloudChips(store.graph(), QString(), none)) EXPECT_DOUBLE_EQ(c.scale, 1.35);

    add(QStringLiteral("k1"), {QStringLiteral("a")});
    add(QStringLiteral("k2"), {QStringLiteral("a")});
    OrderedMap<QString, int> counts;
    counts.insert(QStringLiteral("a"), 10);
    QHash<QString, double> scale;
    const QList<tcv::CloudChip> chips = tcv::cloudChips(store.graph(), QString(), counts);
    for (const tcv::CloudChip& c : chips) scale.insert(c.tagId, c.scale);
    EXPECT_DOUBLE_EQ(scale.value("a"), 1.35);
    EXPECT_NEAR(scale.value("b"), 0.5 / 6.6 + 0.85, 1e-9);
    QStringList order;
    for (const tcv::CloudChip& c : chips) order << c.tagId;
    QStringList again;
    for (const tcv::CloudChip& c : tcv::cloudChips(store.graph(), QString(), counts)) again << c.tagId;
    EXPECT_EQ(order, again);
    EXPECT_NE(order, (QStringList{"a", "b", "c", "d", "k1", "k2"}));
}

TEST_F(TagCenterPageTest, StatisticsFollowTheStore) {
    add(QStringLiteral("root"));
    add(QStringLiteral("child"), {QStringLiteral("root")});
    add(QStringLiteral("alone"));
    auto page = open();
    EXPECT_EQ(page->totalTagCount(), 3);
    EXPECT_EQ(page->orphanTagCount(), 1);
    runSync(store.deleteTag(QStringLiteral("child")));
    QCoreApplication::processEvents();
    EXPECT_EQ(page->totalTagCount(), 2);
    EXPECT_EQ(page->orphanTagCount(), 2);  // root lost its only child
}

TEST_F(TagCenterPageTest, OnlyAViewsRequestForNotesClosesWithATag) {
    add(QStringLiteral("work"));
    auto asked = open();
    asked->filterNotes(QStringLiteral("work"));
    EXPECT_FALSE(asked->isOpen());
    EXPECT_EQ(asked->result(), std::optional<QString>(QStringLiteral("work")));
    auto closed = open();
    closed->close();
    EXPECT_FALSE(closed->isOpen());
    EXPECT_EQ(closed->result(), std::nullopt);
}

TEST_F(TagCenterPageTest, EscapeClearsTheSearchThenTheSelectionThenCloses) {
    add(QStringLiteral("work"));
    auto page = open();
    page->setSearchQuery(QStringLiteral("wo"));
    page->selectTag(QStringLiteral("work"));
    page->escapePressed();
    EXPECT_EQ(page->searchQuery(), QString());
    EXPECT_TRUE(page->isOpen());
    page->escapePressed();
    EXPECT_EQ(page->selectedTagId(), QString());
    EXPECT_TRUE(page->isOpen());
    page->escapePressed();
    EXPECT_FALSE(page->isOpen());
    EXPECT_EQ(page->result(), std::nullopt);
}

TEST_F(TagCenterPageTest, KeysAndTheListSelection) {
    add(QStringLiteral("apple"));
    add(QStringLiteral("banana"));
    add(QStringLiteral("cherry"));
    auto page = open();
    EXPECT_EQ(page->viewMode(), QStringLiteral("tree"));
    page->setViewMode(QStringLiteral("list"));
    page->setSearchQuery(QStringLiteral("an"));
    page->selectTag(QStringLiteral("banana"));
    EXPECT_TRUE(page->handleKey(Qt::Key_Escape, 0));
    EXPECT_EQ(page->searchQuery(), QString());
    EXPECT_EQ(page->selectedTagId(), QStringLiteral("banana"));
    EXPECT_TRUE(page->handleKey(Qt::Key_Escape, 0));
    EXPECT_EQ(page->selectedTagId(), QString());
    EXPECT_FALSE(page->handleKey(Qt::Key_F2, 0));
    EXPECT_FALSE(page->handleKey(Qt::Key_Delete, 0));
    page->selectTag(QStringLiteral("apple"));
    EXPECT_TRUE(page->handleKey(Qt::Key_F2, 0));
    EXPECT_EQ(page->prompt(), QStringLiteral("rename"));
    EXPECT_EQ(page->promptTagId(), QStringLiteral("apple"));
    // The list's dialog stays open on a blank or unchanged name.
    EXPECT_FALSE(page->submitPrompt(QStringLiteral("  ")));
    EXPECT_FALSE(page->submitPrompt(QStringLiteral("apple")));
    page->cancelPrompt();
    EXPECT_TRUE(page->handleKey(Qt::Key_Delete, 0));
    EXPECT_EQ(page->prompt(), QStringLiteral("delete"));
    EXPECT_EQ(page->promptText(), QStringLiteral("Are you sure you want to delete tag \"apple\"? This won't affect notes "
                                                 "using this tag."));
    page->cancelPrompt();

    // Select-all takes every live tag, those the search hides too.
    page->setSearchQuery(QStringLiteral("an"));
    page->toggleListAll();
    EXPECT_EQ(page->listSelected().size(), 3);
    EXPECT_FALSE(page->listAllChecked());
    page->setSearchQuery(QString());
    EXPECT_TRUE(page->listAllChecked());
    page->toggleListAll();
    EXPECT_TRUE(page->listSelected().isEmpty());
    page->sortListBy(QStringLiteral("name"));
    EXPECT_FALSE(page->listAscending());
    page->sortListBy(QStringLiteral("children"));
    EXPECT_EQ(page->listSort(), QStringLiteral("children"));
    EXPECT_TRUE(page->listAscending());
    // Another view discards the list's own state.
    page->toggleListRow(QStringLiteral("apple"));
    page->setViewMode(QStringLiteral("card"));
    page->setViewMode(QStringLiteral("list"));
    EXPECT_TRUE(page->listSelected().isEmpty());
    EXPECT_EQ(page->listSort(), QStringLiteral("name"));
}

TEST_F(TagCenterPageTest, RenameCreateAndDeleteThroughThePage) {
    add(QStringLiteral("parent"));
    add(QStringLiteral("a"), {QStringLiteral("parent")});
    add(QStringLiteral("b"), {QStringLiteral("parent")});
    add(QStringLiteral("c"));
    int hookCalls = 0;
    store.renameTagInNotes = [&hookCalls](QString, QString) -> QCoro::Task<int> {
        ++hookCalls;
        co_return 0;
    };
    auto page = open();
    page->setViewMode(QStringLiteral("card"));
    page->selectTag(QStringLiteral("parent"));
    page->askRename(QStringLiteral("parent"));
    EXPECT_TRUE(page->submitPrompt(QStringLiteral(" group ")));
    waitIdle(*page);
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(page->selectedTagId(), QStringLiteral("group"));
    EXPECT_EQ(page->snackText(), QStringLiteral("Rename: parent → group"));
    EXPECT_EQ(store.graph().getNode(QStringLiteral("a"))->parents, QStringList{QStringLiteral("group")});
    EXPECT_EQ(store.graph().getNode(QStringLiteral("b"))->parents, QStringList{QStringLiteral("group")});
    EXPECT_TRUE(store.graph().getNode(QStringLiteral("parent"))->isDeleted());

    // The card's inline rename: a name equal to the current one does nothing.
    page->renameFromCard(QStringLiteral("c"), QStringLiteral("c"));
    waitIdle(*page);
    EXPECT_EQ(hookCalls, 1);
    page->renameFromCard(QStringLiteral("c"), QStringLiteral("a"));
    waitIdle(*page);
    EXPECT_EQ(page->snackText(), QStringLiteral("Tag \"a\" already exists"));
    EXPECT_TRUE(page->snackError());

    page->askCreate();
    EXPECT_FALSE(page->submitPrompt(QStringLiteral("   ")));
    EXPECT_EQ(page->prompt(), QStringLiteral("create"));
    EXPECT_TRUE(page->submitPrompt(QStringLiteral("  fresh ")));
    waitIdle(*page);
    ASSERT_TRUE(store.graph().getNode(QStringLiteral("fresh")));
    EXPECT_EQ(page->selectedTagId(), QStringLiteral("fresh"));
    EXPECT_EQ(page->totalTagCount(), 5);

    // A refused delete leaves tag and selection, and says why.
    store.removeTagFromNotes = [](QString id) -> QCoro::Task<TagRemovalResult> {
        TagRemovalResult r;
        if (id == QLatin1String("c")) r.failedCount = 1;
        co_return r;
    };
    page->selectTag(QStringLiteral("c"));
    page->askDelete();
    page->submitPrompt(QString());
    waitIdle(*page);
    EXPECT_EQ(page->snackText(), QStringLiteral("Delete failed: Related notes are encrypted, unlock first"));
    EXPECT_EQ(page->selectedTagId(), QStringLiteral("c"));

    // Batch delete from the list: one refused of three.
    page->setViewMode(QStringLiteral("list"));
    for (const char* id : {"a", "c", "b"}) page->toggleListRow(QString::fromLatin1(id));
    page->askListBatchDelete();
    EXPECT_EQ(page->promptText(), QStringLiteral("Are you sure you want to delete the selected tags? This will delete 3"));
    page->submitPrompt(QString());
    waitIdle(*page);
    EXPECT_EQ(page->snackText(), QStringLiteral("已删除 2 个标签，1 个失败（笔记已加密）"));
    EXPECT_TRUE(page->listSelected().isEmpty());
    EXPECT_FALSE(store.graph().getNode(QStringLiteral("c"))->isDeleted());
}

TEST_F(TagCenterPageTest, TheMembershipEditorRefusesACycleInTheSingleForm) {
    add(QStringLiteral("top"));
    add(QStringLiteral("mid"), {QStringLiteral("top")});
    add(QStringLiteral("other"));
    add(QStringLiteral("low"), {QStringLiteral("other"), QStringLiteral("mid")});  // mid second
    auto page = open();
    page->openMembership(QStringLiteral("mid"));
    EXPECT_EQ(page->promptTitle(), QStringLiteral("Edit Memberships for \"mid\""));
    EXPECT_EQ(ids(page->membershipChosen()), QStringList{QStringLiteral("top")});
    EXPECT_EQ(ids(page->membershipCandidates()), (QStringList{"top", "other", "low"}));
    page->toggleMembership(QStringLiteral("low"), true);
    EXPECT_EQ(page->snackText(), QStringLiteral("Cannot add: would create a cycle"));
    EXPECT_EQ(ids(page->membershipChosen()), QStringList{QStringLiteral("top")});
    page->toggleMembership(QStringLiteral("other"), true);
    page->submitPrompt(QString());
    waitIdle(*page);
    EXPECT_EQ(store.graph().getNode(QStringLiteral("mid"))->parents, (QStringList{"other", "top"}));
    EXPECT_EQ(page->snackText(), QStringLiteral("Updated memberships for \"mid\" (2)"));

    for (const char* id : {"mid", "low", "other"}) page->toggleListRow(QString::fromLatin1(id));
    page->openBatchMembership();
    EXPECT_EQ(page->promptTitle(), QStringLiteral("Edit Memberships"));
    EXPECT_TRUE(page->membershipChosen().isEmpty());
    page->submitPrompt(QString());
    waitIdle(*page);
    EXPECT_EQ(page->snackText(), QStringLiteral("Membership removed for 3 tag(s)"));
    EXPECT_TRUE(page->listSelected().isEmpty());
    for (const char* id : {"mid", "low", "other"}) EXPECT_TRUE(store.graph().getNode(QString::fromLatin1(id))->parents.isEmpty());
}

}  // namespace tag_center_page_test
