#include "core/app_settings/settings_service.h"
#include "platform/haptics.h"
#include "utils/clock.h"
#include "widgets/canvas/canvas_node_renderers.h"
#include "widgets/canvas/infinite_canvas_painter.h"
#include "widgets/canvas/infinite_canvas_widget.h"
#include "widgets/canvas/infinite_canvas_widget_state.h"
#include "widgets/decorations/decoration_layer.h"
#include "widgets/decorations/decoration_layer_interaction.h"

#include <gtest/gtest.h>

#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <QtGui/QPainter>

#include <cmath>
#include <memory>

namespace canvas_decorations_test {

Decoration deco(const QString& id, DecorationKind kind, double x, double y, double scale = 1, int z = 0,
                double rotation = 0) {
    Decoration d;
    d.id = id;
    d.kind = kind;
    d.resourceId = kind == DecorationKind::stickyNote ? QStringLiteral("sticky-yellow") : QStringLiteral("star");
    d.anchor.rel = AnchorRelation::free;
    d.anchor.dx = x;
    d.anchor.dy = y;
    d.transform = DecorationTransform::make(scale, rotation, z);
    return d;
}

Decoration sticker(const QString& id, double x, double y, double scale = 1, int z = 0) {
    return deco(id, DecorationKind::sticker, x, y, scale, z);
}

CanvasNode card(const QString& id, double x, double y) {
    CanvasNode n;
    n.id = id;
    n.type = QStringLiteral("text");
    n.x = x;
    n.y = y;
    n.width = 140;
    n.height = 60;
    n.text = id;
    return n;
}

// A board in an 800 × 600 view at zoom 1 with the origin at the top left;
// the reports the view makes are counted.
class CanvasDecorationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerBuiltInCanvasRenderers();
        Haptics::setInstance(std::make_unique<MemoryHaptics>());
    }
    void TearDown() override { Haptics::setInstance(std::make_unique<DesktopHaptics>()); }

    InfiniteCanvasWidgetState& make(bool readOnly = false, bool preview = false) {
        InfiniteCanvasSettings w;
        w.data = &data;
        w.readOnly = readOnly;
        w.previewMode = preview;
        w.onChanged = [this](CanvasData&) { ++changes; };
        state = std::make_unique<InfiniteCanvasWidgetState>(std::move(w), clock);
        state->setViewSize(QSizeF(800, 600));
        return *state;
    }
    void drag(const QList<QPointF>& path, Qt::KeyboardModifiers mods = {}) {
        state->setModifiers(mods);
        state->onPointerDown(path.first(), Qt::LeftButton);
        state->onScaleStart(path.first());
        for (qsizetype i = 1; i < path.size(); ++i) state->onScaleUpdate(path[i]);
        state->onScaleEnd();
        clock->advanceMs(1000);
    }
    void doubleTap(const QPointF& at) {
        state->onPointerDown(at, Qt::LeftButton);
        state->onScaleStart(at);
        state->onScaleEnd();
        clock->advanceMs(100);
        state->onPointerDown(at, Qt::LeftButton);
        state->onScaleStart(at);
        state->onScaleEnd();
        clock->advanceMs(1000);
    }
    const CanvasNode& at(int i) { return data.nodes[i]; }
    const Decoration& get(const char* id) { return *state->decorationById(QLatin1String(id)); }
    QStringList layerIds() {
        QStringList out;
        for (const CanvasDecorationPlacement& p : state->buildDecorationLayer().items) out << p.decoration.id;
        return out;
    }

    CanvasData data;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<InfiniteCanvasWidgetState> state;
    int changes = 0;
};

