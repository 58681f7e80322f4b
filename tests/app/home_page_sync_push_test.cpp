// A change made here goes up on its own 8 s after the last one, whoever
// made it: the note store's save of an editor's draft, an outside client's
// write through the note store, a change of the tags.
#include "app/maintenance_wiring_fixture.h"
#include "core/tags/tag_service.h"
#include "services/note_service/note_service.h"
#include "support/event_wait.h"
#include "support/qt_printers.h"

#include <QtCore/QElapsedTimer>

namespace tessik::detail_home_page_maintenance_test {

class SyncPushTest : public MaintenanceWiringTest {
protected:
    // Runs the page's events with its clock moved on, until `done` or a
    // minute of the real clock.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds step = std::chrono::milliseconds(0)) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 60000) {
            processEventsOrSleep(20);
            if (step.count() > 0) timers->advance(step);
        }
        return done();
    }
    bool quiet() {
        const VaultSyncService* engine = maintenance->existingSyncController()->service();
        return engine && !engine->runningRound() && !maintenance->existingSyncController()->configuring();
    }
    QByteArray remote(const QString& relative) {
        const QList<VaultMetadata> vaults = SyncController::readSentinelVaults(drive.path());
        if (vaults.isEmpty()) return {};
        QFile f(QDir(drive.path()).filePath(vaults.first().vaultId + QLatin1Char('/') + relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir drive;
};

TEST_F(SyncPushTest, EveryKindOfChangeHereIsPushedEightSecondsAfterTheLastOne) {
    const QString id = newNote(QStringLiteral("Travels"));
    const QString note = QStringLiteral("notes/%1.json.enc").arg(id);
    AppSettings s = app->settings();
    s.syncProvider = QStringLiteral("local_folder");
    s.localFolderPath = drive.path();
    app->updateFullSettings(s);
    runSync(maintenance->syncConfigChanged(true, std::nullopt, std::nullopt));
    runSync(maintenance->syncNow());
    ASSERT_TRUE(maintenance->existingSyncController());
    ASSERT_TRUE(runUntil([&] { return quiet() && !remote(note).isEmpty(); }, std::chrono::milliseconds(500)));

    NoteService& store = NoteService::instance();
    struct Case {
        const char* name;
        QString path;  // the remote file the change reaches
        std::function<void()> change;
    };
    const Case cases[] = {
        {"an outside client's write", note,
         [&] { runSync(store.apiAppendToNote(QStringLiteral("from the agent"), id)); }},
        {"the editor's draft saved by the note store", note,
         [&] {
             Json doc = *runSync(vault->repo()->readPrimaryJson(id));
             doc["doc"]["blocks"]["typed"] = Json{{"id", "typed"}, {"type", "paragraph"}, {"content", Json{{"text", "typed"}}}};
             doc["doc"]["root"].push_back("typed");
             std::shared_ptr<NoteEntry> entry;
             for (const auto& e : page->listedNotes()) {
                 if (e->id() == id) entry = e;
             }
             ASSERT_TRUE(entry);
             store.savePrimaryJsonDebounced(doc["doc"], entry, id);
             runSync(store.flushPrimaryJson(id));
         }},
        {"a new tag", QStringLiteral("tag_graph_v2.json"),
         [&] { runSync(TagServiceV2::instance().createTag(QStringLiteral("pushed"), QStringLiteral("pushed"))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = remote(c.path);
        c.change();
        // Nothing goes up before the 8 s are over.
        timers->advance(std::chrono::milliseconds(7500));
        processEventsOrSleep(50);
        ASSERT_TRUE(runUntil([&] { return quiet(); }));
        EXPECT_EQ(remote(c.path), before) << "pushed before its 8 s";
        timers->advance(std::chrono::milliseconds(600));
        EXPECT_TRUE(runUntil([&] { return quiet() && remote(c.path) != before; })) << "not pushed 8 s after the change";
    }
}

}  // namespace tessik::detail_home_page_maintenance_test
