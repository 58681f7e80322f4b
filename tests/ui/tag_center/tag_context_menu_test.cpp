// The tag menu's entries and each action carried out against a vault's tag
// files (read back with jq), with the dialogs answered by the test.
#include "core/tags/tag_files.h"
#include "core/tags/tag_service.h"
#include "models/note_tags.h"
#include "platform/clipboard.h"
#include "services/signal_service/signal_service.h"
#include "support/coro.h"
#include "support/json_text.h"
#include "ui/tag_center/widgets/tag_action_dialog.h"
#include "ui/tag_center/widgets/tag_context_menu.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

namespace tag_context_menu_test {

using tag_center::TagContextAction;
using A = TagContextAction;

class TagContextMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        setInterfaceChinese(false);
        SignalService::setInstanceForTests(&signals_);
        QObject::connect(&signals_, &SignalService::posted, [this](const SignalState& s) {
            if (s.type == SignalType::idle) return;
            const char* kind = s.type == SignalType::error ? "error" : s.type == SignalType::saved ? "saved" : "info";
            posts << QString::fromLatin1(kind) + QStringLiteral(":") + s.message.value_or(QString());
        });
        runSync(store.loadWithFiles(TagFiles::forVaultFolder(dir.path())));
        // work (named "Work") > {a, b}; c under a and b; a binned "old".
        TagNode work(QStringLiteral("work"), QStringLiteral("Work"));
        store.graph().addTag(work);
        for (const char* id : {"a", "b", "c", "x", "old"}) store.graph().addTag(TagNode(QString::fromLatin1(id), QString::fromLatin1(id)));
        store.graph().addParent(QStringLiteral("a"), QStringLiteral("work"));
        store.graph().addParent(QStringLiteral("b"), QStringLiteral("work"));
        store.graph().addParent(QStringLiteral("c"), QStringLiteral("b"));
        store.graph().addParent(QStringLiteral("c"), QStringLiteral("a"));
        runSync(store.saveStyles());
        ASSERT_TRUE(runSync(store.deleteTag(QStringLiteral("old"))));
        posts.clear();
    }
    void TearDown() override { SignalService::setInstanceForTests(nullptr); }

    tag_center::TagActionContext context() {
        tag_center::TagActionContext c;
        c.store = &store;
        c.mountedTest = [this] { return mounted; };
        c.timers = timers;
        c.prompts.addTag = [this](std::optional<QString> parent) -> QCoro::Task<std::optional<QString>> {
            asked << QStringLiteral("add:") + parent.value_or(QStringLiteral("-"));
            co_return answer;
        };
        c.prompts.rename = [this](QString id) -> QCoro::Task<std::optional<QString>> {
            asked << QStringLiteral("rename:") + id;
            co_return answer;
        };
        c.prompts.memberships = [this](QString id) -> QCoro::Task<std::optional<QStringList>> {
            asked << QStringLiteral("memberships:") + id;
            co_return chosen;
        };
        c.prompts.sortOrder = [this](std::optional<qint64> current) -> QCoro::Task<std::optional<qint64>> {
            asked << QStringLiteral("sort:") + (current ? QString::number(*current) : QStringLiteral("none"));
            co_return order;
        };
        c.prompts.confirmDelete = [this](QString id) -> QCoro::Task<std::optional<bool>> {
            asked << QStringLiteral("delete:") + id;
            co_return true;
        };
        return c;
    }
    // Runs the action, moving the 150 ms pause on. The status line is idle
    // first, so an earlier error does not hold a later message back.
    void run(TagContextAction action, const QString& tagId) {
        signals_.post(SignalType::idle);
        tag_center::TagContextCallbacks cb;
        cb.onRefresh = [this] { ++refreshed; };
        cb.onChildAdded = [this](QString parent, QString child) { asked << QStringLiteral("child:%1/%2").arg(parent, child); };
        auto task = tag_center::handleTagContextResult(context(), tag_center::TagContextResult{action, tagId}, cb);
        timers->advance(std::chrono::milliseconds(150));
        runSync(std::move(task));
        QCoreApplication::processEvents();
    }
    QString jq(const QString& filter) const {
        QProcess p;
        p.start(QStringLiteral("jq"), {QStringLiteral("-c"), filter, dir.filePath(QStringLiteral("tag_graph_v2.json"))});
        EXPECT_TRUE(p.waitForFinished(10000));
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    QTemporaryDir dir;
    SignalService signals_{std::make_shared<ManualTimerSource>()};
    TagServiceV2 store;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    bool mounted = true;
    std::optional<QString> answer;
    std::optional<QStringList> chosen;
    std::optional<qint64> order;
    QStringList asked;
    QStringList posts;
    int refreshed = 0;
};

