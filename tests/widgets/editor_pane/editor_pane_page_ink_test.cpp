// The note's side of page ink (blob id and anchors reaching the stored note,
// undo in pen mode), the geometry an export records, and what the
// decoration overlay is handed.
#include "editor_pane_fixture.h"

#include "models/ink/ink_test_values.h"
#include "support/ink_memory_vault.h"
#include "widgets/page_ink/page_ink_layer.h"

#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/editor_pane/editor_pane_page.h"
#include "widgets/editor_pane/editor_pane_pen.h"
#include "widgets/editor_pane/editor_pane_decorations.h"

namespace editor_pane_page_ink_test {

using namespace editor_pane_test;

class EditorPanePageInkTest : public EditorPaneTest {
protected:
    std::optional<Json> storedMeta(const QString& id) {
        const std::optional<Json> doc = runSync(repo->readPrimaryJson(id));
        if (!doc || !doc->contains("meta")) return std::nullopt;
        return (*doc)["meta"];
    }
};

TEST_F(EditorPanePageInkTest, BlobIdAndAnchorsReachTheStoredNoteAndAnUnchangedIdSavesNothing) {
    auto note = newNote(QStringLiteral("Ink"), {QStringLiteral("text")});
    EditorPaneState& pane = mount(note);
    pane.part<EditorPanePen>()->onPageInkBlobIdAssigned(QStringLiteral("blob-1"));
    ASSERT_TRUE(pumpUntil([&] {
        settle();
        advance(1s);
        const auto meta = storedMeta(note->id());
        return meta && meta->value("page_ink_blob_id", std::string()) == "blob-1";
    }));
    EXPECT_EQ(pane.part<EditorPanePen>()->pageInkBlobId(), QStringLiteral("blob-1"));
    // Every write of the first id landed (on a loaded machine one could land
    // after a bounded settle and count against the second).
    const auto landed = [&] {
        advance(5s);
        runSync(store->flushAllPrimaryJson());
        settle();
        return int(log.written.size());
    };
    const int writes = landed();
    pane.part<EditorPanePen>()->onPageInkBlobIdAssigned(QStringLiteral("blob-1"));
    EXPECT_EQ(landed(), writes) << "the same id again";

    PageInkAnchors anchors;
    anchors.insert(7, PageInkAnchor{QStringLiteral("p0"), 12.5});
    pane.part<EditorPanePen>()->onPageInkAnchorsChanged(anchors);
    EXPECT_EQ(pane.part<EditorPanePen>()->pageInkAnchors(), anchors);
    ASSERT_TRUE(pumpUntil([&] {
        advance(1s);
        const auto meta = storedMeta(note->id());
        return meta && meta->contains("page_ink_anchors") &&
               decodePageInkAnchors((*meta)["page_ink_anchors"]) == anchors;
    }));
}

// In pen mode undo and redo are the ink's, and so is the undo state the
// editor shows; out of it the text's own history answers.
TEST_F(EditorPanePageInkTest, PenModeRoutesUndoToTheInk) {
    auto note = newNote(QStringLiteral("Pen"), {QStringLiteral("text")});
    EditorPaneState& pane = mount(note);
    ASSERT_TRUE(pane.part<EditorPanePen>()->isPenAvailable());
    const RichDocEditorParams& params = editorOf(pane).params();
    ASSERT_TRUE(params.interceptUndo && params.externalUndoState);

    EXPECT_FALSE(params.interceptUndo()) << "text mode: the editor undoes";
    EXPECT_FALSE(params.externalUndoState().has_value());

    QStringList steps;
    int inkSteps = 1;
    pane.part<EditorPanePen>()->setPenMode(true);
    EXPECT_EQ(params.externalUndoState(), (WysUndoState{false, false})) << "no layer attached";
    pane.part<EditorPanePen>()->pageInkUndo().attach({[&] { return inkSteps > 0; }, [&] { return inkSteps < 1; },
                               [&] { steps << QStringLiteral("undo"); --inkSteps; },
                               [&] { steps << QStringLiteral("redo"); ++inkSteps; }});
    EXPECT_EQ(params.externalUndoState(), (WysUndoState{true, false}));
    typeAtEnd(pane, QStringLiteral(" typed"));
    EXPECT_TRUE(params.interceptUndo());
    EXPECT_TRUE(params.interceptUndo()) << "nothing left: still not the text's";
    EXPECT_TRUE(params.interceptRedo());
    EXPECT_EQ(steps, (QStringList{QStringLiteral("undo"), QStringLiteral("redo")}));
    EXPECT_EQ(pane.paragraphs().first(), QStringLiteral("text typed"));

    pane.part<EditorPanePen>()->setPenMode(false);
    EXPECT_FALSE(params.interceptUndo());
    EXPECT_FALSE(params.externalUndoState().has_value());
}

TEST_F(EditorPanePageInkTest, AnExportRecordsTheContentOffsetsAndInFixedPageModeTheSheet) {
    struct Case {
        const char* mode;
        double windowWidth;
        double left;
        double top;
        bool sheet;
    };
    const Case cases[] = {{"flow", 500, 14, 20, false},
                          {"flow", 700, 28, 20, false},
                          {"flow", 1200, 60, 20, false},
                          {"fixed", 1200, 25 * 96 / 25.4, 20 * 96 / 25.4, true}};
    auto note = newNote(QStringLiteral("Export"), {QStringLiteral("text")});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.windowWidth));
        EditorPaneArgs a = argsFor(note);
        a.settings.pageSizeMode = QString::fromLatin1(c.mode);
        a.settings.pagePaperPreset = QStringLiteral("A4");
        a.settings.pageMarginLeftMm = 25;
        a.settings.pageMarginTopMm = 20;
        EditorPaneState pane(std::move(a), nullptr, timers, clock);
        pane.setWindowWidth(c.windowWidth);
        const Json meta = pane.part<EditorPanePage>()->exportEditorMetadata();
        EXPECT_NEAR(meta.value("_export_editor_margin_left_px", -1.0), c.left, 1e-9);
        EXPECT_NEAR(meta.value("_export_editor_margin_top_px", -1.0), c.top, 1e-9);
        EXPECT_EQ(meta.contains("_export_editor_page_w_px"), c.sheet);
        EXPECT_EQ(meta.contains("_export_editor_page_h_px"), c.sheet);
        if (c.sheet) {
            EXPECT_NEAR(meta.value("_export_editor_page_w_px", 0.0), 210 * 96 / 25.4, 1e-9);
            EXPECT_NEAR(meta.value("_export_editor_page_h_px", 0.0), 297 * 96 / 25.4, 1e-9);
        }
    }
}

