// The batch AI tags on an open vault: what Apply writes to the index, the
// listed notes and the stored documents (and what survives a fresh listing),
// that a note with its own password is never sent, and the page's undo snack
// taking the batch back on a driven clock.
#include "app/home_page/home_page_state.h"
#include "app/home_page/home_page_tabs.h"
#include "app/home_page/library/home_page_library.h"
#include "app/home_page/library/home_page_tag_tree.h"
#include "core/ai/ai_service.h"
#include "core/ai/tags/ai_tag_provider.h"
#include "core/blocks/virtual_nodes.h"
#include "core/knowledge/knowledge_transaction.h"
#include "core/tags/tag_center_edits.h"
#include "core/tags/tag_service.h"
#include "core/window_manager/window_registry.h"
#include "models/note_model.h"
#include "services/enc_store/vault_note_passwords.h"
#include "services/file_service/file_service.h"
#include "models/primary_note_doc.h"
#include "services/signal_service/signal_service.h"
#include "support/ai_test_server.h"
#include "support/coro.h"
#include "support/home_page_fixture.h"
#include "support/patient_ai_providers.h"
#include "support/shell_doubles.h"
#include "support/shell_vault.h"
#include "ui/tag_center/dialogs/batch_ai_tag_dialog.h"
#include "ui/tag_center/tag_center_page.h"
#include "utils/bilingual.h"
#include "widgets/editor_pane/editor_pane_state.h"
#include "widgets/editor_pane/editor_pane_properties.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"

#include <gtest/gtest.h>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace batch_ai_tags_test {

using namespace shell_test;

Json paragraphDoc(const QString& text) {
    Json block{{"id", "p1"}, {"type", "paragraph"}, {"content", Json{{"text", text.toStdString()}}}};
    return Json{{"root", Json::array({"p1"})}, {"blocks", Json{{"p1", block}}}};
}

class BatchAiTags : public ::testing::Test {
protected:
    void SetUp() override {
        SignalService::setInstanceForTests(&statusSignals);
        FileService::setInstance(nullptr);
        FileService::instance().injectRepo(vault.repo);
        app = shell_test::loadedApp(file.store, timers);
        page = std::make_unique<HomePageState>(*app, shell_test::pageServices(timers, &window));
        page->initState();
        page->setVaultFolder(vault.root);
        library = page->part<HomePageLibrary>();
        ASSERT_TRUE(library);
        ASSERT_TRUE(server.listen());
        AiConfig c = AiConfig::initial();
        c.providerType = AiProviderType::openaiCompatible;
        c.baseUrl = server.openAiBase();
        c.apiKey = QStringLiteral("key-test");
        c.model = QStringLiteral("test-chat");
        c.enabled = true;
        ai.setProviderFactory(&patientProvider);
        runSync(ai.init(c));
        // The tests give the process's store a provider over their own AI
        // service, which goes with the test: a later test's tag assistant
        // asked the store and reached through it.
        providersBefore = TagServiceV2::instance().recommendProviders();
    }
    void TearDown() override {
        setInterfaceChinese(false);
        drainPendingWork([this] { file.store.waitForIdle(); });
        page.reset();
        app.reset();
        TagServiceV2::instance().setRecommendProviders(providersBefore);
        FileService::setInstance(nullptr);
        SignalService::setInstanceForTests(nullptr);
    }
    QString note(const QString& title, const QString& text, const QStringList& tagIds = {}) {
        const IndexRecord rec = runSync(vault.repo->createNote(QStringLiteral("note"), tagIds, title));
        std::optional<Json> doc = runSync(vault.repo->readPrimaryJson(rec.id));
        (*doc)["doc"] = paragraphDoc(text);
        (*doc)["tags"] = Json{{"assignments", Json::array()}, {"tag_ids", json::fromStringList(tagIds)}};
        runSync(vault.repo->writePrimaryJson(rec.id, *doc));
        return rec.id;
    }
    std::shared_ptr<NoteEntry> listed(const QString& id) const {
        for (const auto& n : page->listedNotes()) {
            if (n->id() == id) return n;
        }
        return nullptr;
    }
    // The tags as the stored document gives them, read back through the vault.
    QStringList stored(const QString& id) {
        const std::optional<Json> doc = runSync(vault.repo->readPrimaryJson(id));
        const NoteMeta meta = primary_note::readMeta(*doc);
        return meta.tagsV2 ? meta.tagsV2->staticTagIds() : meta.legacyTags();
    }
    QString snackText() const { return page->snack()->text(); }
    // Runs the batch dialog over the listed notes, every recommendation
    // ticked: its undo transaction and the tag center's snack.
    struct Applied {
        std::shared_ptr<KnowledgeApplyTransaction> batch;
        QString snack;
    };
    Applied applyBatch() {
        auto* tagTree = page->part<HomePageTagTree>();
        TagCenterPage center(tagTree->taggedNotes());
        Applied out;
        center.setBatchApplied([&](std::shared_ptr<KnowledgeApplyTransaction> t) { out.batch = t; });
        std::unique_ptr<BatchAiTagRecommendDialogState> dialog;
        center.setBatchRunnerForTests([&](QList<TaggedNote> notes) -> QCoro::Task<BatchAiTagResult> {
            dialog = std::make_unique<BatchAiTagRecommendDialogState>(notes, nullptr, &ai, timers);
            co_await dialog->settled();
            dialog->selectAll();
            co_await dialog->applyAll();
            co_return dialog->result();
        });
        runSync(center.showBatchAiTagRecommendDialog());
        out.snack = center.snackText();
        return out;
    }
    // Opens the note in a tab and waits for its pane.
    EditorPaneState* open(const QString& id) {
        HomePageTabs* tabs = page->part<HomePageTabs>();
        HomePageTabs::Hooks h;
        h.registry = &registry;
        h.subWindowIds = []() -> QCoro::Task<QList<int>> { co_return QList<int>(); };
        tabs->setHooks(h);
        runSync(tabs->openNoteInTab(listed(id)));
        EditorPaneState* pane = tabs->activeEditor();
        if (!pane || !pumpUntil([&] { return pane->isLoaded(); })) return nullptr;
        return pane;
    }
    // The chips the pane's header draws.
    static QStringList headerChips(EditorPaneState* pane) {
        for (const docedit::NodePtr& n : pane->editorItem()->state()->document()->nodes()) {
            if (auto header = std::dynamic_pointer_cast<const blocks::NoteHeaderNode>(n)) return header->tags();
        }
        return {QStringLiteral("(no header)")};
    }
    // An edit in the pane, saved as Ctrl+S and the page's own save do.
    void typeAndSave(EditorPaneState* pane, const QString& text) {
        pane->setParagraph(1, text);
        runSync(pane->manualSave());
        runSync(page->save(true));
        drainPendingWork([this] { file.store.waitForIdle(); });
    }