QStringList labels(const QList<tag_center::TagMenuRow>& rows) {
    QStringList out;
    for (const auto& r : rows) {
        out << (r.kind == tag_center::TagMenuRow::Kind::divider ? QStringLiteral("—")
                : r.kind == tag_center::TagMenuRow::Kind::header ? QStringLiteral("[") + r.label + QStringLiteral("]")
                                                                 : r.label + (r.shortcut.isEmpty() ? QString() : QStringLiteral(" ") + r.shortcut));
    }
    return out;
}

TEST_F(TagContextMenuTest, TheEntriesFollowTheFlagsAndTheTag) {
    tag_center::TagMenuFlags flags;
    flags.showManageTags = false;
    EXPECT_EQ(labels(tag_center::tagMenuRows(store, QStringLiteral("x"), false, flags)),
              (QStringList{"[x]", "—", "Add Included Tag", "Edit Style", "Set Membership", "Rename F2", "Set Sort Order", "—",
                           "Copy Tag Name", "Select notes under this tag", "—", "Delete notes under this tag", "Delete Del"}));
    // The sidebar's form.
    tag_center::TagMenuFlags sidebar;
    sidebar.showCreateNote = true;
    store.graph().importInferenceCache(parseJson(R"({"cache_version":1,"inferred_parents":{"x":[{"parent_id":"work","state":"active"}]}})"));
    EXPECT_EQ(labels(tag_center::tagMenuRows(store, QStringLiteral("x"), true, sidebar)).mid(2, 8),
              (QStringList{"Create Note", "Add Included Tag", "Edit Style", "Manage Tags...", "Set Membership", "Rename F2",
                           "Filter Notes by Tag", "View Inference Details"}));
    EXPECT_TRUE(tag_center::tagMenuRows(store, QStringLiteral("nope"), false, flags).isEmpty());

    TagNode three(QStringLiteral("t"), QStringLiteral("t"));
    three.parents = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("x")};
    store.graph().addTag(three);
    EXPECT_EQ(tag_center::tagMenuParentsText(store, QStringLiteral("t")), QStringLiteral("← a +2"));
    EXPECT_EQ(tag_center::tagMenuParentsText(store, QStringLiteral("a")), QStringLiteral("← work"));
    EXPECT_EQ(tag_center::tagMenuParentsText(store, QStringLiteral("work")), QString());
}

