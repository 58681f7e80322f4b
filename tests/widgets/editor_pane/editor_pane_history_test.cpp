// Versions handed to the note history: which triggers write, under which
// note, and a version loaded back into the editor.
#include "editor_pane_fixture.h"

#include "core/history/note_history_service.h"
#include "widgets/editor_pane/editor_pane_history.h"

namespace editor_pane_history_test {

using namespace editor_pane_test;

// Keeps versions in memory; an unchanged document writes none, as the
// history's content hash decides.
class MemoryHistory : public NoteHistoryService {
public:
    struct Version {
        QString noteId;
        QString trigger;
        QString vaultRoot;
        bool manual;
        Json doc;
    };
    QList<Version> versions;
    int failuresLeft = 0;

    QCoro::Task<bool> saveHistorySnapshot(Json doc, QString noteId, QString trigger, QString vaultRoot,
                                          bool isManualSave) override {
        if (failuresLeft > 0) {
            --failuresLeft;
            throw std::runtime_error("disk full");
        }
        for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
            if (it->noteId != noteId) continue;
            if (it->doc.value("doc", Json()) == doc.value("doc", Json())) co_return false;
            break;
        }
        versions.append({noteId, trigger, vaultRoot, isManualSave, std::move(doc)});
        co_return true;
    }

    QStringList triggers() const {
        QStringList out;
        for (const Version& v : versions) out << v.noteId.left(4) + QLatin1Char(':') + v.trigger;
        return out;
    }
};

class EditorPaneHistoryTest : public EditorPaneTest {
protected:
    void SetUp() override {
        EditorPaneTest::SetUp();
        NoteHistoryService::install(&history);
    }
    void TearDown() override {
        EditorPaneTest::TearDown();
        NoteHistoryService::install(nullptr);
    }
    void typeAndEmit(EditorPaneState& pane, const QString& text) {
        typeAtEnd(pane, text);
        pane.controller()->flushDraftNow();
        settle();
    }
    MemoryHistory history;
};

TEST_F(EditorPaneHistoryTest, ManualSavesWriteAVersionOnlyWhenTheDocumentChanged) {
    auto note = newNote(QStringLiteral("Hist"), {QStringLiteral("one")});
    EditorPaneState& pane = mount(note);
    typeAtEnd(pane, QStringLiteral(" two"));
    runSync(pane.manualSave());
    settle();
    runSync(pane.manualSave());
    settle();
    ASSERT_EQ(history.versions.size(), 1);
    const MemoryHistory::Version& v = history.versions[0];
    EXPECT_EQ(v.trigger, QStringLiteral("manual"));
    EXPECT_TRUE(v.manual);
    EXPECT_EQ(v.noteId, note->id());
    EXPECT_EQ(v.vaultRoot, root);
    EXPECT_EQ(textsOf(v.doc["doc"]), QStringList{QStringLiteral("one two")});
    EXPECT_FALSE(pane.part<EditorPaneHistory>()->dirtySinceSnapshot());
}

TEST_F(EditorPaneHistoryTest, HistorySwitchedOffWritesNothing) {
    auto note = newNote(QStringLiteral("Off"), {QStringLiteral("one")});
    EditorPaneArgs a = argsFor(note);
    a.settings.historyEnabled = false;
    panes.push_back(std::make_unique<EditorPaneState>(std::move(a), nullptr, timers, clock));
    EditorPaneState& pane = *panes.back();
    runSync(pane.load());
    frame(pane);
    typeAtEnd(pane, QStringLiteral(" two"));
    runSync(pane.manualSave());
    advance(std::chrono::minutes(6));
    panes.clear();
    settle();
    EXPECT_TRUE(history.versions.isEmpty());
}

TEST_F(EditorPaneHistoryTest, PeriodicSwitchAndExitTriggersWriteWhenDirtyUnderTheRightNote) {
    auto a = newNote(QStringLiteral("A"), {QStringLiteral("a")});
    auto b = newNote(QStringLiteral("B"), {QStringLiteral("b")});
    EditorPaneState& pane = mount(a);

    advance(std::chrono::minutes(5));
    EXPECT_TRUE(history.versions.isEmpty()) << "nothing typed: not dirty";
    typeAndEmit(pane, QStringLiteral("1"));
    advance(std::chrono::minutes(5));
    EXPECT_EQ(history.triggers(), QStringList{a->id().left(4) + QStringLiteral(":periodic")});

    // Typed, then switched before any tick: the version is the old note's.
    typeAtEnd(pane, QStringLiteral("2"));
    pane.updateArgs(argsFor(b));
    settle();
    ASSERT_EQ(history.versions.size(), 2);
    EXPECT_EQ(history.versions[1].trigger, QStringLiteral("beforeSwitch"));
    EXPECT_EQ(history.versions[1].noteId, a->id());
    EXPECT_EQ(textsOf(history.versions[1].doc["doc"]), QStringList{QStringLiteral("a12")});

    advance(std::chrono::milliseconds(0));
    ASSERT_TRUE(pumpUntil([&] { return pane.isLoaded(); }));
    frame(pane);
    typeAndEmit(pane, QStringLiteral("3"));
    panes.clear();
    settle();
    ASSERT_EQ(history.versions.size(), 3);
    EXPECT_EQ(history.versions[2].trigger, QStringLiteral("exit"));
    EXPECT_EQ(history.versions[2].noteId, b->id());
}