TEST_F(CanvasDecorationsTest, ABoxIsTheBaseSizeTimesItsScaleFromItsAnchorAndDrawnAtTheZoom) {
    data.decorations = {sticker(QStringLiteral("s"), 100, 100, 2), deco(QStringLiteral("n"), DecorationKind::stickyNote, 300, 40)};
    make();
    EXPECT_EQ(InfiniteCanvasWidgetState::decorationCanvasBounds(get("s")), QRectF(100, 100, 72, 72));
    EXPECT_EQ(InfiniteCanvasWidgetState::decorationCanvasBounds(get("n")), QRectF(300, 40, 120, 120));
    // Zoom 0.5 about the origin: the 72 × 72 sticker is drawn 36 × 36 at (50, 50).
    InfiniteCanvasSettings w = state->widget();
    w.initialViewport = CanvasViewport{};
    w.initialViewport->zoom = 0.5;
    state = std::make_unique<InfiniteCanvasWidgetState>(w, clock);
    state->setViewSize(QSizeF(800, 600));
    const CanvasDecorationLayerBuild build = state->buildDecorationLayer();
    ASSERT_EQ(build.items.size(), 2);
    EXPECT_EQ(build.items[0].screenRect, QRectF(50, 50, 36, 36));
}

TEST_F(CanvasDecorationsTest, OnlyDecorationsWithinFiftyUnitsOfTheViewAreBuilt) {
    // The view shows 0..800 × 0..600; each sticker is 36 × 36.
    struct Case {
        const char* id;
        double x, y;
        bool built;
    } cases[] = {
        {"left40", -36 - 40, 100, true}, {"left60", -36 - 60, 100, false}, {"right40", 840, 100, true},
        {"right60", 860, 100, false},    {"top40", 100, -76, true},        {"bottom60", 100, 660, false},
        {"inside", 400, 300, true},
    };
    for (const Case& c : cases) data.decorations << sticker(QLatin1String(c.id), c.x, c.y);
    make();
    const QStringList built = layerIds();
    for (const Case& c : cases) EXPECT_EQ(built.contains(QLatin1String(c.id)), c.built) << c.id;
}

TEST_F(CanvasDecorationsTest, TheLaterOfEqualZIsDrawnOnTopAndHitAndAHigherZBeatsListOrder) {
    data.decorations = {sticker(QStringLiteral("first"), 100, 100), sticker(QStringLiteral("second"), 100, 100),
                        sticker(QStringLiteral("under"), 100, 100, 1, -1)};
    make();
    EXPECT_EQ(layerIds(), (QStringList{"under", "first", "second"}));
    ASSERT_TRUE(state->hitTestDecoration(QPointF(110, 110)));
    EXPECT_EQ(state->hitTestDecoration(QPointF(110, 110))->id, u"second");
    data.decorations[0].transform = DecorationTransform::make(1, 0, 5);
    EXPECT_EQ(state->hitTestDecoration(QPointF(110, 110))->id, u"first");
    EXPECT_EQ(state->hitTestDecoration(QPointF(136, 110)), nullptr) << "the right edge is outside";
}

TEST_F(CanvasDecorationsTest, ARotatedDecorationIsHitInsideItsTurnedOutlineOnly) {
    // A 120 × 120 sticky note would be square; tape is long and thin: 93.6 × 19.8 at 2×.
    Decoration tape = deco(QStringLiteral("t"), DecorationKind::tape, 100, 100, 2, 0, M_PI / 2);
    tape.extras = Json{{"render", "tape"}};
    data.decorations = {tape};
    make();
    const QRectF r = InfiniteCanvasWidgetState::decorationCanvasBounds(tape);
    ASSERT_EQ(r.size(), QSizeF(187.2, 39.6));
    const QPointF c = r.center();
    struct Case {
        QPointF p;
        bool hit;
        const char* why;
    } cases[] = {
        {c, true, "the centre"},
        {c + QPointF(0, 80), true, "along the turned length"},
        {c + QPointF(0, -80), true, "along the turned length, upwards"},
        {c + QPointF(80, 0), false, "along the unturned length"},
        {c + QPointF(-80, 0), false, "along the unturned length, leftwards"},
    };
    for (const Case& k : cases) EXPECT_EQ(state->hitTestDecoration(k.p) != nullptr, k.hit) << k.why;
}

