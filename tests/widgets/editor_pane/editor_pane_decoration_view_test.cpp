// The decoration layer over the pane's editor, driven with synthesised
// pointer and key events in an offscreen window: moving across blocks, the
// handles, Alt-click cycling, copy and paste, delete, the toolbar, and the
// sticky note's text across a note switch.
#include "editor_pane_view_fixture.h"

#include "core/decoration/decoration_clipboard.h"
#include "models/decoration.h"
#include "platform/clipboard.h"
#include "widgets/decorations/decoration_layer.h"
#include "widgets/decorations/decoration_layer_interaction.h"
#include "widgets/dialogs/dialog_host.h"
#include "widgets/editor_pane/editor_pane_decorations.h"

#include <QtGui/QMouseEvent>

#include <cmath>

namespace editor_pane_decoration_view_test {

using namespace editor_pane_test;

constexpr double kPi = 3.14159265358979323846;

class EditorPaneDecorationViewTest : public EditorPaneViewTest {
protected:
    void SetUp() override {
        EditorPaneViewTest::SetUp();
        Clipboard::setInstance(std::make_unique<MemoryClipboard>());
        DecorationClipboard::instance().forgetForTests();
    }
    void TearDown() override {
        EditorPaneViewTest::TearDown();
        DecorationClipboard::instance().forgetForTests();
        Clipboard::setInstance(nullptr);
    }
    EditorPaneState& shown(const QString& title = QStringLiteral("Page")) {
        QStringList texts;
        for (int i = 0; i < 10; ++i) texts << QStringLiteral("Paragraph %1 of the page, with words").arg(i);
        note = newNote(title, texts);
        block0 = note->id().left(4) + QStringLiteral("-");
        EditorPaneState& pane = create(note);
        loadAndShow(pane, {900, 760});
        decos = pane.part<EditorPaneDecorations>();
        layer = qobject_cast<DecorationLayerItem*>(part("decorationLayer"));
        return pane;
    }
    QString block(int i) const { return block0 + QString::number(i); }
    Decoration place(const QString& id, DecorationKind kind, const QString& resource, DecorationAnchor a, double scale = 1) {
        Decoration d;
        d.id = id;
        d.kind = kind;
        d.resourceId = resource;
        d.anchor = std::move(a);
        d.transform.scale = scale;
        if (kind == DecorationKind::stickyNote) d.extras = Json{{"bg_color", "#FFEB3B"}, {"text", ""}};
        return d;
    }
    // Where a decoration's box is, in the window.
    QRectF sceneBox(const QString& id) {
        const QRectF box = layer->boxes().value(id);
        return QRectF(layer->mapToScene(box.topLeft()), box.size());
    }
    void send(QEvent::Type type, QPointF at, Qt::MouseButtons buttons = Qt::LeftButton, Qt::KeyboardModifiers mods = {}) {
        QMouseEvent e(type, at, window->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, mods);
        QCoreApplication::sendEvent(window.get(), &e);
    }
    // A press, `steps` moves to `to`, a release: as a hand drags.
    void drag(QPointF from, QPointF to, int steps, Qt::KeyboardModifiers mods = {}) {
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, mods);
        for (int i = 1; i <= steps; ++i) send(QEvent::MouseMove, from + (to - from) * (double(i) / steps), Qt::LeftButton, mods);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton, mods);
        settle();
    }
    void click(QPointF at, Qt::KeyboardModifiers mods = {}) {
        send(QEvent::MouseButtonPress, at, Qt::LeftButton, mods);
        send(QEvent::MouseButtonRelease, at, Qt::NoButton, mods);
        settle();
    }
    void key(int k, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(window.get(), Qt::Key(k), mods);
        settle();
    }
    void type(const QString& text) {
        for (QChar ch : text) QTest::keyClick(window.get(), ch.toLatin1());
        settle();
    }
    std::shared_ptr<NoteEntry> note;
    QString block0;
    EditorPaneDecorations* decos = nullptr;
    DecorationLayerItem* layer = nullptr;
};

