#pragma once
// An open vault behind the running Agent API, reached with curl over
// 127.0.0.1: the note store, the tag store, the derived index over the
// vault's own notes and the reminder store are the real ones; the library is
// the vault index's records, listed again on each rescan.
#include "agent_api_wire.h"

#include "core/agent_api/agent_api_controller.h"
#include "core/derived/derived_service.h"
#include "core/tags/memory_tag_files.h"
#include "core/tags/tag_service.h"
#include "models/note_model.h"
#include "services/enc_store/vault_fixture.h"
#include "services/note_service/note_service.h"
#include "services/notifications/reminder_store.h"
#include "support/helpers.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSet>

namespace agent_api_rest {

using agent_api_wire::parseReply;
using agent_api_wire::Reply;

inline const QString kToken = QStringLiteral("c0ffeec0ffeec0ffeec0ffeec0ffeec0ffeec0ffeec0ffeec0ffeec0ffeec0ff");

class AgentApiRestTest : public vault_test::VaultTest {
protected:
    void SetUp() override {
        VaultTest::SetUp();
        repo = open(QStringLiteral("pw"));
        NoteService::setInstanceForTests(&notes);
        TagServiceV2::setInstance(&tags);
        runSync(tags.loadWithFiles(tagFiles.functions()));
        TagLookup::setCurrent(&tags);
        DerivedService::setInstance(&derived);
        runSync(derived.init([](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; },
                             [this]() -> QCoro::Task<QStringList> {
                                 QStringList ids;
                                 for (const IndexRecord& r : repo->allRecords()) ids << r.id;
                                 co_return ids;
                             },
                             [this](QString id) -> QCoro::Task<std::optional<Json>> {
                                 std::optional<Json> doc = co_await repo->readPrimaryJson(id);
                                 co_return doc;
                             },
                             [](QString, DerivedService::PartSource) -> QCoro::Task<void> { co_return; }));
        runSync(ReminderStore::instance().init(root, true));

        settings.aiAgentApiConsentGiven = true;
        settings.aiAgentApiAllowRead = settings.aiAgentApiAllowCreate = settings.aiAgentApiAllowModify =
            settings.aiAgentApiAllowDelete = true;
        AgentApiCallbacks callbacks;
        callbacks.getSettings = [this] { return settings; };
        callbacks.getNotes = [this] { return listed; };
        callbacks.rescanLibrary = [this]() -> QCoro::Task<void> {
            ++rescans;
            relist();
            co_return;
        };
        callbacks.isNoteEditing = [this](const QString& id) { return editing.contains(id); };
        callbacks.reloadNoteInEditor = [this](const QString& id) { reloaded << id; };
        callbacks.updateUi = [this](std::function<void()> change) {
            ++uiUpdates;
            if (change) change();
        };
        callbacks.getCurrentNote = [this] { return currentNote; };
        callbacks.removeListedNote = [this](const QString& id) {
            listed.removeIf([&id](const std::shared_ptr<NoteEntry>& n) { return n->id() == id; });
        };
        controller = std::make_unique<AgentApiController>(callbacks);
        controller->registerHandlers();
        AgentApiConfig config;
        config.port = 0;
        config.token = kToken;
        AgentApiServer::instance().setRateLimits(100000, 100000);
        runSync(AgentApiServer::instance().start(config));
        port = AgentApiServer::instance().port();
    }
    void TearDown() override {
        runSync(AgentApiServer::instance().stop());
        AgentApiServer& s = AgentApiServer::instance();
        for (AgentApiHandler* slot :
             {&s.listNotesHandler, &s.getNoteHandler, &s.createNoteHandler, &s.updateNoteHandler, &s.deleteNoteHandler,
              &s.searchHandler, &s.semanticSearchHandler, &s.backlinksHandler, &s.listTagsHandler, &s.ensureTagsHandler,
              &s.updateTagHandler, &s.resolveLinksHandler, &s.batchHandler, &s.listRemindersHandler,
              &s.createReminderHandler, &s.updateReminderHandler, &s.deleteReminderHandler, &s.deleteTagHandler,
              &s.uploadResourceHandler}) {
            *slot = nullptr;
        }
        s.eventsHandler = nullptr;
        s.aiChatHandler = nullptr;
        s.mcpHandler = nullptr;
        s.resetLimiters();
        controller.reset();
        settle();
        ReminderStore::instance().dispose();
        runSync(derived.close());
        DerivedService::setInstance(nullptr);
        TagLookup::setCurrent(nullptr);
        TagServiceV2::setInstance(nullptr);
        NoteService::setInstanceForTests(nullptr);
        VaultTest::TearDown();
    }
    static void settle() {
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    void relist() {
        listed.clear();
        for (const IndexRecord& r : repo->allRecords()) listed << NoteEntry::fromIndexRecord(r, root);
    }

    // curl -X method with the token; a body is sent as JSON.
    Reply send(const QString& method, const QString& path, const std::optional<QByteArray>& body, bool withToken = true) {
        QStringList args{QStringLiteral("-X"), method};
        if (withToken) args << QStringLiteral("-H") << QStringLiteral("Authorization: Bearer ") + kToken;
        if (body) {
            bodyFile.setFileName(tmp.filePath(QStringLiteral("body.json")));
            bodyFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
            bodyFile.write(*body);
            bodyFile.close();
            args << QStringLiteral("-H") << QStringLiteral("Content-Type: application/json") << QStringLiteral("--data-binary")
                 << QStringLiteral("@") + bodyFile.fileName();
        }
        args << QStringLiteral("http://127.0.0.1:%1/api/v1%2").arg(port).arg(path);
        Reply r = parseReply(agent_api_wire::curl(args));
        settle();
        return r;
    }
    Reply call(const QString& method, const QString& path) { return send(method, path, std::nullopt); }
    Reply call(const QString& method, const QString& path, const QByteArray& body) { return send(method, path, body); }
    Reply call(const QString& method, const QString& path, const char* body) { return send(method, path, QByteArray(body)); }

    // A note made through the API; its id.
    QString create(const char* body) {
        const Reply r = call(QStringLiteral("POST"), QStringLiteral("/notes"), body);
        EXPECT_EQ(r.status, 201) << r.body.constData();
        return json::toQ(r.json().value("id", std::string()));
    }
    Json stored(const QString& id) { return *runSync(repo->readPrimaryJson(id)); }
    // The texts of the note's blocks in document order.
    QStringList texts(const QString& id) {
        const Json doc = stored(id)["doc"];
        QStringList out;
        for (const Json& b : doc["root"]) {
            const Json& block = doc["blocks"][b.get<std::string>()];
            out << json::toQ(block["content"].value("text", std::string()));
        }
        return out;
    }

    std::shared_ptr<EncryptedRepo> repo;
    NoteService notes;
    MemoryTagFiles tagFiles;
    TagServiceV2 tags;
    DerivedService derived;
    AppSettings settings;
    std::unique_ptr<AgentApiController> controller;
    QList<std::shared_ptr<NoteEntry>> listed;
    QSet<QString> editing;
    int rescans = 0;
    QStringList reloaded;
    int uiUpdates = 0;
    std::shared_ptr<NoteEntry> currentNote;
    quint16 port = 0;
    QFile bodyFile;
};

}  // namespace agent_api_rest
