// The batch tag dialog drawn offscreen over a vault: tags added to and taken
// off three notes, the undo of what it hands back, an error part-way through
// and the width below 600.
#include "core/derived/derived_service.h"
#include "core/knowledge/knowledge_applicator.h"
#include "core/tags/memory_tag_files.h"
#include "core/tags/tag_service.h"
#include "models/note_model.h"
#include "services/enc_store/vault_fixture.h"
#include "services/note_service/note_service.h"
#include "support/json_text.h"
#include "utils/errors.h"
#include "widgets/dialogs/batch_tags/batch_tag_dialog.h"
#include "widgets/dialogs/dialog_view_fixture.h"

namespace tessik::detail_batch_tag_dialog_test {

struct BatchVault : vault_test::VaultTest {
    void TestBody() override {}
    void start() { SetUp(); }
    using VaultTest::open;
};

class BatchTagView : public DialogViewTest {
protected:
    void SetUp() override {
        DialogViewTest::SetUp();
        vault.start();
        repo = vault.open(QStringLiteral("pw"));
        EncryptedRepo::setCurrent(repo);
        NoteService::setInstanceForTests(&notes);
        runSync(tags.loadWithFiles(tagFiles.functions()));
        TagServiceV2::setInstance(&tags);
        TagLookup::setCurrent(&tags);
        DerivedService::setInstance(&derived);
    }
    void TearDown() override {
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (editor >= 0) notes.removeOpenEditor(editor);
        DerivedService::setInstance(nullptr);
        TagLookup::setCurrent(nullptr);
        TagServiceV2::setInstance(nullptr);
        NoteService::setInstanceForTests(nullptr);
        EncryptedRepo::setCurrent(nullptr);
        DialogViewTest::TearDown();
    }
    QString note(const QString& title, const QStringList& tagIds) {
        const QString id = runSync(repo->createNote(QStringLiteral("note"), tagIds, title)).id;
        Json doc = *runSync(repo->readPrimaryJson(id));
        Json assignments = Json::array();
        for (const QString& t : tagIds) {
            assignments.push_back(Json{{"tag_id", json::toStd(t)}, {"kind", "static"}, {"source", "user"}, {"created_at", 1700000000000}});
        }
        doc["tags"] = Json{{"assignments", assignments}, {"tag_ids", json::fromStringList(tagIds)}};
        runSync(repo->writePrimaryJson(id, doc));
        QStringList shown;
        for (const QString& t : tagIds) shown << tags.displayNameFor(t);
        entries << std::make_shared<NoteEntry>(QStringLiteral("/v/notes/%1.md.enc").arg(id), NoteMeta(title, shown), QString());
        return id;
    }
    std::shared_ptr<NoteEntry> entryOf(const QString& id) const {
        for (const auto& e : entries) {
            if (e->id() == id) return e;
        }
        return nullptr;
    }
    BatchTagDialogState* dialog() {
        BatchTagServices services;
        services.repo = [r = repo] { return r; };
        services.tags = &tags;
        services.timers = timers;
        return new BatchTagDialogState(entries, [this](const QString& id) { return entryOf(id); }, services);
    }
    QCoro::Task<std::shared_ptr<KnowledgeApplyTransaction>> show(BatchTagDialogState* state) {
        return runDialog<std::shared_ptr<KnowledgeApplyTransaction>>(page(), state, QStringLiteral("widgets/dialogs/batch_tags/BatchTagDialog.qml"),
                                                                     DialogPresentation{}, std::shared_ptr<KnowledgeApplyTransaction>());
    }
    // The note's tag lists as stored, as jq would print them.
    std::string tagsOf(const QString& id) { return jsonText((*runSync(repo->readPrimaryJson(id)))["tags"]); }
    QString textOf(const QString& name) const {
        QQuickItem* item = find(name);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
    bool waitShown(const QString& name, int ms = 8000) {
        return QTest::qWaitFor([&] { return shownItem(find(name)); }, ms);
    }
    void typeInField(const QString& text) {
        click(find("batchTagFieldInput"));
        type(text);
    }

    BatchVault vault;
    std::shared_ptr<EncryptedRepo> repo;
    NoteService notes;
    MemoryTagFiles tagFiles;
    TagServiceV2 tags;
    DerivedService derived;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    QList<std::shared_ptr<NoteEntry>> entries;
    int editor = -1;
};

}  // namespace tessik::detail_batch_tag_dialog_test

using namespace tessik::detail_batch_tag_dialog_test;

TEST_F(BatchTagView, AddsAndRemovesOverThreeNotesAndTheUndoPutsEachBackAsItWas) {
    runSync(tags.createTag("Work", "work"));
    runSync(tags.createTag("Home", "home"));
    runSync(tags.createTag("Garden", "Garden"));
    for (const bool zh : {false, true}) {
        SCOPED_TRACE(zh ? "zh" : "en");
        entries.clear();
        setInterfaceChinese(zh);
        const QString a = note("Alpha", {"work"});
        const QString b = note("Beta", {"work", "home"});
        const QString c = note("Gamma", {});
        const std::string beforeA = tagsOf(a);
        const std::string beforeB = tagsOf(b);
        const std::string beforeC = tagsOf(c);
        openWindow(900, 760, zh);
        auto* state = dialog();
        auto showing = show(state);
        shown();
        ASSERT_TRUE(waitShown("batchTagDialog"));
        EXPECT_EQ(find("batchTagTitle")->property("title").toString(), zh ? "批量编辑标签 (3)" : "Batch Edit Tags (3)");
        EXPECT_FALSE(find("batchTagApply")->isEnabled()) << "nothing to add or remove yet";
        // Most notes first, with their counts.
        EXPECT_EQ(textOf("batchTagRemoveCount_Work"), zh ? "出现在 2/3 篇" : "In 2/3 notes");
        EXPECT_EQ(textOf("batchTagRemoveCount_Home"), zh ? "出现在 1/3 篇" : "In 1/3 notes");
        EXPECT_LT(find("batchTagRemove_Work")->y(), find("batchTagRemove_Home")->y());

        // An existing tag picked from the options, a new one entered with Enter.
        typeInField("gar");
        ASSERT_TRUE(waitShown("batchTagOption_Garden"));
        click(find("batchTagOption_Garden"));
        ASSERT_TRUE(waitShown("batchTagChip_Garden"));
        EXPECT_EQ(textOf("batchTagFieldInput"), "");
        typeInField("gar");
        settle(30);
        EXPECT_FALSE(find("batchTagOption_Garden")) << "a name already to be added is not offered again";
        key(Qt::Key_Backspace);
        key(Qt::Key_Backspace);
        key(Qt::Key_Backspace);
        type("Seeds");
        key(Qt::Key_Return);
        ASSERT_TRUE(waitShown("batchTagChip_Seeds"));
        EXPECT_TRUE(find("batchTagFieldInput")->hasActiveFocus()) << "the field keeps the keyboard for the next name";
        click(find("batchTagRemove_Work"));
        ASSERT_TRUE(find("batchTagApply")->isEnabled());
        click(find("batchTagApply"));
        std::shared_ptr<KnowledgeApplyTransaction> t = runSync(std::move(showing));
        ASSERT_TRUE(t);
        EXPECT_TRUE(t->canUndo());
        EXPECT_EQ(jsonText((*runSync(repo->readPrimaryJson(a)))["tags"]["tag_ids"]), R"(["Garden","Seeds"])");
        EXPECT_EQ(jsonText((*runSync(repo->readPrimaryJson(b)))["tags"]["tag_ids"]), R"(["home","Garden","Seeds"])");
        EXPECT_EQ(jsonText((*runSync(repo->readPrimaryJson(c)))["tags"]["tag_ids"]), R"(["Garden","Seeds"])");
        EXPECT_EQ(repo->recordCopy(b)->tags, (QStringList{"home", "Garden", "Seeds"}));
        ASSERT_TRUE(tags.getTag("Seeds")) << "a name no tag had becomes a tag";
        EXPECT_EQ(entryOf(a)->tags(), (QStringList{"Garden", "Seeds"}));
        ASSERT_TRUE(goneSoon("batchTagDialog"));

        KnowledgeApplicator undoing([this](const QString& id) { return entryOf(id); }, [r = repo] { return r; }, tags);
        EXPECT_TRUE(runSync(undoing.undoTransaction(t)).undone);
        EXPECT_EQ(tagsOf(a), beforeA);
        EXPECT_EQ(tagsOf(b), beforeB);
        EXPECT_EQ(tagsOf(c), beforeC);
        EXPECT_EQ(repo->recordCopy(b)->tags, (QStringList{"work", "home"}));
    }
}

TEST_F(BatchTagView, AnErrorOnTheSecondNoteOffersTheUndoOfTheFirstAndCancelReturnsNothingAfterIt) {
    const QString a = note("Alpha", {});
    const QString b = note("Beta", {});
    const QString c = note("Gamma", {});
    runSync(tags.createTag("Garden", "Garden"));
    const std::string beforeA = tagsOf(a);
    // An open editor that cannot save the second note.
    editor = notes.addOpenEditor([b](QString id) -> QCoro::Task<void> {
        if (id == b) throw StateError(QStringLiteral("the disk is full"), QStringLiteral("磁盘已满"), QStringLiteral("disk_full"));
        co_return;
    });
    openWindow(900, 760);
    auto* state = dialog();
    auto showing = show(state);
    shown();
    state->submit(QStringLiteral("Garden"));
    settle(30);
    click(find("batchTagApply"));
    ASSERT_TRUE(waitShown("batchTagError"));
    EXPECT_EQ(textOf("batchTagError"), "Error: the disk is full");
    EXPECT_EQ(jsonText((*runSync(repo->readPrimaryJson(a)))["tags"]["tag_ids"]), R"(["Garden"])") << "written before the error";
    EXPECT_EQ(tagsOf(b), tagsOf(c));
    ASSERT_TRUE(shownItem(find("batchTagUndoWritten")));
    EXPECT_TRUE(find("batchTagApply")->isEnabled()) << "back to editing";
    click(find("batchTagUndoWritten"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shownItem(find("batchTagErrorBanner")); }, 8000));
    EXPECT_EQ(tagsOf(a), beforeA);
    EXPECT_EQ(entryOf(a)->tags(), QStringList{});
    click(find("batchTagCancel"));
    EXPECT_FALSE(runSync(std::move(showing))) << "nothing left written, nothing to undo on the page";
}

