// The road of an edit from the rich editor into the vault: drafts, the save
// chain, Ctrl+S, a switch to another note while typing, the restore.
#include "editor_pane_fixture.h"

#include <QtCore/QFile>

#include "services/enc_store/enc_store_errors.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_loading.h"
#include "widgets/rich_doc_editor/rich_doc_editor_undo.h"
#include "widgets/editor_pane/editor_pane_binding.h"
#include "widgets/editor_pane/editor_pane_save_chain.h"
#include "widgets/editor_pane/editor_pane_title.h"

namespace editor_pane_save_chain_test {

using namespace editor_pane_test;

TEST_F(EditorPaneTest, TypedTextReachesTheVaultAfterTheDebounceAndShowsAfterARestart) {
    auto note = newNote(QStringLiteral("Walk"), {QStringLiteral("first line")});
    {
        EditorPaneState& pane = mount(note);
        ASSERT_TRUE(pane.isLoaded());
        EXPECT_TRUE(pane.part<EditorPaneBinding>()->restoredFromPrimaryJson());
        EXPECT_EQ(pane.paragraphs().first(), QStringLiteral("first line"));
        const int writes = int(log.written.size());
        typeAtEnd(pane, QStringLiteral(" and more"));
        advance(1s);  // the editor's poll emits the draft
        EXPECT_TRUE(store->hasPendingPrimaryJson(note->id()));
        EXPECT_EQ(stored(note->id()).first(), QStringLiteral("first line")) << "debounced, not written yet";
        advance(2s);
        ASSERT_TRUE(pumpUntil([&] { return int(log.written.size()) > writes; }));
        EXPECT_EQ(stored(note->id()).first(), QStringLiteral("first line and more"));
        EXPECT_TRUE(posts.contains(QStringLiteral("saving")));
        ASSERT_TRUE(pumpUntil([&] { return posts.contains(QStringLiteral("saved")); }));
    }
    panes.clear();
    store->clearAllPrimaryJsonCache();
    EditorPaneState& again = mount(note);
    EXPECT_EQ(again.paragraphs().first(), QStringLiteral("first line and more"));
}

// Small documents are written 800 ms after the last draft, large ones later;
// neither waits for a flush that may never come. The draft leaves the editor
// at its next poll after the typing pause, and where that poll falls depends
// on when the editor was ready: the debounce is timed from the draft.
TEST_F(EditorPaneTest, LargeDocumentsGetALongerDebounceButAreWrittenWithoutAFlush) {
    struct Case {
        int blocks;
        std::chrono::milliseconds writtenBy;
    };
    for (const Case& c : {Case{999, 800ms}, Case{1000, std::chrono::milliseconds(EditorPaneSaveChain::kLargeDocumentDebounceMs)}}) {
        SCOPED_TRACE(c.blocks);
        QStringList texts;
        for (int i = 0; i < c.blocks; ++i) texts << QStringLiteral("line %1").arg(i);
        auto note = newNote(QStringLiteral("Big"), texts);
        EditorPaneState& pane = mount(note);
        // A large note is installed once its placeholder has shown, on the
        // editor's timers.
        ASSERT_TRUE(pumpUntil([&] {
            advance(50ms);
            return editorOf(pane).editorReady();
        }));
        const int before = int(log.written.size());
        advance(3s);  // the editor settles after its load
        typeAtEnd(pane, QStringLiteral("!"));
        constexpr auto kStep = 10ms;
        for (int i = 0; i < 100 && !store->hasPendingPrimaryJson(note->id()); ++i) advance(kStep);
        ASSERT_TRUE(store->hasPendingPrimaryJson(note->id())) << "the draft reaches the store within a second";
        // The draft came less than a step ago.
        advance(c.writtenBy - kStep);
        settle();
        EXPECT_EQ(int(log.written.size()), before) << "not before the debounce";
        advance(2s);
        ASSERT_TRUE(pumpUntil([&] { return int(log.written.size()) > before; }));
        EXPECT_EQ(stored(note->id()).first(), QStringLiteral("line 0!"));
        panes.clear();
    }
}

TEST_F(EditorPaneTest, SaveChainWritesPendingEditsRenewsACachedCopyAndEmitsWhenNothingIsKnown) {
    auto note = newNote(QStringLiteral("Chain"), {QStringLiteral("text")});
    EditorPaneState& pane = mount(note);

    // Typed but not yet emitted: the chain emits the draft and writes it.
    typeAtEnd(pane, QStringLiteral(" typed"));
    runSync(pane.flushSaveChainAsync());
    EXPECT_EQ(stored(note->id()), QStringList{QStringLiteral("text typed")});
    EXPECT_FALSE(store->hasPendingPrimaryJson(note->id()));

    // Unchanged and cached: nothing is written, the cache lives on.
    const int writes = int(log.written.size());
    ASSERT_TRUE(store->isPrimaryJsonCached(note->id()));
    runSync(pane.flushSaveChainAsync());
    EXPECT_EQ(int(log.written.size()), writes);
    EXPECT_FALSE(store->hasPendingPrimaryJson(note->id()));

    // Not cached and nothing pending: the editor emits what it shows; the
    // store skips the unchanged document.
    store->clearAllPrimaryJsonCache();
    runSync(pane.flushSaveChainAsync());
    EXPECT_FALSE(store->hasPendingPrimaryJson(note->id()));
    EXPECT_EQ(stored(note->id()), QStringList{QStringLiteral("text typed")});
}

TEST_F(EditorPaneTest, CtrlSPostsSavedOnlyOnceTheNoteIsWrittenAndTheErrorWhenItFails) {
    auto note = newNote(QStringLiteral("Keys"), {QStringLiteral("abc")});
    EditorPaneState& pane = mount(note);
    typeAtEnd(pane, QStringLiteral("d"));
    advance(600ms);  // the draft is emitted and its copy stored
    ASSERT_TRUE(pumpUntil([&] { return posts.contains(QStringLiteral("saved")); }));
    signals_->post(SignalType::idle);

    bool done = false;
    auto save = [&]() -> QCoro::Task<void> {
        co_await pane.manualSave();
        done = true;
    };
    auto running = save();
    EXPECT_NE(signals_->current()->type, SignalType::saved) << "not before the write";
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_EQ(signals_->current()->type, SignalType::saved);
    EXPECT_EQ(stored(note->id()), QStringList{QStringLiteral("abcd")});
    EXPECT_GE(contentChanges, 1);

    // A write that fails reports the failure, not "saved".
    typeAtEnd(pane, QStringLiteral("e"));
    store->setRepoProvider([]() -> std::shared_ptr<EncryptedRepo> { throw enc_errors::notInitialized(); });
    signals_->post(SignalType::idle);
    runSync(pane.manualSave());
    EXPECT_EQ(signals_->current()->type, SignalType::error);
    EXPECT_TRUE(signals_->current()->message.value_or(QString()).startsWith(QStringLiteral("Save failed: ")))
        << qPrintable(signals_->current()->message.value_or(QString()));
    store->setRepoProvider({});
}

// A large note shows its top while the whole note follows on the editor's
// timers: what was typed there is written with the rest of the note when the
// pane goes or its save chain is flushed (a tab's close) before the whole came.
TEST_F(EditorPaneTest, KeysTypedIntoALargeNotesTopAreWrittenWhenThePaneClosesAtOnce) {
    QStringList texts;
    for (int i = 0; i < 1000; ++i) texts << QStringLiteral("line %1").arg(i);
    QStringList expected = texts;
    expected[0] += QStringLiteral("!");
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "pane destroyed" : "save chain flushed");
        auto note = newNote(QStringLiteral("Big"), texts);
        EditorPaneState& pane = mount(note);
        ASSERT_TRUE(editorOf(pane).loading().isLoading_) << "the top stands";
        typeAtEnd(pane, QStringLiteral("!"));
        if (destroyed) {
            panes.clear();
        } else {
            runSync(pane.flushSaveChainAsync());
            EXPECT_EQ(pane.paragraphs().size(), 1000);
        }
        ASSERT_TRUE(pumpUntil([&] { return stored(note->id()).first() == expected.first(); }));
        EXPECT_EQ(stored(note->id()), expected);
        panes.clear();
    }
}

