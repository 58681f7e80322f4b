#pragma once
// An open vault with the note store, the tag store and the derived index,
// a model server on 127.0.0.1 behind its own AI service, and builders of
// notes and of the library's entries for them.
#include "core/ai/ai_service.h"
#include "core/derived/memory_vault.h"
#include "core/knowledge/knowledge_applicator.h"
#include "core/knowledge/knowledge_engine.h"
#include "core/tags/memory_tag_files.h"
#include "core/tags/tag_service.h"
#include "models/note_model.h"
#include "services/enc_store/vault_fixture.h"
#include "services/note_service/note_service.h"
#include "support/ai_test_server.h"
#include "support/coro.h"
#include "support/json_text.h"
#include "support/patient_ai_providers.h"

#include <QtCore/QCoreApplication>

namespace knowledge_test {

struct Block {
    QString type;
    QString text;
    Json spans = Json::array();
};

class KnowledgeFixture : public vault_test::VaultTest {
protected:
    void SetUp() override {
        VaultTest::SetUp();
        repo = open(QStringLiteral("pw"));
        EncryptedRepo::setCurrent(repo);
        NoteService::setInstanceForTests(&notes);
        TagServiceV2::setInstance(&tags);
        runSync(tags.loadWithFiles(tagFiles.functions()));
        TagLookup::setCurrent(&tags);
        DerivedService::setInstance(&derived);
        ASSERT_TRUE(server.listen());
        ai.setProviderFactory(&patientProvider);
        runSync(ai.init(server.openAiConfig()));
    }
    void TearDown() override {
        settle();
        DerivedService::setInstance(nullptr);
        TagLookup::setCurrent(nullptr);
        TagServiceV2::setInstance(nullptr);
        NoteService::setInstanceForTests(nullptr);
        EncryptedRepo::setCurrent(nullptr);
        VaultTest::TearDown();
    }
    static void settle() {
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // A note whose blocks are kept in a map in the reverse of their reading
    // order, as a document edited over time may hold them.
    QString makeNote(const QString& title, const QList<Block>& blocks, const QStringList& tagIds = {}) {
        const QString id = runSync(repo->createNote(QStringLiteral("note"), tagIds, title)).id;
        Json doc = *runSync(repo->readPrimaryJson(id));
        Json root = Json::array();
        Json map = Json::object();
        for (int i = int(blocks.size()) - 1; i >= 0; --i) {
            const std::string b = "b" + std::to_string(i);
            Json content{{"text", json::toStd(blocks[i].text)}};
            if (!blocks[i].spans.empty()) content["spans"] = blocks[i].spans;
            map[b] = Json{{"id", b}, {"type", json::toStd(blocks[i].type)}, {"content", content}};
        }
        for (int i = 0; i < blocks.size(); ++i) root.push_back("b" + std::to_string(i));
        doc["doc"] = Json{{"root", root}, {"blocks", map}};
        if (!tagIds.isEmpty()) doc["tags"] = Json{{"assignments", Json::array()}, {"tag_ids", json::fromStringList(tagIds)}};
        runSync(repo->writePrimaryJson(id, doc));
        entries << std::make_shared<NoteEntry>(QStringLiteral("/v/notes/%1.md.enc").arg(id), NoteMeta(title, tagIds),
                                               QString());
        return id;
    }
    QString paragraphNote(const QString& title, const QString& text, const QStringList& tagIds = {}) {
        return makeNote(title, {{QStringLiteral("paragraph"), text}}, tagIds);
    }
    Json stored(const QString& id) { return *runSync(repo->readPrimaryJson(id)); }
    std::shared_ptr<NoteEntry> entry(const QString& id) const {
        for (const auto& e : entries) {
            if (e->id() == id) return e;
        }
        return nullptr;
    }
    KnowledgeSuggestionEngine engine() {
        return KnowledgeSuggestionEngine({&ai, [r = repo] { return r; }, &tags});
    }
    KnowledgeApplicator applicator() {
        return KnowledgeApplicator([this](const QString& id) { return entry(id); }, [r = repo] { return r; }, tags);
    }
    QString userPrompt(qsizetype i) const { return json::str(server.requests[i].json()["messages"][1], "content"); }
    QString systemPrompt(qsizetype i) const { return json::str(server.requests[i].json()["messages"][0], "content"); }

    std::shared_ptr<EncryptedRepo> repo;
    NoteService notes;
    MemoryTagFiles tagFiles;
    TagServiceV2 tags;
    DerivedService derived;
    AiTestServer server;
    AiService ai;
    QList<std::shared_ptr<NoteEntry>> entries;
};

}  // namespace knowledge_test
