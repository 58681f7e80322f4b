#include "app/home_page/home_page_services.h"
#include "app/home_page/home_page_settings.h"
#include "app/home_page/home_page_state.h"
#include "app/home_page/layout/explorer_calendar.h"
#include "app/home_page/layout/explorer_list_models.h"
#include "app/home_page/layout/home_layout.h"
#include "app/home_page/layout/home_layout_calendar.h"
#include "app/home_page/library/home_page_library.h"
#include "core/ai/ai_service.h"
#include "core/ai/writing/ai_writing_service.h"
#include "core/ai/embedding/embedding_service.h"
#include "core/ai/embedding/embedding_store.h"
#include "core/derived/derived_service.h"
#include "core/library/library_entries.h"
#include "core/knowledge/knowledge_transaction.h"
#include "core/tags/tag_events.h"
#include "core/tags/tag_service.h"
#include "core/window_manager/window_registry.h"
#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_blob_store.h"
#include "services/enc_store/vault_note_passwords.h"
#include "services/file_service/file_service.h"
#include "services/knowledge_service/knowledge_service.h"
#include "services/note_service/note_service.h"
#include "services/signal_service/signal_service.h"
#include "support/ai_fakes.h"
#include "support/coro.h"
#include "support/home_page_fixture.h"
#include "support/json_text.h"
#include "support/qt_printers.h"
#include "support/shell_doubles.h"
#include "support/shell_vault.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>

using namespace shell_test;
using namespace std::chrono_literals;

namespace {

class PageServices : public ::testing::Test {
protected:
    void SetUp() override {
        SignalService::setInstanceForTests(&statusSignals);
        FileService::setInstance(nullptr);
        FileService::instance().injectRepo(vault.repo);
        app = shell_test::loadedApp(file.store, timers);
        openPage();
        ASSERT_TRUE(library);
    }
    // A new page on the same vault, as after a restart of the window.
    void openPage() {
        page.reset();
        page = std::make_unique<HomePageState>(*app, shell_test::pageServices(timers, &window));
        page->initState();
        page->setVaultFolder(vault.root);
        library = page->part<HomePageLibrary>();
    }
    void TearDown() override {
        setInterfaceChinese(false);
        drainPendingWork([this] { file.store.waitForIdle(); });
        runSync(EmbeddingService::instance().dispose());
        page.reset();
        app.reset();
        FileService::setInstance(nullptr);
        SignalService::setInstanceForTests(nullptr);
    }

    // A note whose stored document carries these tag ids.
    QString taggedNote(const QString& title, const QStringList& tagIds) {
        const IndexRecord rec = runSync(vault.repo->createNote(QStringLiteral("note"), tagIds, title));
        writeTagIds(rec.id, tagIds);
        return rec.id;
    }
    void writeTagIds(const QString& id, const QStringList& tagIds) {
        std::optional<Json> doc = runSync(vault.repo->readPrimaryJson(id));
        ASSERT_TRUE(doc.has_value());
        (*doc)["tags"] = Json{{"assignments", Json::array()}, {"tag_ids", json::fromStringList(tagIds)}};
        runSync(vault.repo->writePrimaryJson(id, *doc));
    }
    QStringList storedTagIds(const QString& id) {
        std::optional<Json> doc = runSync(vault.repo->readPrimaryJson(id));
        if (!doc || !doc->contains("tags")) return {"-"};
        return json::toStringList((*doc)["tags"]["tag_ids"]);
    }
    QString snackText() const { return page->snack()->text(); }
    bool waitForSnack(const QString& text) {
        return QTest::qWaitFor([&] { return snackText() == text; }, 5000);
    }

    // Tag "b" given to the note the way a batch adds it: the tag made, then the note's lists.
    std::shared_ptr<KnowledgeApplyTransaction> addedTagB(const QString& noteId) {
        runSync(TagServiceV2::instance().createTag("B", "b"));
        writeTagIds(noteId, {"a", "b"});
        auto t = std::make_shared<KnowledgeApplyTransaction>(timers);
        t->addChange(ChangeRecord::forTag("b", ChangeField::tagCreate, Json::object(), parseJson(R"({"name":"B"})")));
        t->addChange(ChangeRecord::forNote(noteId, ChangeField::noteTags, parseJson(R"({"tag_ids":["a"]})"),
                                           parseJson(R"({"tag_ids":["a","b"]})")));
        t->markApplied();
        return t;
    }

