// The knowledge organizer drawn offscreen over a vault and the local model
// server: a page below 600 and a dialog from 600 on, a scan, review toggles,
// Apply, the result and the undo of what it hands back, in both languages.
#include "core/ai/ai_service.h"
#include "core/derived/derived_service.h"
#include "core/knowledge/knowledge_applicator.h"
#include "core/tags/memory_tag_files.h"
#include "core/tags/tag_service.h"
#include "models/note_model.h"
#include "services/enc_store/vault_fixture.h"
#include "services/note_service/note_service.h"
#include "support/ai_test_server.h"
#include "support/patient_ai_providers.h"
#include "widgets/dialogs/dialog_view_fixture.h"
#include "widgets/dialogs/knowledge_organizer/knowledge_organizer_dialog.h"

namespace tessik::detail_knowledge_organizer_dialog_test {

// A vault in a temporary folder, borrowed from the vault tests.
struct OrganizerVault : vault_test::VaultTest {
    void TestBody() override {}
    void start() { SetUp(); }
    using VaultTest::open;
};

class KnowledgeOrganizerView : public DialogViewTest {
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
        ASSERT_TRUE(server.listen());
        ai.setProviderFactory(&patientProvider);
        runSync(ai.init(server.openAiConfig()));
    }
    void TearDown() override {
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        DerivedService::setInstance(nullptr);
        TagLookup::setCurrent(nullptr);
        TagServiceV2::setInstance(nullptr);
        NoteService::setInstanceForTests(nullptr);
        EncryptedRepo::setCurrent(nullptr);
        DialogViewTest::TearDown();
    }
    QString note(const QString& title, const QString& text, const QStringList& tagIds = {}) {
        const QString id = runSync(repo->createNote(QStringLiteral("note"), tagIds, title)).id;
        Json doc = *runSync(repo->readPrimaryJson(id));
        doc["doc"] = Json{{"root", Json::array({"p"})},
                          {"blocks", Json{{"p", Json{{"id", "p"}, {"type", "paragraph"}, {"content", Json{{"text", json::toStd(text)}}}}}}}};
        runSync(repo->writePrimaryJson(id, doc));
        entries << std::make_shared<NoteEntry>(QStringLiteral("/v/notes/%1.md.enc").arg(id), NoteMeta(title, tagIds), QString());
        return id;
    }
    KnowledgeOrganizerState* organizer(std::function<void()> onApplied = {}) {
        KnowledgeOrganizerServices services;
        services.engine = [this] { return KnowledgeSuggestionEngine({&ai, [r = repo] { return r; }, &tags}); };
        services.repo = [r = repo] { return r; };
        services.tags = &tags;
        services.timers = timers;
        return new KnowledgeOrganizerState(entries, [this](const QString& id) { return entryOf(id); }, std::move(onApplied), services);
    }
    std::shared_ptr<NoteEntry> entryOf(const QString& id) const {
        for (const auto& e : entries) {
            if (e->id() == id) return e;
        }
        return nullptr;
    }
    QString textOf(const QString& name) const {
        QQuickItem* item = find(name);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
    bool waitShown(const QString& name, int ms = 8000) {
        return QTest::qWaitFor([&] { return shownItem(find(name)); }, ms);
    }

    OrganizerVault vault;
    std::shared_ptr<EncryptedRepo> repo;
    NoteService notes;
    MemoryTagFiles tagFiles;
    TagServiceV2 tags;
    DerivedService derived;
    AiTestServer server;
    AiService ai;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    QList<std::shared_ptr<NoteEntry>> entries;
};

}  // namespace tessik::detail_knowledge_organizer_dialog_test

using namespace tessik::detail_knowledge_organizer_dialog_test;

TEST(KnowledgeOrganizerLayout, TheDialogIsAsTallAsFourFifthsOfTheWindowWithinItsBounds) {
    EXPECT_EQ(KnowledgeOrganizerState::dialogHeightFor(1000), 680);
    EXPECT_EQ(KnowledgeOrganizerState::dialogHeightFor(450), 400);
    EXPECT_EQ(KnowledgeOrganizerState::dialogHeightFor(700), 560);
}