    ShellVault vault;
    SettingsFile file;
    FakeWindow window;
    SignalService statusSignals{std::make_shared<ManualTimerSource>()};
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<NotesApp> app;
    std::unique_ptr<HomePageState> page;
    HomePageLibrary* library = nullptr;
    AiTestServer server;
    AiService ai;
    QList<std::shared_ptr<TagRecommendationProvider>> providersBefore;
    QTemporaryDir support;
    WindowRegistry registry{support.path()};
};

}  // namespace batch_ai_tags_test

using batch_ai_tags_test::BatchAiTags;

TEST_F(BatchAiTags, AppliedTagsReachIndexMemoryAndDocumentsAndTheUndoSnackTakesThemBack) {
    const QString garden = note("Garden", "Tomatoes, beans and a new raised bed for the spring planting.");
    const QString work = note("Work", "Quarterly planning for the whole team, with budget lines.", {"work"});
    const QString secret = note("Secret", "The combination of the old safe in the cellar is written here.");
    runSync(vault.repo->notePasswords().setNotePassword(secret, QStringLiteral("np-pass")));
    runSync(library->scan());
    TagServiceV2& store = TagServiceV2::instance();
    ASSERT_TRUE(store.addTagsToNotes) << "the library installed its hooks";
    store.setRecommendProviders({std::make_shared<AiTagProvider>(store, ai)});
    runSync(store.createTag(QStringLiteral("work"), QStringLiteral("work")));
    server.answer = QStringLiteral(R"([{"name":"Plants","confidence":0.9},{"name":"work","confidence":0.6}])");

    const Applied applied = applyBatch();
    const std::shared_ptr<KnowledgeApplyTransaction> batch = applied.batch;

    ASSERT_EQ(server.requests.size(), 1) << "the note with its own password is not sent";
    EXPECT_FALSE(server.requests[0].body.contains("cellar"));
    EXPECT_TRUE(server.requests[0].body.contains("raised bed")) << "the text is read from the stored document";
    EXPECT_EQ(applied.snack, "Applied 2 tags to notes");
    const QStringList expected{"Plants", "work"};
    EXPECT_EQ(vault.repo->recordCopy(garden)->tags, expected);
    ASSERT_TRUE(listed(garden));
    EXPECT_EQ(listed(garden)->tags(), expected);
    EXPECT_EQ(stored(garden), expected);
    EXPECT_EQ(vault.repo->recordCopy(secret)->tags, QStringList()) << "untouched";
    ASSERT_TRUE(store.getTag("Plants"));

    runSync(library->scan());
    EXPECT_EQ(listed(garden)->tags(), expected) << "a fresh listing from the vault keeps them";
    EXPECT_EQ(listed(work)->tags(), QStringList{"work"});

    ASSERT_TRUE(batch);
    page->showUndoSnack(batch);
    EXPECT_EQ(snackText(), "2 changes applied") << "the new tag and the note's list";
    timers->advance(std::chrono::minutes(4) + std::chrono::seconds(59));
    page->snack()->pressAction();
    ASSERT_TRUE(QTest::qWaitFor([&] { return snackText() == "Changes reverted"; }, 5000));
    EXPECT_EQ(vault.repo->recordCopy(garden)->tags, QStringList());
    EXPECT_EQ(stored(garden), QStringList()) << "no assignment left to bring a tag back";
    ASSERT_TRUE(listed(garden));
    EXPECT_EQ(listed(garden)->tags(), QStringList());
    EXPECT_TRUE(!store.getTag("Plants") || store.getTag("Plants")->deletedAt) << "the tag the batch made is gone";
    EXPECT_TRUE(store.getTag("work") && !store.getTag("work")->deletedAt) << "a tag it found is kept";
}