    ShellVault vault;
    SettingsFile file;
    FakeWindow window;
    SignalService statusSignals{std::make_shared<ManualTimerSource>()};
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<NotesApp> app;
    std::unique_ptr<HomePageState> page;
    HomePageLibrary* library = nullptr;
};

}  // namespace

// ---- The undo snack ----------------------------------------------------------------

TEST_F(PageServices, TheUndoSnackTakesTheBatchBackInsideItsWindowAndRescans) {
    const QString id = taggedNote("Garden", {"a"});
    runSync(library->scan());
    auto batch = addedTagB(id);
    page->showUndoSnack(batch);
    EXPECT_EQ(snackText(), "2 changes applied");
    EXPECT_EQ(page->snack()->actionLabel(), "Undo");
    // It waits for the user, past any message's time.
    timers->advance(4min + 59s);
    ASSERT_EQ(snackText(), "2 changes applied");
    page->snack()->pressAction();
    ASSERT_TRUE(waitForSnack("Changes reverted"));
    EXPECT_EQ(storedTagIds(id), QStringList({"a"}));
    EXPECT_EQ(vault.repo->recordCopy(id)->tags, QStringList({"a"}));
    EXPECT_FALSE(TagServiceV2::instance().getTag("b") && !TagServiceV2::instance().getTag("b")->deletedAt)
        << "the tag the batch made is gone";
    ASSERT_EQ(page->listedNotes().size(), 1);
    EXPECT_EQ(page->listedNotes().first()->tags(), QStringList({"a"})) << "the list was read again";
    EXPECT_FALSE(batch->canUndo()) << "an undo is done once";
}

TEST_F(PageServices, AnUndoPressedAfterTheWindowChangesNothing) {
    const QString id = taggedNote("Garden", {"a"});
    runSync(library->scan());
    setInterfaceChinese(true);
    page->showUndoSnack(addedTagB(id));
    EXPECT_EQ(snackText(), "已应用 2 项变更");
    EXPECT_EQ(page->snack()->actionLabel(), "撤销");
    timers->advance(6min);
    page->snack()->pressAction();
    EXPECT_EQ(snackText(), "撤销窗口已过期");
    EXPECT_EQ(storedTagIds(id), QStringList({"a", "b"}));
}

TEST_F(PageServices, AnUndoWithFailedRecordsSaysHowManyAndRevertsTheRest) {
    const QString id = taggedNote("Garden", {"a"});
    runSync(library->scan());
    auto batch = addedTagB(id);
    ChangeRecord unnamed = ChangeRecord::forNote("x", ChangeField::noteTags, Json::object(), Json::object());
    unnamed.noteId.reset();
    batch->addChange(unnamed);
    batch->addChange(ChangeRecord::forNote(id, ChangeField::noteTitle, parseJson(R"({"title":"Old"})"),
                                           parseJson(R"({"title":"Garden"})")));
    page->showUndoSnack(batch);
    EXPECT_EQ(snackText(), "4 changes applied");
    page->snack()->pressAction();
    // The unnamed record stays; the title goes back like the tags.
    ASSERT_TRUE(waitForSnack("1 changes could not be reverted"));
    EXPECT_EQ(storedTagIds(id), QStringList({"a"}));
    EXPECT_EQ(vault.repo->recordCopy(id)->title, "Old");
    setInterfaceChinese(true);
    auto again = std::make_shared<KnowledgeApplyTransaction>(timers);
    again->addChange(unnamed);
    again->markApplied();
    page->showUndoSnack(again);
    page->snack()->pressAction();
    EXPECT_TRUE(waitForSnack("1 项变更未能撤销"));
}

// ---- The derived services ------------------------------------------------------------