TEST_F(KnowledgeOrganizerView, BelowSixHundredItIsAPageFromSixHundredAFrostedDialog) {
    note("Untitled", "Some text long enough to be read by a scan.");
    for (const int width : {599, 600}) {
        SCOPED_TRACE(width);
        openWindow(width, 700);
        auto* state = organizer();
        auto showing = runDialog<std::shared_ptr<KnowledgeApplyTransaction>>(
            page(), state, QStringLiteral("widgets/dialogs/knowledge_organizer/KnowledgeOrganizerDialog.qml"), DialogPresentation{},
            std::shared_ptr<KnowledgeApplyTransaction>());
        shown();
        ASSERT_TRUE(waitShown("organizerIntro"));
        EXPECT_EQ(shownItem(find("organizerPageBack")), width < 600);
        EXPECT_EQ(shownItem(find("organizerClose")), width >= 600);
        EXPECT_EQ(find("knowledgeOrganizerFrame")->height(), width < 600 ? 700 : 560);
        EXPECT_EQ(textOf("organizerIntroCount"), "1 / 1 notes need metadata completion");
        click(find(width < 600 ? "organizerPageBack" : "organizerClose"));
        EXPECT_FALSE(runSync(std::move(showing)));
        EXPECT_TRUE(goneSoon("knowledgeOrganizer"));
    }
}

TEST_F(KnowledgeOrganizerView, ScanReviewApplyAndUndoInBothLanguages) {
    for (const bool zh : {false, true}) {
        SCOPED_TRACE(zh ? "zh" : "en");
        entries.clear();
        setInterfaceChinese(zh);
        const QString a = note("Untitled", "Notes about the Berlin office move and its desks.");
        const QString b = note("Berlin office", "The office in Berlin opens in spring.", {"x"});
        const std::string before = json::dumpString(runSync(repo->readPrimaryJson(a))->value("doc", Json())).toStdString();
        server.answersByPrompt = {
            {"Existing tags", R"([{"note":1,"new_tags":["Moving"]},{"note":2,"new_tags":["Offices"]}])"},
            {"current_title", R"([{"index":1,"title":"Berlin move"},{"index":2,"title":"Berlin office opening"}])"},
            {"<user_note", R"([{"source":1,"target":2,"reason":"same office"}])"},
        };
        int applied = 0;
        openWindow(900, 760, zh);
        auto* state = organizer([&] { ++applied; });
        auto showing = runDialog<std::shared_ptr<KnowledgeApplyTransaction>>(
            page(), state, QStringLiteral("widgets/dialogs/knowledge_organizer/KnowledgeOrganizerDialog.qml"), DialogPresentation{},
            std::shared_ptr<KnowledgeApplyTransaction>());
        shown();
        click(find("organizerStart"));
        ASSERT_TRUE(waitShown("organizerCard_titles"));
        EXPECT_EQ(state->texts()["startTip"].toString(), zh ? "刷新列表" : "Refresh List");
        EXPECT_EQ(textOf("organizerSelection"), zh ? "5 项 / 5" : "5 selected / 5");
        // Titles: the second proposal is declined.
        click(find("organizerCard_titles"));
        ASSERT_TRUE(waitShown("organizerTile_1"));
        EXPECT_EQ(textOf("organizerDrillHeader"), "Titles (2/2)");
        EXPECT_EQ(textOf("organizerSelectAll"), zh ? "全不选" : "Deselect All");
        click(find("organizerReject_1"));
        settle(30);
        EXPECT_EQ(textOf("organizerDrillHeader"), "Titles (1/2)");
        EXPECT_EQ(textOf("organizerSelectAll"), zh ? "全选" : "Select All");
        // Tags: one chip of the second note is declined too.
        click(find("organizerBackToOverview"));
        ASSERT_TRUE(waitShown("organizerCard_tags"));
        click(find("organizerCard_tags"));
        ASSERT_TRUE(waitShown("organizerTagChip_1"));
        click(find("organizerTagChip_1"));
        settle(30);
        click(find("organizerBack"));
        ASSERT_TRUE(waitShown("organizerApply"));
        EXPECT_EQ(textOf("organizerSelection"), zh ? "3 项 / 5" : "3 selected / 5");
        click(find("organizerApply"));
        ASSERT_TRUE(waitShown("organizerResultHeadline"));
        // The tag created, the note tagged, its title and the link.
        EXPECT_EQ(textOf("organizerResultHeadline"), zh ? "已应用 4 项变更" : "4 changes applied");
        EXPECT_EQ(applied, 1);
        EXPECT_EQ(entryOf(a)->title(), "Berlin move");
        EXPECT_EQ(entryOf(b)->title(), "Berlin office") << "declined";
        click(find("organizerDone"));
        std::shared_ptr<KnowledgeApplyTransaction> t = runSync(std::move(showing));
        ASSERT_TRUE(t);
        // The next language's dialog is looked up by the same names: this one goes first.
        ASSERT_TRUE(goneSoon("knowledgeOrganizer"));
        EXPECT_TRUE(t->canUndo());
        KnowledgeApplicator undoing([this](const QString& id) { return entryOf(id); }, [r = repo] { return r; }, tags);
        EXPECT_TRUE(runSync(undoing.undoTransaction(t)).undone);
        EXPECT_EQ(json::dumpString(runSync(repo->readPrimaryJson(a))->value("doc", Json())).toStdString(), before);
        EXPECT_EQ(runSync(repo->readPrimaryJson(a)).value()["meta"]["title"], "Untitled");
        server.requests.clear();
    }
}