TEST_F(CanvasDecorationsTest, AddingCentresItSelectsItAloneAndGivesAnIdWhenItHasNone) {
    data.nodes = {card(QStringLiteral("a"), 10, 10)};
    make();
    drag({QPointF(20, 20)});
    ASSERT_TRUE(state->selectedNodeIds().contains(QStringLiteral("a")));
    changes = 0;
    const std::optional<QString> id = state->addCanvasDecoration(sticker(QString(), 0, 0, 2));
    ASSERT_TRUE(id);
    EXPECT_TRUE(id->startsWith(u"cdeco-")) << id->toStdString();
    EXPECT_EQ(changes, 1);
    const Decoration& added = *state->decorationById(*id);
    // 72 × 72 about the view's centre (400, 300).
    EXPECT_EQ(InfiniteCanvasWidgetState::decorationCanvasBounds(added), QRectF(364, 264, 72, 72));
    EXPECT_EQ(added.anchor.rel, AnchorRelation::free);
    EXPECT_FALSE(added.anchor.blockId);
    EXPECT_TRUE(state->selectedNodeIds().isEmpty());
    EXPECT_TRUE(state->selectedEdgeIds().isEmpty());
    EXPECT_EQ(state->selectedDecorationIds().list(), QStringList{*id});
    // A second one in the same clock step has an id of its own; a given id stays.
    const std::optional<QString> again = state->addCanvasDecoration(sticker(QString(), 0, 0));
    ASSERT_TRUE(again);
    EXPECT_NE(*again, *id);
    EXPECT_EQ(state->addCanvasDecoration(sticker(QStringLiteral("mine"), 0, 0)), QStringLiteral("mine"));
    EXPECT_EQ(data.nodes.size(), 1) << "decorations are no nodes";
}

TEST_F(CanvasDecorationsTest, NothingIsAddedOrChangedOnAReadOnlyBoardButAPreviewTakesDecorations) {
    data.decorations = {sticker(QStringLiteral("s"), 100, 100)};
    make(true, false);
    EXPECT_FALSE(state->addCanvasDecoration(sticker(QString(), 0, 0)));
    state->updateDecoration(get("s").copyWith({.transform = DecorationTransform::make(3)}));
    EXPECT_EQ(get("s").transform.scale, 1);
    EXPECT_EQ(data.decorations.size(), 1);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(state->buildDecorationLayer().items.size() == 1) << "still drawn";

    make(true, true);
    EXPECT_TRUE(state->addCanvasDecoration(sticker(QString(), 0, 0)));
    EXPECT_EQ(changes, 1) << "a preview reports what it lets the user do to decorations";
}

TEST_F(CanvasDecorationsTest, StackingChangesZOnlyWhenItMovesAndReportsOnce) {
    data.decorations = {sticker(QStringLiteral("a"), 0, 0, 1, 0), sticker(QStringLiteral("b"), 0, 0, 1, 3),
                        sticker(QStringLiteral("top"), 0, 0, 1, 7)};
    make();
    state->changeDecorationLayer(QStringLiteral("top"), DecorationZOrderOp::toFront);
    state->changeDecorationLayer(QStringLiteral("top"), DecorationZOrderOp::forward);
    state->changeDecorationLayer(QStringLiteral("gone"), DecorationZOrderOp::toBack);
    EXPECT_EQ(get("top").transform.zIndex, 7);
    EXPECT_EQ(changes, 0) << "already above every other: nothing changes, nothing is reported";
    state->changeDecorationLayer(QStringLiteral("a"), DecorationZOrderOp::forward);
    EXPECT_EQ(get("a").transform.zIndex, 4);
    EXPECT_EQ(changes, 1);
    state->changeDecorationLayer(QStringLiteral("top"), DecorationZOrderOp::toBack);
    EXPECT_EQ(get("top").transform.zIndex, 2);
    EXPECT_EQ(layerIds().first(), u"top");
}