TEST_F(EditorPanePageInkTest, TheDecorationOverlayGetsTheNotesDecorationsAndItsIdOnlyForStoredDocuments) {
    auto stored = newNote(QStringLiteral("Stickers"), {QStringLiteral("text")});
    Decoration d;
    d.id = QStringLiteral("d1");
    d.resourceId = QStringLiteral("star");
    stored->meta().decorations = QList<Decoration>{d};
    EditorPaneArgs a = argsFor(stored);
    a.settings.editorFontSize = 33;
    a.paperColorHex = QStringLiteral("#FFFDF7");
    EditorPaneState pane(std::move(a), nullptr, timers, clock);
    const DecorationLayerInputs in = pane.part<EditorPaneDecorations>()->decorationLayerInputs();
    EXPECT_EQ(in.decorations, QList<Decoration>{d});
    EXPECT_DOUBLE_EQ(in.scale, 2.0);
    EXPECT_EQ(in.noteId, stored->id());
    EXPECT_EQ(in.paperColorHex, QStringLiteral("#FFFDF7"));
    EXPECT_TRUE(pane.part<EditorPaneDecorations>()->showsDecorations());
    stored->meta().styleOverride = NoteStyleOverride{};
    stored->meta().styleOverride->showDecorations = false;
    EXPECT_FALSE(pane.part<EditorPaneDecorations>()->showsDecorations());

    auto legacy = std::make_shared<NoteEntry>(path(QStringLiteral("notes/old.md")), NoteMeta(QStringLiteral("Old")),
                                              QStringLiteral("text"));
    EditorPaneState old(argsFor(legacy), nullptr, timers, clock);
    EXPECT_TRUE(old.part<EditorPaneDecorations>()->decorationLayerInputs().noteId.isEmpty());
    EXPECT_TRUE(old.part<EditorPaneDecorations>()->decorationLayerInputs().decorations.isEmpty());
}