TEST_F(KnowledgeOrganizerView, AReportWithNothingInItSaysSoAndCannotBeApplied) {
    note("Untitled", "Some text long enough to be read by a scan.");
    server.answer = "[]";
    openWindow(900, 760);
    auto* state = organizer();
    auto showing = runDialog<std::shared_ptr<KnowledgeApplyTransaction>>(
        page(), state, QStringLiteral("widgets/dialogs/knowledge_organizer/KnowledgeOrganizerDialog.qml"), DialogPresentation{},
        std::shared_ptr<KnowledgeApplyTransaction>());
    shown();
    click(find("organizerStart"));
    ASSERT_TRUE(waitShown("organizerAllGood"));
    EXPECT_EQ(textOf("organizerSelection"), "0 selected / 0");
    EXPECT_FALSE(find("organizerApply")->isEnabled());
    // The maintenance bar: no duplicates is said in the banner, which goes after four seconds.
    click(find("organizerCleanDuplicates"));
    ASSERT_TRUE(waitShown("organizerStatus"));
    EXPECT_EQ(state->statusMessage(), "No duplicate tags found");
    timers->advance(std::chrono::seconds(4));
    settle(30);
    EXPECT_FALSE(shownItem(find("organizerStatus")));
    state->close();
    EXPECT_FALSE(runSync(std::move(showing)));
}

TEST_F(KnowledgeOrganizerView, CleanDuplicateTagsListsTheGroupsAndFoldsThem) {
    runSync(tags.createTag("Garden", "garden"));
    runSync(tags.createTag("garden ", "garden2"));
    const QString n = note("Plants", "x", {"garden2"});
    openWindow(900, 760, true);
    setInterfaceChinese(true);
    int applied = 0;
    auto* state = organizer([&] { ++applied; });
    auto showing = runDialog<std::shared_ptr<KnowledgeApplyTransaction>>(
        page(), state, QStringLiteral("widgets/dialogs/knowledge_organizer/KnowledgeOrganizerDialog.qml"), DialogPresentation{},
        std::shared_ptr<KnowledgeApplyTransaction>());
    shown();
    click(find("organizerCleanDuplicates"));
    ASSERT_TRUE(waitShown("organizerCleanRow_garden2"));
    EXPECT_EQ(state->cleanSelection(), QStringList{"garden2"});
    EXPECT_EQ(textOf("organizerCleanDelete"), "删除 (1)");
    click(find("organizerCleanDelete"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->statusMessage() == "已清理 1 个重复标签"; }, 8000));
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(repo->recordCopy(n)->tags, QStringList{"garden"});
    state->close();
    runSync(std::move(showing));
}