TEST_F(PageServices, TheNoteLoaderIndexesDocumentsAndLegacyTextButNeverAProtectedNote) {
    const IndexRecord plain = runSync(vault.repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Roses")));
    {
        std::optional<Json> doc = runSync(vault.repo->readPrimaryJson(plain.id));
        (*doc)["doc"] = parseJson(R"({"root":["b1"],"blocks":{"b1":{"id":"b1","type":"paragraph",
            "content":{"text":"roses bloom in june"}}}})");
        runSync(vault.repo->writePrimaryJson(plain.id, *doc));
    }
    const IndexRecord legacy = runSync(
        vault.repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Fence"), QStringLiteral("fence repair before winter")));
    const IndexRecord locked = runSync(vault.repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Diary")));
    {
        std::optional<Json> doc = runSync(vault.repo->readPrimaryJson(locked.id));
        (*doc)["doc"] = parseJson(R"({"root":["b1"],"blocks":{"b1":{"id":"b1","type":"paragraph",
            "content":{"text":"secret roses"}}}})");
        runSync(vault.repo->writePrimaryJson(locked.id, *doc));
    }
    runSync(vault.repo->notePasswords().setNotePassword(locked.id, QStringLiteral("pw")));
    // Opened with its password, the note's document sits in the note service's cache.
    ASSERT_TRUE(runSync(NoteService::instance().tryReadPrimaryJson(locked.id, QStringLiteral("pw"))).has_value());
    ASSERT_TRUE(NoteService::instance().isPrimaryJsonCached(locked.id));

    runSync(library->scan());
    DerivedService& derived = DerivedService::instance();
    ASSERT_TRUE(QTest::qWaitFor([&] { return derived.isInitialized() && derived.getSearchEntry(legacy.id); }, 5000));
    runSync(derived.updateNote(locked.id));
    struct Case {
        const char* what;
        QString query;
        QStringList found;
    };
    const Case cases[] = {
        {"a document", "june", {plain.id}},
        {"a legacy note's Markdown", "winter", {legacy.id}},
        {"a protected note, even when opened", "secret", {}},
    };
    for (const Case& c : cases) {
        QStringList ids;
        for (const SearchResult& r : derived.searchNotes(c.query)) ids << r.noteId;
        EXPECT_EQ(ids, c.found) << c.what;
    }
    EXPECT_FALSE(derived.getSearchEntry(locked.id).has_value());
    EXPECT_FALSE(NoteService::instance().isPrimaryJsonCached(plain.id)) << "a rebuild leaves the cache as it was";
    // A note the vault does not hold is left out without an error.
    EXPECT_NO_THROW(runSync(derived.updateNote(QStringLiteral("no-such-note"))));
    EXPECT_FALSE(derived.getSearchEntry(QStringLiteral("no-such-note")).has_value());
}

// A link typed in a vault's last seconds reaches the note but not the saved
// index (it is written a few seconds after a change, and not at quit): the
// next opening finds an index without any link and builds it again, so the
// link is listed without the note being saved once more.
TEST_F(PageServices, AVaultWhoseSavedIndexHoldsNoLinkRebuildsItWhenItOpens) {
    const IndexRecord hills = runSync(vault.repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Hills")));
    const IndexRecord walk = runSync(vault.repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Walk")));
    runSync(library->scan());
    DerivedService& derived = DerivedService::instance();
    ASSERT_TRUE(QTest::qWaitFor([&] { return derived.isInitialized() && derived.getSearchEntry(walk.id); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !derived.isRebuilding(); }, 5000));
    ASSERT_EQ(derived.stats().value("backlink_targets", -1), 0);
    drainPendingWork([this] { file.store.waitForIdle(); });

    std::optional<Json> doc = runSync(vault.repo->readPrimaryJson(walk.id));
    ASSERT_TRUE(doc.has_value());
    (*doc)["doc"] = parseJson(R"({"root":["b1"],"blocks":{"b1":{"id":"b1","type":"paragraph",
        "content":{"text":"See [[Hills]] first","spans":[{"kind":"wiki","data":{"target":"Hills"}}]}}}})");
    runSync(vault.repo->writePrimaryJson(walk.id, *doc));
    NoteService::instance().clearAllPrimaryJsonCache();

    openPage();
    runSync(library->scan());
    const auto linked = [&] {
        const QList<BacklinkIndexEntry> out = derived.getOutgoingLinksFrom(walk.id);
        return derived.isInitialized() && out.size() == 1 && out.first().targetNoteId == hills.id;
    };
    EXPECT_TRUE(QTest::qWaitFor(linked, 5000));
}