TEST_F(EditorPaneDecorationViewTest, DraggingAStickerOntoAnotherBlockReanchorsItAsOneUndoStep) {
    EditorPaneState& pane = shown();
    ASSERT_NE(layer, nullptr);
    decos->applyExternalDecorations({place("s", DecorationKind::sticker, "sticker-star", {block(1), AnchorRelation::after, 60, -10})});
    settle();
    const QRectF box = sceneBox("s");
    ASSERT_FALSE(box.isEmpty());
    const QRectF six = pane.controller()->getBlockRect(block(6)).value();
    const double down = six.center().y() - pane.controller()->getBlockRect(block(1))->bottom();
    drag(box.center(), box.center() + QPointF(30, down), 20);

    ASSERT_EQ(decos->decorations().size(), 1);
    const Decoration moved = decos->decorations().at(0);
    EXPECT_EQ(moved.anchor.blockId, block(6));
    EXPECT_EQ(decos->undoStack().undoCount(), 1);
    EXPECT_EQ(note->meta().decorations, decos->decorations()) << "the note holds where it was dropped";
    EXPECT_TRUE(layer->hasSelection()) << "the end of a move selects it";
    EXPECT_TRUE(shows("decorationToolbar"));

    // A click on the text away from it gives the press to the editor and clears the selection.
    nextFrame();
    const QRectF three = pane.controller()->getBlockRect(block(3)).value();
    click(layer->mapToScene(QPointF(three.left() + 20, three.center().y())));
    EXPECT_FALSE(layer->hasSelection());
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(decos->decorations().at(0).anchor.blockId, block(1)) << "one undo puts the whole move back";
}

// The layer is a picture the size of the page: a note without decorations
// keeps none, and the first decoration given is drawn all the same.
TEST_F(EditorPaneDecorationViewTest, ALayerWithoutDecorationsKeepsNoPictureUntilOneIsGiven) {
    shown();
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(layer->holdsPicture());
    nextFrame();
    const QImage bare = window->grabWindow();

    decos->applyExternalDecorations({place("s", DecorationKind::sticker, "sticker-star", {block(1), AnchorRelation::after, 60, -10})});
    settle();
    EXPECT_TRUE(layer->holdsPicture());
    nextFrame();
    const QImage drawn = window->grabWindow();
    const QRect box = sceneBox("s").toAlignedRect();
    ASSERT_FALSE(box.isEmpty());
    int changed = 0;
    const double dpr = drawn.devicePixelRatio();
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QPoint p = (QPointF(x, y) * dpr).toPoint();
            if (drawn.rect().contains(p) && drawn.pixel(p) != bare.pixel(p)) ++changed;
        }
    }
    EXPECT_GT(changed, box.width() * box.height() / 10) << "the sticker is drawn in its box";

    decos->applyExternalDecorations({});
    settle();
    EXPECT_FALSE(layer->holdsPicture());
}

TEST_F(EditorPaneDecorationViewTest, TheCornerHandleScalesInOneStepAndShiftSnapsTheRotation) {
    shown();
    decos->applyExternalDecorations({place("s", DecorationKind::sticker, "sticker-star", {block(2), AnchorRelation::after, 200, 0}, 2)});
    settle();
    const QRectF box = sceneBox("s");
    click(box.center());
    ASSERT_TRUE(layer->hasSelection());
    const QList<Decoration> before = *note->meta().decorations;
    // Ten moves of the bottom-right corner away from the top-left one.
    drag(box.bottomRight(), box.bottomRight() + QPointF(box.width() / 2, box.height() / 2), 10);
    EXPECT_NEAR(decos->decorations().at(0).transform.scale, 3.0, 0.05);
    EXPECT_EQ(decos->undoStack().undoCount(), 1) << "ten updates, one step";
    EXPECT_NE(*note->meta().decorations, before) << "kept at the end of the gesture";
    EXPECT_EQ(decos->decorations().at(0).anchor, before.at(0).anchor) << "a handle never moves it";

    // The rotate handle, a little past a quarter turn, with Shift.
    const QRectF now = sceneBox("s");
    const QPointF c = now.center();
    const QPointF handle(c.x(), now.top() - 24);
    const double r = c.y() - handle.y();
    const double a = -kPi / 2 + 0.30;
    drag(handle, QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a)), 6, Qt::ShiftModifier);
    EXPECT_NEAR(decos->decorations().at(0).transform.rotation, kPi / 12, 1e-9);
    EXPECT_EQ(decos->undoStack().undoCount(), 2);
}

TEST_F(EditorPaneDecorationViewTest, AltClickWalksThroughStackedDecorations) {
    shown();
    decos->applyExternalDecorations({place("under", DecorationKind::sticker, "sticker-star", {block(2), AnchorRelation::after, 200, 0}, 3),
                                     place("over", DecorationKind::sticker, "sticker-heart", {block(2), AnchorRelation::after, 230, 20}, 3)});
    settle();
    const QRectF a = sceneBox("under");
    const QRectF b = sceneBox("over");
    const QPointF both = a.intersected(b).center();
    click(both);
    EXPECT_EQ(layer->interaction().selectedId(), QStringLiteral("over"));
    click(both, Qt::AltModifier);
    EXPECT_EQ(layer->interaction().selectedId(), QStringLiteral("under"));
    click(both, Qt::AltModifier);
    EXPECT_EQ(layer->interaction().selectedId(), QStringLiteral("over"));
}

