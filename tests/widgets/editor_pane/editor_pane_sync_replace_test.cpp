// A sync round replaces the file of the note open in the pane (a download or
// the remote side of a conflict): the pane hands its typing over first and
// shows the downloaded version after, and nothing it held before writes the
// older text back over it.
#include "editor_pane_fixture.h"

#include "services/enc_store/vault_note_keys.h"
#include "services/enc_store/vault_note_passwords.h"

namespace editor_pane_sync_replace_test {

using namespace editor_pane_test;

class EditorPaneSyncReplaceTest : public EditorPaneTest {
protected:
    void TearDown() override {
        FileService::instance().clearAllSessionCache();
        EditorPaneTest::TearDown();
    }

    // The other device's version of the note, written over its file the way
    // a round does: its blocks and change time, sealed with the note key.
    void downloadOver(const QString& id, const QStringList& texts, qint64 updatedMs, std::optional<QString> np = {}) {
        runSync(store->yieldNoteToOutsideWriter(id));
        replaceFile(id, texts, updatedMs, np);
        runSync(store->adoptOutsideWrite(id));
    }
    void replaceFile(const QString& id, const QStringList& texts, qint64 updatedMs, std::optional<QString> np = {}) {
        Json doc = *runSync(repo->readPrimaryJson(id, std::nullopt, np));
        doc["doc"] = paragraphsDoc(texts, id.left(4) + QStringLiteral("-"));
        doc["doc"]["payload_kind"] = "blocks_v2_primary";
        doc["meta"]["updated_at"] = updatedMs;
        doc["updated_at"] = updatedMs;
        const std::optional<QByteArray> sealed = runSync(repo->noteKeys().encryptPrimaryJsonContent(id, doc));
        ASSERT_TRUE(sealed.has_value());
        write(QStringLiteral("notes/") + id + QStringLiteral(".json.enc"), *sealed);
    }

    QStringList storedWith(const QString& id, const QString& np) {
        const std::optional<Json> doc = runSync(repo->readPrimaryJson(id, std::nullopt, np));
        return doc ? textsOf((*doc)["doc"]) : QStringList{QStringLiteral("<none>")};
    }

    // What the pane's editor shows, block by block.
    QStringList shown(EditorPaneState& pane) {
        QStringList out;
        for (const docedit::NodePtr& n : editorOf(pane).document()->nodes()) {
            if (const docedit::TextNode* t = docedit::asText(n)) out << t->text().text();
        }
        out.removeAll(QString());
        return out;
    }