TEST_F(KnowledgeOrganizerView, TheTaxonomyReviewRejectsBranchesRenamesAndSelectsAllAndProgressTurnsTheTips) {
    note("Untitled", "A first note with enough text to be read by the scan.");
    note("Second", "A second note with enough text to be read by the scan.");
    server.answersByPrompt = {
        {"design a hierarchical tag taxonomy",
         R"([{"name":"Work","parent":null,"notes":[1]},{"name":"Plans","parent":"Work","notes":[1,2]},{"name":"Q1","parent":"Plans"},)"
         R"({"name":"Lost","parent":"Nowhere"},{"name":"Home","parent":null},{"name":"Life","parent":null}])"},
        {"current_title", R"([{"index":1,"title":"First"}])"},
    };
    std::unique_ptr<KnowledgeOrganizerState> state(organizer());
    state->setScanMode("fullRebuild");
    EXPECT_EQ(state->texts()["introCount"].toString(), "2 notes to scan");
    runSync(state->runScan());
    ASSERT_TRUE(state->report() && state->report()->taxonomy);
    state->openView("taxonomyReview");
    auto names = [&] {
        QStringList out;
        for (const QVariant& row : state->taxonomyRows()) {
            const QVariantMap m = row.toMap();
            out << QString(m["depth"].toInt(), QLatin1Char('-')) + m["name"].toString() + (m["accepted"].toBool() ? "" : "x");
        }
        return out;
    };
    // Roots in order with their subtrees, then the node whose parent is missing.
    EXPECT_EQ(names(), (QStringList{"Work", "-Plans", "--Q1", "Home", "Life", "Lost"}));
    EXPECT_EQ(state->texts()["drillHeader"].toString(), "Tags (6/6)");
    EXPECT_EQ(state->texts()["selectAll"].toString(), "Deselect All");
    state->rejectBranch(0);
    EXPECT_EQ(names(), (QStringList{"Workx", "-Plansx", "--Q1", "Home", "Life", "Lost"})) << "grandchildren keep their state";
    state->toggleNode(1);
    EXPECT_EQ(names()[0], "Workx");
    EXPECT_EQ(names()[1], "-Plans");
    state->renameNode(1, "  Projects ");
    state->renameNode(1, "   ");
    EXPECT_EQ(names(), (QStringList{"Workx", "-Projects", "--Q1", "Home", "Life", "Lost"})) << "Q1 moved with its parent";
    EXPECT_EQ(state->texts()["selectAll"].toString(), "Select All");
    state->selectAll();
    EXPECT_EQ(names(), (QStringList{"Work", "-Projects", "--Q1", "Home", "Life", "Lost"}));
    state->selectAll();
    EXPECT_EQ(state->countAllAccepted(), 1) << "only the title remains";
    // The title list's Deselect All leaves its items pending, not rejected.
    state->openView("titleDrillDown");
    state->selectAll();
    EXPECT_EQ(state->tiles()[0].toMap()["status"].toString(), "pending");
    EXPECT_FALSE(state->canApply());
    // Progress: the tip turns at every third step (the scan's own end turned it once).
    EXPECT_EQ(state->tipIndex(), 1);
    state->progressed(0, 5);
    state->progressed(1, 3);
    state->progressed(2, 3);
    EXPECT_EQ(state->tipIndex(), 1);
    state->progressed(3, 3);
    EXPECT_EQ(state->tipIndex(), 2);
    state->progressed(0, 0);
    EXPECT_EQ(state->texts()["progress"].toString(), "Scanning...");
    EXPECT_LT(state->progressFraction(), 0);
}