// A large note's first frame queues steps that take the note as opened for
// what is stored. On a busy machine the whole note is in before that frame
// ends: a key typed into the top, or into the whole note before those steps
// ran, is still saved, and the note reopens with it.
TEST_F(EditorPaneTest, KeysTypedDuringALargeNotesFirstFrameAreSavedAndReopen) {
    QStringList texts;
    for (int i = 0; i < 5000; ++i) texts << QStringLiteral("line %1").arg(i);
    for (const bool wholeBeforeTheFrame : {false, true}) {
        SCOPED_TRACE(wholeBeforeTheFrame ? "the whole note came before the first frame ended" : "the first frame came first");
        auto note = newNote(QStringLiteral("Big"), texts);
        panes.push_back(std::make_unique<EditorPaneState>(argsFor(note), nullptr, timers, clock));
        EditorPaneState& pane = *panes.back();
        runSync(pane.load());
        ASSERT_TRUE(editorOf(pane).loading().isLoading_) << "the top stands";
        typeAtEnd(pane, QStringLiteral("!"));
        if (wholeBeforeTheFrame) {
            timers->advance(60ms);
            ASSERT_FALSE(editorOf(pane).loading().isLoading_);
        }
        typeAtEnd(pane, QStringLiteral("?"));
        frame(pane);
        for (int i = 0; i < 10; ++i) {
            advance(500ms);
            frame(pane);
        }
        // Closed, the pane writes what it holds.
        panes.clear();
        ASSERT_TRUE(pumpUntil([&] { return stored(note->id()).first() == QStringLiteral("line 0!?"); }))
            << "stored: " << qPrintable(stored(note->id()).first());
        store->clearAllPrimaryJsonCache();
        EditorPaneState& again = mount(note);
        ASSERT_TRUE(pumpUntil([&] {
            advance(50ms);
            return editorOf(again).editorReady();
        }));
        EXPECT_EQ(again.paragraphs().first(), QStringLiteral("line 0!?"));
        EXPECT_EQ(again.paragraphs().size(), 5000);
        panes.clear();
    }
}