    // Long enough for every draft tick, save debounce and retry of the pane.
    void runTheClock(EditorPaneState& pane) {
        for (int i = 0; i < 10; ++i) {
            frame(pane);
            advance(1s);
        }
        runSync(store->flushAllPrimaryJson());
        runSync(draftWrites->flushAll());
    }
};

TEST_F(EditorPaneSyncReplaceTest, ADownloadOverAnEditSavedHereIsShownAndKept) {
    // The typing here was saved (and is the conflict copy's); the other
    // device's version, edited earlier, then takes the file's place.
    auto note = newNote(QStringLiteral("Plan"), {QStringLiteral("Beta two")});
    EditorPaneState& pane = mount(note);
    typeAtEnd(pane, QStringLiteral(" B-side"));
    runTheClock(pane);
    ASSERT_EQ(stored(note->id()), QStringList{QStringLiteral("Beta two B-side")});

    downloadOver(note->id(), {QStringLiteral("Beta two A-side")}, clock->nowMs() - 60'000);
    runTheClock(pane);
    EXPECT_EQ(stored(note->id()), QStringList{QStringLiteral("Beta two A-side")});
    EXPECT_EQ(shown(pane), QStringList{QStringLiteral("Beta two A-side")});
}

TEST_F(EditorPaneSyncReplaceTest, ANoteWithItsOwnPasswordShowsTheDownloadAndNeverWritesItsOldText) {
    const QString np = QStringLiteral("quiet-harbour-7");
    auto note = newNote(QStringLiteral("Secret"), {QStringLiteral("Hidden words")});
    runSync(repo->notePasswords().setNotePassword(note->id(), np));
    note->meta().hasNp = true;
    // Opened in this run: the password is held for the note.
    FileService::instance().cacheNpPassword(note->id(), np);
    store->clearAllPrimaryJsonCache();
    EditorPaneState& pane = mount(note);
    ASSERT_EQ(shown(pane), QStringList{QStringLiteral("Hidden words")});

    downloadOver(note->id(), {QStringLiteral("Hidden words"), QStringLiteral("A line from A")}, clock->nowMs() + 1000, np);
    runTheClock(pane);
    EXPECT_EQ(storedWith(note->id(), np), (QStringList{QStringLiteral("Hidden words"), QStringLiteral("A line from A")}));
    EXPECT_EQ(shown(pane), (QStringList{QStringLiteral("Hidden words"), QStringLiteral("A line from A")}));

    // Typing after the reload goes on from the downloaded version.
    typeAtEnd(pane, QStringLiteral(" here"));
    runTheClock(pane);
    EXPECT_EQ(storedWith(note->id(), np),
              (QStringList{QStringLiteral("Hidden words here"), QStringLiteral("A line from A")}));
}

TEST_F(EditorPaneSyncReplaceTest, TypingWhileTheRoundReplacesTheNoteIsMergedIntoIt) {
    struct Case {
        const char* name;
        QStringList downloaded;
        QStringList after;
    };
    const QList<Case> cases = {
        {"another block changed there", {QStringLiteral("One"), QStringLiteral("Two from A")},
         {QStringLiteral("One typed"), QStringLiteral("Two from A")}},
        // Neither version of the block both changed is dropped.
        {"the typed block changed there too", {QStringLiteral("One from A"), QStringLiteral("Two")},
         {QStringLiteral("One from A"), QStringLiteral("One typed"), QStringLiteral("Two")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto note = newNote(QStringLiteral("Plan"), {QStringLiteral("One"), QStringLiteral("Two")});
        EditorPaneState& pane = mount(note);
        runSync(store->yieldNoteToOutsideWriter(note->id()));
        // Between the round's yield and its replacement of the file.
        typeAtEnd(pane, QStringLiteral(" typed"));
        replaceFile(note->id(), c.downloaded, clock->nowMs() - 60'000);
        runSync(store->adoptOutsideWrite(note->id()));
        runTheClock(pane);
        EXPECT_EQ(stored(note->id()), c.after);
        EXPECT_EQ(shown(pane), c.after);
    }
}

// Keys that reach the editor while the pane reads the other writer's version
// in (after it took in what was typed before) stay: they were lost with the
// editor the reload replaced, and typing went on at the note's start.
TEST_F(EditorPaneSyncReplaceTest, TypingWhileTheDownloadIsReadInIsKept) {
    auto note = newNote(QStringLiteral("Plan"), {QStringLiteral("One"), QStringLiteral("Two")});
    EditorPaneState& pane = mount(note);
    runSync(store->yieldNoteToOutsideWriter(note->id()));
    replaceFile(note->id(), {QStringLiteral("One"), QStringLiteral("Two from A")}, clock->nowMs() - 60'000);
    // The round's adoption runs up to its first read of the file.
    auto adopting = store->adoptOutsideWrite(note->id());
    typeAtEnd(pane, QStringLiteral(" typed"));
    runSync(std::move(adopting));
    runTheClock(pane);
    EXPECT_EQ(stored(note->id()), (QStringList{QStringLiteral("One typed"), QStringLiteral("Two from A")}));
    EXPECT_EQ(shown(pane), (QStringList{QStringLiteral("One typed"), QStringLiteral("Two from A")}));
}

// Typing both before the round's merge and during its reads, onto a block the
// other device changed too: the keys typed later join the editor's copy of
// the block rather than add a third paragraph beside a half-typed one.
TEST_F(EditorPaneSyncReplaceTest, TypingOnBothSidesOfTheMergeEndsInOneCopyOfTheBlock) {
    auto note = newNote(QStringLiteral("Secret"), {QStringLiteral("Hidden words")});
    EditorPaneState& pane = mount(note);
    runSync(store->yieldNoteToOutsideWriter(note->id()));
    typeAtEnd(pane, QStringLiteral(" kept"));
    replaceFile(note->id(), {QStringLiteral("Hidden words from there")}, clock->nowMs() - 60'000);
    auto adopting = store->adoptOutsideWrite(note->id());
    typeAtEnd(pane, QStringLiteral(" here"));
    runSync(std::move(adopting));
    runTheClock(pane);
    const QStringList both = {QStringLiteral("Hidden words from there"), QStringLiteral("Hidden words kept here")};
    EXPECT_EQ(stored(note->id()), both) << qPrintable(stored(note->id()).join('|'));
    EXPECT_EQ(shown(pane), both) << qPrintable(shown(pane).join('|'));
}

}  // namespace editor_pane_sync_replace_test