TEST_F(CanvasDecorationsTest, APickedColourGoesUnderItsPurposesKeyAndNoColourTakesItAway) {
    Decoration note = deco(QStringLiteral("n"), DecorationKind::stickyNote, 0, 0);
    note.extras = Json{{"bg_color", "#FF0000"}};
    Decoration both = deco(QStringLiteral("b"), DecorationKind::stickyNote, 0, 0);
    both.extras = Json{{"bg_color", "#FF0000"}, {"text", "hi"}};
    data.decorations = {note, both, sticker(QStringLiteral("s"), 0, 0)};
    make();
    state->onCanvasDecoColorPicked(get("s"), QStringLiteral("#00FF00"), DecorationColorPurpose::stickerTint);
    EXPECT_EQ(get("s").extraText("tint_color"), QStringLiteral("#00FF00"));
    state->onCanvasDecoColorPicked(get("n"), QStringLiteral("#0000FF"), DecorationColorPurpose::stickyText);
    EXPECT_EQ(get("n").extraText("text_color"), QStringLiteral("#0000FF"));
    EXPECT_EQ(get("n").extraText("bg_color"), QStringLiteral("#FF0000"));
    state->onCanvasDecoColorPicked(get("n"), QString(), DecorationColorPurpose::stickyText);
    state->onCanvasDecoColorPicked(get("n"), QString(), DecorationColorPurpose::stickyBg);
    EXPECT_FALSE(get("n").extras) << "the only extra gone: no extras at all";
    state->onCanvasDecoColorPicked(get("b"), QString(), DecorationColorPurpose::stickyBg);
    ASSERT_TRUE(get("b").extras);
    EXPECT_EQ(*get("b").extras, (Json{{"text", "hi"}}));
    EXPECT_EQ(changes, 5);
    EXPECT_EQ(Decoration::fromJson(get("n").toJson()), get("n")) << "stored without an empty extras object";
    EXPECT_FALSE(get("n").toJson().contains("extras"));
}

TEST_F(CanvasDecorationsTest, HandlesForEverySelectedAndTheToolbarOnlyForOneAndOnlyWhereTheChromeShows) {
    data.decorations = {sticker(QStringLiteral("a"), 100, 100), sticker(QStringLiteral("b"), 300, 100)};
    make();
    drag({QPointF(110, 110)});
    CanvasDecorationLayerBuild build = state->buildDecorationLayer();
    EXPECT_EQ(build.handleIds, QStringList{"a"});
    EXPECT_EQ(build.toolbarId, QStringLiteral("a"));
    drag({QPointF(310, 110)}, Qt::ShiftModifier);
    build = state->buildDecorationLayer();
    EXPECT_EQ(build.handleIds, (QStringList{"a", "b"}));
    EXPECT_FALSE(build.toolbarId) << "two selected: two sets of handles, no toolbar";
    state->setExporting(true);
    build = state->buildDecorationLayer();
    EXPECT_TRUE(build.handleIds.isEmpty());
    EXPECT_EQ(build.items.size(), 2) << "a picture shows the decorations, not their chrome";
    EXPECT_EQ(state->selectedDecorationIds().size(), 2) << "the selection is kept";
    state->setExporting(false);

    InfiniteCanvasSettings w = state->widget();
    w.readOnly = true;
    state->setWidget(w);
    EXPECT_TRUE(state->buildDecorationLayer().handleIds.isEmpty());
    w.previewMode = true;
    state->setWidget(w);
    EXPECT_EQ(state->buildDecorationLayer().handleIds.size(), 2);
}

TEST_F(CanvasDecorationsTest, SeveralSelectedShowTheirHandlesOnTheBoardAndOneLeavesThemToTheLayer) {
    data.decorations = {sticker(QStringLiteral("a"), 100, 100), sticker(QStringLiteral("b"), 300, 100)};
    make();
    const auto render = [&](bool live) {
        QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        InfiniteCanvasPaintOptions options;
        options.layerDrawsHandles = live;
        paintInfiniteCanvas(p, *state, QSizeF(800, 600), options);
        return image;
    };
    // Pixels that differ within 8 of a box's top left corner.
    const auto changedNear = [](const QImage& x, const QImage& y, QPoint corner) {
        int n = 0;
        for (int dy = -8; dy <= 8; ++dy)
            for (int dx = -8; dx <= 8; ++dx)
                if (x.pixel(corner + QPoint(dx, dy)) != y.pixel(corner + QPoint(dx, dy))) ++n;
        return n;
    };
    const QImage none = render(true);
    drag({QPointF(110, 110)});
    const QImage one = render(true);
    EXPECT_EQ(changedNear(none, one, QPoint(100, 100)), 0) << "one selected: the layer draws its handles";
    drag({QPointF(310, 110)}, Qt::ShiftModifier);
    const QImage two = render(true);
    EXPECT_GT(changedNear(none, two, QPoint(100, 100)), 10);
    EXPECT_GT(changedNear(none, two, QPoint(300, 100)), 10);
    state->setExporting(true);
    EXPECT_EQ(changedNear(none, render(true), QPoint(300, 100)), 0) << "no handles in a picture";
}

