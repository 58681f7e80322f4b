#include "core/ai/embedding/embedding_service.h"
#include "core/ai/rag/rag_service.h"
#include "models/note_model.h"
#include "support/ai_fakes.h"
#include "support/ai_test_server.h"
#include "support/coro.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

namespace {

class EmbeddingServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake->embedder = [this](const AiEmbedRequest& r) -> std::optional<AiEmbedResult> {
            AiEmbedResult out;
            for (const QString& text : r.input) out.vectors << AiTestServer::embeddingOf(text, 8);
            out.model = reportedModel.isEmpty() ? r.model : reportedModel;
            out.dims = 8;
            return out;
        };
        init();
    }
    void TearDown() override { runSync(service.dispose()); }

    void init() {
        const EmbeddingSeal seal = memoryEmbeddingSeal(blobs, [this](const QString& key) {
            if (key == EmbeddingStore::kVectorsKey) ++vectorWrites;
        });
        EmbeddingService::PrimaryReader reader = [this](QString id) -> QCoro::Task<std::optional<Json>> {
            std::optional<Json> out;
            if (primaries.contains(id)) out = primaries.value(id);
            co_return out;
        };
        runSync(service.init(dir.path(), reader, seal));
    }

    static EmbedNote note(const QString& id, const QString& title, const QString& body = {}) {
        return EmbedNote{id, title, body, false, false};
    }
    int embedCalls() const { return int(fake->embedRequests.size()); }

    std::shared_ptr<FakeAiProvider> fake = std::make_shared<FakeAiProvider>();
    ScopedFakeAiProvider scoped{fake};
    QTemporaryDir dir;
    QHash<QString, QByteArray> blobs;
    QHash<QString, Json> primaries;
    int vectorWrites = 0;
    QString reportedModel;
    EmbeddingStore store;
    EmbeddingService service{store};
};

}  // namespace

TEST_F(EmbeddingServiceTest, ANoteIsEmbeddedAsItsTitleAndBlockTexts) {
    primaries["p"] = parseJson(R"({"doc":{"root":["b2","b1"],"blocks":{
        "b1":{"type":"paragraph","content":{"text":"a"}},
        "b2":{"type":"code","content":{"code":"b","text":""}},
        "b3":{"type":"paragraph","content":{"text":"not in root"}}}}})");
    EXPECT_EQ(runSync(service.noteText(note("p", "T"))), "T\nb\na\n");
    EXPECT_EQ(runSync(service.noteText(note("x", "T", "---\ntags: a\n---\n\n body"))), "T\nbody");
    EXPECT_EQ(runSync(service.noteText(note("x", "", "---\nno end"))), "---\nno end");
    EXPECT_EQ(runSync(service.noteText(note("x", "T", QString(9000, QLatin1Char('w'))))).size(), 8000);
    EmbedNote masked = note("x", "T", NoteEntry::maskedText());
    masked.masked = true;
    EXPECT_EQ(runSync(service.noteText(masked)), "T\n");
}

TEST_F(EmbeddingServiceTest, BulkPassesSkipLockedAndCurrentNotesAndFlushEveryFifty) {
    QList<EmbedNote> notes;
    for (int i = 0; i < 120; ++i) notes << note(QStringLiteral("n%1").arg(i), QStringLiteral("note %1").arg(i));
    notes[5].hasNotePassword = true;
    QList<EmbedProgress> seen;
    QObject::connect(&service, &EmbeddingService::progressChanged, [&] {
        if (service.progress()) seen << *service.progress();
    });
    EXPECT_EQ(runSync(service.generateForAll(notes)), 119);
    EXPECT_EQ(seen.size(), 120);  // the locked note still advances the count
    EXPECT_EQ(seen.last(), (EmbedProgress{120, 120, "note 119"}));
    EXPECT_FALSE(service.progress().has_value());
    EXPECT_EQ(vectorWrites, 3);  // after the 50th and the 100th, and at the end
    EXPECT_EQ(embedCalls(), 119);

    EXPECT_EQ(runSync(service.generateForAll(notes)), 0);  // all current: no request
    EXPECT_EQ(embedCalls(), 119);

    QList<EmbedProgress> steps;
    EXPECT_EQ(runSync(service.reEmbedAll(notes, [&](const EmbedProgress& p) { steps << p; })), 119);
    EXPECT_EQ(steps.size(), 119);
    EXPECT_EQ(steps.last().total, 119);
}

TEST_F(EmbeddingServiceTest, AVectorKeepsTheModelTheRequestNamed) {
    reportedModel = "embed-model:v1.5";  // the service answers an alias with a versioned name
    ASSERT_TRUE(runSync(service.generateForNote(note("a", "apples"))));
    runSync(store.flush());
    EXPECT_TRUE(store.hasUpToDate("a", "embed-model"));
    init();  // the next start purges nothing and embeds nothing again
    EXPECT_EQ(store.count(), 1);
    EXPECT_EQ(runSync(service.generateForAll({note("a", "apples")})), 0);
    EXPECT_EQ(embedCalls(), 1);
    EXPECT_EQ(runSync(service.search("apples", 5)).size(), 1);
}