// Words saved in a vault's last seconds reach the note but not the saved
// index: the next opening reads again the notes saved after the index was
// written, so a search finds them without the note being saved once more.
TEST_F(PageServices, NotesSavedAfterTheIndexWasWrittenAreSearchableWhenTheVaultOpens) {
    const IndexRecord hills = runSync(vault.repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Hills")));
    const IndexRecord walk = runSync(vault.repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Walk")));
    const auto setText = [&](const QString& id, const char* blocks) {
        std::optional<Json> doc = runSync(vault.repo->readPrimaryJson(id));
        ASSERT_TRUE(doc.has_value());
        (*doc)["doc"] = parseJson(blocks);
        runSync(vault.repo->writePrimaryJson(id, *doc));
    };
    // A link, so that the opening does not rebuild the whole index.
    setText(walk.id, R"({"root":["b1"],"blocks":{"b1":{"id":"b1","type":"paragraph",
        "content":{"text":"See [[Hills]] first","spans":[{"kind":"wiki","data":{"target":"Hills"}}]}}}})");
    runSync(library->scan());
    DerivedService& derived = DerivedService::instance();
    const auto found = [&](const QString& word) {
        QStringList ids;
        for (const SearchResult& r : derived.searchNotes(word)) ids << r.noteId;
        return ids;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return derived.isInitialized() && !found("first").isEmpty(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !derived.isRebuilding() && !derived.hasPendingSave(); }, 5000));
    drainPendingWork([this] { file.store.waitForIdle(); });
    ASSERT_GT(derived.stats().value("backlink_targets", 0), 0);

    setText(hills.id, R"({"root":["b1"],"blocks":{"b1":{"id":"b1","type":"paragraph",
        "content":{"text":"heather on the ridge"}}}})");
    NoteService::instance().clearAllPrimaryJsonCache();
    openPage();
    runSync(library->scan());
    EXPECT_TRUE(QTest::qWaitFor([&] { return derived.isInitialized() && found("heather") == QStringList{hills.id}; },
                                5000));
    EXPECT_FALSE(derived.isRebuilding());
    EXPECT_EQ(found("first"), QStringList{walk.id});
    // The refreshed index is saved: the next opening finds the word in it.
    // Queries see the refresh before its save has ended, so the save is
    // waited for.
    std::optional<QByteArray> saved;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            saved = runSync(vault.repo->blobs().readVaultBlob(DerivedService::persistKey()));
            return saved && saved->contains("heather");
        },
        5000))
        << (saved ? "the saved index lacks the word" : "no saved index");
}

TEST_F(PageServices, IndexEventsReachTheListenersAndTheNoteTheyName) {
    const QString id = taggedNote("Garden", {});
    runSync(library->scan());
    DerivedService& derived = DerivedService::instance();
    ASSERT_TRUE(QTest::qWaitFor([&] { return derived.isInitialized() && !derived.isRebuilding(); }, 5000));
    QTest::qWait(50);
    const std::shared_ptr<NoteEntry> listed = page->listedNotes().first();
    struct Case {
        const char* what;
        DerivedIndexEvent event;
        int knowledge;
        int pageRedraws;
        int noteRedraws;
    };
    const Case cases[] = {
        {"note updated", DerivedIndexEvent::noteUpdated(id), 1, 0, 1},
        {"another note updated", DerivedIndexEvent::noteUpdated("other"), 1, 0, 0},
        {"note removed", DerivedIndexEvent::noteRemoved(id), 1, 0, 0},
        {"rebuild completed", DerivedIndexEvent::rebuildCompleted(3), 1, 1, 0},
        {"rebuild started", DerivedIndexEvent::rebuildStarted(), 0, 0, 0},
        {"rebuild failed", DerivedIndexEvent::rebuildFailed("disk"), 0, 0, 0},
    };
    for (const Case& c : cases) {
        int knowledge = 0;
        int pageRedraws = 0;
        int noteRedraws = 0;
        auto a = QObject::connect(&KnowledgeService::instance(), &KnowledgeService::changed, [&] { ++knowledge; });
        auto b = QObject::connect(page.get(), &HomePageState::rebuildRequested, [&] { ++pageRedraws; });
        auto d = QObject::connect(&NoteEntryEvents::instance(), &NoteEntryEvents::changed,
                                  [&, of = listed.get()](const NoteEntry* e) { noteRedraws += e == of ? 1 : 0; });
        Q_EMIT derived.updates(c.event);
        QObject::disconnect(a);
        QObject::disconnect(b);
        QObject::disconnect(d);
        EXPECT_EQ(knowledge, c.knowledge) << c.what;
        EXPECT_EQ(pageRedraws, c.pageRedraws) << c.what;
        EXPECT_EQ(noteRedraws, c.noteRedraws) << c.what;
    }
}

