// find_related_notes over the note embeddings, run by the executor, and what
// buildWorkspaceContext fills in when the caller gives nothing but callbacks.
#include "action_fixture.h"
#include "core/actions/workspace_context.h"
#include "core/ai/embedding/embedding_service.h"
#include "support/ai_fakes.h"

#include <QtCore/QHash>
#include <QtCore/QTemporaryDir>

namespace related_notes_action_test {

using namespace action_test;

class RelatedNotesActionTest : public ActionFixture {
protected:
    void SetUp() override {
        ActionFixture::SetUp();
        const EmbeddingSeal seal = memoryEmbeddingSeal(blobs);
        EmbeddingService::PrimaryReader none = [](QString) -> QCoro::Task<std::optional<Json>> { co_return std::nullopt; };
        runSync(EmbeddingService::instance().init(dir.path(), none, seal));
        ASSERT_TRUE(EmbeddingService::instance().isAvailable());
        // n1..n7 lean ever further from n0; "far" points the other way.
        EmbeddingStore& store = EmbeddingStore::instance();
        store.put(QStringLiteral("n0"), QList<double>{1, 0}, QStringLiteral("embed-model"));
        for (int i = 1; i < 8; ++i) store.put(QStringLiteral("n%1").arg(i), QList<double>{1, 0.05 * i}, QStringLiteral("embed-model"));
        store.put(QStringLiteral("far"), QList<double>{-1, 0}, QStringLiteral("embed-model"));
    }
    void TearDown() override {
        runSync(EmbeddingService::instance().dispose());
        ActionFixture::TearDown();
    }
    static QStringList idsOf(const ActionResult& r) {
        QStringList out;
        if (!r.data) return out;
        for (const Json& n : (*r.data)["notes"]) out << json::str(n, "noteId");
        return out;
    }

    std::shared_ptr<FakeAiProvider> fake = std::make_shared<FakeAiProvider>();
    ScopedFakeAiProvider scoped{fake};
    QTemporaryDir dir;
    QHash<QString, QByteArray> blobs;
};

}  // namespace related_notes_action_test

using namespace related_notes_action_test;

TEST_F(RelatedNotesActionTest, TheNearestNotesButTheOpenOneUpToTheLimit) {
    struct Case {
        const char* what;
        Json params;
        QStringList ids;
    };
    const Case cases[] = {
        {"five when no limit is given", Json::object(), {"n1", "n2", "n3", "n4", "n5"}},
        {"the limit asked for", Json{{"limit", 2}}, {"n1", "n2"}},
        {"never more than lie close", Json{{"limit", 50}}, {"n1", "n2", "n3", "n4", "n5", "n6", "n7"}},
    };
    for (const Case& c : cases) {
        const ActionResult r = run(QStringLiteral("find_related_notes"), c.params, openOn(QStringLiteral("n0"), QStringLiteral("Zero")));
        ASSERT_TRUE(r.success) << c.what << ": " << r.message.value_or(QString()).toStdString();
        EXPECT_EQ(r.resultType, ActionResultType::noteList) << c.what;
        EXPECT_EQ(idsOf(r), c.ids) << c.what;
        EXPECT_EQ((*r.data)["count"], c.ids.size()) << c.what;
        EXPECT_EQ(r.message, QStringLiteral("Found %1 related note%2.").arg(c.ids.size()).arg(c.ids.size() == 1 ? "" : "s")) << c.what;
    }
    const ActionResult text = run(QStringLiteral("find_related_notes"), Json{{"limit", "3"}}, openOn(QStringLiteral("n0")));
    EXPECT_FALSE(text.success) << "a limit as text";
    EXPECT_TRUE(text.message.value_or(QString()).contains(QStringLiteral("limit"))) << text.message.value_or(QString()).toStdString();
    // Similarity as a whole percent, the nearest first.
    const ActionResult r = run(QStringLiteral("find_related_notes"), Json{{"limit", 1}}, openOn(QStringLiteral("n0")));
    ASSERT_TRUE(r.data);
    EXPECT_EQ((*r.data)["notes"][0]["similarity"], "100");
    const ActionResult seventh = run(QStringLiteral("find_related_notes"), Json{{"limit", 7}}, openOn(QStringLiteral("n0")));
    ASSERT_TRUE(seventh.data);
    EXPECT_EQ((*seventh.data)["notes"][6]["similarity"], "94") << "cos of (1, 0.35) to (1, 0)";
}

TEST_F(RelatedNotesActionTest, WithoutAnOpenNoteOrItsVectorNothingIsFound) {
    const ActionResult closed = run(QStringLiteral("find_related_notes"), Json::object());
    EXPECT_FALSE(closed.success);
    EXPECT_EQ(closed.message, QStringLiteral("Missing required context: currentNoteId"));

    const ActionResult unindexed = run(QStringLiteral("find_related_notes"), Json::object(), openOn(QStringLiteral("n9")));
    EXPECT_TRUE(unindexed.success);
    EXPECT_FALSE(unindexed.data.has_value());
    EXPECT_EQ(unindexed.message, QStringLiteral("No related notes found. Try building the embedding index first."));

    // With no embedding model the index cannot answer: the same reply, no call out.
    AiConfig noModel = ScopedFakeAiProvider::configured();
    noModel.embeddingModel.clear();
    runSync(AiService::instance().init(noModel));
    const ActionResult off = run(QStringLiteral("find_related_notes"), Json::object(), openOn(QStringLiteral("n0")));
    EXPECT_TRUE(off.success);
    EXPECT_FALSE(off.data.has_value());
    EXPECT_TRUE(fake->embedRequests.isEmpty());
}

TEST(WorkspaceContextTest, DefaultsAndWhatTheCallerGives) {
    int opened = 0;
    WorkspaceCallbacks callbacks;
    callbacks.openNote = [&opened](QString) { ++opened; };
    const WorkspaceContext bare = buildWorkspaceContext(callbacks, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_FALSE(bare.currentNoteId || bare.currentNoteTitle || bare.currentNoteContent || bare.selectedText || bare.aiLanguageCode);
    EXPECT_EQ(bare.contextCharLimit, 8000);
    EXPECT_EQ(bare.contextCharLimit, WorkspaceContext::kDefaultContextCharLimit);
    ASSERT_TRUE(bare.callbacks.openNote);
    bare.callbacks.openNote(QStringLiteral("x"));
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(bare.callbacks.insertAtCursor || bare.callbacks.reloadNote || bare.callbacks.saveDocument ||
                 bare.callbacks.getNoteContent);
    // A context made by hand starts from the same defaults.
    EXPECT_EQ(WorkspaceContext().contextCharLimit, bare.contextCharLimit);

    WorkspaceContextExtras extras;
    extras.contextCharLimit = 1200;
    extras.currentNoteContent = QStringLiteral("Body");
    extras.selectedText = QStringLiteral("Sel");
    const WorkspaceContext given = buildWorkspaceContext({}, QStringLiteral("n1"), QStringLiteral("Plan"), QStringLiteral("zh"), extras);
    EXPECT_EQ(given.currentNoteId, QStringLiteral("n1"));
    EXPECT_EQ(given.currentNoteTitle, QStringLiteral("Plan"));
    EXPECT_EQ(given.aiLanguageCode, QStringLiteral("zh"));
    EXPECT_EQ(given.currentNoteContent, QStringLiteral("Body"));
    EXPECT_EQ(given.selectedText, QStringLiteral("Sel"));
    EXPECT_EQ(given.contextCharLimit, 1200);
    EXPECT_FALSE(given.callbacks.openNote);
}
