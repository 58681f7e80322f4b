#include "core/derived/derived_service.h"
#include "foundation/io/process_pools.h"
#include "import/note_index_json.h"
#include "support/coro.h"
#include "utils/errors.h"

#include "memory_vault.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroFuture>
#include <QtCore/QPromise>

using namespace std::chrono_literals;

namespace {

class DerivedServiceTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    DerivedService service{timers->clock(), timers};
    MemoryVault vault;

    void SetUp() override {
        vault.put("a", noteJson("Alpha", {paragraph("p1", "first note about apples")}));
        vault.put("b", noteJson("Beta", {paragraph("p1", "second note")}));
        runSync(vault.init(service));
    }

    QString titleOf(const QString& id) const {
        const auto e = service.getSearchEntry(id);
        return e ? e->title : QString();
    }
};

TEST_F(DerivedServiceTest, UpdatesRunOncePerNoteAfterTheLastCall) {
    EventLog log(service);
    service.updateNoteDebounced("a");
    timers->advance(1000ms);
    service.updateNoteDebounced("a");
    service.updateNoteDebounced("b");
    timers->advance(1499ms);
    EXPECT_EQ(vault.state->loads, 0);
    timers->advance(1ms);
    EXPECT_EQ(vault.state->loads, 2);
    EXPECT_EQ(titleOf("a"), "Alpha");
    EXPECT_EQ(titleOf("b"), "Beta");
    EXPECT_EQ(service.pendingUpdateCount(), 0);
    // Events arrive queued, in the order they were sent.
    EXPECT_TRUE(log.events.isEmpty());
    log.flush();
    EXPECT_EQ(log.events,
              (QList<DerivedIndexEvent>{DerivedIndexEvent::noteUpdated("a"), DerivedIndexEvent::noteUpdated("b")}));
}

TEST_F(DerivedServiceTest, CancelledTimersNeverRun) {
    EventLog log(service);
    runSync(service.updateNote("a"));
    ASSERT_TRUE(service.hasPendingSave());
    service.updateNoteDebounced("b");
    service.cancelPendingTimers();
    timers->advance(10s);
    EXPECT_EQ(vault.state->loads, 1);
    EXPECT_EQ(vault.state->writes, 0);
    EXPECT_FALSE(service.getSearchEntry("b"));
    EXPECT_EQ(timers->pendingCount(), 0);
}

TEST_F(DerivedServiceTest, SavesThreeSecondsAfterTheLastUpdate) {
    runSync(service.updateNote("a"));
    timers->advance(2s);
    runSync(service.updateNote("b"));
    timers->advance(2999ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(vault.state->writes, 0);
    timers->advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return vault.state->writes == 1; }));
    const Json saved = vault.savedJson();
    EXPECT_TRUE(saved["search"].contains("a"));
    EXPECT_TRUE(saved["search"].contains("b"));
    EXPECT_EQ(saved["search"]["b"]["plain_text"], "second note");
}

TEST_F(DerivedServiceTest, UnchangedTextIsNotWrittenAgain) {
    runSync(service.updateNote("a"));
    runSync(service.removeNote("not-indexed"));
    EXPECT_EQ(vault.state->writes, 1);
    runSync(service.updateNote("a"));
    runSync(service.removeNote("not-indexed"));
    EXPECT_EQ(vault.state->writes, 1);
    runSync(service.removeNote("a"));
    EXPECT_EQ(vault.state->writes, 2);
}

TEST_F(DerivedServiceTest, FailedWriteIsRetriedByTheNextSave) {
    runSync(service.updateNote("a"));
    vault.state->failWrites = true;
    EXPECT_NO_THROW(runSync(service.removeNote("not-indexed")));
    EXPECT_EQ(vault.state->writes, 0);
    EXPECT_TRUE(service.getSearchEntry("a"));
    vault.state->failWrites = false;
    runSync(service.removeNote("not-indexed"));
    EXPECT_EQ(vault.state->writes, 1);
}

TEST_F(DerivedServiceTest, MissingMetaGetsNowAndUntitled) {
    vault.put("bare", Json{{"doc", Json{{"blocks", Json::object()}}}});
    timers->clock()->setMs(1'800'000'000'000);
    runSync(service.updateNote("bare"));
    const auto e = service.getSearchEntry("bare");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->title, "Untitled");
    EXPECT_EQ(e->updatedAt, 1'800'000'000'000);
}