// A note stored with page ink, opened again as from the library (the entry
// knows only the index's fields): the pane knows the ink, and an edit keeps
// it in the stored note.
TEST_F(EditorPanePageInkTest, StoredPageInkIsKnownOnOpeningAndSurvivesTheNextEdit) {
    auto note = newNote(QStringLiteral("Inked"), {QStringLiteral("text")});
    std::optional<Json> doc = runSync(repo->readPrimaryJson(note->id()));
    ASSERT_TRUE(doc);
    PageInkAnchors anchors;
    anchors.insert(7, PageInkAnchor{QStringLiteral("p0"), 12.5});
    (*doc)["meta"]["page_ink_blob_id"] = "ink.bin";
    (*doc)["meta"]["page_ink_anchors"] = encodePageInkAnchors(anchors);
    runSync(repo->writePrimaryJson(note->id(), *doc));
    store->clearAllPrimaryJsonCache();

    EditorPaneState& pane = mount(note);
    EXPECT_EQ(pane.part<EditorPanePen>()->pageInkBlobId(), QStringLiteral("ink.bin"));
    EXPECT_EQ(pane.part<EditorPanePen>()->pageInkAnchors(), anchors);
    typeAtEnd(pane, QStringLiteral(" more"));
    ASSERT_TRUE(pumpUntil([&] {
        advance(1s);
        runSync(store->flushAllPrimaryJson());
        const auto meta = storedMeta(note->id());
        const std::optional<Json> stored = runSync(repo->readPrimaryJson(note->id()));
        return stored && json::dumpString(*stored).contains(QStringLiteral("text more"));
    }));
    const auto meta = storedMeta(note->id());
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->value("page_ink_blob_id", std::string()), "ink.bin");
    ASSERT_TRUE(meta->contains("page_ink_anchors"));
    EXPECT_EQ(decodePageInkAnchors((*meta)["page_ink_anchors"]), anchors);
}