TEST_F(EditorPaneHistoryTest, AFailedVersionIsTriedAgainAtTheNextTrigger) {
    auto note = newNote(QStringLiteral("Retry"), {QStringLiteral("x")});
    EditorPaneState& pane = mount(note);
    history.failuresLeft = 1;
    typeAndEmit(pane, QStringLiteral("y"));
    advance(std::chrono::minutes(5));
    EXPECT_TRUE(history.versions.isEmpty());
    EXPECT_TRUE(pane.part<EditorPaneHistory>()->dirtySinceSnapshot());
    advance(std::chrono::minutes(5));
    ASSERT_EQ(history.versions.size(), 1);
    EXPECT_FALSE(pane.part<EditorPaneHistory>()->dirtySinceSnapshot());
}

TEST_F(EditorPaneHistoryTest, ARestoredVersionBecomesTheNotesContentInTheVault) {
    auto note = newNote(QStringLiteral("Back"), {QStringLiteral("old")});
    EditorPaneState& pane = mount(note);
    typeAtEnd(pane, QStringLiteral(" and new"));
    runSync(pane.flushSaveChainAsync());
    ASSERT_EQ(stored(note->id()), QStringList{QStringLiteral("old and new")});

    Json version = Json::object();
    version["format"] = "qvnote.draft";
    version["schema_version"] = 1;
    version["payload_kind"] = "blocks_v1_sub";
    version["doc"] = paragraphsDoc({QStringLiteral("old")}, QStringLiteral("h"));
    runSync(pane.part<EditorPaneHistory>()->restoreFromHistorySnapshot(version));
    EXPECT_TRUE(pane.part<EditorPaneHistory>()->dirtySinceSnapshot());
    ASSERT_EQ(history.versions.size(), 1) << "what the note held is kept first";
    EXPECT_EQ(history.versions[0].trigger, QStringLiteral("beforeRestore"));
    EXPECT_EQ(textsOf(history.versions[0].doc["doc"]), QStringList{QStringLiteral("old and new")});
    // The fresh editor may need a while before it can emit.
    for (int i = 0; i < 10 && stored(note->id()) != QStringList{QStringLiteral("old")}; ++i) {
        frame(pane);
        advance(std::chrono::milliseconds(EditorPaneHistory::kHistoryRestoreRetryMs));
        pumpUntil([] { return false; }, 20);
    }
    EXPECT_EQ(pane.paragraphs(), QStringList{QStringLiteral("old")});
    EXPECT_EQ(stored(note->id()), QStringList{QStringLiteral("old")});
}

TEST_F(EditorPaneHistoryTest, ARestoreRightAfterOpeningKeepsWhatTheNoteHeld) {
    auto note = newNote(QStringLiteral("Synced in"), {QStringLiteral("arrived from another device")});
    EditorPaneState& pane = mount(note);
    frame(pane);
    Json version = Json::object();
    version["format"] = "qvnote.draft";
    version["schema_version"] = 1;
    version["payload_kind"] = "blocks_v1_sub";
    version["doc"] = paragraphsDoc({QStringLiteral("older")}, QStringLiteral("h"));
    runSync(pane.part<EditorPaneHistory>()->restoreFromHistorySnapshot(version));
    ASSERT_EQ(history.versions.size(), 1) << "nothing was typed, and the note's text is kept all the same";
    EXPECT_EQ(history.versions[0].trigger, QStringLiteral("beforeRestore"));
    EXPECT_EQ(textsOf(history.versions[0].doc["doc"]), QStringList{QStringLiteral("arrived from another device")});
}

TEST_F(EditorPaneHistoryTest, ARestoreStopsWhenThePriorContentCannotBeKept) {
    auto note = newNote(QStringLiteral("Keep"), {QStringLiteral("mine")});
    EditorPaneState& pane = mount(note);
    typeAtEnd(pane, QStringLiteral(" typed"));
    history.failuresLeft = 1;
    Json version = Json::object();
    version["doc"] = paragraphsDoc({QStringLiteral("older")}, QStringLiteral("h"));
    EXPECT_ANY_THROW(runSync(pane.part<EditorPaneHistory>()->restoreFromHistorySnapshot(version)));
    frame(pane);
    settle();
    EXPECT_EQ(pane.paragraphs(), QStringList{QStringLiteral("mine typed")});
    runSync(pane.flushSaveChainAsync());
    EXPECT_EQ(stored(note->id()), QStringList{QStringLiteral("mine typed")});
}

}  // namespace editor_pane_history_test