TEST_F(EditorPaneDecorationViewTest, CopyPasteAndDeleteFromTheKeyboardAndTheToolbar) {
    shown();
    decos->applyExternalDecorations({place("s", DecorationKind::sticker, "sticker-star", {block(2), AnchorRelation::after, 200, 0}, 2)});
    settle();
    click(sceneBox("s").center());
    key(Qt::Key_C, Qt::ControlModifier);
    key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(decos->decorations().size(), 2);
    const Decoration pasted = decos->decorations().at(1);
    EXPECT_TRUE(pasted.id.startsWith(QStringLiteral("d-")));
    EXPECT_EQ(pasted.anchor.dx, 224);
    EXPECT_EQ(pasted.anchor.dy, 24);
    EXPECT_TRUE(Clipboard::instance().text().startsWith(QStringLiteral("tessik-deco://")));

    // Where the pasted copy does not cover it.
    click(sceneBox("s").topLeft() + QPointF(20, 20));
    key(Qt::Key_Delete);
    ASSERT_EQ(decos->decorations().size(), 1);
    EXPECT_EQ(decos->decorations().at(0).id, pasted.id);

    click(sceneBox(pasted.id).center());
    clickOn(part("decorationDelete"));
    EXPECT_TRUE(decos->decorations().isEmpty());
    EXPECT_EQ(decos->undoStack().undoCount(), 3);
    EXPECT_FALSE(layer->acceptedMouseButtons() & Qt::LeftButton) << "an empty layer takes no pointer";
}

TEST_F(EditorPaneDecorationViewTest, TheStickyNotesTypedTextIsKeptWhenTheNoteSwitchesAndDroppedAfterEscape) {
    EditorPaneState& pane = shown();
    decos->applyExternalDecorations({place("n", DecorationKind::stickyNote, "sticky-note-yellow", {block(2), AnchorRelation::after, 200, 0})});
    settle();
    const QPointF c = sceneBox("n").center();
    click(c);
    clock->advanceMs(120);
    click(c);
    ASSERT_TRUE(layer->editing()) << "a double tap edits in place";
    ASSERT_TRUE(shows("decorationStickyEditor"));
    type(QStringLiteral("milk"));
    settle();

    // Escape drops it, and the click outside after it keeps nothing.
    key(Qt::Key_Escape);
    click(c + QPointF(300, 120));
    EXPECT_FALSE(layer->editing());
    EXPECT_EQ(decos->decorations().at(0).extraText("text"), QString());

    click(c);
    clock->advanceMs(120);
    click(c);
    ASSERT_TRUE(layer->editing());
    type(QStringLiteral("eggs"));
    settle();
    const std::shared_ptr<NoteEntry> first = note;
    pane.updateArgs(argsFor(newNote(QStringLiteral("Other"), {QStringLiteral("Second note")})));
    ASSERT_TRUE(pumpUntil([&] {
        frame(pane);
        return pane.isLoaded();
    }));
    ASSERT_TRUE(first->meta().decorations);
    EXPECT_EQ(first->meta().decorations->at(0).extraText("text"), QStringLiteral("eggs")) << "typed text survives the switch";
    EXPECT_FALSE(layer->editing());
    runSync(store->flushAllPrimaryJson());
    store->clearAllPrimaryJsonCache();
    const std::optional<Json> stored = runSync(repo->readPrimaryJson(first->id()));
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["meta"]["decorations"][0]["extras"]["text"], "eggs");
}

TEST_F(EditorPaneDecorationViewTest, TheStampPanelRestylesTheStampAndTheInsertMenuOpensThePicker) {
    EditorPaneState& pane = shown();
    Decoration stamp = place("st", DecorationKind::sticker, "stamp-done", {block(3), AnchorRelation::after, 260, 0}, 2);
    stamp.extras = Json{{"render", "stamp"}, {"text", "OK"}};
    decos->applyExternalDecorations({stamp});
    settle();
    click(sceneBox("st").center());
    clickOn(part("decorationEdit"));
    ASSERT_TRUE(shows("decorationStampPanel"));
    clickOn(part("decorationStampShape_hexagon"));
    EXPECT_EQ(decos->decorations().at(0).extraText("stamp_shape"), QStringLiteral("hexagon"));
    EXPECT_EQ(decos->decorations().at(0).extraText("text"), QStringLiteral("OK"));
    clickOn(part("decorationStampInk_intaglio"));
    EXPECT_EQ(decos->decorations().at(0).extraText("stamp_ink"), QStringLiteral("intaglio"));
    EXPECT_EQ(decos->undoStack().undoCount(), 2);

    // The panel is a dialog over the window, not a part of the pane.
    const auto inWindow = [&](const char* name) { return quick_items::find(window->contentItem(), QString::fromLatin1(name)); };
    decos->openStickerPanel();
    settle();
    ASSERT_NE(inWindow("stickerPanel"), nullptr);
    // A second request while it is open opens no second panel.
    decos->openStickerPanel();
    settle();
    EXPECT_EQ(DialogController::openDialogs().size(), 1);
    clickOn(inWindow("stickerTab_builtin.stickyNotes"));
    clickOn(inWindow("stickerTile_sticky-note-blue"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return DialogController::openDialogs().isEmpty(); }, 5000));
    ASSERT_EQ(decos->decorations().size(), 2);
    EXPECT_EQ(decos->decorations().at(1).extraText("bg_color"), QStringLiteral("#90CAF9"));
}