TEST_F(EditorPaneTest, SwitchingWhileTypingSavesTheKeysAndTheRenameIntoTheOldNoteOnly) {
    auto a = newNote(QStringLiteral("Alpha"), {QStringLiteral("alpha")});
    auto b = newNote(QStringLiteral("Beta"), {QStringLiteral("beta")});
    EditorPaneState& pane = mount(a);
    const qint64 generation = pane.editorGeneration();
    QPointer<RichDocEditorState> oldEditor = pane.editorItem()->state();

    pane.part<EditorPaneTitle>()->setTitleText(QStringLiteral("Alpha renamed"));
    advance(500ms);
    typeAtEnd(pane, QStringLiteral(" keys"));
    advance(100ms);  // before the editor's poll emits
    pane.updateArgs(argsFor(b));
    EXPECT_EQ(pane.editorGeneration(), generation + 1);
    // The old editor, alive until its deletion runs, emits late: nothing changes.
    ASSERT_TRUE(oldEditor);
    oldEditor->drafts().emitDraftNowFromDoc(QStringLiteral("late"));
    EXPECT_FALSE(store->hasPendingPrimaryJson(b->id()));
    ASSERT_TRUE(pumpUntil([&] { return stored(a->id()) == QStringList{QStringLiteral("alpha keys")}; }));
    EXPECT_EQ(renames, QStringList{QStringLiteral("Alpha -> Alpha renamed")});
    EXPECT_EQ(a->title(), QStringLiteral("Alpha renamed"));
    EXPECT_EQ(pane.part<EditorPaneTitle>()->titleText(), QStringLiteral("Beta"));

    advance(0ms);  // the new note's restore starts after the frame
    ASSERT_TRUE(pumpUntil([&] { return pane.isLoaded(); }));
    frame(pane);
    EXPECT_EQ(pane.paragraphs().first(), QStringLiteral("beta"));
    advance(5s);
    settle();
    EXPECT_EQ(stored(b->id()), QStringList{QStringLiteral("beta")});
    EXPECT_EQ(stored(a->id()), QStringList{QStringLiteral("alpha keys")});
    EXPECT_EQ(renames.size(), 1) << "the debounce of the old title does not fire later";
}