TEST_F(BatchTagView, ClosingAfterAnErrorHandsBackWhatWasWrittenForThePagesUndo) {
    note("Alpha", {});
    const QString b = note("Beta", {});
    editor = notes.addOpenEditor([b](QString id) -> QCoro::Task<void> {
        if (id == b) throw StateError(QStringLiteral("the disk is full"), QStringLiteral("磁盘已满"), QStringLiteral("disk_full"));
        co_return;
    });
    openWindow(900, 760);
    auto* state = dialog();
    auto showing = show(state);
    shown();
    state->submit(QStringLiteral("Garden"));
    runSync(state->runApply());
    ASSERT_FALSE(state->errorText().isEmpty());
    state->cancel();
    std::shared_ptr<KnowledgeApplyTransaction> t = runSync(std::move(showing));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->changes().size(), 1);
    EXPECT_TRUE(t->canUndo());
}

TEST(BatchTagLayout, TheContentIsThreeQuartersOfTheWindowWithinItsBounds) {
    EXPECT_EQ(BatchTagDialogState::contentHeightFor(1000), 520);
    EXPECT_EQ(BatchTagDialogState::contentHeightFor(600), 450);
    EXPECT_EQ(BatchTagDialogState::contentHeightFor(300), 300);
}

TEST_F(BatchTagView, BelowSixHundredItTakesTheWholeWidthAndWithoutTagsSaysSo) {
    note("Alpha", {});
    setInterfaceChinese(true);
    for (const int width : {599, 600}) {
        SCOPED_TRACE(width);
        openWindow(width, 700);
        auto* state = dialog();
        auto showing = show(state);
        shown();
        QQuickItem* panel = find("dialogPanel");
        ASSERT_TRUE(panel);
        if (width < 600) {
            EXPECT_GT(panel->width(), 560);
        } else {
            EXPECT_EQ(panel->width(), 420 + 48);
        }
        EXPECT_TRUE(insideWindow(panel));
        EXPECT_EQ(textOf("batchTagNoTagged"), "暂无标签笔记");
        // Drawn in the list's area, below its heading, not cut by it.
        QQuickItem* heading = find("batchTagRemoveHeading");
        QQuickItem* empty = find("batchTagNoTagged");
        ASSERT_TRUE(heading && empty);
        QQuickItem* list = find("batchTagRemoveList");
        ASSERT_TRUE(list);
        EXPECT_GE(empty->mapToScene(QPointF(0, 0)).y(), heading->mapToScene(QPointF(0, heading->height())).y());
        EXPECT_NEAR(empty->mapToScene(QPointF(0, empty->height() / 2)).y(), list->mapToScene(QPointF(0, list->height() / 2)).y(), 1);
        EXPECT_TRUE(shownItem(empty));
        click(find("batchTagCancel"));
        EXPECT_FALSE(runSync(std::move(showing)));
        ASSERT_TRUE(goneSoon("batchTagDialog"));
    }
}