// A legacy Markdown note keeps its whole body in one block's "attrs".
TEST_F(DerivedServiceTest, LegacyMarkdownNotesAreFoundByTheirBody) {
    vault.put("legacy", note_index_json::markdownToIndexJson(
                            "---\ntitle: Shopping\n---\nRemember the oat milk and 燕麦.\n", 1'000));
    runSync(service.updateNote("legacy"));
    const QList<SearchResult> hits = service.searchNotes(QStringLiteral("燕麦"));
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].noteId, "legacy");
    EXPECT_EQ(hits[0].title, "Shopping");
    EXPECT_EQ(hits[0].snippet, QString("Remember the oat milk and 燕麦."));
}

TEST_F(DerivedServiceTest, GoneNoteIsRemovedAndSavedAtOnce) {
    runSync(service.updateNote("a"));
    EventLog log(service);
    vault.state->hidden.insert("a");
    runSync(service.updateNote("a"));
    log.flush();
    EXPECT_FALSE(service.getSearchEntry("a"));
    EXPECT_EQ(vault.state->writes, 1);
    EXPECT_FALSE(vault.savedJson()["search"].contains("a"));
    EXPECT_EQ(log.events, (QList<DerivedIndexEvent>{DerivedIndexEvent::noteRemoved("a")}));
}

TEST_F(DerivedServiceTest, WhiteboardCardsAndEdgesLinkTheirNotes) {
    Json board = noteJson(
        "Board", {canvasBlock("c1", {{"n1", "a", "A"}, {"n2", "b", "B"}, {"n3", "", "Nothing"}},
                              {{"e1", "n1", "n2", {}}, {"e2", "n2", "n1", QString("back")}, {"e3", "n1", "n3", {}}})});
    addRef(board, "ref_board_0", "a", QString("see A"));
    vault.put("board", board);
    runSync(service.updateNote("board"));

    const auto describe = [](const QList<BacklinkIndexEntry>& list) {
        QStringList out;
        for (const auto& e : list) out << e.noteId + "|" + e.refId + "|" + e.context.value_or("<none>");
        return out;
    };
    EXPECT_EQ(describe(service.getBacklinksTo("a")),
              (QStringList{"board|ref_board_0|see A", "board|canvas_n1|A", "board|canvas_edge_e2|back"}));
    EXPECT_EQ(describe(service.getBacklinksTo("b")), (QStringList{"board|canvas_n2|B", "board|canvas_edge_e1|A → B"}));
    EXPECT_EQ(service.getInDegree("a"), 3);

    // Saving again does not duplicate the whiteboard entries.
    runSync(service.updateNote("board"));
    EXPECT_EQ(service.getInDegree("b"), 2);

    // Blocks given as an array are searched but carry no whiteboard links.
    Json listed = noteJson("Listed");
    listed["doc"]["blocks"] = Json::array({canvasBlock("c1", {{"n1", "a", "A"}}), paragraph("p", "array text")});
    vault.put("listed", listed);
    runSync(service.updateNote("listed"));
    EXPECT_EQ(service.getInDegree("a"), 3);
    EXPECT_EQ(service.getSearchEntry("listed")->plainText, "A\narray text");
}

// A section of the wrong type must not leave the note half updated: its old
// entries stay whole in all four indexes.
TEST_F(DerivedServiceTest, WronglyTypedSectionKeepsTheOldEntriesWhole) {
    Json good = noteJson("Kept title", {paragraph("p", "kept text")});
    addRef(good, "ref_a_0", "b");
    addTag(good, "t1");
    good["resources"] = Json{{"images", Json{{"img", Json::object()}}}};
    vault.put("a", good);
    runSync(service.updateNote("a"));
    const Json before = service.index().toJson()["backlinks"];

    for (const char* broken :
         {R"({"resources":"oops"})", R"({"tags":{"assignments":{}}})", R"({"refs":{"declared":[1]}})"}) {
        Json bad = noteJson("New title", {paragraph("p", "new text")});
        addTag(bad, "t2");
        bad.update(parseJson(broken));
        vault.put("a", bad);
        EXPECT_THROW(runSync(service.updateNote("a")), TypeError) << broken;
        EXPECT_EQ(titleOf("a"), "Kept title");
        EXPECT_EQ(service.index().getTagsForNote("a"), QStringList{"t1"});
        EXPECT_EQ(service.index().resources().value("img").size(), 1);
        EXPECT_EQ(service.index().toJson()["backlinks"], before);
    }

    // On the debounced path the failure is logged and nothing is announced.
    EventLog log(service);
    service.updateNoteDebounced("a");
    timers->advance(1500ms);
    log.flush();
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_EQ(titleOf("a"), "Kept title");
}