// A document as the editor writes it: each block's "attrs" before its
// "content", and left out when empty.
Json inEditorForm(const Json& doc) {
    Json out = doc;
    for (auto& [id, block] : out["blocks"].items()) {
        Json b = Json::object();
        b["id"] = block["id"];
        b["type"] = block["type"];
        if (block.contains("attrs") && !block["attrs"].empty()) b["attrs"] = block["attrs"];
        b["content"] = block["content"];
        block = std::move(b);
    }
    return out;
}

QByteArray fileBytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Which document the editor starts from.
TEST_F(EditorPaneTest, RestorePrefersTheNewerOfStoredDocumentAndDraftCopy) {
    struct Case {
        const char* what;
        bool storedDoc;
        std::optional<qint64> copyAgeMs;  // copy written this long after (+) or before (-) the stored one
        QString shown;
        bool resaved;
        bool copyRepeatsStored = false;
    };
    const std::vector<Case> cases{
        {"stored only", true, std::nullopt, QStringLiteral("stored"), false},
        {"copy newer than stored", true, 5000, QStringLiteral("copy"), true},
        {"copy older than stored", true, -5000, QStringLiteral("stored"), false},
        {"copy without stored document", false, 0, QStringLiteral("copy"), false},
        // Written while the note was open and unedited, then the app was killed.
        {"copy newer, of the stored blocks", true, 5000, QStringLiteral("stored"), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto note = newNote(QStringLiteral("R"), c.storedDoc ? QStringList{QStringLiteral("stored")} : QStringList{});
        if (!c.storedDoc) dropStoredDocument(note);
        if (c.copyAgeMs) {
            clock->advanceMs(*c.copyAgeMs);
            Json draft = Json::object();
            draft["format"] = "qvnote.draft";
            draft["schema_version"] = 1;
            draft["payload_kind"] = "blocks_v1_sub";
            draft["doc"] = c.copyRepeatsStored ? inEditorForm((*runSync(repo->readPrimaryJson(note->id())))["doc"])
                                               : paragraphsDoc({QStringLiteral("copy")}, QStringLiteral("c"));
            runSync(store->saveDraftPayloadJson(note, json::dumpString(draft), true));
            runSync(draftWrites->flushAll());
            clock->advanceMs(-*c.copyAgeMs);
        }
        if (c.storedDoc && c.copyAgeMs && *c.copyAgeMs < 0) {
            // The stored document was written after the copy.
            store->savePrimaryJsonDebounced(paragraphsDoc({QStringLiteral("stored")}, QStringLiteral("s")), note, note->id());
            runSync(store->flushPrimaryJson(note->id()));
            store->clearAllPrimaryJsonCache();
        }
        // As at the next start, the store knows nothing of its last write.
        if (c.copyRepeatsStored) store->cleanupDebounceState(note->id());
        const QString storedFile = path(QStringLiteral("notes/") + note->id() + QStringLiteral(".json.enc"));
        const QByteArray storedBefore = fileBytes(storedFile);
        const int writes = int(log.written.size());
        EditorPaneState& pane = mount(note);
        EXPECT_EQ(pane.paragraphs().value(0), c.shown) << qPrintable(pane.paragraphs().join(QLatin1Char('|')));
        settle();
        ASSERT_TRUE(pumpUntil([&] { return !c.resaved || int(log.written.size()) > writes; }));
        if (c.resaved) {
            EXPECT_EQ(stored(note->id()), QStringList{QStringLiteral("copy")});
        }
        if (c.copyRepeatsStored) {
            // The store's debounce runs on real time.
            advance(5s);
            EXPECT_FALSE(pumpUntil([&] { return int(log.written.size()) > writes; }, 2000))
                << "an unedited note is not saved again";
            EXPECT_EQ(fileBytes(storedFile), storedBefore);
            EXPECT_FALSE(QFile::exists(store->draftFileForNote(*note))) << "the stale copy is dropped";
        }
        panes.clear();
        clock->advanceMs(10'000);
    }
}

// What the editor emits of a note it only shows (after its header is rebuilt,
// say) is the stored document in its own form: nothing is drafted nor saved.
TEST_F(EditorPaneTest, ADraftOfTheUneditedNoteIsNeitherCopiedNorSaved) {
    const IndexRecord rec = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Weekly")));
    auto note = std::make_shared<NoteEntry>(repo->layout().noteFile(rec.id, QStringLiteral(".md.enc")),
                                            NoteMeta(QStringLiteral("Weekly")), QString());
    // As the note store writes a new note: "content" before "attrs", empty attrs kept.
    Json doc = Json::object();
    doc["root"] = Json::array();
    doc["blocks"] = Json::object();
    auto add = [&doc](const QString& id, const QString& type, const QString& text, Json attrs) {
        doc["root"].push_back(json::toStd(id));
        doc["blocks"][json::toStd(id)] = primary_note::textBlock(id, type, text, std::move(attrs));
    };
    add(QStringLiteral("h"), QStringLiteral("heading"), QStringLiteral("Weekly review"), Json{{"level", 1}});
    add(QStringLiteral("t"), QStringLiteral("todo_item"), QStringLiteral("follow up"), Json{{"checked", false}, {"indent", 0}});
    add(QStringLiteral("p"), QStringLiteral("paragraph"), QStringLiteral("prose"), Json::object());
    store->savePrimaryJsonDebounced(doc, note, rec.id);
    runSync(store->flushPrimaryJson(rec.id));
    store->clearAllPrimaryJsonCache();
    const QString storedFile = path(QStringLiteral("notes/") + rec.id + QStringLiteral(".json.enc"));
    const QByteArray storedBefore = fileBytes(storedFile);
    const int writes = int(log.written.size());

    EditorPaneState& pane = mount(note);
    editorOf(pane).drafts().emitDraftNowFromDoc(QStringLiteral("header"));
    advance(5s);
    runSync(pane.flushSaveChainAsync());
    runSync(draftWrites->flushAll());
    EXPECT_FALSE(QFile::exists(store->draftFileForNote(*note)));
    EXPECT_EQ(int(log.written.size()), writes);
    EXPECT_EQ(fileBytes(storedFile), storedBefore);

    // An edit after it is drafted and saved as ever.
    typeAtEnd(pane, QStringLiteral("!"));
    advance(1s);
    runSync(pane.flushSaveChainAsync());
    runSync(draftWrites->flushAll());
    EXPECT_TRUE(QFile::exists(store->draftFileForNote(*note)));
    EXPECT_EQ(stored(rec.id).first(), QStringLiteral("Weekly review!"));
}

// A note the store has only read since the vault opened: a letter typed and
// taken back (or an edit undone) with the editor's draft tick between them
// hands the store the note as stored, in the editor's own member order.
// Nothing is written: the file, its change time and the notes' order by it
// stay as they were. An edit that stays is written as ever.
TEST_F(EditorPaneTest, AnEditTakenBackAfterItsDraftLeavesANoteOnlyReadAsStored) {
    struct Case {
        const char* what;
        std::function<void(EditorPaneState&)> takeBack;
    };
    const std::vector<Case> cases{
        {"erased",
         [this](EditorPaneState& pane) {
             using namespace docedit;
             RichDocEditorState& s = editorOf(pane);
             for (const NodePtr& n : s.document()->nodes()) {
                 if (const TextNode* t = asText(n)) {
                     const int end = int(t->text().length());
                     s.editor()->execute(request<DeleteContentRequest>(
                         DocumentRange{DocumentPosition::text(n->id(), end - 1), DocumentPosition::text(n->id(), end)}));
                     s.drafts().noteUserInput();
                     return;
                 }
             }
         }},
        // The tick after an undo waits out its half-second cooldown; the
        // draft it then emits is sent at once here.
        {"undone",
         [this](EditorPaneState& pane) {
             editorOf(pane).undo().undoWys();
             frame(pane);
             editorOf(pane).drafts().emitDraftNowFromDoc(QStringLiteral("undo"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto older = newNote(QStringLiteral("Older"), {QStringLiteral("walk")});
        clock->advanceMs(60'000);
        auto newer = newNote(QStringLiteral("Newer"), {QStringLiteral("run")});
        store->clearAllDebounceMetadata();  // as a vault opened: nothing written in this run
        const QString file = QStringLiteral("notes/") + older->id() + QStringLiteral(".json.enc");
        const QByteArray before = read(file);
        const qint64 changed = repo->recordCopy(older->id())->updated;
        auto order = [&] {
            const qint64 a = repo->recordCopy(older->id())->updated;
            const qint64 b = repo->recordCopy(newer->id())->updated;
            return a > b ? QStringList{older->id(), newer->id()} : QStringList{newer->id(), older->id()};
        };
        ASSERT_EQ(order(), (QStringList{newer->id(), older->id()}));
        clock->advanceMs(60'000);

        EditorPaneState& pane = mount(older);
        ASSERT_TRUE(pane.part<EditorPaneBinding>()->restoredFromPrimaryJson());
        const int writes = int(log.written.size());
        auto pendingText = [&] {
            const NoteService::PrimaryJsonPending* p = store->pendingPrimaryJson(older->id());
            if (!p) return QStringLiteral("<none>");
            const Json& doc = p->doc.is_null() && p->sharedDoc ? *p->sharedDoc : p->doc;
            return textsOf(doc).value(0);
        };
        typeAtEnd(pane, QStringLiteral("x"));
        advance(150ms);  // one draft tick
        ASSERT_EQ(pendingText(), QStringLiteral("walkx")) << "the letter's draft reached the store";
        c.takeBack(pane);
        // Draft ticks (an undo's comes after its half-second cooldown), all
        // before the letter's own save falls due.
        for (int i = 0; i < 6 && pendingText() != QStringLiteral("walk"); ++i) {
            frame(pane);
            advance(100ms);
        }
        ASSERT_EQ(pendingText(), QStringLiteral("walk")) << "the draft taken back reached the store";
        EXPECT_EQ(int(log.written.size()), writes);
        advance(3s);
        runSync(store->flushAllPrimaryJson());
        EXPECT_FALSE(store->hasPendingPrimaryJson(older->id()));
        EXPECT_EQ(int(log.written.size()), writes);
        EXPECT_EQ(read(file), before);
        EXPECT_EQ(repo->recordCopy(older->id())->updated, changed);
        EXPECT_EQ(order(), (QStringList{newer->id(), older->id()}));

        typeAtEnd(pane, QStringLiteral("s"));
        advance(3s);
        ASSERT_TRUE(pumpUntil([&] { return int(log.written.size()) > writes; }));
        EXPECT_EQ(stored(older->id()).first(), QStringLiteral("walks"));
        EXPECT_EQ(order(), (QStringList{older->id(), newer->id()}));
        panes.clear();
        settle();
    }
}

// The draft's blocks against the stored ones, as the editor reads both.
TEST(EditorPaneDraftRepeatsStored, KeyOrderAndEmptyPartsAreNoEdit) {
    auto block = [](const char* id, const char* type, const char* text, Json attrs) {
        return primary_note::textBlock(QString::fromLatin1(id), QString::fromLatin1(type), QString::fromLatin1(text),
                                       std::move(attrs));
    };
    auto docOf = [](const std::vector<Json>& blocks) {
        Json d = Json::object();
        d["root"] = Json::array();
        d["blocks"] = Json::object();
        for (const Json& b : blocks) {
            d["root"].push_back(b["id"]);
            d["blocks"][b["id"].get<std::string>()] = b;
        }
        return d;
    };
    const Json stored = docOf({block("h", "heading", "Title", Json{{"level", 1}}), block("p", "paragraph", "prose", Json::object()),
                               block("l", "bullet_item", "last", Json{{"indent", 0}})});
    auto edited = [&](const std::function<void(Json&)>& change) {
        Json d = inEditorForm(stored);
        change(d);
        return d;
    };
    struct Case {
        const char* what;
        Json draft;
        bool repeats;
    };
    const std::vector<Case> cases{
        {"the same text", stored, true},
        {"attrs before content, empty attrs left out", inEditorForm(stored), true},
        {"empty spans left out", edited([](Json& d) { d["blocks"]["p"]["content"].erase("spans"); }), true},
        {"keys of the content in another order", edited([](Json& d) {
             d["blocks"]["h"]["content"] = Json{{"spans", Json::array()}, {"text", "Title"}};
         }), true},
        {"an empty paragraph after the last block", edited([&](Json& d) {
             d["root"].push_back("e");
             d["blocks"]["e"] = block("e", "paragraph", "", Json::object());
         }), true},
        {"other text", edited([](Json& d) { d["blocks"]["p"]["content"]["text"] = "prose!"; }), false},
        {"another attribute", edited([](Json& d) { d["blocks"]["h"]["attrs"]["level"] = 2; }), false},
        {"an attribute more", edited([](Json& d) { d["blocks"]["p"]["attrs"] = Json{{"align", "center"}}; }), false},
        {"a span", edited([](Json& d) {
             d["blocks"]["p"]["content"]["spans"] = Json::array({Json{{"start", 0}, {"end", 2}, {"bold", true}}});
         }), false},
        {"blocks in another order", edited([](Json& d) { std::swap(d["root"][0], d["root"][1]); }), false},
        {"a paragraph with text after the last block", edited([&](Json& d) {
             d["root"].push_back("e");
             d["blocks"]["e"] = block("e", "paragraph", "more", Json::object());
         }), false},
        {"a block less", edited([](Json& d) {
             d["root"].erase(d["root"].size() - 1);
             d["blocks"].erase("l");
         }), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EditorPaneSaveChain::draftRepeatsStored(c.draft, stored), c.repeats) << c.what;
    }
}

TEST_F(EditorPaneTest, ANoteWithoutStoredDocumentGetsOneFromTheFirstDraft) {
    auto note = newNote(QStringLiteral("Fresh"));
    dropStoredDocument(note);
    EditorPaneState& pane = mount(note);
    EXPECT_TRUE(pane.isLoaded());
    ASSERT_TRUE(pumpUntil([&] { return store->primaryJsonExists(note->id()); }));
    EXPECT_FALSE(pane.part<EditorPaneBinding>()->primaryJsonMissing());
    EXPECT_EQ(stored(note->id()), QStringList{QString()});
}

TEST_F(EditorPaneTest, AStoredDocumentThatCannotBeReadIsNeverSavedOver) {
    auto note = newNote(QStringLiteral("Torn"), {QStringLiteral("kept")});
    const QString file = path(QStringLiteral("notes/") + note->id() + QStringLiteral(".json.enc"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("half a sealed file");
    f.close();
    store->clearAllPrimaryJsonCache();
    EditorPaneArgs args = argsFor(note);
    QStringList snacks;
    args.showSnack = [&snacks](const QString& text) { snacks << text; };
    panes.push_back(std::make_unique<EditorPaneState>(std::move(args), nullptr, timers, clock));
    EditorPaneState& pane = *panes.back();
    runSync(pane.load());
    frame(pane);
    EXPECT_TRUE(pane.part<EditorPaneBinding>()->primaryUnreadable());
    typeAtEnd(pane, QStringLiteral("typed over"));
    advance(std::chrono::seconds(5));
    runSync(pane.flushSaveChainAsync());
    panes.clear();
    settle();
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), QByteArray("half a sealed file")) << "the torn file waits for the integrity check";
    ASSERT_EQ(snacks.size(), 1) << "told once";
    EXPECT_TRUE(snacks[0].startsWith(QStringLiteral("This note could not be read")));
}

TEST_F(EditorPaneTest, InputMethodDefenceRunsTheChainAtMostEveryFiveSeconds) {
    auto note = newNote(QStringLiteral("Ime"), {QStringLiteral("x")});
    EditorPaneState& pane = mount(note);
    // A run of the chain emits what was typed: nothing stays unsaved.
    auto runsAfter = [&](const QString& typed) {
        typeAtEnd(pane, typed);
        EXPECT_TRUE(pane.hasUnsavedEdits());
        pane.part<EditorPaneSaveChain>()->onImeCorruptionDetected();
        return !pane.hasUnsavedEdits();
    };
    EXPECT_TRUE(runsAfter(QStringLiteral("1")));
    EXPECT_TRUE(pumpUntil([&] { return stored(note->id()) == QStringList{QStringLiteral("x1")}; }));
    clock->advanceMs(4999);
    EXPECT_FALSE(runsAfter(QStringLiteral("2"))) << "4,999 ms after the last run";
    clock->advanceMs(1);
    EXPECT_TRUE(runsAfter(QStringLiteral("3")));

    // Without an open vault (a sub-window) nothing runs.
    EncryptedRepo::setCurrent(nullptr);
    clock->advanceMs(10'000);
    EXPECT_FALSE(runsAfter(QStringLiteral("4")));
    EncryptedRepo::setCurrent(repo);
}

// An embed and a drawing stored with their attributes only (no "content")
// are still in the note after the first edit writes it again.
TEST_F(EditorPaneTest, BlocksStoredWithoutContentSurviveTheNextSave) {
    auto note = newNote(QStringLiteral("Kept"));
    Json doc = paragraphsDoc({QStringLiteral("first")});
    doc["blocks"]["e"] = Json{{"id", "e"}, {"type", "embed"}, {"attrs", Json{{"target", "Other note"}}}};
    doc["blocks"]["ink"] = Json{{"id", "ink"}, {"type", "ink_canvas"}, {"attrs", Json{{"width", 640.0}, {"stroke_blob_id", "strokes-1"}}}};
    doc["root"].push_back("e");
    doc["root"].push_back("ink");
    store->savePrimaryJsonDebounced(doc, note, note->id());
    runSync(store->flushPrimaryJson(note->id()));
    store->clearAllPrimaryJsonCache();
    EditorPaneState& pane = mount(note);
    typeAtEnd(pane, QStringLiteral("!"));
    advance(1s);  // the editor's poll emits the draft
    advance(2s);
    runSync(store->flushAllPrimaryJson());
    const std::optional<Json> after = runSync(repo->readPrimaryJson(note->id()));
    ASSERT_TRUE(after);
    const Json& blocks = (*after)["doc"]["blocks"];
    ASSERT_EQ(textsOf((*after)["doc"]).value(0), QStringLiteral("first!")) << "the edit was written";
    ASSERT_TRUE(blocks.contains("e")) << json::dump((*after)["doc"]["root"]).toStdString();
    EXPECT_EQ(blocks["e"]["attrs"]["target"], "Other note");
    ASSERT_TRUE(blocks.contains("ink"));
    EXPECT_EQ(blocks["ink"]["attrs"]["stroke_blob_id"], "strokes-1");
}

}  // namespace editor_pane_save_chain_test
