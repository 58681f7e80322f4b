#pragma once
// An open vault whose notes the derived index lists, an AI service on the
// local model server answering from a script, and the deck generator over
// both.
#include "core/ai/ai_service.h"
#include "core/ai/embedding/embedding_service.h"
#include "core/ai/slides/ai_slides_generator.h"
#include "core/ai/summary/ai_summary_service.h"
#include "core/derived/memory_vault.h"
#include "services/enc_store/vault_fixture.h"
#include "services/note_service/note_service.h"
#include "support/ai_test_server.h"
#include "support/coro.h"
#include "support/json_text.h"
#include "support/patient_ai_providers.h"

#include <QtCore/QCoreApplication>

namespace slides_test {

// A chat answer in the OpenAI family's shape, for the server's script.
inline Json chatReply(const QString& text) { return AiTestServer::openAiReply(text); }

inline Json image(const QString& id, const QString& resourceId, const QString& alt = QString()) {
    return Json{{"id", id.toStdString()},
                {"type", "image"},
                {"content", Json{{"resource_id", resourceId.toStdString()}, {"alt", alt.toStdString()}}}};
}

class SlidesTest : public vault_test::VaultTest {
protected:
    void SetUp() override {
        VaultTest::SetUp();
        repo = open(QStringLiteral("pw"));
        NoteService::setInstanceForTests(&notes);
        DerivedService::setInstance(&derived);
        ASSERT_TRUE(server.listen());
        AiConfig c = AiConfig::initial();
        c.providerType = AiProviderType::openaiCompatible;
        c.baseUrl = server.openAiBase();
        c.apiKey = "key-test";
        c.model = "test-chat";
        c.enabled = true;
        ai.setProviderFactory(&patientProvider);
        runSync(ai.init(c));
    }
    void TearDown() override {
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        DerivedService::setInstance(nullptr);
        NoteService::setInstanceForTests(nullptr);
        VaultTest::TearDown();
    }

    // A note in the vault with these blocks in this order, listed by the
    // derived index under the same id with the same blocks.
    QString makeNote(const QString& title, const QList<Json>& blocks, const QStringList& tagIds = {}) {
        const QString id = runSync(repo->createNote(QStringLiteral("note"), {}, title)).id;
        Json doc = *runSync(repo->readPrimaryJson(id));
        Json root = Json::array();
        Json byId = Json::object();
        for (const Json& b : blocks) {
            root.push_back(b["id"]);
            byId[b["id"].get<std::string>()] = b;
        }
        doc["doc"] = Json{{"root", root}, {"blocks", byId}};
        runSync(repo->writePrimaryJson(id, doc));
        Json indexed = noteJson(title, blocks);
        for (const QString& t : tagIds) addTag(indexed, t);
        derivedVault.put(id, indexed);
        return id;
    }
    QString makeNote(const QString& title, const QString& text, const QStringList& tagIds = {}) {
        return makeNote(title, QList<Json>{paragraph(QStringLiteral("p1"), text)}, tagIds);
    }
    // Loads the derived index from the notes made so far.
    void indexNotes() {
        runSync(derivedVault.init(derived));
        runSync(derived.rebuildAll());
    }

    SlidesGenerationResult generate(const SlidesGenerationRequest& request) { return runSync(generator.generate(request)); }
    static SlidesGenerationRequest about(const QString& topic, const QStringList& noteIds = {}) {
        SlidesGenerationRequest r;
        r.topic = topic;
        r.noteIds = noteIds;
        return r;
    }

    Json body(int n) const { return server.requests.value(n).json(); }
    QString systemOf(int n) const { return json::str(body(n)["messages"][0], "content"); }
    QString userOf(int n) const {
        const Json m = body(n)["messages"];
        return json::str(m[m.size() - 1], "content");
    }
    void script(const QStringList& answers) {
        for (const QString& a : answers) server.replies << chatReply(a);
    }

    std::shared_ptr<EncryptedRepo> repo;
    NoteService notes;
    MemoryVault derivedVault;
    DerivedService derived;
    AiTestServer server;
    AiService ai;
    AiSummaryService summaries{ai};
    EmbeddingService embeddings;
    AiSlidesGenerator generator{ai, summaries, embeddings};
};

}  // namespace slides_test