// Listed entries hold no body until opened, so the flat list's excerpts are
// the index's text: a rebuild that changes it reaches the rows on show.
TEST_F(PageServices, AnIndexRebuildReachesTheExcerptsTheFlatListShows) {
    const auto write = [&](const QString& id, const char* text) {
        std::optional<Json> doc = runSync(vault.repo->readPrimaryJson(id));
        ASSERT_TRUE(doc.has_value());
        (*doc)["doc"] = Json{{"root", Json::array({"b1"})},
                             {"blocks", Json{{"b1", Json{{"id", "b1"}, {"type", "paragraph"}, {"content", Json{{"text", text}}}}}}}};
        runSync(vault.repo->writePrimaryJson(id, *doc));
    };
    const IndexRecord shown = runSync(vault.repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Garden")));
    write(shown.id, "roses bloom in june");
    // The one opened, which then reads its own body.
    runSync(vault.repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Opened")));
    runSync(library->scan());
    DerivedService& derived = DerivedService::instance();
    ASSERT_TRUE(QTest::qWaitFor([&] { return derived.isInitialized() && !derived.isRebuilding() && derived.getSearchEntry(shown.id); }, 5000));
    HomeLayout* layout = page->part<HomeLayout>();
    ASSERT_TRUE(layout);
    layout->switchToListMode(ListMode::flat);
    layout->refreshLists();
    FlatListModel* flat = layout->flat();
    for (int r = 0; r < flat->rowCount(); ++r) {
        const QModelIndex i = flat->index(r);
        if (i.data(FlatListModel::KindRole).toString() == "day") layout->toggleDateGroup(i.data(FlatListModel::KeyRole).toString());
    }
    const auto excerpt = [&] {
        for (int r = 0; r < flat->rowCount(); ++r) {
            const QModelIndex i = flat->index(r);
            if (library::noteIdFromPath(i.data(tile_roles::FileRole).toString()) == shown.id) return i.data(tile_roles::ExcerptRole).toString();
        }
        return QStringLiteral("(no row)");
    };
    ASSERT_EQ(excerpt(), QStringLiteral("roses bloom in june"));

    write(shown.id, "tulips in april");
    runSync(derived.rebuildAll());
    QCoreApplication::processEvents();
    EXPECT_EQ(excerpt(), QStringLiteral("tulips in april"));
}

// A save stamps the note before the index takes its text, so a list
// refreshed in between read the old text; the index's update of that one
// note must still reach the rows already built, with no other refresh.
TEST_F(PageServices, AnIndexUpdateOfOneNoteReachesTheFlatListAndCalendarRowsAlreadyBuilt) {
    const auto write = [&](const QString& id, const char* text) {
        std::optional<Json> doc = runSync(vault.repo->readPrimaryJson(id));
        ASSERT_TRUE(doc.has_value());
        (*doc)["doc"] = Json{{"root", Json::array({"b1"})},
                             {"blocks", Json{{"b1", Json{{"id", "b1"}, {"type", "paragraph"}, {"content", Json{{"text", text}}}}}}}};
        runSync(vault.repo->writePrimaryJson(id, *doc));
    };
    const IndexRecord shown = runSync(vault.repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Garden")));
    write(shown.id, "roses bloom in june");
    // The one opened, which then reads its own body.
    runSync(vault.repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Opened")));
    runSync(library->scan());
    DerivedService& derived = DerivedService::instance();
    ASSERT_TRUE(QTest::qWaitFor([&] { return derived.isInitialized() && !derived.isRebuilding() && derived.getSearchEntry(shown.id); }, 5000));
    HomeLayout* layout = page->part<HomeLayout>();
    ASSERT_TRUE(layout);
    const auto updateTo = [&](const char* text) {
        write(shown.id, text);
        runSync(derived.updateNote(shown.id));
        QCoreApplication::processEvents();
    };

    layout->switchToListMode(ListMode::flat);
    layout->refreshLists();
    FlatListModel* flat = layout->flat();
    for (int r = 0; r < flat->rowCount(); ++r) {
        const QModelIndex i = flat->index(r);
        if (i.data(FlatListModel::KindRole).toString() == "day") layout->toggleDateGroup(i.data(FlatListModel::KeyRole).toString());
    }
    const auto flatExcerpt = [&] {
        for (int r = 0; r < flat->rowCount(); ++r) {
            const QModelIndex i = flat->index(r);
            if (library::noteIdFromPath(i.data(tile_roles::FileRole).toString()) == shown.id) return i.data(tile_roles::ExcerptRole).toString();
        }
        return QStringLiteral("(no row)");
    };
    ASSERT_EQ(flatExcerpt(), QStringLiteral("roses bloom in june"));
    updateTo("tulips in april");
    EXPECT_EQ(flatExcerpt(), QStringLiteral("tulips in april"));

    layout->selectActivity(ActivityItem::calendar);
    layout->calendarView()->calendarSelectDay(QDateTime::fromMSecsSinceEpoch(shown.created, Qt::LocalTime).date().toString(Qt::ISODate));
    layout->refreshLists();
    const auto dayExcerpt = [&] {
        const CalendarNotesModel* rows = layout->calendarView()->calendar()->dayNotes();
        for (int r = 0; r < rows->rowCount(); ++r) {
            const QModelIndex i = rows->index(r);
            if (library::noteIdFromPath(i.data(tile_roles::FileRole).toString()) == shown.id) return i.data(tile_roles::ExcerptRole).toString();
        }
        return QStringLiteral("(no row)");
    };
    ASSERT_EQ(dayExcerpt(), QStringLiteral("tulips in april"));
    updateTo("lilies in july");
    EXPECT_EQ(dayExcerpt(), QStringLiteral("lilies in july"));
}

TEST_F(PageServices, ABurstOfTagEventsRedrawsTheTagListsOnceAfterTheyStop) {
    taggedNote("Garden", {});
    runSync(library->scan());
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return DerivedService::instance().isInitialized() && !DerivedService::instance().isRebuilding(); }, 5000));
    QTest::qWait(50);
    int redraws = 0;
    QObject::connect(library, &HomePageLibrary::tagListsChanged, [&] { ++redraws; });
    TagServiceV2& tags = TagServiceV2::instance();
    for (int i = 0; i < 3; ++i) {
        Q_EMIT tags.updates(TagUpdateEvent::tagUpdated(QStringLiteral("n%1").arg(i)));
        timers->advance(100ms);
    }
    EXPECT_EQ(redraws, 0) << "each event starts the wait again";
    timers->advance(49ms);
    EXPECT_EQ(redraws, 0);
    timers->advance(1ms);
    EXPECT_EQ(redraws, 1);
    timers->advance(1s);
    EXPECT_EQ(redraws, 1);
}

TEST_F(PageServices, AVaultsNotesAreEmbeddedWhenItOpensAndItsVectorsCloseWithIt) {
    auto provider = std::make_shared<FakeAiProvider>();
    provider->embedder = [](const AiEmbedRequest&) {
        AiEmbedResult r;
        r.vectors = {{0.6, 0.8}};
        r.dims = 2;
        return std::optional<AiEmbedResult>(r);
    };
    ScopedFakeAiProvider ai(provider);
    const QString id = taggedNote("Garden", {});
    runSync(library->scan());
    EXPECT_TRUE(QTest::qWaitFor([&] { return EmbeddingStore::instance().getVector(id).has_value(); }, 5000));
    EXPECT_TRUE(EmbeddingService::instance().isAvailable());
    runSync(library->closeDerivedServices());
    EXPECT_FALSE(EmbeddingStore::instance().isOpen()) << "another vault never searches this one's vectors";
    EXPECT_FALSE(EmbeddingService::instance().isAvailable());
}

TEST_F(PageServices, ANewEmbeddingModelRebuildsAtOnceOnlyWhenThereWasNoneElseAfterRebuildNow) {
    auto provider = std::make_shared<FakeAiProvider>();
    std::atomic<int> embedded{0};
    provider->embedder = [&embedded](const AiEmbedRequest& r) {
        embedded += int(r.input.size());
        AiEmbedResult out;
        for (qsizetype i = 0; i < r.input.size(); ++i) out.vectors.push_back({0.6, 0.8});
        out.dims = 2;
        return std::optional<AiEmbedResult>(out);
    };
    ScopedFakeAiProvider ai(provider);
    taggedNote("Garden", {});
    taggedNote("Orchard", {});
    runSync(library->scan());
    ASSERT_TRUE(QTest::qWaitFor([] { return EmbeddingService::instance().isAvailable(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return embedded.load() >= 2; }, 5000));

    auto* settings = page->part<HomePageSettings>();
    ASSERT_TRUE(settings);
    QStringList asked;
    bool answer = false;
    HomePageSettings::Views views;
    views.confirmRebuild = [&](QString title, QString text) -> QCoro::Task<bool> {
        asked << title + QStringLiteral(" | ") + text;
        co_return answer;
    };
    settings->setViews(views);

    struct Case {
        const char* previous;
        bool answer;
        bool asks;
        bool rebuilds;
    };
    const Case cases[] = {{"", false, false, true}, {"old-embed", false, true, false}, {"old-embed", true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "previous '" << c.previous << "' answer " << c.answer);
        asked.clear();
        answer = c.answer;
        const int before = embedded.load();
        runSync(settings->onEmbeddingModelChanged(QString::fromLatin1(c.previous), QStringLiteral("new-embed")));
        EXPECT_EQ(asked.size(), c.asks ? 1 : 0);
        EXPECT_EQ(embedded.load() > before, c.rebuilds);
    }
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_TRUE(asked.last().startsWith(QStringLiteral("Rebuild semantic index? | The embedding model changed. To keep "
                                                       "semantic search accurate, 2 notes need to be re-processed")))
        << asked.last().toStdString();
}

TEST(HomePageServices, TheAiServiceTakesTheSettingsProviderAndTranslationLanguage) {
    struct Case {
        const char* preset;
        AiProviderType type;
    };
    const Case cases[] = {
        {"ollama", AiProviderType::ollama},
        {"Ollama", AiProviderType::openaiCompatible},
        {"anthropic", AiProviderType::anthropic},
        {"deepseek", AiProviderType::openaiCompatible},
    };
    for (const Case& c : cases) {
        AppSettings s;
        s.aiEnabled = false;
        s.aiProviderType = QString::fromLatin1(c.preset);
        s.aiModel = QStringLiteral("m-") + s.aiProviderType;
        s.aiTranslateTargetLang = QStringLiteral("ja");
        home_page_services::initAiService(s);
        drainPendingWork([] {});
        EXPECT_EQ(AiService::instance().config().providerType, c.type) << c.preset;
        EXPECT_EQ(AiService::instance().config().model, s.aiModel) << c.preset;
        EXPECT_EQ(AiWritingService::instance().currentTranslationTarget(), QStringLiteral("ja"));
    }
    AppSettings none;
    none.aiTranslateTargetLang = QStringLiteral("  ");
    home_page_services::initAiService(none);
    drainPendingWork([] {});
    EXPECT_FALSE(AiWritingService::instance().currentTranslationTarget().has_value());
    home_page_services::initAiService(AppSettings());
    drainPendingWork([] {});
}