// The ink layer may stand on the pane before the stored note has been read
// (a slow start): it takes no strokes meanwhile, and the blob id read with
// the note still reaches it, so it shows the strokes and goes on writing to
// that blob, not to a new one.
TEST_F(EditorPanePageInkTest, AnInkLayerAttachedBeforeTheNoteIsReadShowsTheStoredStrokes) {
    ink_memory_vault::Vault inkVault;
    InkStrokeStore inkStore{inkVault.vault(), inkVault.timers->clock(), inkVault.timers};
    InkStrokeStore::setInstanceForTests(&inkStore);
    const auto restore = qScopeGuard([] { InkStrokeStore::setInstanceForTests(nullptr); });

    auto note = newNote(QStringLiteral("Inked"), {QStringLiteral("text")});
    std::optional<Json> doc = runSync(repo->readPrimaryJson(note->id()));
    ASSERT_TRUE(doc);
    (*doc)["meta"]["page_ink_blob_id"] = "res_ink_stored";
    runSync(repo->writePrimaryJson(note->id(), *doc));
    store->clearAllPrimaryJsonCache();
    inkVault.files.insert(note->id() + QStringLiteral("/res_ink_stored"),
                          encodeStrokeBlob({ink_test::line(1), ink_test::line(2, 3, 40)}));

    panes.push_back(std::make_unique<EditorPaneState>(argsFor(note), nullptr, timers, clock));
    EditorPaneState& pane = *panes.back();
    PageInkLayer layer;
    layer.setStore(&inkStore);
    layer.setPen(pane.part<EditorPanePen>());
    ASSERT_TRUE(pumpUntil([&] {
        settle();
        return layer.phaseName() == QStringLiteral("ready");
    }));
    ASSERT_EQ(layer.strokeCount(), 0) << "nothing known of the ink before the note is read";
    pane.part<EditorPanePen>()->setPenMode(true);
    EXPECT_FALSE(layer.inputOn()) << "no strokes taken before the note's ink is known";

    runSync(pane.load());
    frame(pane);
    ASSERT_TRUE(pumpUntil([&] {
        settle();
        return layer.strokeCount() == 2;
    })) << "the layer shows " << layer.strokeCount() << " strokes, phase " << layer.phaseName().toStdString();
    EXPECT_EQ(layer.state().blobId(), QStringLiteral("res_ink_stored"));
    EXPECT_TRUE(layer.inputOn());
    layer.state().clearAll();
    layer.state().undoInk();
    runSync(inkStore.flushAll());
    EXPECT_EQ(inkVault.strokesOf(note->id(), QStringLiteral("res_ink_stored")).size(), 2);
    EXPECT_EQ(inkVault.files.size(), 1) << "no second blob";
    EXPECT_EQ(pane.part<EditorPanePen>()->pageInkBlobId(), QStringLiteral("res_ink_stored"));
}