// The pane showing a note keeps its own entry and draws its header from it:
// the tag tools' writes must reach it, or its next save puts the old list
// back. Each step runs after a rescan too, which leaves the pane holding an
// entry the listing no longer has.
TEST_F(BatchAiTags, AnOpenNoteShowsAndKeepsTheTagsTheToolsWrite) {
    const QString garden = note("Garden", "Tomatoes, beans and a new raised bed for the spring planting.");
    runSync(library->scan());
    TagServiceV2& store = TagServiceV2::instance();
    store.setRecommendProviders({std::make_shared<AiTagProvider>(store, ai)});
    EditorPaneState* pane = open(garden);
    ASSERT_TRUE(pane);
    EXPECT_EQ(headerChips(pane), QStringList());

    auto expectEverywhere = [&](const QStringList& tags, const char* step) {
        EXPECT_EQ(headerChips(pane), tags) << step << ": the header's chips";
        typeAndSave(pane, QStringLiteral("Typed after ") + QString::fromLatin1(step));
        EXPECT_EQ(vault.repo->recordCopy(garden)->tags, tags) << step << ": the index after the pane saved";
        EXPECT_EQ(stored(garden), tags) << step << ": the document after the pane saved";
        EXPECT_TRUE(json::dumpString(*runSync(vault.repo->readPrimaryJson(garden)))
                        .contains(QStringLiteral("Typed after ") + QString::fromLatin1(step)))
            << step << ": the typing was saved too: " << json::dumpString(runSync(vault.repo->readPrimaryJson(garden))->value("doc", Json())).toStdString();
    };

    server.answer = QStringLiteral(R"([{"name":"Plants","confidence":0.9}])");
    const std::shared_ptr<KnowledgeApplyTransaction> batch = applyBatch().batch;
    expectEverywhere({"Plants"}, "a batch");

    ASSERT_TRUE(batch);
    runSync(library->scan());
    page->showUndoSnack(batch);
    page->snack()->pressAction();
    ASSERT_TRUE(QTest::qWaitFor([&] { return snackText() == "Changes reverted"; }, 5000));
    expectEverywhere({}, "an undo");

    runSync(library->scan());
    server.answer = QStringLiteral(R"([{"name":"Spring","confidence":0.9}])");
    applyBatch();
    expectEverywhere({"Spring"}, "a batch after a rescan");

    runSync(library->scan());
    EXPECT_EQ(runSync(tag_edits::renameByRecreation(store, QStringLiteral("Spring"), QStringLiteral("Vegetables"))).notesChanged, 1);
    expectEverywhere({"Vegetables"}, "a rename");

    runSync(library->scan());
    runSync(store.createTag(QStringLiteral("Food"), QStringLiteral("Food")));
    EXPECT_EQ(runSync(store.mergeTagsInNotes({}, {QStringLiteral("Vegetables")}, QStringLiteral("Food"))), 1);
    expectEverywhere({"Food"}, "a merge");

    runSync(library->scan());
    EXPECT_TRUE(runSync(store.deleteTag(QStringLiteral("Food"), true)));
    expectEverywhere({}, "a delete");

    // The pane's own edit, then typing at once: the tag write must not drop it.
    pane->part<EditorPaneProperties>()->applyTagsFromPopover({QStringLiteral("Herbs")});
    expectEverywhere({"Herbs"}, "the pane's own edit");
}
