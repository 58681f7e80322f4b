// The merge wizard's steps and choices, duplicate detection, what Execute
// Merge hands the store and how a failure or a refused delete reaches the
// user; the tag center's launcher; and, drawn offscreen, the three steps
// clicked through in both languages.
#include "core/tags/memory_tag_files.h"
#include "core/tags/tag_service.h"
#include "ui/tag_center/dialogs/tag_merge_wizard.h"
#include "ui/tag_center/tag_center_page.h"
#include "utils/errors.h"
#include "widgets/dialogs/dialog_view_fixture.h"

namespace tessik::detail_tag_merge_wizard_test {

struct MergeCall {
    QStringList ids, sources;
    QString target;
};

class TagMergeWizardTest : public DialogViewTest {
protected:
    void SetUp() override {
        DialogViewTest::SetUp();
        setInterfaceChinese(false);
        runSync(store.loadWithFiles(files.functions()));
        for (const char* id : {"work", "Work-Notes", "work_notes", "home", "b", "a"})
            store.graph().addTag(TagNode(QString::fromUtf8(id), QString::fromUtf8(id)));
        store.mergeTagsInNotes = [this](QStringList ids, QStringList sources, QString target) -> QCoro::Task<int> {
            calls << MergeCall{ids, sources, target};
            if (failMerge) throw StateError(QStringLiteral("Vault not unlocked: modifications prohibited"), QStringLiteral("仓库未解锁：禁止修改操作"));
            co_return 3;
        };
        // The removal hook refuses "a": one of its notes could not be changed.
        store.removeTagFromNotes = [](QString tag) -> QCoro::Task<TagRemovalResult> {
            co_return tag == QLatin1String("a") ? TagRemovalResult{1, 1} : TagRemovalResult{2, 0};
        };
        TagServiceV2::setInstance(&store);
    }
    void TearDown() override {
        TagServiceV2::setInstance(nullptr);
        DialogViewTest::TearDown();
    }
    static QList<TaggedNote> notes() {
        const QList<QPair<QString, QStringList>> all{{"/v/n1.md.enc", {"work", "home"}},
                                                     {"/v/n2.md.enc", {"Work-Notes"}},
                                                     {"/v/n3.md.enc", {"home"}},
                                                     {"/v/n4.md.enc", {"work", "work_notes"}}};
        QList<TaggedNote> out;
        for (const auto& [path, tagList] : all) out << TaggedNote{path, [tags = tagList] { return tags; }};
        return out;
    }
    static QStringList ids(const QVariantList& rows) {
        QStringList out;
        for (const QVariant& r : rows) out << r.toMap().value(QStringLiteral("id")).toString();
        return out;
    }
    MemoryTagFiles files;
    TagServiceV2 store;
    QList<MergeCall> calls;
    bool failMerge = false;
};

}  // namespace tessik::detail_tag_merge_wizard_test

using namespace tessik::detail_tag_merge_wizard_test;

TEST_F(TagMergeWizardTest, StepsChoicesAndDuplicateDetection) {
    TagMergeWizardState w(notes(), QStringList{"home"}, &store);
    EXPECT_EQ(w.step(), 0) << "a preselection starts on step 1 too";
    EXPECT_EQ(w.affectedCount(), 2);
    EXPECT_EQ(w.summary(), "1 tag(s) selected, affecting 2 note(s)");
    EXPECT_EQ(ids(w.tagRows()), (QStringList{"Work-Notes", "a", "b", "home", "work", "work_notes"})) << "code-unit order";
    EXPECT_EQ(w.tagRows().at(4).toMap().value("count").toInt(), 2);

    w.next();
    EXPECT_EQ(w.step(), 1);
    EXPECT_FALSE(w.canProceed());
    w.toggleTarget(QStringLiteral("work"));
    EXPECT_TRUE(w.canProceed());
    EXPECT_EQ(ids(w.targetSourceRows()), QStringList{"home"});
    EXPECT_FALSE(ids(w.targetOtherRows()).contains("home"));
    w.back();
    // Choosing the target as a source clears the target.
    w.toggleSource(QStringLiteral("work"));
    EXPECT_EQ(w.targetTag(), QString());
    EXPECT_EQ(w.affectedCount(), 3);
    w.next();
    EXPECT_FALSE(w.canProceed());
    w.toggleTarget(QStringLiteral("work"));
    w.toggleTarget(QStringLiteral("work"));
    EXPECT_FALSE(w.canProceed()) << "deselecting clears the target";
    w.back();

    w.detectDuplicates();
    EXPECT_EQ(w.sourceTags(), (QStringList{"Work-Notes", "work_notes"})) << "exactly the groups' members";
    EXPECT_EQ(w.duplicatesHeader(), "Found 1 duplicate groups (2 tags)");
    EXPECT_EQ(w.duplicateLines(), QStringList{"Work-Notes  ≈  work_notes"});
    EXPECT_EQ(w.sourceNoteCount("work_notes"), 1);

    store.graph().removeTag(QStringLiteral("work_notes"));
    w.detectDuplicates();
    EXPECT_EQ(w.sourceTags(), (QStringList{"Work-Notes", "work_notes"})) << "nothing found keeps the selection";
    EXPECT_FALSE(w.duplicateGroups());
    EXPECT_EQ(w.snackText(), "No duplicate tags found");
}