// ---------------------------------------------------------------- rebuild

TEST(DerivedServiceRebuild, DoesNothingBeforeInit) {
    auto timers = std::make_shared<ManualTimerSource>();
    DerivedService service(timers->clock(), timers);
    EventLog log(service);
    runSync(service.rebuildAll());
    log.flush();
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_FALSE(service.isRebuilding());
}

TEST_F(DerivedServiceTest, RebuildReportsProgressAndSkipsUnreadableNotes) {
    vault.erase("a");
    vault.erase("b");
    for (int i = 0; i < 10; ++i) vault.put(QString("n%1").arg(i), noteJson(QString("Note %1").arg(i)));
    vault.state->hidden = {"n3", "n7"};
    EventLog log(service);
    QList<QPair<int, int>> progress;
    runSync(service.rebuildAll([&](int at, int total) { progress << qMakePair(at, total); }));
    log.flush();

    ASSERT_EQ(progress.size(), 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(progress[i], qMakePair(i + 1, 10));
    EXPECT_EQ(service.index().search().size(), 8);
    EXPECT_EQ(log.types(), (QList<DerivedIndexEventType>{DerivedIndexEventType::rebuildStarted,
                                                         DerivedIndexEventType::rebuildCompleted}));
    EXPECT_EQ(log.events.last().noteCount, 10);
    // Written before the completion is announced.
    EXPECT_EQ(vault.state->writes, 1);
    EXPECT_EQ(vault.savedJson()["search"].size(), 8u);
    EXPECT_FALSE(service.isRebuilding());

    // Rebuilding the same notes again gives the same text, which is not written again.
    runSync(service.rebuildAll());
    EXPECT_EQ(service.index().search().size(), 8);
    EXPECT_EQ(vault.state->writes, 1);
}

TEST_F(DerivedServiceTest, RebuildLeavesOutANoteItCannotReadAndKeepsTheRest) {
    Json broken = noteJson("Broken");
    broken["tags"] = Json{{"assignments", "not a list"}};
    vault.put("broken", broken);
    EventLog log(service);
    runSync(service.rebuildAll());
    log.flush();
    EXPECT_EQ(log.types().last(), DerivedIndexEventType::rebuildCompleted);
    EXPECT_EQ(log.events.last().noteCount, 3);
    EXPECT_TRUE(service.getSearchEntry("a"));
    EXPECT_TRUE(service.getSearchEntry("b"));
    EXPECT_FALSE(service.getSearchEntry("broken"));
}

// A rebuild reads notes in batches built apart; the index must still list
// every readable note once, in the vault's order.
TEST_F(DerivedServiceTest, ARebuildOfHundredsOfNotesKeepsEveryNoteInTheVaultsOrder) {
    vault.erase("a");
    vault.erase("b");
    QStringList expected;
    for (int i = 0; i < 700; ++i) {
        const QString id = QString("n%1").arg(i, 3, 10, QChar('0'));
        Json note = noteJson(QString("Note %1").arg(i), {paragraph("p1", QString("text of %1").arg(i))});
        addRef(note, "r1", "target");
        addTag(note, "shared");
        if (i == 450) note["tags"] = Json{{"assignments", "not a list"}};
        vault.put(id, note);
        if (i != 130 && i != 450) expected << id;
    }
    vault.state->hidden = {"n130"};
    runSync(service.rebuildAll());

    const Json saved = vault.savedJson();
    EXPECT_EQ(saved["search"].size(), size_t(expected.size()));
    QStringList linking, tagged;
    for (const Json& e : saved["backlinks"]["target"]) linking << QString::fromStdString(e["note_id"].get<std::string>());
    for (const Json& e : saved["tags"]["shared"]) tagged << QString::fromStdString(e["note_id"].get<std::string>());
    EXPECT_EQ(linking, expected);
    EXPECT_EQ(tagged, expected);
    EXPECT_EQ(titleOf("n699"), "Note 699");
}

TEST_F(DerivedServiceTest, ARebuildOnWorkersMakesTheSameIndexAsOneThroughTheLoader) {
    vault.erase("a");
    vault.erase("b");
    for (int i = 0; i < 300; ++i) {
        const QString id = QString("n%1").arg(i, 3, 10, QChar('0'));
        Json note = noteJson(QString("Note %1").arg(i), {paragraph("p1", QString("text of %1 苹果").arg(i))});
        addRef(note, "r1", QString("n%1").arg((i * 7) % 300, 3, 10, QChar('0')));
        addTag(note, i % 2 ? "odd" : "even");
        if (i == 200) note["tags"] = Json{{"assignments", "not a list"}};
        vault.put(id, note);
    }
    vault.state->hidden = {"n017"};
    runSync(service.rebuildAll());
    const Json throughLoader = service.index().toJson();
    ASSERT_EQ(service.index().search().size(), 298);

    // Some left to the loader: at the start and end of the notes, hidden,
    // broken; then only two in the first half, so that workers file the later
    // notes while the first wait for the loader; then none.
    const QList<QSet<QString>> deferredSets{{"n000", "n005", "n017", "n127", "n128", "n200", "n299"}, {"n010", "n100"}, {}};
    for (const QSet<QString>& deferred : deferredSets) {
        SCOPED_TRACE(deferred.size());
        // Started empty, so that only the rebuild can fill it.
        vault.state->saved.reset();
        runSync(service.init(vault.readPersisted(), vault.listNoteIds(), vault.noteLoader(), vault.writePersisted(),
                             vault.workerLoaders(deferred)));
        const int loadsBefore = vault.state->loads;
        EventLog log(service);
        QList<int> progress;
        runSync(service.rebuildAll([&](int at, int total) {
            EXPECT_EQ(total, 300);
            progress << at;
        }));
        log.flush();
        EXPECT_EQ(vault.state->loads, loadsBefore + deferred.size()) << "the others read on the workers";
        EXPECT_EQ(service.index().toJson(), throughLoader);
        EXPECT_EQ(vault.savedJson(), throughLoader);
        ASSERT_EQ(progress.size(), 300);
        for (int i = 0; i < 300; ++i) EXPECT_EQ(progress[i], i + 1);
        EXPECT_EQ(log.types(), (QList<DerivedIndexEventType>{DerivedIndexEventType::rebuildStarted,
                                                             DerivedIndexEventType::rebuildCompleted}));
    }

    // A worker's failure fails the rebuild with its message; the index stays.
    runSync(service.init(vault.readPersisted(), vault.listNoteIds(), vault.noteLoader(), vault.writePersisted(),
                         vault.workerLoaders({}, QString("n250"))));
    EventLog failed(service);
    runSync(service.rebuildAll());
    failed.flush();
    ASSERT_EQ(failed.types().last(), DerivedIndexEventType::rebuildFailed);
    EXPECT_EQ(failed.events.last().error, "disk gone");
    EXPECT_EQ(service.index().toJson(), throughLoader);
    EXPECT_FALSE(service.isRebuilding());
}

// A rebuild fills the blocks and lists the index it replaced left behind;
// what it makes must not depend on them.
TEST_F(DerivedServiceTest, RebuildsOneAfterAnotherMakeTheIndexOneWithoutLeftoversMakes) {
    vault.erase("a");
    vault.erase("b");
    const auto put = [&](int i, int links, const QString& tag) {
        const QString id = QString("n%1").arg(i, 3, 10, QChar('0'));
        Json note = noteJson(QString("Note %1").arg(i), {paragraph("p1", QString("text of %1").arg(i))});
        for (int k = 0; k < links; ++k) addRef(note, QString("r%1").arg(k), QString("n%1").arg((i + k) % 7, 3, 10, QChar('0')));
        addTag(note, tag);
        vault.put(id, note);
    };
    for (int i = 0; i < 400; ++i) put(i, 2, QString("t%1").arg(i % 5));
    runSync(service.init(vault.readPersisted(), vault.listNoteIds(), vault.noteLoader(), vault.writePersisted(),
                         vault.workerLoaders({})));
    const auto rebuilt = [&] {
        runSync(service.rebuildAll());
        // The replaced index is let go, and its blocks kept, on the release worker.
        releasePool()->waitForDone();
        return service.index().toJson();
    };
    const Json first = rebuilt();
    EXPECT_EQ(rebuilt(), first);
    EXPECT_EQ(rebuilt(), first);

    // Fewer notes and keys, then more of both, each list longer than the one it is made of.
    for (int i = 100; i < 400; ++i) vault.erase(QString("n%1").arg(i, 3, 10, QChar('0')));
    const Json fewer = rebuilt();
    for (int i = 0; i < 900; ++i) put(i, 1 + i % 4, QString("u%1").arg(i % 11));
    const Json more = rebuilt();
    EXPECT_EQ(fewer["search"].size(), 100u);
    EXPECT_EQ(more["search"].size(), 900u);
    EXPECT_EQ(more["tags"]["u3"].size(), 82u);

    DerivedIndex::dropSpares();
    EXPECT_EQ(rebuilt(), more) << "the same without what the rebuild before left";
    for (int i = 100; i < 900; ++i) vault.erase(QString("n%1").arg(i, 3, 10, QChar('0')));
    const Json fewerAgain = rebuilt();
    EXPECT_EQ(fewerAgain["search"].size(), 100u);
    DerivedIndex::dropSpares();
    EXPECT_EQ(rebuilt(), fewerAgain);
}

// A note retagged after a rebuild on the workers leaves its old tag's list,
// which keeps every other note.
TEST_F(DerivedServiceTest, ANoteRetaggedAfterARebuildLeavesItsOldTag) {
    for (int i = 0; i < 200; ++i) {
        Json note = noteJson(QString("Note %1").arg(i), {paragraph("p1", "text")});
        addTag(note, "shared");
        vault.put(QString("n%1").arg(i), note);
    }
    runSync(service.init(vault.readPersisted(), vault.listNoteIds(), vault.noteLoader(), vault.writePersisted(),
                         vault.workerLoaders({})));
    runSync(service.rebuildAll());
    ASSERT_EQ(service.index().getNotesWithTag("shared").size(), 200);
    Json retagged = noteJson("Note 7", {paragraph("p1", "text")});
    addTag(retagged, "other");
    vault.put("n7", retagged);
    runSync(service.updateNote("n7"));
    QSet<QString> shared;
    for (const TagIndexEntry& e : service.index().getNotesWithTag("shared")) shared.insert(e.noteId);
    EXPECT_EQ(shared.size(), 199);
    EXPECT_FALSE(shared.contains("n7"));
    EXPECT_EQ(service.index().getTagsForNote("n7"), QStringList{"other"});
    service.cancelPendingTimers();
}

TEST_F(DerivedServiceTest, RebuildThatThrowsKeepsTheOldIndex) {
    runSync(service.updateNote("a"));
    runSync(service.removeNote("not-indexed"));
    auto failing = [](QString) -> QCoro::Task<std::optional<Json>> {
        throw IoError(QStringLiteral("disk gone"));
        co_return std::nullopt;
    };
    runSync(service.init(vault.readPersisted(), vault.listNoteIds(), failing, vault.writePersisted()));
    ASSERT_EQ(titleOf("a"), "Alpha");
    EventLog log(service);
    runSync(service.rebuildAll());
    log.flush();
    ASSERT_EQ(log.types(), (QList<DerivedIndexEventType>{DerivedIndexEventType::rebuildStarted,
                                                         DerivedIndexEventType::rebuildFailed}));
    EXPECT_EQ(log.events.last().error, "disk gone");
    EXPECT_EQ(titleOf("a"), "Alpha");
    EXPECT_FALSE(service.isRebuilding());
}

TEST_F(DerivedServiceTest, CorruptSavedIndexStartsEmpty) {
    for (const QString& saved : {QString("{not json"), QString(R"({"backlinks":[]})"), QString("[]")}) {
        vault.state->saved = saved;
        runSync(vault.init(service));
        EXPECT_TRUE(service.isInitialized());
        EXPECT_EQ(service.index().search().size(), 0);
        EXPECT_TRUE(service.index().backlinks().isEmpty());
    }
}

TEST_F(DerivedServiceTest, SavedIndexIsLoadedAtInit) {
    runSync(service.updateNote("a"));
    runSync(service.removeNote("b"));
    ASSERT_EQ(vault.state->writes, 1);

    DerivedService other(timers->clock(), timers);
    runSync(vault.init(other));
    EXPECT_EQ(other.index().toJson(), service.index().toJson());
    // Loaded entries are searchable like built ones.
    EXPECT_EQ(other.searchNotes("APPLES").size(), 1);
}

TEST_F(DerivedServiceTest, NothingOfOneVaultReachesTheNext) {
    runSync(service.updateNote("a"));
    runSync(service.removeNote("b"));
    const QString firstSaved = *vault.state->saved;

    MemoryVault second;
    second.put("z", noteJson("Zeta", {paragraph("p", "other vault")}));
    service.updateNoteDebounced("a");
    service.cancelPendingTimers();
    runSync(second.init(service));
    EXPECT_EQ(service.index().search().size(), 0);

    runSync(service.updateNote("z"));
    timers->advance(3s);
    ASSERT_TRUE(waitUntil([&] { return second.state->writes == 1; }));
    EXPECT_EQ(second.savedJson()["search"].size(), 1u);
    EXPECT_TRUE(second.savedJson()["search"].contains("z"));
    EXPECT_EQ(*vault.state->saved, firstSaved);
}

// A loader that holds one note until the test opens the gate, so a test can
// act while a rebuild is between two notes. A future, not a Qt signal: the
// awaited signal of an object's own property is private, and calling it
// through a functor binds a reference to null.
class Gate {
public:
    Gate() { promise_.start(); }
    bool isOpen() const { return future_.isFinished(); }
    void release() { promise_.finish(); }
    QFuture<void> future() const { return future_; }

private:
    QPromise<void> promise_;
    QFuture<void> future_ = promise_.future();
};

DerivedService::NoteLoader gatedLoader(MemoryVault vault, Gate* gate, QString gatedId) {
    auto inner = vault.noteLoader();
    return [inner, gate, gatedId](QString id) -> QCoro::Task<std::optional<Json>> {
        auto load = inner;
        auto g = gate;
        if (id == gatedId && !g->isOpen()) {
            auto opened = g->future();
            co_await opened;
        }
        auto loading = load(id);
        co_return co_await std::move(loading);
    };
}

TEST_F(DerivedServiceTest, UpdatesMadeDuringARebuildSurviveIt) {
    Gate gate;
    runSync(service.init(vault.readPersisted(), vault.listNoteIds(), gatedLoader(vault, &gate, "b"),
                         vault.writePersisted()));
    auto rebuilding = service.rebuildAll();
    // The rebuild has read "a" and waits on "b"; "a" changes meanwhile.
    ASSERT_TRUE(service.isRebuilding());
    vault.put("a", noteJson("Alpha v2"));
    runSync(service.updateNote("a"));
    EXPECT_EQ(titleOf("a"), "Alpha v2");
    gate.release();
    runSync(std::move(rebuilding));
    ASSERT_TRUE(waitUntil([&] { return titleOf("a") == "Alpha v2"; }));
    EXPECT_EQ(titleOf("b"), "Beta");
}

// A writer whose first write stops after one part until `gate` opens.
DerivedService::WritePersisted writerStoppingOnce(MemoryVault vault, Gate* gate, int* calls) {
    const DerivedService::WritePersisted inner = vault.writePersisted();
    return [inner, gate, calls](QString key, DerivedService::PartSource parts) -> QCoro::Task<void> {
        auto write = inner;
        Gate* g = gate;
        if ((*calls)++ == 0) {
            // Half way through the text, the writer waits.
            std::optional<QByteArray> first = parts();
            auto opened = g->future();
            co_await opened;
            DerivedService::PartSource rest = [first, parts]() mutable -> std::optional<QByteArray> {
                if (first) return std::exchange(first, std::nullopt);
                return parts();
            };
            auto writing = write(key, std::move(rest));
            co_await std::move(writing);
            co_return;
        }
        auto writing = write(key, std::move(parts));
        co_await std::move(writing);
    };
}

// The rebuilt index is written before it replaces the live one; a note
// removed meanwhile is neither saved with the index being replaced nor kept
// by the rebuilt one.
TEST_F(DerivedServiceTest, ANoteRemovedWhileTheRebuiltIndexIsWrittenStaysRemoved) {
    Gate gate;
    int calls = 0;
    runSync(service.init(vault.readPersisted(), vault.listNoteIds(), vault.noteLoader(),
                         writerStoppingOnce(vault, &gate, &calls)));
    auto rebuilding = service.rebuildAll();
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    vault.erase("a");
    runSync(service.removeNote("a"));
    EXPECT_EQ(vault.state->writes, 0);
    gate.release();
    runSync(std::move(rebuilding));
    ASSERT_TRUE(waitUntil([&] { return vault.state->writes == 2; }));
    EXPECT_FALSE(service.getSearchEntry("a"));
    EXPECT_EQ(titleOf("b"), "Beta");
    timers->advance(3s);
    QCoreApplication::processEvents();
    const Json saved = vault.savedJson();
    EXPECT_FALSE(saved["search"].contains("a"));
    EXPECT_TRUE(saved["search"].contains("b"));
}

// Closing saves the pending update at once; the rebuilt text still being
// written is then given up rather than put over it.
TEST_F(DerivedServiceTest, AVaultClosedWhileTheRebuiltIndexIsWrittenKeepsWhatTheCloseSaved) {
    Gate gate;
    int calls = 0;
    runSync(service.init(vault.readPersisted(), vault.listNoteIds(), vault.noteLoader(),
                         writerStoppingOnce(vault, &gate, &calls)));
    auto rebuilding = service.rebuildAll();
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    vault.put("b", noteJson("Beta v2"));
    service.updateNoteDebounced("b");
    runSync(service.close());
    ASSERT_EQ(vault.state->writes, 1);
    EXPECT_EQ(vault.savedJson()["search"]["b"]["title"], "Beta v2");
    gate.release();
    runSync(std::move(rebuilding));
    EXPECT_EQ(vault.state->writes, 1);
    EXPECT_EQ(vault.savedJson()["search"]["b"]["title"], "Beta v2");
}

// A service that goes while its rebuilt index is written leaves the write to
// end on its own: nothing resumes into the gone service or a dropped rebuild,
// and the frames let go of the vault once the writer is done.
TEST_F(DerivedServiceTest, AServiceGoneWhileItsRebuiltIndexIsWrittenLetsTheWriteEnd) {
    struct Case {
        bool closed;
        bool taskDropped;
    };
    for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(::testing::Message() << "closed " << c.closed << ", rebuild's task dropped " << c.taskDropped);
        MemoryVault held;
        held.put("a", noteJson("Alpha"));
        held.put("b", noteJson("Beta"));
        Gate gate;
        int calls = 0;
        auto gone = std::make_unique<DerivedService>(timers->clock(), timers);
        runSync(gone->init(held.readPersisted(), held.listNoteIds(), held.noteLoader(),
                           writerStoppingOnce(held, &gate, &calls)));
        std::optional<QCoro::Task<void>> rebuilding(gone->rebuildAll());
        ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
        if (c.closed) {
            held.put("b", noteJson("Beta v2"));
            gone->updateNoteDebounced("b");
            runSync(gone->close());
        }
        if (c.taskDropped) rebuilding.reset();
        gone.reset();
        gate.release();
        if (rebuilding) runSync(std::move(*rebuilding));
        rebuilding.reset();
        ASSERT_TRUE(waitUntil([&] { return held.state.use_count() == 1; })) << "a frame still holds the vault";
        EXPECT_EQ(held.state->writes, 1);
        EXPECT_EQ(held.savedJson()["search"]["b"]["title"], c.closed ? "Beta v2" : "Beta");
    }
}

