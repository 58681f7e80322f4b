// What the home page does around a sync round's replacement of a note that
// is not open: the replaced version stays in the note's history, and a draft
// copy whose typing the note never received (the app stopped before the note
// store wrote it) becomes the local side of a conflict instead of being
// written over the download at the next opening.
#include "app/maintenance_wiring_fixture.h"
#include "app/home_page/home_page_tabs.h"
#include "core/history/note_history_service.h"
#include "core/sync/conflict_records.h"
#include "services/enc_store/vault_note_keys.h"
#include "services/note_service/note_service.h"
#include "services/save_manager/save_manager.h"
#include "support/event_wait.h"
#include "support/qt_printers.h"

namespace tessik::detail_home_page_maintenance_test {

namespace {

Json withLine(Json doc, const QString& text) {
    for (auto& [id, block] : doc["doc"]["blocks"].items()) {
        block["content"]["text"] = json::toStd(text);
        break;
    }
    return doc;
}

QString firstLine(const Json& doc) {
    for (const Json& id : doc["doc"]["root"]) {
        const Json& b = doc["doc"]["blocks"][id.get<std::string>()];
        if (b.contains("content")) return json::toQ(b["content"].value("text", std::string()));
    }
    return {};
}

}  // namespace

class SyncReplaceTest : public MaintenanceWiringTest {
protected:
    void SetUp() override {
        MaintenanceWiringTest::SetUp();
        NoteService::instance().setDraftSaveManager(drafts);
        NoteHistoryService::install(&NoteHistoryService::instance());
    }
    void TearDown() override {
        runSync(drafts->flushAll());
        NoteService::instance().setDraftSaveManager(nullptr);
        NoteHistoryService::install(nullptr);
        MaintenanceWiringTest::TearDown();
    }
    std::shared_ptr<SaveManager> drafts = std::make_shared<SaveManager>();
    // A note with one line, written by the note store, and its library entry.
    std::shared_ptr<NoteEntry> noteWithLine(const QString& title, const QString& line) {
        const QString id = newNote(title);
        Json doc = *runSync(vault->repo()->readPrimaryJson(id));
        doc["doc"]["root"] = Json::array({"b1"});
        doc["doc"]["blocks"] = Json::object();
        doc["doc"]["blocks"]["b1"] = Json{{"id", "b1"}, {"type", "paragraph"}, {"content", Json{{"text", json::toStd(line)}}}};
        runSync(vault->repo()->writePrimaryJson(id, doc));
        for (const auto& e : page->listedNotes()) {
            if (e->id() == id) return e;
        }
        return nullptr;
    }
    void writeDraftCopy(const std::shared_ptr<NoteEntry>& entry, const QString& line) {
        Json doc = *runSync(vault->repo()->readPrimaryJson(entry->id()));
        Json draft = Json::object();
        draft["payload_kind"] = "blocks_v1_sub";
        draft["doc"] = withLine(doc, line)["doc"];
        runSync(NoteService::instance().saveDraftPayloadJson(entry, json::dumpString(draft), true));
        runSync(drafts->flushAll());
    }
    // The round's part: the hooks around its write of the other device's version.
    void replaceByRound(const std::shared_ptr<NoteEntry>& entry, const QString& line) {
        const QString rel = QStringLiteral("notes/%1.json.enc").arg(entry->id());
        HomePageSync* sync = page->part<HomePageSync>();
        runSync(sync->beforeNoteReplaced(rel));
        const Json theirs = withLine(*runSync(vault->repo()->readPrimaryJson(entry->id())), line);
        const QByteArray sealed = *runSync(vault->repo()->noteKeys().encryptPrimaryJsonContent(entry->id(), theirs));
        QFile f(QDir(folder).filePath(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(sealed);
        f.close();
        runSync(sync->afterNoteReplaced(rel));
    }
    QStringList historyTriggers(const QString& id) {
        QStringList out;
        const HistoryMeta meta = runSync(NoteHistoryService::instance().getHistory(folder, id));
        for (const SnapshotMeta& s : meta.snapshots) out << s.trigger;
        return out;
    }
};

TEST_F(SyncReplaceTest, TheReplacedVersionIsKeptAndADraftsUnsavedTypingBecomesAConflictCopy) {
    // Neither note is open: the page shows another one.
    auto other = noteWithLine(QStringLiteral("Elsewhere"), QStringLiteral("other line"));
    runSync(page->part<HomePageTabs>()->switchToNote(other));
    auto typedNote = noteWithLine(QStringLiteral("Typed"), QStringLiteral("line here"));
    auto savedNote = noteWithLine(QStringLiteral("Saved"), QStringLiteral("saved line"));
    ASSERT_TRUE(typedNote && savedNote);
    ASSERT_EQ(page->currentNote(), other);
    ASSERT_EQ(page->part<HomePageTabs>()->tabs().size(), 1);
    // Typing the note store never wrote: the draft copy alone holds it.
    writeDraftCopy(typedNote, QStringLiteral("line here, typed before a stop"));
    // A draft copy of what the note holds: nothing unsaved.
    writeDraftCopy(savedNote, QStringLiteral("saved line"));

    replaceByRound(typedNote, QStringLiteral("line from the other device"));
    replaceByRound(savedNote, QStringLiteral("saved line from the other device"));

    NoteService& store = NoteService::instance();
    for (const auto& e : {typedNote, savedNote}) {
        EXPECT_FALSE(runSync(store.tryReadDraftPayloadJson(e, false)).has_value()) << "its draft copy is gone";
        EXPECT_TRUE(historyTriggers(e->id()).contains(QLatin1String(NoteHistoryService::kBeforeSync)));
    }
    EXPECT_EQ(firstLine(*runSync(vault->repo()->readPrimaryJson(typedNote->id()))), QStringLiteral("line from the other device"));
    const QList<ConflictRecord> records = runSync(ConflictStore(folder).loadConflicts());
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].originalPath, QStringLiteral("notes/%1.json.enc").arg(typedNote->id()));
    const std::optional<Json> kept = runSync(vault->repo()->noteKeys().decryptPrimaryJsonFile(typedNote->id(), records[0].conflictPath));
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(firstLine(*kept), QStringLiteral("line here, typed before a stop"));
}

}  // namespace tessik::detail_home_page_maintenance_test