TEST_F(TagMergeWizardTest, ExecuteHandsTheStoreTheMergeThenBinsTheSources) {
    const struct {
        const char* name;
        QStringList sources;
        QString target;
        bool deleting;
        bool fail;
        QStringList binned, notDeleted;
    } cases[] = {
        {"target among the sources stays", {"b", "work", "home"}, "work", true, false, {"b", "home"}, {}},
        {"delete off", {"b", "home"}, "work", false, false, {}, {}},
        {"a refused delete is reported", {"a", "b"}, "home", true, false, {"b"}, {"a"}},
        {"locked: nothing deleted", {"b"}, "home", true, true, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        failMerge = c.fail;
        for (const TagNodePtr& n : store.getDeletedTags()) runSync(store.restoreTag(n->tagId));
        TagMergeWizardState w(notes(), c.sources, &store);
        w.next();
        w.toggleTarget(c.target);
        w.next();
        w.setDeleteSources(c.deleting);
        runSync(w.executeMerge());
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls[0].ids, (QStringList{"n1", "n2", "n3", "n4"}));
        EXPECT_EQ(calls[0].sources, c.sources);
        EXPECT_EQ(calls[0].target, c.target);
        QStringList binned;
        for (const TagNodePtr& n : store.getDeletedTags()) binned << n->tagId;
        binned.sort();
        EXPECT_EQ(binned, c.binned);
        EXPECT_FALSE(store.getTag(c.target)->isDeleted()) << "the target is never deleted";
        EXPECT_FALSE(w.merging());
        if (c.fail) {
            EXPECT_TRUE(w.isOpen()) << "stays on step 3 to try again";
            EXPECT_EQ(w.step(), 2);
            EXPECT_EQ(w.snackText(), "Merge failed: Vault not unlocked: modifications prohibited");
            EXPECT_TRUE(w.snackError());
            EXPECT_FALSE(w.result());
        } else {
            ASSERT_TRUE(w.result());
            EXPECT_EQ(w.result()->notesUpdated, 3);
            EXPECT_EQ(w.result()->targetTag, c.target);
            EXPECT_EQ(w.result()->notDeleted, c.notDeleted);
            EXPECT_FALSE(w.isOpen());
        }
    }
}

TEST_F(TagMergeWizardTest, TheCenterRefusesWithoutNotesAndReportsTheResult) {
    TagCenterPage empty(std::nullopt, &store);
    runSync(empty.showMergeWizard(std::nullopt));
    EXPECT_EQ(empty.snackText(), "No notes available for merge operation");

    TagCenterPage page(notes(), &store);
    std::optional<QStringList> given;
    page.setMergeRunnerForTests([&](std::optional<QStringList> pre, QList<TaggedNote>) -> QCoro::Task<std::optional<TagMergeResult>> {
        given = pre;
        co_return TagMergeResult{2, QStringLiteral("home"), {}};
    });
    runSync(page.showMergeWizard(QStringList{"a"}));
    EXPECT_EQ(given, QStringList{"a"});
    EXPECT_EQ(page.snackText(), "Merge complete. 2 notes updated to \"home\".");
    EXPECT_FALSE(page.snackError());
    page.setMergeRunnerForTests([](std::optional<QStringList>, QList<TaggedNote>) -> QCoro::Task<std::optional<TagMergeResult>> {
        co_return TagMergeResult{1, QStringLiteral("home"), {QStringLiteral("a")}};
    });
    setInterfaceChinese(true);
    runSync(page.showMergeWizard(std::nullopt));
    EXPECT_EQ(page.snackText(), "合并成功，已更新 1 篇笔记至「home」；未能删除（部分笔记无法修改）：a");
    EXPECT_TRUE(page.snackError());
}

TEST_F(TagMergeWizardTest, ClickedThroughInBothLanguages) {
    for (const bool zh : {false, true}) {
        SCOPED_TRACE(zh ? "zh" : "en");
        setInterfaceChinese(zh);
        openWindow(900, 700, zh);
        calls.clear();
        auto showing = TagMergeWizard::show(page(), std::nullopt, notes());
        shown();
        ASSERT_TRUE(find(QStringLiteral("tagMergeWizard")));
        EXPECT_EQ(find(QStringLiteral("mergeStepLabel"))->property("text").toString(),
                  zh ? QStringLiteral("第 1 步，共 3 步") : QStringLiteral("Step 1 of 3"));
        EXPECT_FALSE(find(QStringLiteral("mergeNext"))->isEnabled());
        click(find(QStringLiteral("mergeDetectDuplicates")));
        ASSERT_TRUE(find(QStringLiteral("mergeDuplicatesPanel"))->isVisible());
        click(find(QStringLiteral("mergeNext")));
        click(find(QStringLiteral("mergeTarget_work")));
        click(find(QStringLiteral("mergeNext")));
        EXPECT_EQ(find(QStringLiteral("mergeNotesFigure"))->property("text").toString(), "2");
        click(find(QStringLiteral("mergeExecute")));
        const std::optional<TagMergeResult> result = runSync(std::move(showing));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->targetTag, "work");
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls[0].sources, (QStringList{"Work-Notes", "work_notes"}));
        EXPECT_TRUE(goneSoon(QStringLiteral("tagMergeWizard")));
        for (const TagNodePtr& n : store.getDeletedTags()) runSync(store.restoreTag(n->tagId));
    }
}
