// The batch AI tag dialog over the real AI service on the local model
// server: which notes are asked and with what, replies good and bad, ticks,
// what Apply hands the store and makes, its failure; the tag center's tool;
// and, drawn offscreen, the dialog ticked and applied in both languages.
#include "core/ai/ai_service.h"
#include "core/ai/tags/ai_tag_provider.h"
#include "core/tags/memory_tag_files.h"
#include "core/tags/tag_service.h"
#include "support/ai_test_server.h"
#include "support/patient_ai_providers.h"
#include "ui/tag_center/dialogs/batch_ai_tag_dialog.h"
#include "ui/tag_center/tag_center_page.h"
#include "utils/errors.h"
#include "widgets/dialogs/dialog_view_fixture.h"

namespace tessik::detail_batch_ai_tag_dialog_test {

struct Note {
    QString id;
    QStringList tags;
    std::optional<QString> body;  // none: a note with a password of its own
    QString title;
};

class BatchAiTagDialogTest : public DialogViewTest {
protected:
    void SetUp() override {
        DialogViewTest::SetUp();
        setInterfaceChinese(false);
        ASSERT_TRUE(server.listen());
        ai.setProviderFactory(&patientProvider);
        runSync(ai.init(config()));
        runSync(store.loadWithFiles(files.functions()));
        store.setRecommendProviders({std::make_shared<AiTagProvider>(store, ai)});
        for (const char* id : {"work", "binned"}) store.graph().addTag(TagNode(QString::fromUtf8(id), QString::fromUtf8(id)));
        runSync(store.deleteTag(QStringLiteral("binned"), true));
        store.addTagsToNotes = [this](QList<QPair<QString, QStringList>> additions,
                                      std::function<void(int, int)> progress) -> QCoro::Task<int> {
            additionCalls << additions;
            if (failWrite) throw StateError(QStringLiteral("Vault not unlocked: modifications prohibited"), QStringLiteral("仓库未解锁：禁止修改操作"));
            for (qsizetype i = 0; i < additions.size(); ++i) progress(int(i) + 1, int(additions.size()));
            co_return int(additions.size());
        };
        TagServiceV2::setInstance(&store);
    }
    void TearDown() override {
        TagServiceV2::setInstance(nullptr);
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        DialogViewTest::TearDown();
    }
    AiConfig config() const {
        AiConfig c = AiConfig::initial();
        c.providerType = AiProviderType::openaiCompatible;
        c.baseUrl = server.openAiBase();
        c.apiKey = QStringLiteral("key-test");
        c.model = QStringLiteral("test-chat");
        c.enabled = true;
        return c;
    }
    static QList<TaggedNote> tagged(const QList<Note>& notes) {
        QList<TaggedNote> out;
        for (const Note& n : notes) {
            TaggedNote t;
            t.path = QStringLiteral("/v/notes/") + n.id + QStringLiteral(".md.enc");
            t.tags = [tags = n.tags] { return tags; };
            t.title = [title = n.title] { return title; };
            t.body = [body = n.body]() -> QCoro::Task<std::optional<QString>> { co_return body; };
            out << t;
        }
        return out;
    }
    static QString text(int n) { return QStringLiteral("Meeting notes about the garden project, part %1.").arg(n); }
    std::unique_ptr<BatchAiTagRecommendDialogState> open(const QList<Note>& notes) {
        auto d = std::make_unique<BatchAiTagRecommendDialogState>(tagged(notes), &store, &ai, timers);
        runSync(d->settled());
        return d;
    }
    QString userPrompt(qsizetype n) const {
        const Json m = server.requests.value(n).json()["messages"];
        return json::str(m[m.size() - 1], "content");
    }
    void script(const QStringList& answers) {
        for (const QString& a : answers) server.replies << AiTestServer::openAiReply(a);
    }

    AiTestServer server;
    AiService ai;
    MemoryTagFiles files;
    TagServiceV2 store;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    QList<QList<QPair<QString, QStringList>>> additionCalls;
    bool failWrite = false;
};

}  // namespace tessik::detail_batch_ai_tag_dialog_test

using namespace tessik::detail_batch_ai_tag_dialog_test;