// The rebuilt index answers as soon as it is filled, while its text is still
// being written; an edit made meanwhile reaches the live index at once.
TEST_F(DerivedServiceTest, TheRebuiltIndexAnswersWhileItsTextIsWritten) {
    Gate gate;
    int calls = 0;
    runSync(service.init(vault.readPersisted(), vault.listNoteIds(), vault.noteLoader(),
                         writerStoppingOnce(vault, &gate, &calls)));
    vault.put("c", noteJson("Gamma"));
    EventLog log(service);
    auto rebuilding = service.rebuildAll();
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    log.flush();
    EXPECT_EQ(log.types(), (QList<DerivedIndexEventType>{DerivedIndexEventType::rebuildStarted,
                                                         DerivedIndexEventType::rebuildCompleted}));
    EXPECT_EQ(titleOf("c"), "Gamma");
    EXPECT_EQ(vault.state->writes, 0);
    EXPECT_TRUE(service.isRebuilding());
    vault.put("a", noteJson("Alpha v2"));
    runSync(service.updateNote("a"));
    EXPECT_EQ(titleOf("a"), "Alpha v2");
    EXPECT_EQ(vault.state->writes, 0);

    gate.release();
    runSync(std::move(rebuilding));
    EXPECT_FALSE(service.isRebuilding());
    ASSERT_GE(vault.state->writes, 1);
    EXPECT_EQ(vault.savedJson()["search"]["c"]["title"], "Gamma");
    // The edit is saved after the rebuilt text, never lost under it.
    timers->advance(3s);
    EXPECT_TRUE(waitUntil([&] { return vault.savedJson()["search"]["a"]["title"] == "Alpha v2"; }));
    EXPECT_EQ(titleOf("a"), "Alpha v2");
}