TEST_F(EditorPaneDecorationViewTest, ThePhotoPanelSetsAUserStickersEffectAndFrame) {
    shown();
    Decoration card = place("p", DecorationKind::sticker, "user-123e4567-e89b-12d3-a456-426614174000",
                            {block(3), AnchorRelation::after, 300, 0}, 1.5);
    card.extras = Json{{"render", "polaroid"}, {"text", "Bay"}};
    decos->applyExternalDecorations({card});
    settle();
    click(sceneBox("p").center());
    EXPECT_FALSE(shows("decorationColor")) << "a photo has no colour button";
    clickOn(part("decorationEdit"));
    ASSERT_TRUE(shows("decorationPhotoPanel"));
    EXPECT_EQ(decos->undoStack().undoCount(), 0);
    clickOn(part("decorationPhotoFilter_mono"));
    EXPECT_EQ(decos->undoStack().undoCount(), 1);
    EXPECT_EQ(decos->decorations().at(0).photoFilter(), QStringLiteral("mono"));
    EXPECT_EQ(decos->decorations().at(0).extraText("text"), QStringLiteral("Bay"));
    clickOn(part("decorationPhotoFrame_off"));
    EXPECT_FALSE(decos->decorations().at(0).extraText("render"));
    EXPECT_DOUBLE_EQ(decos->decorations().at(0).transform.scale, 4.0) << "1.5 × 96 / 36: the same width";
    EXPECT_EQ(decos->undoStack().undoCount(), 2);
}

}  // namespace editor_pane_decoration_view_test

namespace editor_pane_decoration_view_test {

// Which decorations the layer marks as lying inside a drawing or canvas
// block: only those anchored after such a block and moved up into it.
TEST(DecorationCanvasHint, MarksOnlyDecorationsMovedUpIntoACanvasBlock) {
    const auto typeOf = [](const QString& id) -> std::optional<QString> {
        if (id == u"ink") return QStringLiteral("ink_canvas");
        if (id == u"board") return QStringLiteral("canvas");
        if (id == u"text") return QStringLiteral("paragraph");
        return std::nullopt;
    };
    struct Case {
        const char* what;
        std::optional<QString> block;
        AnchorRelation rel;
        double dy;
        bool marked;
    };
    const Case cases[] = {
        {"after a drawing, moved up", QStringLiteral("ink"), AnchorRelation::after, -10, true},
        {"after a whiteboard, moved up", QStringLiteral("board"), AnchorRelation::after, -0.5, true},
        {"after a drawing, below it", QStringLiteral("ink"), AnchorRelation::after, 0, false},
        {"before a drawing", QStringLiteral("ink"), AnchorRelation::before, -10, false},
        {"over a drawing", QStringLiteral("ink"), AnchorRelation::overlay, -10, false},
        {"after a paragraph", QStringLiteral("text"), AnchorRelation::after, -10, false},
        {"a block no longer there", QStringLiteral("gone"), AnchorRelation::after, -10, false},
        {"free", std::nullopt, AnchorRelation::free, -10, false},
    };
    for (const Case& c : cases) {
        Decoration d;
        d.id = QStringLiteral("d");
        d.anchor = {c.block, c.rel, 0, c.dy};
        EXPECT_EQ(decorationInsideCanvasBlock(d, typeOf), c.marked) << c.what;
    }
    EXPECT_FALSE(DecorationLayerItem::canvasHintText().isEmpty());
}

TEST_F(EditorPaneDecorationViewTest, ADecorationOverAParagraphShowsNoCanvasHint) {
    shown();
    ASSERT_NE(layer, nullptr);
    auto timers = std::make_shared<ManualTimerSource>();
    layer->setTimerSource(timers);
    decos->applyExternalDecorations({place("s", DecorationKind::sticker, "sticker-star", {block(1), AnchorRelation::after, 60, -10})});
    settle();
    const QRectF box = sceneBox("s");
    ASSERT_FALSE(box.isEmpty());
    send(QEvent::MouseMove, box.center(), Qt::NoButton);
    settle();
    timers->advance(std::chrono::milliseconds(500));
    EXPECT_TRUE(layer->shownCanvasHint().isEmpty());
    EXPECT_TRUE(layer->itemMapParts().isEmpty());
    EXPECT_EQ(timers->pendingCount(), 0) << "no hint waits";
}

}  // namespace editor_pane_decoration_view_test