TEST_F(BatchAiTagDialogTest, TheFirstTwentyNotesAreAskedInTurnWithTheirTextCutAt2000) {
    QList<Note> notes;
    notes << Note{"long", {}, QString(2001, QLatin1Char('x')), "Long"};
    notes << Note{"locked", {}, std::nullopt, "Locked"};
    for (int i = 2; i < 25; ++i) notes << Note{QStringLiteral("n%1").arg(i), {}, text(i), QStringLiteral("Note %1").arg(i)};
    QStringList answers{R"([{"name":"Long Reads","confidence":0.9}])", "{oops", "no tags here"};
    for (int i = 0; i < 20; ++i) answers << QStringLiteral(R"([{"name":"work"},{"name":"garden"}])");
    script(answers);
    auto d = std::make_unique<BatchAiTagRecommendDialogState>(tagged(notes), &store, &ai, timers);
    EXPECT_TRUE(d->loading());
    EXPECT_EQ(d->progressText(), "0 / 20");
    runSync(d->settled());
    EXPECT_FALSE(d->loading());
    EXPECT_EQ(d->progressText(), "20 / 20");
    ASSERT_EQ(server.requests.size(), 19) << "the first 20 notes, less the one with its own password";
    EXPECT_TRUE(userPrompt(0).contains("<note_content>\n" + QString(2000, QLatin1Char('x')) + "\n</note_content>"))
        << "2,001 characters go out as their first 2,000";
    EXPECT_TRUE(userPrompt(0).startsWith("Analyze this note and suggest tags:\n\nTitle: Long\n"));
    EXPECT_TRUE(userPrompt(1).contains("Title: Note 2\n"));
    EXPECT_TRUE(userPrompt(18).contains("Title: Note 19\n")) << "note 20 and after are not asked";

    const QStringList listed = d->recommendations().keys();
    EXPECT_EQ(listed.first(), "long");
    EXPECT_FALSE(listed.contains("n2")) << "a malformed reply leaves the note out";
    EXPECT_FALSE(listed.contains("n3"));
    EXPECT_EQ(listed.size(), 1 + 16);
    const QVariantMap first = d->rows().first().toMap();
    EXPECT_EQ(first.value("title").toString(), "Long");
    const QVariantMap chip = first.value("chips").toList().first().toMap();
    EXPECT_EQ(chip.value("label").toString(), "Long Reads");
    EXPECT_FALSE(chip.value("selected").toBool()) << "nothing is ticked when results arrive";
    EXPECT_FALSE(d->canApply());
}

TEST_F(BatchAiTagDialogTest, ApplyAddsTheTickedTagsOnceAndMakesNewOnesOnce) {
    script({R"([{"name":"Garden"},{"name":"work"},{"name":"binned"}])", R"([{"name":"Garden"},{"name":"Work"}])",
            R"([{"name":"work"}])"});
    auto d = open({Note{"a", {}, text(1), ""}, Note{"b", {}, text(2), "B"}, Note{"c", {"work"}, text(3), "C"}});
    ASSERT_EQ(d->rows().size(), 3);
    EXPECT_EQ(d->rows().first().toMap().value("title").toString(), "Untitled");

    d->acceptTag("a", "Garden");
    d->acceptTag("a", "binned");
    d->acceptTag("a", "work");
    d->rejectTag("a", "work");
    d->acceptTag("c", "work");
    EXPECT_EQ(d->selectedFor("a"), (QStringList{"Garden", "binned"}));
    d->selectAll();
    EXPECT_EQ(d->selectedFor("a"), (QStringList{"Garden", "work", "binned"})) << "every recommendation, in list order";
    EXPECT_EQ(d->selectedFor("b"), (QStringList{"Garden", "work"}));
    ASSERT_TRUE(d->canApply());
    runSync(d->applyAll());

    ASSERT_EQ(additionCalls.size(), 1);
    const QList<QPair<QString, QStringList>> expected{{"a", {"Garden", "work", "binned"}}, {"b", {"Garden", "work"}}};
    EXPECT_EQ(additionCalls[0], expected) << "the note already carrying its tag is not written";
    const BatchAiTagResult r = d->result();
    EXPECT_TRUE(r.applied);
    EXPECT_TRUE(r.closedByApply);
    EXPECT_EQ(r.count, 5);
    EXPECT_FALSE(d->isOpen());
    ASSERT_TRUE(store.graph().getNode("Garden"));
    EXPECT_FALSE(store.graph().getNode("Garden")->isDeleted());
    EXPECT_TRUE(store.graph().getNode("binned")->isDeleted()) << "a binned tag is added, not made again";
    ASSERT_TRUE(r.transaction);
    EXPECT_TRUE(r.transaction->canUndo());
    QStringList kinds;
    for (const ChangeRecord& c : r.transaction->changes()) kinds << changeFieldName(c.field) + ":" + c.noteId.value_or(c.tagId.value_or(""));
    EXPECT_EQ(kinds, (QStringList{"tagCreate:Garden", "noteTags:a", "noteTags:b"})) << "one new tag for two notes, made once";
    EXPECT_EQ(r.transaction->changes()[1].newValue["tag_ids"], Json::array({"Garden", "work", "binned"}));
    timers->advance(std::chrono::seconds(301));
    EXPECT_FALSE(r.transaction->canUndo()) << "five minutes to undo";
}

