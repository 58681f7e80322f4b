// The pane's side of a note's decorations, on a laid-out pane over a real
// vault: every edit the layer reports, one undo step per gesture, adding
// from the catalogue under the note's limit and its style's density,
// pasting, replacement from outside and the repair after loading.
#include "editor_pane_view_fixture.h"
#include "widgets/editor_pane/editor_pane_ai.h"

#include "core/decoration/decoration_clipboard.h"
#include "core/sticker/material_library_service.h"
#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/vault_blob_store.h"
#include "support/image_bytes.h"
#include "models/decoration.h"
#include "platform/clipboard.h"
#include "support/json_text.h"
#include "widgets/ai/chat/ai_chat_controller.h"
#include "widgets/editor_pane/editor_pane_decorations.h"
#include "widgets/rich_doc_editor/rich_doc_editor_undo.h"

namespace editor_pane_decorations_test {

using namespace editor_pane_test;

Decoration sticker(const QString& id, DecorationAnchor anchor) {
    Decoration d;
    d.id = id;
    d.resourceId = QStringLiteral("sticker-star");
    d.anchor = std::move(anchor);
    return d;
}

DecorationAnchor after(const QString& block, double dx, double dy) {
    return DecorationAnchor{block, AnchorRelation::after, dx, dy};
}

class EditorPaneDecorationsTest : public EditorPaneViewTest {
protected:
    void SetUp() override {
        EditorPaneViewTest::SetUp();
        Clipboard::setInstance(std::make_unique<MemoryClipboard>());
        DecorationClipboard::instance().forgetForTests();
    }
    void TearDown() override {
        EditorPaneViewTest::TearDown();
        Clipboard::setInstance(nullptr);
    }
    // A note of ten paragraphs, shown in a window.
    EditorPaneState& paneWith(QList<Decoration> decorations, const std::function<void(NoteEntry&)>& edit = {}) {
        QStringList texts;
        for (int i = 0; i < 10; ++i) texts << QStringLiteral("Paragraph %1 with a few words").arg(i);
        note = newNote(QStringLiteral("Decorated"), texts);
        block0 = note->id().left(4) + QStringLiteral("-");
        if (!decorations.isEmpty()) note->meta().decorations = decorations;
        if (edit) edit(*note);
        EditorPaneState& pane = create(note, [this](EditorPaneArgs& a) { a.showSnack = [this](const QString& m) { snacks << m; }; });
        loadAndShow(pane, {900, 700});
        decos = pane.part<EditorPaneDecorations>();
        return pane;
    }
    QString block(int i) const { return block0 + QString::number(i); }
    QRectF rectOf(EditorPaneState& pane, int i) { return pane.controller()->getBlockRect(block(i)).value_or(QRectF()); }
    // The decorations as the vault holds them now.
    QList<Decoration> storedDecorations() {
        runSync(store->flushAllPrimaryJson());
        store->clearAllPrimaryJsonCache();
        const std::optional<Json> doc = runSync(repo->readPrimaryJson(note->id()));
        if (!doc || !(*doc)["meta"].contains("decorations")) return {};
        return readDecorationList((*doc)["meta"]["decorations"]);
    }
    std::shared_ptr<NoteEntry> note;
    QString block0;
    EditorPaneDecorations* decos = nullptr;
    QStringList snacks;
};

TEST_F(EditorPaneDecorationsTest, ADragAcrossBlocksReanchorsOnTheBlockBelowAndIsOneUndoStep) {
    const Decoration start = sticker(QStringLiteral("s"), after(QString(), 0, 0));
    EditorPaneState& pane = paneWith({});
    const Decoration onTwo = sticker(QStringLiteral("s"), after(block(2), 40, 4));
    decos->applyExternalDecorations({onTwo});
    const QRectF two = rectOf(pane, 2);
    const QRectF six = rectOf(pane, 6);
    ASSERT_FALSE(two.isEmpty());
    ASSERT_GT(six.top(), two.bottom());
    const qsizetype writesBefore = log.written.size();

    // Sixty pointer moves down to the middle of paragraph 6.
    decos->onDragStart(onTwo);
    const double down = six.center().y() - (two.bottom() + 4);
    for (int i = 0; i < 60; ++i) decos->onDragUpdate(onTwo, QPointF(0.5, down / 60));
    decos->onDragEnd(onTwo);
    settle();

    const Decoration moved = decos->decorations().at(0);
    EXPECT_EQ(moved.anchor.blockId, block(6));
    EXPECT_EQ(moved.anchor.rel, AnchorRelation::after);
    EXPECT_NEAR(moved.anchor.dx, 40 + 30, 1e-6);
    EXPECT_EQ(decos->undoStack().undoCount(), 1) << "one whole drag is one step";
    advance(3000ms);
    EXPECT_EQ(storedDecorations(), decos->decorations()) << "the vault holds the last position";
    EXPECT_LE(log.written.size() - writesBefore, 3) << "sixty moves are a few writes";

    ASSERT_TRUE(decos->maybeHandleDecorationUndo());
    EXPECT_EQ(decos->decorations(), QList<Decoration>{onTwo});
    EXPECT_FALSE(decos->maybeHandleDecorationUndo());
    (void)start;
}

TEST_F(EditorPaneDecorationsTest, AReleaseWithoutMovementKeepsAnAfterAnchorAndRecordsNothing) {
    paneWith({});
    // Inside paragraph 3, above its bottom edge: the block under it.
    const Decoration d = sticker(QStringLiteral("s"), after(block(3), 20, -6));
    decos->applyExternalDecorations({d});
    decos->onDragStart(d);
    decos->onDragEnd(d);
    EXPECT_EQ(decos->decorations().at(0).anchor, d.anchor);
    EXPECT_FALSE(decos->undoStack().canUndo());
    // A drag end without a start does nothing either.
    decos->onDragEnd(d);
    EXPECT_FALSE(decos->undoStack().canUndo());
}

TEST_F(EditorPaneDecorationsTest, ATenUpdateScaleGestureIsOneStepAndOneSave) {
    paneWith({});
    const Decoration d = sticker(QStringLiteral("s"), after(block(1), 10, 0));
    decos->applyExternalDecorations({d});
    for (int i = 1; i <= 10; ++i) {
        DecorationTransform t = d.transform;
        t.scale = 1 + i * 0.1;
        decos->onTransformUpdate(decos->decorations().at(0), t);
        EXPECT_EQ(note->meta().decorations->at(0).transform.scale, 1.0) << "updates are not saved";
    }
    decos->onTransformEnd(d);  // a stale copy: the list's own is recorded
    EXPECT_EQ(decos->undoStack().undoCount(), 1);
    EXPECT_DOUBLE_EQ(note->meta().decorations->at(0).transform.scale, 2.0);
    EXPECT_DOUBLE_EQ(storedDecorations().at(0).transform.scale, 2.0);
    ASSERT_TRUE(decos->maybeHandleDecorationUndo());
    EXPECT_DOUBLE_EQ(decos->decorations().at(0).transform.scale, 1.0);
}

TEST_F(EditorPaneDecorationsTest, EachOtherEditIsOneUndoStepAndUndoesToTheListBefore) {
    paneWith({});
    Decoration a = sticker(QStringLiteral("a"), after(block(1), 10, 0));
    Decoration b = sticker(QStringLiteral("b"), after(block(1), 60, 0));
    const QList<Decoration> before = {a, b};
    struct Case {
        const char* name;
        std::function<void()> edit;
        std::function<void(const QList<Decoration>&)> check;
    };
    const Case cases[] = {
        {"delete", [&] { decos->onDelete(a); },
         [&](const QList<Decoration>& l) { EXPECT_EQ(l, (QList<Decoration>{b})); }},
        {"bring to front", [&] { decos->onLayerOrderChange(a, DecorationZOrderOp::toFront); },
         [&](const QList<Decoration>& l) { EXPECT_EQ(l.at(0).transform.zIndex, 1); }},
        {"extras", [&] { decos->onExtrasUpdate(a, Json{{"tint_color", "#E53935"}}, std::nullopt); },
         [&](const QList<Decoration>& l) { EXPECT_EQ(l.at(0).extraText("tint_color"), QStringLiteral("#E53935")); }},
        {"paste", [&] { decos->onPaste(b); },
         [&](const QList<Decoration>& l) {
             ASSERT_EQ(l.size(), 3);
             EXPECT_TRUE(l.at(2).id.startsWith(QStringLiteral("d-")));
             EXPECT_EQ(l.at(2).anchor.dx, 84);
             EXPECT_EQ(l.at(2).anchor.dy, 24);
         }},
        {"float", [&] { decos->onAnchorModeToggle(a, true); },
         [&](const QList<Decoration>& l) { EXPECT_EQ(l.at(0).anchor.rel, AnchorRelation::free); }},
    };
    for (const Case& c : cases) {
        decos->applyExternalDecorations(before);
        c.edit();
        c.check(decos->decorations());
        EXPECT_EQ(decos->undoStack().undoCount(), 1) << c.name;
        EXPECT_EQ(note->meta().decorations, decos->decorations()) << c.name << " is saved";
        ASSERT_TRUE(decos->maybeHandleDecorationUndo()) << c.name;
        QList<Decoration> now = decos->decorations();
        // Undoing a deletion appends: the order may differ, the set may not.
        std::sort(now.begin(), now.end(), [](const Decoration& x, const Decoration& y) { return x.id < y.id; });
        EXPECT_EQ(now, before) << c.name;
        ASSERT_TRUE(decos->maybeHandleDecorationRedo()) << c.name;
        c.check(decos->decorations());
    }
    EXPECT_EQ(snacks.last(), QStringLiteral("📍 Floating on page — stays in view"));
    // Sending the only decoration back, or floating a free one, changes nothing.
    decos->applyExternalDecorations({a});
    decos->onLayerOrderChange(a, DecorationZOrderOp::toBack);
    decos->onAnchorModeToggle(decos->decorations().at(0).copyWithAnchorMode(5, 5), true);
    EXPECT_FALSE(decos->undoStack().canUndo());
}

TEST_F(EditorPaneDecorationsTest, TheCatalogueAddsUnderTheNoteLimitAndTheStylesDensity) {
    struct Case {
        const char* density;
        int allowed;
        const char* refusal;
    };
    const Case cases[] = {
        {"minimal", 5, "Density limit reached (5 items)"},
        {"normal", 20, "Density limit reached (20 items)"},
        {"unlimited", 50, "Density limit reached (50 items)"},
    };
    for (const Case& c : cases) {
        snacks.clear();
        paneWith({}, [&c](NoteEntry& n) {
            NoteStyleOverride style;
            style.decorationDensity = QString::fromLatin1(c.density);
            n.meta().styleOverride = style;
        });
        for (int i = 0; i < c.allowed; ++i) decos->addSticker(QStringLiteral("sticker-star"));
        EXPECT_EQ(decos->decorations().size(), c.allowed) << c.density;
        EXPECT_TRUE(snacks.isEmpty()) << c.density;
        decos->addSticker(QStringLiteral("sticker-star"));
        EXPECT_EQ(decos->decorations().size(), c.allowed) << c.density;
        EXPECT_EQ(snacks, QStringList{QString::fromUtf8(c.refusal)}) << c.density;
        panes.clear();
    }
}

TEST_F(EditorPaneDecorationsTest, NewDecorationsTakeIdsPlacesColoursAndOpacityByEntry) {
    EditorPaneState& pane = paneWith({});
    for (const char* id : {"sticky-note-pink", "sticker-star", "tape-yellow-solid", "sticky-note-green"}) {
        decos->addSticker(QString::fromLatin1(id));
    }
    const QList<Decoration>& l = decos->decorations();
    ASSERT_EQ(l.size(), 4);
    const QString ms = QString::number(clock->nowMs());
    EXPECT_EQ(l.at(0).id, QStringLiteral("deco-%1-0").arg(ms));
    EXPECT_EQ(l.at(1).id, QStringLiteral("deco-%1-1").arg(ms)) << "the same millisecond, another id";
    EXPECT_EQ(l.at(0).kind, DecorationKind::stickyNote);
    EXPECT_EQ(l.at(0).extraText("bg_color"), QStringLiteral("#F8BBD0"));
    EXPECT_EQ(l.at(0).extraText("text_color"), QStringLiteral("#212121"));
    EXPECT_EQ(l.at(0).extraText("text"), QString());
    EXPECT_EQ(l.at(3).extraText("bg_color"), QStringLiteral("#C5E1A5"));
    EXPECT_EQ(l.at(0).transform.opacity, 1.0);
    EXPECT_EQ(l.at(1).kind, DecorationKind::sticker);
    EXPECT_DOUBLE_EQ(l.at(1).transform.opacity, 0.85);
    EXPECT_EQ(l.at(2).transform.opacity, 1.0) << "tape is opaque";
    EXPECT_EQ(l.at(2).extraText("pack_id"), QStringLiteral("builtin.tape"));
    // Each at (v, v), v = 200 + 24 n, on the block there.
    const DecorationAnchorResolver resolver = *decos->decorationAnchorResolver();
    EXPECT_EQ(resolver.viewportPointFromAnchor(l.at(0).anchor).value_or(QPointF()), QPointF(200, 200));
    EXPECT_EQ(resolver.viewportPointFromAnchor(l.at(1).anchor).value_or(QPointF()), QPointF(224, 224));
    EXPECT_EQ(l.at(0).anchor.rel, AnchorRelation::after);
    ASSERT_TRUE(decos->maybeHandleDecorationUndo());
    EXPECT_EQ(decos->decorations().size(), 3) << "an undo takes the last addition back";
    (void)pane;
}

TEST_F(EditorPaneDecorationsTest, ThePasteHookTakesDecorationTextEvenWhenTheLimitRefusesIt) {
    EditorPaneState& pane = paneWith({});
    ASSERT_TRUE(pane.controller()->pasteHook);
    Clipboard::instance().setText(QStringLiteral("plain words"));
    EXPECT_FALSE(runSync(pane.controller()->pasteHook())) << "other text goes on to the editor";
    Clipboard::instance().setText(QStringLiteral("tessik-deco://[1,2]"));
    EXPECT_FALSE(runSync(pane.controller()->pasteHook()));

    const Decoration copied = sticker(QStringLiteral("orig"), after(block(1), 10, 5));
    Clipboard::instance().setText(DecorationClipboard::encodeClipboardText(copied));
    EXPECT_TRUE(runSync(pane.controller()->pasteHook()));
    ASSERT_EQ(decos->decorations().size(), 1);
    EXPECT_EQ(decos->decorations().at(0).id, QStringLiteral("d-%1").arg(clock->nowMs() * 1000));
    EXPECT_EQ(decos->decorations().at(0).anchor, after(block(1), 34, 29));

    QList<Decoration> full;
    for (int i = 0; i < 50; ++i) full << sticker(QStringLiteral("f%1").arg(i), after(block(1), i, 0));
    decos->applyExternalDecorations(full);
    EXPECT_TRUE(runSync(pane.controller()->pasteHook())) << "the clipboard text is never pasted as text";
    EXPECT_EQ(decos->decorations().size(), 50);
    EXPECT_EQ(snacks.last(), QStringLiteral("Density limit reached (50 items)"));
}

TEST_F(EditorPaneDecorationsTest, AnOutsideListMidGestureReplacesItAndLeavesNothingToUndo) {
    paneWith({});
    const Decoration d = sticker(QStringLiteral("s"), after(block(1), 10, 0));
    decos->applyExternalDecorations({d});
    decos->onExtrasUpdate(d, Json{{"tint_color", "#111111"}}, std::nullopt);
    DecorationTransform t = d.transform;
    t.rotation = 0.5;
    decos->onTransformUpdate(d, t);
    decos->onDragStart(d);

    // As a decoration action hands it, through the pane's chat callbacks.
    const Decoration outside = sticker(QStringLiteral("x"), after(block(4), 0, 0));
    panes.back()->part<EditorPaneAi>()->aiChat()->applyDecorations(QStringLiteral("another-note"), {outside});
    EXPECT_EQ(decos->decorations().size(), 1) << "another note's list changes nothing here";
    panes.back()->part<EditorPaneAi>()->aiChat()->applyDecorations(note->id(), {outside});
    EXPECT_EQ(note->meta().decorations, QList<Decoration>{outside});
    decos->onTransformEnd(d);
    decos->onDragEnd(d);
    EXPECT_FALSE(decos->undoStack().canUndo());
    EXPECT_FALSE(decos->maybeHandleDecorationUndo());
    EXPECT_EQ(decos->decorations(), QList<Decoration>{outside});
}

TEST_F(EditorPaneDecorationsTest, UndoRoutesToDecorationsBeforeTheTextAndSwitchingNotesForgetsThem) {
    EditorPaneState& pane = paneWith({});
    decos->addSticker(QStringLiteral("sticker-star"));
    ASSERT_EQ(decos->decorations().size(), 1);
    typeAtEnd(pane, QStringLiteral(" typed"));
    settle();
    // The editor's own undo (key or menu): the decoration goes first, the text stays.
    editorOf(pane).undo().handlePlatformUndo(UndoDirection::Undo);
    settle();
    EXPECT_TRUE(decos->decorations().isEmpty());
    EXPECT_TRUE(pane.controller()->markdownSnapshot().contains(QStringLiteral("typed")));

    decos->addSticker(QStringLiteral("sticker-star"));
    const std::shared_ptr<NoteEntry> first = note;
    const std::shared_ptr<NoteEntry> second = newNote(QStringLiteral("Other"), {QStringLiteral("Second")});
    pane.updateArgs(argsFor(second));
    ASSERT_TRUE(pumpUntil([&] {
        frame(pane);
        return pane.isLoaded();
    }));
    EXPECT_FALSE(decos->undoStack().canUndo()) << "no undo acts on a note no longer shown";
    EXPECT_TRUE(decos->decorations().isEmpty());
    EXPECT_EQ(first->meta().decorations->size(), 1);
}

TEST(EditorPaneDecorationRepair, OrphanedAnchorsBecomeFreeAtTheirOffsets) {
    auto deco = [](const QString& id, AnchorRelation rel, std::optional<QString> block) {
        Decoration d;
        d.id = id;
        d.resourceId = QStringLiteral("sticker-star");
        d.anchor = DecorationAnchor{std::move(block), rel, 12, -7};
        return d;
    };
    const QList<Decoration> list = {deco("kept", AnchorRelation::after, QStringLiteral("b1")),
                                    deco("lost", AnchorRelation::before, QStringLiteral("gone")),
                                    deco("free", AnchorRelation::free, std::nullopt)};
    const Json doc = parseJson(R"({"root": ["b1"], "blocks": {"b1": {}}})");
    const std::optional<QList<Decoration>> repaired = EditorPaneDecorations::freeOrphanedDecorations(list, doc);
    ASSERT_TRUE(repaired);
    EXPECT_EQ(repaired->at(0), list.at(0));
    EXPECT_EQ(repaired->at(1).anchor, (DecorationAnchor{std::nullopt, AnchorRelation::free, 12, -7}));
    EXPECT_EQ(repaired->at(1).id, QStringLiteral("lost"));
    EXPECT_EQ(repaired->at(2), list.at(2));

    const std::optional<QList<Decoration>> all =
        EditorPaneDecorations::freeOrphanedDecorations(list, parseJson(R"({"blocks": ["b1"]})"));
    ASSERT_TRUE(all);
    for (const Decoration& d : *all) EXPECT_EQ(d.anchor.rel, AnchorRelation::free) << qPrintable(d.id);
    EXPECT_FALSE(EditorPaneDecorations::freeOrphanedDecorations({list.at(0), list.at(2)}, doc)) << "nothing to write";
}

TEST_F(EditorPaneDecorationsTest, TheRepairAfterLoadingFreesADecorationWhoseBlockIsGoneAndWritesItBack) {
    const Decoration lost = sticker(QStringLiteral("lost"), after(QStringLiteral("no-such-block"), 30, 8));
    paneWith({}, [&lost](NoteEntry& n) { n.meta().decorations = QList<Decoration>{lost}; });
    ASSERT_TRUE(pumpUntil([&] { return decos->decorations().at(0).anchor.rel == AnchorRelation::free; }));
    EXPECT_EQ(decos->decorations().at(0).anchor, (DecorationAnchor{std::nullopt, AnchorRelation::free, 30, 8}));
    ASSERT_TRUE(pumpUntil([&] {
        const QList<Decoration> s = storedDecorations();
        return s.size() == 1 && s.at(0).anchor.rel == AnchorRelation::free;
    }));
}

TEST_F(EditorPaneDecorationsTest, ALoadedLibraryStickerWithoutAVaultCopyGetsOneAndItsHashIsWrittenBack) {
    MaterialLibraryService& library = MaterialLibraryService::instance();
    ASSERT_TRUE(runSync(library.init()));
    QImage image(5, 7, QImage::Format_ARGB32);
    image.fill(0xFF8844CC);
    const AddPngResult added = runSync(library.addPng(test_images::encode(image, "PNG")));
    ASSERT_TRUE(added.item);
    const QString hash = added.item->sha256;
    Decoration mine = sticker(QStringLiteral("mine"), after(QString(), 20, 20));
    mine.resourceId = added.item->resourceId;
    mine.anchor = DecorationAnchor{std::nullopt, AnchorRelation::free, 20, 20};
    // Placed on a machine where the copy did not run: the note names no vault copy.
    paneWith({}, [&mine](NoteEntry& n) { n.meta().decorations = QList<Decoration>{mine}; });
    ASSERT_TRUE(pumpUntil([&] { return decos->decorations().at(0).extraText("sha256") == hash; }));
    ASSERT_TRUE(pumpUntil([&] {
        const QList<Decoration> s = storedDecorations();
        return s.size() == 1 && s.at(0).extraText("sha256") == hash;
    }));
    VaultBlobStore blobs = repo->blobs();
    EXPECT_EQ(runSync(blobs.readDecorationBlob(hash)), runSync(library.readBytes(mine.resourceId)));
    EXPECT_TRUE(runSync(library.removeItem(mine.resourceId)));
}

}  // namespace editor_pane_decorations_test