TEST_F(TagContextMenuTest, AddChildAndTopLevelRefuseLiveNamesAndIdsAndReplaceABinnedId) {
    struct Case {
        const char* text;
        bool created;
        const char* post;
    };
    const Case cases[] = {
        {"Work", false, R"(error:Tag "Work" already exists)"},   // a live name
        {"work", false, R"(error:Tag "work" already exists)"},   // a live id named otherwise
        {"WORK", true, R"(saved:Added "WORK" to "x")"},          // case counts
        {"old", true, R"(saved:Added "old" to "x")"},            // the binned tag is replaced
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        posts.clear();
        answer = QString::fromLatin1(c.text);
        run(A::addChild, QStringLiteral("x"));
        EXPECT_EQ(posts, QStringList{QString::fromUtf8(c.post)});
        if (c.created) {
            EXPECT_EQ(jq(QStringLiteral(".tags[\"%1\"] | [.name, .parents, .deleted_at]").arg(c.text)),
                      QStringLiteral(R"(["%1",["x"],null])").arg(c.text));
        }
    }
    EXPECT_EQ(jq(QStringLiteral(".tags.work.name")), QStringLiteral("\"Work\"")) << "never overwritten";
    EXPECT_EQ(asked.filter(QStringLiteral("child:")), (QStringList{"child:x/WORK", "child:x/old"}));

    posts.clear();
    for (const char* text : {"work", "  fresh "}) {
        signals_.post(SignalType::idle);
        answer = QString::fromLatin1(text);
        runSync(tag_center::addTopLevelTag(context(), [] {}));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(posts, (QStringList{R"(error:Tag "work" already exists)", R"(saved:Added root tag "fresh")"}));
    EXPECT_EQ(jq(QStringLiteral(".tags.fresh | [.name, .parents]")), QStringLiteral(R"(["fresh",null])"));
}

TEST_F(TagContextMenuTest, MembershipsPutTheLastCheckedFirstAndAnEmptyChoiceMakesARoot) {
    // The dialog offers neither the tag nor what lies below it, and refuses a cycle.
    TagActionDialogState dialog(TagActionDialogState::Kind::membership, QStringLiteral("work"), &store);
    QStringList offered;
    for (const QVariant& v : dialog.candidates()) offered << v.toMap().value(QStringLiteral("tagId")).toString();
    EXPECT_EQ(offered, (QStringList{"x"}));
    TagActionDialogState forA(TagActionDialogState::Kind::membership, QStringLiteral("a"), &store);
    forA.toggle(QStringLiteral("x"), true);
    forA.toggle(QStringLiteral("b"), true);
    forA.toggle(QStringLiteral("work"), false);
    forA.submit(QString());
    EXPECT_EQ(forA.result().toStringList(), (QStringList{"x", "b"}));
    chosen = QStringList{QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("work")};  // b unchecked
    run(A::setParent, QStringLiteral("c"));
    EXPECT_EQ(jq(QStringLiteral(".tags.c.parents")), QStringLiteral(R"(["work","x","a"])"));
    chosen = QStringList();
    run(A::setParent, QStringLiteral("c"));
    EXPECT_EQ(jq(QStringLiteral(".tags.c.parents")), QStringLiteral("null"));
    EXPECT_EQ(posts, (QStringList{R"(saved:Updated memberships for "c" (3))", R"(saved:Set "c" as root tag)"}));
    EXPECT_EQ(refreshed, 2);

}

TEST_F(TagContextMenuTest, SortOrderNumbersClearingAndTextsThatAreNoNumber) {
    const struct {
        const char* typed;
        std::optional<qint64> parsed;
    } parses[] = {{"-1", -1}, {"", -1}, {"  ", -1}, {" 12 ", 12}, {"-7", -7}, {"abc", std::nullopt}, {"1.5", std::nullopt}};
    for (const auto& p : parses) {
        SCOPED_TRACE(p.typed);
        EXPECT_EQ(TagActionDialogState::parseSortOrder(QString::fromLatin1(p.typed)), p.parsed);
    }
    TagActionDialogState unset(TagActionDialogState::Kind::sortOrder, QString(), &store);
    EXPECT_FALSE(unset.canClearOrder());
    unset.submit(QStringLiteral("x1"));
    EXPECT_FALSE(unset.result().isValid()) << "closes without a change";

    order = 30;
    run(A::setSortOrder, QStringLiteral("x"));
    EXPECT_EQ(jq(QStringLiteral(".tags.x.sort_order")), QStringLiteral("30"));
    order = -1;
    run(A::setSortOrder, QStringLiteral("x"));
    EXPECT_EQ(jq(QStringLiteral(".tags.x.sort_order")), QStringLiteral("null"));
    order = std::nullopt;
    run(A::setSortOrder, QStringLiteral("x"));
    EXPECT_EQ(asked, (QStringList{"sort:none", "sort:30", "sort:none"}));
    EXPECT_EQ(posts, (QStringList{"saved:Set sort order of x to 30", "saved:Cleared sort order of x"}));
}

TEST_F(TagContextMenuTest, RenameRecreatesAndRefusesEveryStoredId) {
    TagActionDialogState dialog(TagActionDialogState::Kind::rename, QStringLiteral("b"), &store);
    EXPECT_FALSE(dialog.submit(QStringLiteral("  ")));
    EXPECT_FALSE(dialog.submit(QStringLiteral("b ")));
    EXPECT_TRUE(dialog.isOpen());

    for (const char* taken : {"old", "a"}) {
        answer = QString::fromLatin1(taken);
        run(A::rename, QStringLiteral("b"));
    }
    EXPECT_EQ(posts, (QStringList{R"(error:Tag "old" already exists)", R"(error:Tag "a" already exists)"}));
    EXPECT_EQ(jq(QStringLiteral(".tags.old.deleted_at != null")), QStringLiteral("true")) << "the binned tag is kept";

    posts.clear();
    answer = QStringLiteral("bee");
    run(A::rename, QStringLiteral("b"));
    EXPECT_EQ(posts, QStringList{"saved:Rename: b → bee"});
    EXPECT_EQ(jq(QStringLiteral("[.tags.bee.parents, .tags.c.parents, .tags.b.deleted_at != null]")),
              QStringLiteral(R"([["work"],["bee","a"],true])"));
}

TEST_F(TagContextMenuTest, ARenameWhoseDeleteIsRefusedSaysSoAfterTheRename) {
    store.removeTagFromNotes = [](QString) -> QCoro::Task<TagRemovalResult> { co_return TagRemovalResult{0, 1}; };
    answer = QStringLiteral("bee");
    run(A::rename, QStringLiteral("b"));
    EXPECT_EQ(posts, (QStringList{"saved:Rename: b → bee", "error:Delete failed: Related notes are encrypted, unlock first"}));
    EXPECT_EQ(jq(QStringLiteral("[.tags.b.deleted_at, .tags.bee.parents]")), QStringLiteral(R"([null,["work"]])"));

    posts.clear();
    run(A::remove, QStringLiteral("x"));
    EXPECT_EQ(posts, QStringList{"error:Delete failed: Related notes are encrypted, unlock first"});
    EXPECT_EQ(refreshed, 2) << "a refused delete refreshes as well";
    store.removeTagFromNotes = nullptr;
    run(A::remove, QStringLiteral("x"));
    EXPECT_EQ(posts.last(), "saved:Tags deleted: x");
    EXPECT_EQ(jq(QStringLiteral(".tags.x.deleted_at != null")), QStringLiteral("true"));
}

TEST_F(TagContextMenuTest, AViewGoneDuringThePauseStopsSilentlyAndCopyTakesTheId) {
    answer = QStringLiteral("never");
    for (A action : {A::addChild, A::rename, A::setParent, A::setSortOrder, A::remove}) {
        tag_center::TagContextCallbacks cb;
        auto task = tag_center::handleTagContextResult(context(), tag_center::TagContextResult{action, QStringLiteral("x")}, cb);
        timers->advance(std::chrono::milliseconds(149));
        mounted = false;
        timers->advance(std::chrono::milliseconds(1));
        runSync(std::move(task));
        mounted = true;
    }
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(posts.isEmpty());

    auto memory = std::make_unique<MemoryClipboard>();
    MemoryClipboard* clip = memory.get();
    Clipboard::setInstance(std::move(memory));
    run(A::copyName, QStringLiteral("work"));
    EXPECT_EQ(clip->text(), QStringLiteral("work")) << "the id, not the name Work";
    EXPECT_EQ(posts, QStringList{"info:Copied to clipboard"});
    Clipboard::setInstance(nullptr);

    run(A::viewInferenceDetails, QStringLiteral("work"));
    EXPECT_EQ(posts.size(), 1);
}

// A tag deleted while its menu was open: the late choice asks nothing and
// changes nothing, not even a child under the binned tag.
TEST_F(TagContextMenuTest, AChoiceForATagDeletedMeanwhileDoesNothing) {
    ASSERT_TRUE(runSync(store.deleteTag(QStringLiteral("x"))));
    const QString before = jq(QStringLiteral(".tags | keys"));
    posts.clear();
    answer = QStringLiteral("y");
    chosen = QStringList{QStringLiteral("work")};
    order = 5;
    int created = 0;
    for (A action : {A::createNote, A::addChild, A::setParent, A::rename, A::setSortOrder, A::remove, A::copyName}) {
        SCOPED_TRACE(int(action));
        tag_center::TagContextCallbacks cb;
        cb.onRefresh = [this] { ++refreshed; };
        cb.onCreateNote = [&](QString) { ++created; };
        auto task = tag_center::handleTagContextResult(context(), tag_center::TagContextResult{action, QStringLiteral("x")}, cb);
        timers->advance(std::chrono::milliseconds(150));
        runSync(std::move(task));
    }
    EXPECT_TRUE(asked.isEmpty()) << asked.join(' ').toStdString();
    EXPECT_TRUE(posts.isEmpty()) << posts.join(' ').toStdString();
    EXPECT_EQ(refreshed, 0);
    EXPECT_EQ(created, 0);
    EXPECT_FALSE(store.graph().getNode(QStringLiteral("y")));
    EXPECT_EQ(jq(QStringLiteral(".tags | keys")), before);
}

}  // namespace tag_context_menu_test