TEST_F(DerivedServiceTest, RebuildOfAClosedVaultNeverLandsInTheNext) {
    Gate gate;
    runSync(service.init(vault.readPersisted(), vault.listNoteIds(), gatedLoader(vault, &gate, "b"),
                         vault.writePersisted()));
    auto rebuilding = service.rebuildAll();
    MemoryVault second;
    service.cancelPendingTimers();
    runSync(second.init(service));
    EventLog log(service);
    gate.release();
    runSync(std::move(rebuilding));
    log.flush();
    EXPECT_EQ(service.index().search().size(), 0);
    EXPECT_EQ(second.state->writes, 0);
    EXPECT_EQ(vault.state->writes, 0);
    EXPECT_FALSE(log.types().contains(DerivedIndexEventType::rebuildCompleted));
    EXPECT_FALSE(service.isRebuilding());
}

}  // namespace

namespace {

TEST_F(DerivedServiceTest, RefreshedNotesAloneAreReadAgainThenTheIndexIsSaved) {
    runSync(service.init(vault.readPersisted(), vault.listNoteIds(), vault.noteLoader(), vault.writePersisted(),
                         vault.workerLoaders({"c"})));
    runSync(service.rebuildAll());
    const int writes = vault.state->writes;
    vault.put("a", noteJson("Alpha", {paragraph("p1", "pears now")}));
    vault.put("b", noteJson("Beta", {paragraph("p1", "plums now")}));
    vault.put("c", noteJson("Gamma", {paragraph("p1", "figs, read on the UI thread")}));
    vault.state->hidden = {"d"};
    EventLog log(service);
    const int loads = vault.state->loads;
    runSync(service.refreshNotes({"a", "c", "d"}));
    log.flush();

    const auto found = [&](const QString& word) {
        QStringList ids;
        for (const SearchResult& r : service.searchNotes(word)) ids << r.noteId;
        return ids;
    };
    EXPECT_EQ(found("pears"), QStringList({"a"}));
    EXPECT_EQ(found("figs"), QStringList({"c"}));
    EXPECT_TRUE(found("plums").isEmpty()) << "a note not asked for is not read";
    EXPECT_EQ(found("second"), QStringList({"b"}));
    EXPECT_EQ(vault.state->loads, loads + 1) << "only the note the workers left goes through the loader";
    EXPECT_EQ(vault.state->writes, writes + 1);
    EXPECT_EQ(vault.savedJson()["search"]["a"]["plain_text"], "pears now");
    EXPECT_EQ(log.events,
              (QList<DerivedIndexEvent>{DerivedIndexEvent::noteUpdated("a"), DerivedIndexEvent::noteUpdated("c")}));

    // Nothing read, nothing written.
    runSync(service.refreshNotes({"d"}));
    EXPECT_EQ(vault.state->writes, writes + 1);
}

TEST_F(DerivedServiceTest, ANoteUpdatedWhileARefreshReadsKeepsWhatTheUpdateGave) {
    Gate gate;
    runSync(service.init(vault.readPersisted(), vault.listNoteIds(), gatedLoader(vault, &gate, "a"),
                         vault.writePersisted(), vault.workerLoaders({"a"})));
    // The workers read "b" as it was; "a" waits at the gate.
    auto refreshing = service.refreshNotes({"a", "b"});
    vault.put("b", noteJson("Beta v2"));
    runSync(service.updateNote("b"));
    ASSERT_EQ(titleOf("b"), "Beta v2");
    gate.release();
    runSync(std::move(refreshing));
    EXPECT_EQ(titleOf("a"), "Alpha");
    EXPECT_EQ(titleOf("b"), "Beta v2");
}

}  // namespace