TEST_F(CanvasDecorationsTest, ADragMovesTheSelectedDecorationsThroughTheZoomWithOneReport) {
    data.nodes = {card(QStringLiteral("a"), 400, 400)};
    data.decorations = {sticker(QStringLiteral("s"), 100, 100), sticker(QStringLiteral("t"), 200, 100)};
    make();
    drag({QPointF(410, 410)});
    ASSERT_EQ(state->selectedNodeIds().size(), 1);
    changes = 0;
    drag({QPointF(110, 110), QPointF(130, 120), QPointF(150, 140)});
    EXPECT_EQ(get("s").anchor.dx, 140);
    EXPECT_EQ(get("s").anchor.dy, 130);
    EXPECT_EQ(get("t").anchor.dx, 200) << "not selected, not moved";
    EXPECT_EQ(changes, 1) << "one move, one report";
    EXPECT_TRUE(state->selectedNodeIds().isEmpty()) << "a press on a decoration selects it alone";
    EXPECT_EQ(at(0).x, 400) << "the card stays";

    // Shift adds the second; a drag of either moves both.
    drag({QPointF(210, 110)}, Qt::ShiftModifier);
    EXPECT_EQ(changes, 1) << "a tap moves nothing and reports nothing";
    drag({QPointF(210, 110), QPointF(210, 160)});
    EXPECT_EQ(get("s").anchor.dy, 180);
    EXPECT_EQ(get("t").anchor.dy, 150);
    EXPECT_EQ(changes, 2);
}

TEST_F(CanvasDecorationsTest, APreviewDragsDecorationsAndPansEverywhereElse) {
    data.nodes = {card(QStringLiteral("a"), 400, 400)};
    data.decorations = {sticker(QStringLiteral("s"), 100, 100)};
    make(true, true);
    drag({QPointF(110, 110), QPointF(160, 110)});
    EXPECT_EQ(get("s").anchor.dx, 150);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(state->selectedDecorationIds().list(), QStringList{"s"});
    const QPointF pan = state->panOffset();
    drag({QPointF(410, 410), QPointF(430, 410)});
    EXPECT_EQ(state->panOffset(), pan + QPointF(20, 0));
    EXPECT_EQ(at(0).x, 400) << "a preview never moves a card";
    EXPECT_TRUE(state->selectedDecorationIds().isEmpty());
    EXPECT_EQ(changes, 1);
}

TEST_F(CanvasDecorationsTest, ADoubleTapOnAStickyNoteEditsItInPlaceAndCommittingStoresTheText) {
    data.decorations = {deco(QStringLiteral("n"), DecorationKind::stickyNote, 100, 100),
                        sticker(QStringLiteral("s"), 400, 100)};
    make();
    doubleTap(QPointF(400 + 10, 110));
    EXPECT_TRUE(data.nodes.isEmpty()) << "a double tap on a sticker makes no card";
    EXPECT_FALSE(state->editingStickyNoteId());
    doubleTap(QPointF(150, 150));
    EXPECT_TRUE(data.nodes.isEmpty());
    ASSERT_EQ(state->editingStickyNoteId(), QStringLiteral("n"));
    EXPECT_TRUE(state->selectedDecorationIds().isEmpty()) << "editing empties the decoration selection";
    const CanvasDecorationLayerBuild build = state->buildDecorationLayer();
    ASSERT_EQ(build.items.first().decoration.id, u"n");
    EXPECT_TRUE(build.items.first().editing);

    changes = 0;
    state->commitStickyNoteEdit(get("n"), QStringLiteral("Buy milk\n买牛奶"));
    EXPECT_EQ(get("n").extraText("text"), QStringLiteral("Buy milk\n买牛奶"));
    EXPECT_FALSE(state->editingStickyNoteId());
    EXPECT_FALSE(state->buildDecorationLayer().items.first().editing) << "shown again, with its new text";
    EXPECT_EQ(changes, 1);

    state->enterStickyNoteEdit(get("n"));
    state->cancelStickyNoteEdit();
    EXPECT_EQ(get("n").extraText("text"), QStringLiteral("Buy milk\n买牛奶"));
    EXPECT_EQ(changes, 1) << "cancelling stores nothing";
    state->enterStickyNoteEdit(get("n"));
    state->commitStickyNoteEdit(get("n"), QString());
    EXPECT_EQ(get("n").extraText("text"), QString()) << "an empty text is stored as an empty text";
}