TEST_F(BatchAiTagDialogTest, WithoutAProviderOrWithAFailedWriteNothingIsApplied) {
    runSync(ai.switchProvider(AiConfig::initial()));
    auto none = open({Note{"a", {}, text(1), "A"}});
    EXPECT_EQ(none->error(), "AI service not available. Please configure in Settings.");
    EXPECT_TRUE(none->rows().isEmpty());
    EXPECT_TRUE(server.requests.isEmpty());
    none->close();
    EXPECT_FALSE(none->result().applied);
    EXPECT_FALSE(none->result().closedByApply);
    setInterfaceChinese(true);
    EXPECT_EQ(open({Note{"a", {}, text(1), "A"}})->error(), "AI 服务不可用，请在设置中配置。");
    setInterfaceChinese(false);

    runSync(ai.switchProvider(config()));
    script({R"([{"name":"fresh"}])"});
    auto d = open({Note{"a", {}, text(1), "A"}});
    d->selectAll();
    failWrite = true;
    QString failure;
    QObject::connect(d.get(), &BatchAiTagRecommendDialogState::failed, [&](const QString& m) { failure = m; });
    runSync(d->applyAll());
    EXPECT_EQ(failure, "Apply failed: Vault not unlocked: modifications prohibited");
    EXPECT_TRUE(d->isOpen()) << "the dialog stays for another try";
    EXPECT_FALSE(d->applying());
    EXPECT_FALSE(store.graph().getNode("fresh")) << "the tag made for the notes goes again";
    EXPECT_TRUE(d->canApply());
}

TEST_F(BatchAiTagDialogTest, TheCentersToolHandsOverTheUntaggedNotesAndReportsTheCount) {
    TagCenterPage everyTagged(QList<TaggedNote>{tagged({Note{"a", {"work"}, text(1), "A"}})}, &store);
    bool opened = false;
    everyTagged.setBatchRunnerForTests([&](QList<TaggedNote>) -> QCoro::Task<BatchAiTagResult> {
        opened = true;
        co_return BatchAiTagResult{};
    });
    runSync(everyTagged.showBatchAiTagRecommendDialog());
    EXPECT_FALSE(opened);
    EXPECT_EQ(everyTagged.snackText(), "All notes already have tags");
    EXPECT_FALSE(TagCenterPage(std::nullopt, &store).hasNotes()) << "no notes: the tool is not offered";

    TagCenterPage center(tagged({Note{"a", {"work"}, text(1), "A"}, Note{"b", {}, text(2), "B"}}), &store);
    QStringList handed;
    std::shared_ptr<KnowledgeApplyTransaction> batch;
    center.setBatchApplied([&](std::shared_ptr<KnowledgeApplyTransaction> t) { batch = t; });
    center.setBatchRunnerForTests([&](QList<TaggedNote> notes) -> QCoro::Task<BatchAiTagResult> {
        for (const TaggedNote& n : notes) handed << n.path;
        BatchAiTagResult r{true, 2, std::make_shared<KnowledgeApplyTransaction>(timers), true};
        co_return r;
    });
    setInterfaceChinese(true);
    runSync(center.showBatchAiTagRecommendDialog());
    EXPECT_EQ(handed, QStringList{"/v/notes/b.md.enc"});
    EXPECT_EQ(center.snackText(), "已为笔记应用 2 个标签");
    EXPECT_TRUE(batch) << "the batch goes on to the page for its undo";
}

TEST_F(BatchAiTagDialogTest, TickedAndAppliedOnScreenInBothLanguages) {
    // The dialog the tag center opens asks the app's own AI service.
    const ScopedPatientAiProviders patient;
    runSync(AiService::instance().switchProvider(config()));
    for (const bool zh : {false, true}) {
        SCOPED_TRACE(zh ? "zh" : "en");
        setInterfaceChinese(zh);
        openWindow(900, 700, zh);
        additionCalls.clear();
        script({R"([{"name":"work"},{"name":"Plants"}])"});
        auto showing = BatchAiTagRecommendDialog::show(page(), tagged({Note{"a", {}, text(1), "Garden"}}), timers);
        shown();
        ASSERT_TRUE(find(QStringLiteral("batchAiTagDialog")));
        // Its rows come with the model's answer: as patient as the provider.
        ASSERT_TRUE(QTest::qWaitFor([&] { return find(QStringLiteral("batchAiApply")) && find(QStringLiteral("batchAiApply"))->isVisible(); }, 30000));
        EXPECT_FALSE(find(QStringLiteral("batchAiApply"))->isEnabled());
        EXPECT_EQ(find(QStringLiteral("batchAiSelectAll"))->property("text").toString(), zh ? "全选" : "Select All");
        click(find(QStringLiteral("batchAiChip_a_Plants")));
        settle(30);
        ASSERT_TRUE(find(QStringLiteral("batchAiApply"))->isEnabled());
        click(find(QStringLiteral("batchAiApply")));
        const BatchAiTagResult r = runSync(std::move(showing));
        EXPECT_EQ(r.count, 1);
        ASSERT_EQ(additionCalls.size(), 1);
        EXPECT_EQ(additionCalls[0].first().second, QStringList{"Plants"});
        EXPECT_TRUE(goneSoon(QStringLiteral("batchAiTagDialog")));
        store.graph().removeTag(QStringLiteral("Plants"));
    }
    runSync(AiService::instance().switchProvider(AiConfig::initial()));
}
