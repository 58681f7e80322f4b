#pragma once
// An open vault with the note store, the tag store, the derived index and the
// sync status the actions reach, and an executor over every action set.
#include "core/actions/action_executor.h"
#include "core/actions/action_sets.h"
#include "core/derived/memory_vault.h"
#include "core/sync/sync_status_service.h"
#include "core/tags/memory_tag_files.h"
#include "core/tags/tag_service.h"
#include "services/enc_store/vault_fixture.h"
#include "services/note_service/note_service.h"
#include "support/coro.h"
#include "support/json_text.h"
#include "utils/bilingual.h"

#include <QtCore/QCoreApplication>

namespace action_test {

class ActionFixture : public vault_test::VaultTest {
protected:
    void SetUp() override {
        VaultTest::SetUp();
        repo = open(QStringLiteral("pw"));
        NoteService::setInstanceForTests(&notes);
        TagServiceV2::setInstance(&tags);
        runSync(tags.loadWithFiles(tagFiles.functions()));
        TagLookup::setCurrent(&tags);
        DerivedService::setInstance(&derived);
        SyncStatusService::setInstanceForTesting(&sync);
        registerChatActions(*registry);
        executor.setNotePasswordProbe([](const QString&) { return false; });
    }
    void TearDown() override {
        settle();
        setInterfaceChinese(false);
        SyncStatusService::setInstanceForTesting(nullptr);
        DerivedService::setInstance(nullptr);
        TagLookup::setCurrent(nullptr);
        TagServiceV2::setInstance(nullptr);
        NoteService::setInstanceForTests(nullptr);
        VaultTest::TearDown();
    }
    static void settle() {
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // A note with one paragraph per text, written as the editor would.
    QString makeNote(const QString& title, const QStringList& paragraphs = {}) {
        const QString id = runSync(repo->createNote(QStringLiteral("note"), {}, title)).id;
        Json doc = *runSync(repo->readPrimaryJson(id));
        Json root = Json::array();
        Json blocks = Json::object();
        for (int i = 0; i < paragraphs.size(); ++i) {
            const std::string b = "p" + std::to_string(i);
            root.push_back(b);
            blocks[b] = Json{{"id", b}, {"type", "paragraph"}, {"content", {{"text", json::toStd(paragraphs[i])}}}};
        }
        doc["doc"] = Json{{"root", root}, {"blocks", blocks}};
        runSync(repo->writePrimaryJson(id, doc));
        return id;
    }
    Json stored(const QString& id) { return *runSync(repo->readPrimaryJson(id)); }

    ActionResult run(const QString& name, const Json& params, const WorkspaceContext& context = {}) {
        ActionResult r = runSync(executor.execute(name, params, context));
        settle();
        return r;
    }
    QString preview(const QString& name, const Json& params, const WorkspaceContext& context = {}) {
        const std::optional<ActionPreview> p = runSync(executor.dryRun(name, params, context));
        return p ? p->text : QStringLiteral("<none>");
    }
    // The English and the Chinese preview of one call.
    QPair<QString, QString> previews(const QString& name, const Json& params, const WorkspaceContext& context = {}) {
        setInterfaceChinese(false);
        const QString en = preview(name, params, context);
        setInterfaceChinese(true);
        const QString zh = preview(name, params, context);
        setInterfaceChinese(false);
        return {en, zh};
    }
    static WorkspaceContext openOn(const QString& noteId, const QString& title = QString()) {
        WorkspaceContext c;
        c.currentNoteId = noteId;
        if (!title.isEmpty()) c.currentNoteTitle = title;
        return c;
    }

    std::shared_ptr<EncryptedRepo> repo;
    NoteService notes;
    MemoryTagFiles tagFiles;
    TagServiceV2 tags;
    MemoryVault derivedVault;
    DerivedService derived;
    SyncStatusService sync;
    std::shared_ptr<ActionRegistry> registry = std::make_shared<ActionRegistry>();
    std::shared_ptr<AuditLogger> audit = std::make_shared<AuditLogger>();
    ActionExecutor executor{registry, audit};
};

}  // namespace action_test