TEST_F(CanvasDecorationsTest, DeleteTakesEverySelectedDecorationInOneReport) {
    data.decorations = {sticker(QStringLiteral("a"), 100, 100), sticker(QStringLiteral("b"), 300, 100),
                        sticker(QStringLiteral("c"), 500, 100)};
    make();
    drag({QPointF(110, 110)});
    drag({QPointF(310, 110)}, Qt::ShiftModifier);
    changes = 0;
    state->setModifiers({});
    EXPECT_TRUE(state->onKeyEvent(CanvasKeyPhase::down, Qt::Key_Delete));
    ASSERT_EQ(data.decorations.size(), 1);
    EXPECT_EQ(data.decorations.first().id, u"c");
    EXPECT_TRUE(state->selectedDecorationIds().isEmpty());
    EXPECT_EQ(changes, 1) << "one key press, one undo step";
    state->deleteDecoration(QStringLiteral("c"));
    EXPECT_TRUE(data.decorations.isEmpty());
    EXPECT_EQ(changes, 2);
}

TEST_F(CanvasDecorationsTest, AHeldGestureShowsEveryStepAndReportsOnceAtItsEnd) {
    data.decorations = {sticker(QStringLiteral("s"), 100, 100)};
    make();
    const quint64 tick = state->rebuildTick();
    state->holdDecorationReports(true);
    for (double scale : {1.5, 2.0, 2.5})
        state->updateDecoration(get("s").copyWith({.transform = get("s").transform.copyWith({.scale = scale})}));
    EXPECT_GT(state->rebuildTick(), tick);
    EXPECT_EQ(changes, 0);
    state->holdDecorationReports(false);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(get("s").transform.scale, 2.5);
    state->holdDecorationReports(true);
    state->holdDecorationReports(false);
    EXPECT_EQ(changes, 1) << "a gesture that changed nothing reports nothing";
}

TEST_F(CanvasDecorationsTest, APictureOfTheBoardShowsItsDecorationsAndTheDocumentKeepsThem) {
    Decoration note = deco(QStringLiteral("n"), DecorationKind::stickyNote, 40, 40);
    note.extras = Json{{"bg_color", "#FF1744"}, {"text", ""}};
    data.decorations = {note};
    const QImage image = renderInfiniteCanvasImage(data, QSizeF(200, 200), 1);
    const QColor inside = image.pixelColor(100, 100);
    EXPECT_GT(inside.red(), 200);
    EXPECT_LT(inside.green(), 80) << "the note's red paper is drawn";
    EXPECT_EQ(image.pixelColor(180, 10), QColor(Qt::white));
    const CanvasData back = CanvasData::tryFromJson(data.toJson());
    ASSERT_EQ(back.decorations.size(), 1);
    EXPECT_EQ(back.decorations.first(), note);
}

// The live view in a window: the page's decoration layer over the board,
// driven with Qt Test's mouse events.
class CanvasDecorationLayerTest : public CanvasDecorationsTest {
protected:
    void SetUp() override {
        CanvasDecorationsTest::SetUp();
        data.decorations = {sticker(QStringLiteral("s"), 200, 200, 2)};
        window.resize(800, 600);
        view = new InfiniteCanvasWidget(window.contentItem());
        view->setSize(QSizeF(800, 600));
        InfiniteCanvasSettings w;
        w.data = &data;
        w.onChanged = [this](CanvasData&) { ++changes; };
        view->setWidget(w, clock);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(&window, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 4; ++i) QTest::mouseMove(&window, from + (to - from) * i / 4);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, to);
        clock->advanceMs(1000);
    }
    const Decoration& get(const char* id) { return *view->state()->decorationById(QLatin1String(id)); }

    QQuickWindow window;
    InfiniteCanvasWidget* view = nullptr;
};