TEST_F(EmbeddingServiceTest, SearchAsksNothingWhenItCannotFindAnything) {
    EXPECT_TRUE(runSync(service.search("  ", 5)).isEmpty());
    store.put("old", QList<double>{1, 0}, "another-model");
    EXPECT_TRUE(runSync(service.search("apples", 5)).isEmpty());
    EXPECT_EQ(embedCalls(), 0);

    AiConfig noModel = ScopedFakeAiProvider::configured();
    noModel.embeddingModel.clear();
    runSync(AiService::instance().init(noModel));
    EXPECT_FALSE(service.isAvailable());
    EXPECT_TRUE(runSync(service.search("apples", 5)).isEmpty());
    EXPECT_FALSE(runSync(service.generateForNote(note("a", "apples"))));
    EXPECT_EQ(embedCalls(), 0);
}

TEST_F(EmbeddingServiceTest, LargeStoresAreSearchedOnAWorkerWithTheSameAnswer) {
    QList<EmbedNote> notes;
    const QStringList words = {"apple", "pear", "plum", "fig", "kiwi", "lime", "date"};
    for (int i = 0; i < 50; ++i) {
        notes << note(QStringLiteral("n%1").arg(i), words[i % 7] + " " + words[(i * 3) % 7] + " tree");
    }
    runSync(service.generateForAll(notes));
    ASSERT_EQ(store.count(), 50);
    auto sorted = [](QList<EmbeddingHit> hits) {
        std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
            return a.similarity != b.similarity ? a.similarity > b.similarity : a.noteId < b.noteId;
        });
        QStringList out;
        for (const auto& h : hits) out << h.noteId + QStringLiteral("=%1").arg(h.similarity, 0, 'f', 6);
        return out;
    };
    const QStringList inPlace = sorted(runSync(service.search("apple tree", 100, 0.3)));
    EXPECT_FALSE(inPlace.isEmpty());

    QList<double> opposite = AiTestServer::embeddingOf("apple tree", 8);
    for (double& x : opposite) x = -x;
    store.put("far", opposite, "embed-model");  // the 51st: off the UI thread
    const QStringList onWorker = sorted(runSync(service.search("apple tree", 100, 0.3)));
    EXPECT_EQ(onWorker, inPlace);
    EXPECT_EQ(runSync(service.search("apple tree", 3, 0.3)).size(), 3);
}

TEST_F(EmbeddingServiceTest, RelatedNotesNeverListTheNoteItself) {
    for (int i = 0; i < 8; ++i) store.put(QStringLiteral("n%1").arg(i), QList<double>{1, 0.01 * i}, "embed-model");
    const QList<EmbeddingHit> related = runSync(service.findRelated("n0"));
    EXPECT_EQ(related.size(), 5);
    for (const auto& h : related) EXPECT_NE(h.noteId, "n0");
    EXPECT_TRUE(runSync(service.findRelated("missing")).isEmpty());
    EXPECT_EQ(embedCalls(), 0);
}

TEST_F(EmbeddingServiceTest, SourcesAreCutAndTheAnswerIsAskedFromThem) {
    RagService rag(service);
    store.put("long", AiTestServer::embeddingOf("apple", 8), "embed-model");
    store.put("locked", AiTestServer::embeddingOf("apple", 8), "embed-model");
    store.put("unlisted", AiTestServer::embeddingOf("apple", 8), "embed-model");
    store.put("far", AiTestServer::embeddingOf("zebra", 8), "embed-model");
    primaries["unlisted"] = parseJson(R"({"doc":{"blocks":{"b":{"content":{"text":"from the document"}}}}})");
    // Unlocked, a note behind its own password could be read; held back, it gives nothing.
    primaries["locked"] = parseJson(R"({"doc":{"blocks":{"b":{"content":{"text":"private words"}}}}})");
    QHash<QString, EmbedNote> listed;
    listed["long"] = note("long", "Long", QString(5000, QLatin1Char('x')));
    listed["locked"] = note("locked", "Locked", NoteEntry::maskedText());
    listed["locked"].masked = true;
    const QList<RagSource> sources = runSync(rag.retrieveSources("apple", listed, 5));
    ASSERT_EQ(sources.size(), 2);
    QHash<QString, RagSource> byTitle;
    for (const RagSource& s : sources) byTitle[s.title] = s;
    EXPECT_EQ(byTitle["Long"].text.size(), 2000);
    EXPECT_EQ(byTitle["unlisted"].text, "from the document\n");
    EXPECT_FALSE(byTitle.contains("Locked"));

    const AiRequest r = RagService::requestFor("Why?", {{"A \"&amp;\" <b>", "one", 0.8134}, {"B", "two", 0.5}});
    EXPECT_EQ(r.userPrompt, "Question: Why?\n\n"
                            "<context source=\"A &quot;&amp;amp;&quot; &lt;b&gt;\" similarity=\"0.81\">\none\n</context>\n\n"
                            "<context source=\"B\" similarity=\"0.50\">\ntwo\n</context>\n\n");
    EXPECT_EQ(r.temperature, 0.3);
    EXPECT_EQ(r.maxTokens, 2000);

    fake->pieces = {"An", "swer"};
    QString answer;
    AiTextStream none = rag.askStream("Why?", {});
    runSync(none([&](const QString& p) { answer += p; }, std::make_shared<AiCancel>()));
    EXPECT_TRUE(answer.isEmpty());
    EXPECT_TRUE(fake->requests.isEmpty());
    AiTextStream stream = rag.askStream("Why?", sources);
    runSync(stream([&](const QString& p) { answer += p; }, std::make_shared<AiCancel>()));
    EXPECT_EQ(answer, "Answer");
    ASSERT_EQ(fake->requests.size(), 1);
    EXPECT_TRUE(fake->requests[0].systemPrompt.startsWith("You are a knowledge assistant"));
}