// Another device (through sync) or another writer changes the open note's
// stored document, page ink and header fields included. The pane takes the
// incoming fields, and the layer shows the incoming ink beside its own, so
// the next stroke and the next save lose neither side's handwriting.
TEST_F(EditorPanePageInkTest, AnOutsideChangeOfTheNotesInkKeepsBothSidesStrokesAndItsOtherFields) {
    struct Case {
        const char* name;
        int localStrokes;          // in the blob the pane opened with
        const char* incomingBlob;  // null: the other version has no ink
        int incomingStrokes;       // in the incoming blob as the outside writer left it
        int shownAfter;
        const char* keptBlob;  // the one the note names afterwards
    };
    const Case cases[] = {
        {"other blob, layer holds strokes", 1, "res_ink_remote", 2, 3, "res_ink_remote"},
        {"other blob, layer empty", 0, "res_ink_remote", 2, 2, "res_ink_remote"},
        {"same blob rewritten", 1, "res_ink_local", 3, 3, "res_ink_local"},
        {"no ink in the other version", 1, nullptr, 0, 1, "res_ink_local"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ink_memory_vault::Vault inkVault;
        InkStrokeStore inkStore{inkVault.vault(), inkVault.timers->clock(), inkVault.timers};
        InkStrokeStore::setInstanceForTests(&inkStore);
        const auto restore = qScopeGuard([] { InkStrokeStore::setInstanceForTests(nullptr); });

        auto note = newNote(QStringLiteral("Shared"), {QStringLiteral("text")});
        const QString id = note->id();
        {
            std::optional<Json> doc = runSync(repo->readPrimaryJson(id));
            ASSERT_TRUE(doc);
            (*doc)["meta"]["subtitle"] = "mine";
            (*doc)["meta"]["drop_cap_enabled"] = true;
            if (c.localStrokes > 0) {
                (*doc)["meta"]["page_ink_blob_id"] = "res_ink_local";
                inkVault.files.insert(id + QStringLiteral("/res_ink_local"), encodeStrokeBlob({ink_test::line(1)}));
            }
            runSync(repo->writePrimaryJson(id, *doc));
            store->clearAllPrimaryJsonCache();
        }
        EditorPaneState& pane = mount(note);
        PageInkLayer layer;
        layer.setStore(&inkStore);
        layer.setPen(pane.part<EditorPanePen>());
        ASSERT_TRUE(pumpUntil([&] {
            settle();
            return layer.phaseName() == QStringLiteral("ready") && layer.strokeCount() == c.localStrokes;
        }));

        // The other side's version, as a sync round or the Agent API leaves it.
        runSync(inkStore.flushAll());
        runSync(store->yieldNoteToOutsideWriter(id));
        std::optional<Json> incoming = runSync(repo->readPrimaryJson(id));
        ASSERT_TRUE(incoming);
        QList<InkStroke> theirs;
        for (int i = 0; i < c.incomingStrokes; ++i) theirs << ink_test::line(i + 1, 3, 100.0 * (i + 1));
        Json& theirMeta = (*incoming)["meta"];
        theirMeta.erase("subtitle");
        theirMeta.erase("drop_cap_enabled");
        theirMeta.erase("page_ink_blob_id");
        theirMeta["page_zoom"] = 1.5;
        if (c.incomingBlob) {
            PageInkAnchors theirAnchors;
            theirAnchors.insert(1, PageInkAnchor{QStringLiteral("p0"), 4.0});
            theirMeta["page_ink_blob_id"] = c.incomingBlob;
            theirMeta["page_ink_anchors"] = encodePageInkAnchors(theirAnchors);
            inkVault.files.insert(id + u'/' + QString::fromLatin1(c.incomingBlob), encodeStrokeBlob(theirs));
        }
        runSync(repo->writePrimaryJson(id, *incoming));
        runSync(store->adoptOutsideWrite(id));

        ASSERT_TRUE(pumpUntil([&] {
            settle();
            return layer.phaseName() == QStringLiteral("ready") && layer.strokeCount() == c.shownAfter;
        })) << "the layer shows " << layer.strokeCount() << " strokes, phase " << layer.phaseName().toStdString();
        EXPECT_EQ(layer.state().blobId(), QString::fromLatin1(c.keptBlob));
        EXPECT_EQ(pane.part<EditorPanePen>()->pageInkBlobId(), QString::fromLatin1(c.keptBlob));

        // The next stroke and the next save.
        layer.state().commitStroke(ink_test::line(50, 3, 900));
        typeAtEnd(pane, QStringLiteral(" more"));
        runSync(inkStore.flushAll());
        ASSERT_TRUE(pumpUntil([&] {
            advance(1s);
            runSync(store->flushAllPrimaryJson());
            const std::optional<Json> stored = runSync(repo->readPrimaryJson(id));
            return stored && json::dumpString(*stored).contains(QStringLiteral("text more"));
        }));
        const auto meta = storedMeta(id);
        ASSERT_TRUE(meta);
        EXPECT_EQ(meta->value("page_ink_blob_id", std::string()), c.keptBlob);
        EXPECT_FALSE(meta->contains("subtitle")) << "removed by the other writer";
        EXPECT_FALSE(meta->contains("drop_cap_enabled"));
        EXPECT_EQ(meta->value("page_zoom", 0.0), 1.5);
        const QList<InkStroke> kept = inkVault.strokesOf(id, QString::fromLatin1(c.keptBlob));
        EXPECT_EQ(kept.size(), c.shownAfter + 1) << "both sides' strokes and the new one in the note's blob";
        QSet<qint64> ids;
        for (const InkStroke& s : kept) ids.insert(s.id);
        EXPECT_EQ(ids.size(), kept.size()) << "every stroke keeps an id of its own";
        if (c.incomingBlob) {
            ASSERT_TRUE(meta->contains("page_ink_anchors"));
            EXPECT_EQ(decodePageInkAnchors((*meta)["page_ink_anchors"]).value(1).block, QStringLiteral("p0"))
                << "the incoming anchors are kept";
        }
        panes.clear();
    }
}

}  // namespace editor_pane_page_ink_test