TEST_F(CanvasDecorationLayerTest, TheBoardMovesADecorationAndTheLayersHandlesScaleItInOneReportEach) {
    DecorationLayerItem* layer = view->decorationLayer();
    ASSERT_NE(layer, nullptr) << "the board's first decoration brings the layer";
    // The layer shows it where the board's view puts it: 72 × 72 at (200, 200).
    ASSERT_TRUE(layer->boxes().contains(QStringLiteral("s")));
    EXPECT_EQ(layer->boxes().value(QStringLiteral("s")), QRectF(200, 200, 72, 72));

    drag(QPoint(236, 236), QPoint(276, 256));
    EXPECT_EQ(get("s").anchor.dx, 240);
    EXPECT_EQ(get("s").anchor.dy, 220);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(view->state()->selectedDecorationIds().list(), QStringList{"s"});
    ASSERT_EQ(layer->interaction().selectedId(), QStringLiteral("s")) << "the layer shows the board's selection";
    EXPECT_EQ(layer->boxes().value(QStringLiteral("s")), QRectF(240, 220, 72, 72));

    // The bottom-right corner handle pulled outwards by half the box again.
    drag(QPoint(312, 292), QPoint(348, 328));
    EXPECT_NEAR(get("s").transform.scale, 3, 0.05);
    EXPECT_EQ(get("s").anchor.dx, 240) << "a handle scales; it does not move";
    EXPECT_EQ(changes, 2) << "the whole handle drag is one report";

    layer->pickColor(QStringLiteral("#FF0000"), 0);
    EXPECT_EQ(get("s").extraText("tint_color"), QStringLiteral("#FF0000"));
    layer->pickColor(QString(), 0);
    EXPECT_FALSE(get("s").extras);
    EXPECT_EQ(changes, 4);
    layer->bringForward(true);
    EXPECT_EQ(changes, 4) << "alone on the board: nothing to pass";
    layer->deleteSelected();
    EXPECT_TRUE(data.decorations.isEmpty());
    EXPECT_EQ(changes, 5);
}

TEST_F(CanvasDecorationLayerTest, TheStickyNotesEditorCommitsThroughTheBoardAndEscapeStoresNothing) {
    data.decorations = {deco(QStringLiteral("n"), DecorationKind::stickyNote, 100, 100)};
    view->state()->enterStickyNoteEdit(data.decorations.first());
    DecorationLayerItem* layer = view->decorationLayer();
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(layer->editing());
    EXPECT_EQ(layer->editingRect(), QRectF(100, 100, 120, 120));
    layer->setEditingDraft(QStringLiteral("typed"));
    layer->cancelEditing();
    EXPECT_FALSE(view->state()->editingStickyNoteId());
    EXPECT_FALSE(get("n").extraText("text"));
    EXPECT_EQ(changes, 0);

    view->state()->enterStickyNoteEdit(get("n"));
    ASSERT_TRUE(layer->editing());
    layer->setEditingDraft(QStringLiteral("Hello 你好"));
    layer->commitEditing();
    EXPECT_EQ(get("n").extraText("text"), QStringLiteral("Hello 你好"));
    EXPECT_FALSE(view->state()->editingStickyNoteId());
    EXPECT_FALSE(layer->editing());
    EXPECT_EQ(changes, 1);
}

TEST_F(CanvasDecorationLayerTest, WordsTypedIntoAStickyNoteStayWhenTheViewGoesWhileTyping) {
    data.decorations = {deco(QStringLiteral("n"), DecorationKind::stickyNote, 100, 100)};
    view->state()->enterStickyNoteEdit(data.decorations.first());
    ASSERT_TRUE(view->decorationLayer() && view->decorationLayer()->editing());
    view->decorationLayer()->setEditingDraft(QStringLiteral("half a thought"));
    delete view;
    view = nullptr;
    ASSERT_EQ(data.decorations.size(), 1);
    EXPECT_EQ(data.decorations.first().extraText("text"), QStringLiteral("half a thought"));
    EXPECT_EQ(changes, 1);
}

}  // namespace canvas_decorations_test
