// A whiteboard block in a real editor window on the offscreen platform: its
// preview shows the board, a double click makes it live, each change is one
// undoable write of "canvasData", leaving fits the height to the content
// and stores it, an undo shows the board as it was, and a board that did not
// fully read is never written. The height rules and the clipboard text as
// tables on the controller.
#include "core/derived/derived_service.h"
#include "core/doc_codec/draft_envelope.h"
#include "core/doc_codec/meta_values.h"
#include "core/doc_editor/nodes.h"
#include "utils/timer_source.h"
#include "widgets/canvas/canvas_block_controller.h"
#include "widgets/canvas/canvas_fullscreen_controller.h"
#include "widgets/canvas/infinite_canvas_widget.h"
#include "widgets/rich_doc_editor/editor_state_fixture.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_embedded_blocks.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_menus.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"
#include "widgets/rich_doc_editor/rich_doc_editor_undo.h"
#include "support/coro.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QtCore/QScopeGuard>

#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

namespace tessik::test_canvas_block {

using namespace std::chrono_literals;

const char* kTwoCards = R"({"version":2,"nodes":[
    {"id":"a","type":"text","x":0,"y":0,"width":200,"height":100,"text":"Alpha"},
    {"id":"b","type":"text","x":300,"y":0,"width":200,"height":100,"text":"Beta"}],
  "edges":[{"id":"e","from":"a","to":"b"}],
  "viewport":{"x":0,"y":0,"zoom":1,"embed_height":300}})";

QQuickItem* findItem(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name && root->isVisible()) return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, name)) return found;
    }
    return nullptr;
}

docedit::NodePtr canvasNode(const QString& id, const std::optional<Json>& data) {
    docedit::Metadata meta{{QStringLiteral("qvBlockType"), QStringLiteral("canvas")}};
    if (data) meta.insert(QStringLiteral("canvasData"), doc_codec::jsonVariant(*data));
    return editor_state_fixture::para(id, QString(QChar(0x200B)), meta);
}

class CanvasBlockWindowTest : public ::testing::Test {
protected:
    void open(const std::optional<Json>& data) {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlEngine::setContextForObject(window.contentItem(), engine.rootContext());
        window.resize(900, 1000);
        editor = new RichDocEditor(window.contentItem());
        editor->setSize(QSizeF(900, 1000));
        editor->setTimerSource(timers, timers->clock());
        RichDocEditorParams p;
        p.noteId = QStringLiteral("note");
        const QList<docedit::NodePtr> nodes{editor_state_fixture::para(QStringLiteral("t"), QStringLiteral("Before")),
                                            canvasNode(QStringLiteral("c"), data),
                                            editor_state_fixture::para(QStringLiteral("u"), QStringLiteral("After"))};
        p.initialDraftJson = QString::fromUtf8(doc_codec::writeDraftJson(nodes, 1));
        if (tweak) tweak(p);
        editor->setParams(std::move(p));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        frames();
    }
    void TearDown() override {
        delete editor;
        editor = nullptr;
        QCoreApplication::processEvents();
    }
    void frames() {
        for (int round = 0; round < 6; ++round) {
            for (int i = 0; i < 5 && editor->state()->frames().hasPendingFrameCallbacks(); ++i) editor->state()->frames().runPostFrameCallbacks();
            timers->advance(0ms);
            QCoreApplication::processEvents();
            editor->surface()->updateLayout();
        }
    }
    template <typename F>
    bool waitUntil(F done) {
        for (int i = 0; i < 200 && !done(); ++i) {
            QTest::qWait(10);
            frames();
        }
        return done();
    }
    RichDocEditorState* state() const { return editor->state(); }
    QQuickItem* find(const QString& name) const { return findItem(window.contentItem(), name); }
    CanvasBlockController* controller() const {
        QQuickItem* block = find(QStringLiteral("canvasBlock"));
        return block ? block->property("controller").value<CanvasBlockController*>() : nullptr;
    }
    Json stored() const {
        return doc_codec::metaObject(state()->document()->nodeById(QStringLiteral("c"))->meta(QStringLiteral("canvasData")))
            .value_or(Json());
    }
    QPoint at(QQuickItem* item, QPointF local) const { return item->mapToScene(local).toPoint(); }

    std::function<void(RichDocEditorParams&)> tweak;
    QQmlEngine engine;
    QQuickWindow window;
    RichDocEditor* editor = nullptr;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
};

TEST_F(CanvasBlockWindowTest, ADoubleClickEditsTheBoardEachChangeIsOneUndoStepAndLeavingStoresTheFittedHeight) {
    open(parseJson(kTwoCards));
    ASSERT_TRUE(waitUntil([this] { return find(QStringLiteral("canvasBlockPreview")) && controller(); }))
        << "the block shows its board";
    QQuickItem* preview = find(QStringLiteral("canvasBlockPreview"));
    EXPECT_DOUBLE_EQ(preview->height(), 300) << "the stored height";
    EXPECT_EQ(controller()->canvas()->nodeCount(), 2);
    EXPECT_FALSE(find(QStringLiteral("canvasBlockEmpty")));

    const int undo = state()->history().undoStack().size();
    QTest::mouseDClick(&window, Qt::LeftButton, Qt::NoModifier, at(preview, QPointF(preview->width() / 2, 250)));
    frames();
    ASSERT_TRUE(controller()->active()) << "a double click makes the board live";
    EXPECT_EQ(state()->history().undoStack().size(), undo) << "entering writes nothing";
    ASSERT_TRUE(find(QStringLiteral("canvasBlockActive")));
    InfiniteCanvasWidgetState& board = *controller()->canvas()->state();
    EXPECT_TRUE(board.editable());

    // A double click on empty board makes a card; typing fills it in.
    QQuickItem* live = find(QStringLiteral("canvasBlockBoard"));
    const QPointF empty = board.canvasToScreen(QPointF(250, 220));
    QTest::mouseDClick(&window, Qt::LeftButton, Qt::NoModifier, at(live, empty));
    frames();
    ASSERT_EQ(board.nodeCount(), 3) << "a new card";
    for (const char ch : std::string("Hi")) QTest::keyClick(&window, ch);
    frames();
    ASSERT_EQ(stored()["nodes"].size(), 3u) << "each change reaches the note";
    EXPECT_EQ(stored()["nodes"][2].value("text", std::string()), "Hi");

    // A click in the text below leaves the board: its height fits the content and is stored.
    const std::optional<QRectF> after = editor->surface()->componentRect(QStringLiteral("u"));
    ASSERT_TRUE(after);
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, editor->surface()->mapToScene(after->center()).toPoint());
    frames();
    EXPECT_FALSE(controller()->active());
    const double fitted =
        CanvasBlockController::fitHeight(controller()->data(), board.viewSize().width(), QSizeF(900, 1000), 300);
    EXPECT_NEAR(stored()["viewport"].value("embed_height", 0.0), fitted, 0.01);
    EXPECT_DOUBLE_EQ(controller()->frameHeight(), std::round(fitted)) << "shown in whole pixels";
    EXPECT_EQ(stored()["nodes"].size(), 3u) << "the board kept";

    // Undo steps back through the note's history, and the block shows it.
    // Four changes (the card, two keys, leaving), four steps back, each shown.
    const QStringList texts{"Hi", "H", ""};
    for (const QString& text : texts) {
        state()->undo().undoWys();
        frames();
        ASSERT_EQ(stored()["nodes"].size(), 3u);
        EXPECT_EQ(json::toQ(stored()["nodes"][2].value("text", std::string())), text);
        EXPECT_EQ(controller()->data().nodes.value(2).text.value_or(QString()), text) << "the block follows the note";
    }
    state()->undo().undoWys();
    frames();
    EXPECT_EQ(stored()["nodes"].size(), 2u);
    EXPECT_EQ(controller()->nodeCount(), 2) << "the block shows the board as it was";
    EXPECT_DOUBLE_EQ(controller()->frameHeight(), 300);
}

TEST_F(CanvasBlockWindowTest, ARightClickOnThePreviewOpensTheBlocksMenu) {
    open(parseJson(kTwoCards));
    ASSERT_TRUE(waitUntil([this] { return find(QStringLiteral("canvasBlockPreview")) && controller(); }));
    QQuickItem* preview = find(QStringLiteral("canvasBlockPreview"));
    // On a card and on empty board alike: the board under the frame let the press through.
    for (const QPointF at : {QPointF(100, 50), QPointF(preview->width() / 2, 250)}) {
        QTest::mouseClick(&window, Qt::RightButton, Qt::NoModifier, this->at(preview, at));
        ASSERT_TRUE(waitUntil([this] { return state()->menus().blockCleanMenu().has_value(); })) << "the block's menu";
        QStringList ids;
        for (const BlockMenuItem& item : state()->menus().blockCleanMenu()->items) ids << item.id;
        EXPECT_TRUE(ids.contains(QStringLiteral("fit")) && ids.contains(QStringLiteral("delete"))) << ids.join(u' ').toStdString();
        state()->menus().closeBlockCleanMenu();
    }
    EXPECT_FALSE(controller()->active()) << "the menu opens on the preview without editing it";
}

TEST_F(CanvasBlockWindowTest, ABlockWithoutABoardShowsTheEmptyGuide) {
    open(std::nullopt);
    ASSERT_TRUE(waitUntil([this] { return find(QStringLiteral("canvasBlockEmpty")) != nullptr; }));
    EXPECT_DOUBLE_EQ(find(QStringLiteral("canvasBlockPreview"))->height(), 400) << "400 without a stored height";
    EXPECT_EQ(controller()->nodeCount(), 0);
    // Leaving an empty board stores the least height.
    controller()->activate();
    frames();
    controller()->deactivate();
    frames();
    EXPECT_DOUBLE_EQ(stored()["viewport"].value("embed_height", 0.0), 200);

    // A live board taken out of the note gives the keyboard back to the text.
    controller()->activate();
    frames();
    ASSERT_TRUE(state()->embeddedBlocks().embeddedEditingActive());
    state()->embeddedBlocks().deleteBlockFromEmbedded(QStringLiteral("c"));
    frames();
    EXPECT_FALSE(state()->document()->nodeById(QStringLiteral("c")));
    EXPECT_FALSE(state()->embeddedBlocks().embeddedEditingActive()) << "the editor's caret is not left hidden";
}

TEST_F(CanvasBlockWindowTest, ABoardThatDidNotFullyReadIsShownReadOnlyAndNeverWritten) {
    Json data = parseJson(kTwoCards);
    data["nodes"].push_back(parseJson(R"({"id":"x","type":"text","x":"not a number"})"));
    open(data);
    ASSERT_TRUE(waitUntil([this] { return controller() != nullptr; }));
    EXPECT_TRUE(controller()->readOnly());
    EXPECT_TRUE(find(QStringLiteral("canvasBlockReadOnly"))) << "a banner says why";
    EXPECT_EQ(controller()->nodeCount(), 2) << "what did read is shown";
    QQuickItem* preview = find(QStringLiteral("canvasBlockPreview"));
    QTest::mouseDClick(&window, Qt::LeftButton, Qt::NoModifier, at(preview, QPointF(preview->width() / 2, 150)));
    frames();
    EXPECT_FALSE(controller()->active()) << "no editing";
    auto task = controller()->runMenuChoice(QStringLiteral("enterEdit"));
    frames();
    EXPECT_FALSE(controller()->active());
    EXPECT_EQ(stored(), data) << "the stored board untouched, its unread node included";

    // "Repair" asks first; declining keeps the board as stored, a yes stores
    // it without the unread node as one undoable change and lets it be edited.
    const auto clickRepairThen = [&](const QString& choice) {
        QQuickItem* repair = find(QStringLiteral("canvasBlockRepair"));
        ASSERT_TRUE(repair && repair->isVisible());
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, at(repair, QPointF(repair->width() / 2, repair->height() / 2)));
        ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("choice_") + choice) != nullptr; })) << "the question is asked";
        QQuickItem* answer = find(QStringLiteral("choice_") + choice);
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, at(answer, QPointF(answer->width() / 2, answer->height() / 2)));
        ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("confirmDialog")) == nullptr; }));
    };
    const auto undo = state()->history().undoStack().size();
    clickRepairThen(QStringLiteral("cancel"));
    EXPECT_TRUE(controller()->readOnly());
    EXPECT_EQ(stored(), data);
    EXPECT_EQ(state()->history().undoStack().size(), undo);

    clickRepairThen(QStringLiteral("repair"));
    ASSERT_TRUE(waitUntil([this] { return !controller()->readOnly(); }));
    const Json repaired = stored();
    EXPECT_EQ(repaired["nodes"].size(), 2u);
    for (const Json& n : repaired["nodes"]) EXPECT_NE(n.value("id", std::string()), "x");
    EXPECT_FALSE(find(QStringLiteral("canvasBlockReadOnly")) && find(QStringLiteral("canvasBlockReadOnly"))->isVisible());
    bool editable = false;
    for (const BlockMenuItem& row : controller()->contextMenuItems()) editable |= row.id == u"enterEdit";
    EXPECT_TRUE(editable) << "the repaired board can be edited";
    // One undo brings the stored board back, unread node and all.
    state()->undo().undoWys();
    frames();
    EXPECT_EQ(stored(), data);
    EXPECT_TRUE(controller()->readOnly());
}

TEST_F(CanvasBlockWindowTest, TheFullScreenBoardKeepsItsOwnHistoryAndLeavingStoresOneChange) {
    open(parseJson(kTwoCards));
    ASSERT_TRUE(waitUntil([this] { return controller() != nullptr; }));
    controller()->activate();
    frames();
    QQuickItem* enter = find(QStringLiteral("canvasBlockFullscreen"));
    ASSERT_TRUE(enter) << "the live board offers full screen";
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, at(enter, QPointF(enter->width() / 2, enter->height() / 2)));
    ASSERT_TRUE(waitUntil([this] { return find(QStringLiteral("canvasFullscreenBoard")) != nullptr; }));
    CanvasFullscreenController* fs = controller()->fullscreen();
    ASSERT_TRUE(fs);
    QQuickItem* big = find(QStringLiteral("canvasFullscreenBoard"));
    EXPECT_DOUBLE_EQ(big->width(), 900) << "the whole window";
    EXPECT_TRUE(controller()->active()) << "the block under it stays live";
    const int undo = state()->history().undoStack().size();

    // A new card with its text, then the board's own undo.
    InfiniteCanvasWidgetState& board = *fs->canvas()->state();
    QTest::mouseDClick(&window, Qt::LeftButton, Qt::NoModifier, at(big, board.canvasToScreen(QPointF(250, 300))));
    frames();
    ASSERT_EQ(board.nodeCount(), 3) << "a new card";
    for (const char ch : std::string("Hi")) QTest::keyClick(&window, ch);
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, at(big, board.canvasToScreen(QPointF(250, 700))));
    frames();
    EXPECT_EQ(stored()["nodes"].size(), 2u) << "nothing reaches the note while the view is open";
    EXPECT_EQ(state()->history().undoStack().size(), undo);
    ASSERT_TRUE(fs->canUndo());
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    frames();
    ASSERT_EQ(board.nodeCount(), 3);
    EXPECT_EQ(board.data().nodes[2].text.value_or(QString()), u"H") << "Ctrl+Z steps back in the view";
    EXPECT_TRUE(fs->canRedo());

    // Leaving stores the board as one change of the note, at a fitted height.
    QQuickItem* leave = find(QStringLiteral("canvasFullscreenLeave"));
    ASSERT_TRUE(leave);
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, at(leave, QPointF(leave->width() / 2, leave->height() / 2)));
    frames();
    EXPECT_FALSE(controller()->fullscreen());
    EXPECT_FALSE(find(QStringLiteral("canvasFullscreenBoard")));
    EXPECT_TRUE(controller()->active()) << "back in the live block";
    ASSERT_EQ(stored()["nodes"].size(), 3u);
    EXPECT_EQ(stored()["nodes"][2].value("text", std::string()), "H");
    const auto fit =
        CanvasBlockController::fitAllFor(controller()->data(), controller()->canvas()->state()->viewSize().width(), QSizeF(900, 1000));
    ASSERT_TRUE(fit);
    EXPECT_NEAR(stored()["viewport"].value("embed_height", 0.0), fit->first, 0.01) << "the fitted height";
    state()->undo().undoWys();
    frames();
    EXPECT_EQ(stored()["nodes"].size(), 2u) << "one undoable change: one undo gives the board from before the view";
}

const char* kFramedBoard = R"({"version":2,"nodes":[
    {"id":"a","type":"text","x":0,"y":0,"width":200,"height":100,"text":"Alpha"},
    {"id":"b","type":"text","x":0,"y":400,"width":200,"height":100,"text":"Beta"},
    {"id":"f2","type":"group","x":-20,"y":380,"width":240,"height":140,"label":"Second","children":["b"],"is_frame":true},
    {"id":"f1","type":"group","x":-20,"y":-20,"width":240,"height":140,"label":"First","children":["a"],"is_frame":true}],
  "edges":[{"id":"e","from":"a","to":"b"}],
  "viewport":{"x":0,"y":0,"zoom":1,"embed_height":300}})";

TEST_F(CanvasBlockWindowTest, TheFramesArePresentedOneSlideAPageByTheKeysAndEscapeLeaves) {
    open(parseJson(kFramedBoard));
    ASSERT_TRUE(waitUntil([this] { return controller() != nullptr; }));
    const Json before = stored();
    auto present = controller()->runMenuChoice(QStringLiteral("present"));
    ASSERT_TRUE(waitUntil([this] { return find(QStringLiteral("canvasPresentationSlide0")) != nullptr; })) << "the first slide";
    CanvasPresentationController* show = controller()->presentation();
    ASSERT_TRUE(show);
    EXPECT_EQ(show->count(), 2);
    EXPECT_EQ(show->slide(0).nodes.value(0).id, u"f1") << "the frame higher on the board first";
    QQuickItem* title = find(QStringLiteral("canvasPresentationTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Start Presentation  ·  1 / 2"));

    // The slide is fitted into its page: the frame fills it, at most four times enlarged.
    auto* slide = qobject_cast<InfiniteCanvasWidget*>(find(QStringLiteral("canvasPresentationSlide0")));
    ASSERT_TRUE(slide && slide->state());
    EXPECT_DOUBLE_EQ(slide->width(), 900 - 80);
    EXPECT_FALSE(slide->state()->editable()) << "a slide is read-only";
    const double fitted = std::min({(slide->width() - 120) / 240, (slide->height() - 120) / 140, 4.0});
    EXPECT_NEAR(slide->state()->zoom(), fitted, 1e-9) << "the frame fills the page, padded by 60";
    const QPointF centre = slide->state()->canvasToScreen(QPointF(100, 50));
    EXPECT_NEAR(centre.x(), slide->width() / 2, 1) << "the frame in the middle";

    QTest::keyClick(&window, Qt::Key_Right);
    frames();
    EXPECT_EQ(show->index(), 1);
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Start Presentation  ·  2 / 2"));
    QTest::keyClick(&window, Qt::Key_PageDown);
    frames();
    EXPECT_EQ(show->index(), 1) << "nothing past the last slide";
    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([this] { return controller()->presentation() == nullptr; })) << "Escape leaves";
    frames();
    EXPECT_FALSE(find(QStringLiteral("canvasPresentation")));
    EXPECT_EQ(stored(), before) << "presenting changes nothing of the board";
}

TEST_F(CanvasBlockWindowTest, ANoteDroppedOnTheLiveBoardBecomesAReferenceCardAtTheDropPoint) {
    open(parseJson(kTwoCards));
    ASSERT_TRUE(waitUntil([this] { return controller() != nullptr; }));
    const QString file = QStringLiteral("/vault/notes/note-gear.md.enc");
    EXPECT_FALSE(controller()->acceptsNoteDrop()) << "the preview takes no note";
    controller()->dropNote(QPointF(100, 100), file, QStringLiteral("Gear"));
    EXPECT_EQ(controller()->nodeCount(), 2);

    controller()->activate();
    frames();
    ASSERT_TRUE(controller()->acceptsNoteDrop());
    InfiniteCanvasWidgetState& board = *controller()->canvas()->state();
    controller()->dropNote(QPointF(400, 200), file, QStringLiteral("Gear"));
    frames();
    ASSERT_EQ(stored()["nodes"].size(), 3u) << "stored in the note";
    const Json card = stored()["nodes"][2];
    EXPECT_EQ(card.value("type", std::string()), "note_ref");
    EXPECT_EQ(card.value("target_note_id", std::string()), "note-gear");
    EXPECT_EQ(card.value("target_title", std::string()), "Gear");
    EXPECT_DOUBLE_EQ(card.value("width", 0.0), 220);
    EXPECT_DOUBLE_EQ(card.value("height", 0.0), 140);
    const QPointF centre = board.screenToCanvas(QPointF(400, 200));
    EXPECT_NEAR(card.value("x", 0.0) + 110, centre.x(), 1e-6) << "centred at the drop point";
    EXPECT_NEAR(card.value("y", 0.0) + 70, centre.y(), 1e-6);
    EXPECT_EQ(board.selectedNodeIds().list(), QStringList{json::toQ(card.value("id", std::string()))}) << "it alone selected";
    state()->undo().undoWys();
    frames();
    EXPECT_EQ(stored()["nodes"].size(), 2u) << "one undo takes the card away";
}

// The shell holds the live board's handle from its double click until its
// editing ends, by the handle's own exit or by the block going away; a
// handle kept past that gives no board.
TEST_F(CanvasBlockWindowTest, ALiveBoardHandsTheShellItsHandleUntilItsEditingEnds) {
    std::optional<CanvasModeHandle> held;
    int entered = 0, left = 0;
    tweak = [&](RichDocEditorParams& p) {
        p.onEnterCanvasMode = [&](CanvasModeHandle h) {
            ++entered;
            held = std::move(h);
        };
        p.onExitCanvasMode = [&] { ++left; };
    };
    open(parseJson(kTwoCards));
    ASSERT_TRUE(waitUntil([this] { return find(QStringLiteral("canvasBlockPreview")) && controller(); }));
    EXPECT_EQ(entered, 0) << "the preview hands nothing";
    QQuickItem* preview = find(QStringLiteral("canvasBlockPreview"));
    QTest::mouseDClick(&window, Qt::LeftButton, Qt::NoModifier, at(preview, QPointF(preview->width() / 2, 250)));
    frames();
    ASSERT_TRUE(controller()->active());
    ASSERT_EQ(entered, 1);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->canvasState(), controller()->canvas()->state()) << "the handle reads the live board";
    EXPECT_EQ(left, 0);

    held->canvasState()->selectAll();
    held->onExit();
    frames();
    EXPECT_FALSE(controller()->active()) << "the handle's exit ends the editing";
    EXPECT_EQ(left, 1);
    EXPECT_EQ(held->canvasState(), nullptr) << "a kept handle gives no board once the editing ended";
    EXPECT_NEAR(stored()["viewport"].value("embed_height", 0.0),
                CanvasBlockController::fitHeight(controller()->data(), controller()->canvas()->state()->viewSize().width(),
                                                 QSizeF(900, 1000), 300),
                0.01)
        << "leaving by the handle fits and stores as any leaving";

    controller()->activate();
    frames();
    ASSERT_EQ(entered, 2);
    const CanvasModeHandle second = *held;
    state()->embeddedBlocks().deleteBlockFromEmbedded(QStringLiteral("c"));
    EXPECT_EQ(left, 1) << "told only once the removal has run";
    ASSERT_TRUE(waitUntil([&] { return left == 2; })) << "a live block removed tells the shell it left";
    EXPECT_EQ(second.canvasState(), nullptr);
    second.onExit();
    frames();
    EXPECT_EQ(left, 2) << "the exit of a removed block does nothing";
}

// The live board takes the pane's note picker and link handler: a picked
// note becomes a reference card, one undo step, whose Open Note follows the
// pane's link; the preview board offers neither.
TEST_F(CanvasBlockWindowTest, TheLiveBoardPicksNotesThroughThePaneAndOpensThemByItsLinkHandler) {
    QStringList links;
    tweak = [&](RichDocEditorParams& p) {
        p.onPickNote = []() -> QCoro::Task<std::optional<std::pair<QString, QString>>> {
            co_return std::make_pair(QStringLiteral("note-gear"), QStringLiteral("Gear"));
        };
        p.onLinkClick = [&](const QString& url) { links << url; };
    };
    open(parseJson(kTwoCards));
    ASSERT_TRUE(waitUntil([this] { return controller() != nullptr; }));
    EXPECT_FALSE(controller()->canvas()->offers(CanvasMenuAction::addNoteRefNode)) << "the preview adds nothing";
    controller()->activate();
    frames();
    InfiniteCanvasWidget& view = *controller()->canvas();
    ASSERT_TRUE(view.offers(CanvasMenuAction::addNoteRefNode));
    EXPECT_TRUE(view.offers(CanvasMenuAction::openNote));
    EXPECT_FALSE(view.offers(CanvasMenuAction::addImageNode)) << "the editor was given no import";
    view.performMenuAction(CanvasMenuAction::addNoteRefNode, {std::nullopt, std::nullopt, QPointF(100, 400)}, QPointF());
    ASSERT_TRUE(waitUntil([this] { return stored()["nodes"].size() == 3u; })) << "stored in the note";
    const Json card = stored()["nodes"][2];
    EXPECT_EQ(card.value("target_note_id", std::string()), "note-gear");
    EXPECT_EQ(card.value("target_title", std::string()), "Gear");
    view.performMenuAction(CanvasMenuAction::openNote, {json::toQ(card.value("id", std::string())), std::nullopt, QPointF()},
                           QPointF());
    EXPECT_EQ(links, QStringList{"note-gear"});
    state()->undo().undoWys();
    frames();
    EXPECT_EQ(stored()["nodes"].size(), 2u) << "one undo takes the card away";
}

// The board over the whole window takes the same note picker as the block's.
TEST_F(CanvasBlockWindowTest, TheFullScreenBoardPicksNotesAsTheBlockDoes) {
    tweak = [&](RichDocEditorParams& p) {
        p.onPickNote = []() -> QCoro::Task<std::optional<std::pair<QString, QString>>> {
            co_return std::make_pair(QStringLiteral("note-gear"), QStringLiteral("Gear"));
        };
    };
    open(parseJson(kTwoCards));
    ASSERT_TRUE(waitUntil([this] { return controller() != nullptr; }));
    controller()->activate();
    frames();
    controller()->openFullscreen();
    ASSERT_TRUE(waitUntil([this] { return controller()->fullscreen() && controller()->fullscreen()->canvas(); }));
    InfiniteCanvasWidget& big = *controller()->fullscreen()->canvas();
    ASSERT_TRUE(big.offers(CanvasMenuAction::addNoteRefNode));
    big.performMenuAction(CanvasMenuAction::addNoteRefNode, {std::nullopt, std::nullopt, QPointF(100, 100)}, QPointF());
    ASSERT_TRUE(waitUntil([&] { return big.state()->nodeCount() == 3; }));
    EXPECT_EQ(big.state()->data().nodes[2].targetNoteId, "note-gear");
}

// A board stored with its one-shot layout request (as the assistant's boards
// come) opens live and is laid out once, one undoable write without the
// request; the shell is handed nothing and the keyboard stays with the text.
TEST_F(CanvasBlockWindowTest, ABoardAskingForALayoutIsLaidOutOnceWhenShown) {
    int entered = 0;
    tweak = [&](RichDocEditorParams& p) { p.onEnterCanvasMode = [&](CanvasModeHandle) { ++entered; }; };
    Json asked = parseJson(R"({"version":2,"nodes":[
        {"id":"a","type":"text","x":0,"y":0,"width":120,"height":50,"text":"Sun"},
        {"id":"b","type":"text","x":0,"y":0,"width":120,"height":50,"text":"Moon"},
        {"id":"c","type":"text","x":0,"y":0,"width":120,"height":50,"text":"Stars"}],
      "edges":[{"id":"e","from":"a","to":"b"},{"id":"f","from":"a","to":"c"}],
      "viewport":{"x":0,"y":0,"zoom":1},"pending_auto_layout":true})");
    open(asked);
    ASSERT_TRUE(waitUntil([this] { return controller() && stored()["nodes"].size() == 3u && !stored().contains("pending_auto_layout"); }))
        << "laid out and written back";
    EXPECT_TRUE(controller()->active()) << "opened for the layout";
    EXPECT_EQ(entered, 0) << "no handle for the shell";
    const Json nodes = stored()["nodes"];
    EXPECT_FALSE(nodes[0]["x"] == nodes[1]["x"] && nodes[0]["y"] == nodes[1]["y"]) << "the stacked cards spread";
    EXPECT_FALSE(nodes[1]["x"] == nodes[2]["x"] && nodes[1]["y"] == nodes[2]["y"]);
    const Json laid = stored();
    frames();
    EXPECT_EQ(stored(), laid) << "once";
    state()->undo().undoWys();
    frames();
    EXPECT_EQ(stored()["nodes"][0]["x"], 0) << "one undo step takes the layout back";
}

CanvasData board(std::initializer_list<QRectF> boxes) {
    CanvasData d;
    int i = 0;
    for (const QRectF& b : boxes) {
        CanvasNode n;
        n.id = QString::number(i++);
        n.x = b.x();
        n.y = b.y();
        n.width = b.width();
        n.height = b.height();
        d.nodes << n;
    }
    return d;
}

// A 120 × 120 sticky note with its top left at (x, y).
CanvasData withStickyNoteAt(CanvasData d, double x, double y) {
    Decoration note;
    note.id = QStringLiteral("sticky");
    note.kind = DecorationKind::stickyNote;
    note.anchor.dx = x;
    note.anchor.dy = y;
    d.decorations << note;
    return d;
}

TEST(CanvasBlockHeights, FitGrowAndDrag) {
    const QSizeF window(1000, 800);
    struct Case {
        const char* what;
        CanvasData data;
        double viewWidth;
        double current;
        double expected;
    };
    const Case cases[] = {
        {"no nodes", CanvasData{}, 800, 350, 200},
        {"nodes spanning no height keep the height", board({QRectF(0, 0, 100, 0)}), 800, 350, 350},
        {"1000 × 500 in 800 wide", board({QRectF(0, 0, 600, 200), QRectF(400, 300, 600, 200)}), 800, 300, 480},
        {"no view width: 0.7 × the window", board({QRectF(0, 0, 1000, 500)}), 0, 300, 430},
        {"tall: held at 0.8 × the window", board({QRectF(0, 0, 100, 5000)}), 800, 300, 640},
        {"flat: held at 200", board({QRectF(0, 0, 5000, 10)}), 800, 300, 200},
        {"a sticky note 600 below the card counts", withStickyNoteAt(board({QRectF(0, 0, 400, 100)}), 280, 600), 800, 300,
         640},
        {"decorations alone are content", withStickyNoteAt(CanvasData{}, 0, 0), 800, 300, 640},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(CanvasBlockController::fitHeight(c.data, c.viewWidth, window, c.current), c.expected) << c.what;
    }

    CanvasBlockController::Inputs in;
    in.nodeId = QStringLiteral("c");
    in.canvasData = parseJson(R"({"nodes":[],"edges":[],"viewport":{"x":0,"y":0,"zoom":1,"embed_height":5000}})");
    CanvasBlockController tall(in, {});
    tall.setWindowSize(window);
    EXPECT_DOUBLE_EQ(tall.frameHeight(), 640) << "5000 is shown at 0.8 × the window";
    in.canvasData = parseJson(R"({"nodes":[],"edges":[],"viewport":{"x":0,"y":0,"zoom":1,"embed_height":100}})");
    CanvasBlockController flat(in, {});
    EXPECT_DOUBLE_EQ(flat.frameHeight(), 200) << "100 is shown at 200";

    in.canvasData = Json();
    CanvasBlockController grip(in, {});
    grip.setWindowSize(window);
    grip.resizePress(500);
    grip.resizeMove(200);
    EXPECT_DOUBLE_EQ(grip.height(), 200) << "300 up from 400 stops at 200";
    grip.resizeMove(900);
    EXPECT_DOUBLE_EQ(grip.height(), 640) << "and down at 0.8 × the window";
    grip.resizeRelease();
    grip.resizeMove(100);
    EXPECT_DOUBLE_EQ(grip.height(), 640) << "after the release nothing moves";
    EXPECT_FALSE(grip.resizing());
}


// The full-screen board with two cards; each change is a new text of card "a".
struct FullscreenFixture {
    FullscreenFixture() {
        CanvasFullscreenController::Inputs in;
        in.data = CanvasData::fromJson(parseJson(kTwoCards));
        in.viewport = in.data.viewport;
        fs = std::make_unique<CanvasFullscreenController>(std::move(in), [this](CanvasData d) { closed.push_back(std::move(d)); });
        fs->attachCanvas(&view);
    }
    void change(int times) {
        for (int i = 0; i < times; ++i) view.state()->onNodeTextChanged(QStringLiteral("a"), QStringLiteral("t%1").arg(++n));
    }
    QString text() const { return fs->data().nodeById(QStringLiteral("a"))->text.value_or(QString()); }
    // Steps while they are offered, at most `most`; how many were offered.
    static int steps(const std::function<bool()>& can, const std::function<void()>& step, int most = 1000) {
        int done = 0;
        for (; done < most && can(); ++done) step();
        return done;
    }
    InfiniteCanvasWidget view;
    std::unique_ptr<CanvasFullscreenController> fs;
    std::vector<CanvasData> closed;
    int n = 0;
};

TEST(CanvasFullscreen, TheHistoryHoldsAHundredStepsBackAndFiftyForward) {
    struct Case {
        const char* what;
        int changes;
        int undos;  // asked for
        int expectedUndos;
        int expectedRedos;
        const char* textAfterRedos;
    };
    const Case cases[] = {
        {"101 changes: 100 steps back, the first change stays", 101, 1000, 100, 50, "t51"},
        {"3 changes, 2 back: 2 forward", 3, 2, 2, 2, "t3"},
        {"80 changes, 60 back: 50 forward", 80, 60, 60, 50, "t70"},
    };
    for (const Case& c : cases) {
        FullscreenFixture f;
        f.change(c.changes);
        EXPECT_EQ(FullscreenFixture::steps([&] { return f.fs->canUndo(); }, [&] { f.fs->undo(); }, c.undos), c.expectedUndos)
            << c.what;
        EXPECT_EQ(FullscreenFixture::steps([&] { return f.fs->canRedo(); }, [&] { f.fs->redo(); }), c.expectedRedos) << c.what;
        EXPECT_EQ(f.text(), QLatin1String(c.textAfterRedos)) << c.what;
    }

    FullscreenFixture f;
    f.change(2);
    f.fs->undo();
    EXPECT_EQ(f.text(), u"t1");
    EXPECT_EQ(f.view.state()->data().nodeById(QStringLiteral("a"))->text, u"t1") << "the board shows the step";
    f.fs->undo();
    EXPECT_EQ(f.text(), u"Alpha") << "back to the board as it came";
    f.fs->undo();
    EXPECT_EQ(f.text(), u"Alpha") << "an empty history does nothing";
    f.change(1);
    EXPECT_FALSE(f.fs->canRedo()) << "a change after an undo empties the redo history";
}

TEST(CanvasFullscreen, EscWithNothingSelectedHandsTheBoardBackOnce) {
    FullscreenFixture f;
    f.change(1);
    f.view.state()->clearSelection();
    f.view.state()->onKeyEvent(CanvasKeyPhase::down, Qt::Key_Escape);
    ASSERT_EQ(f.closed.size(), 1u);
    EXPECT_EQ(f.closed[0].nodeById(QStringLiteral("a"))->text, u"t1") << "every change kept";
    f.fs->requestClose();
    EXPECT_EQ(f.closed.size(), 1u) << "handed back once";
}

TEST(CanvasBlockHeights, FitAllForCentresTheContent) {
    const QSizeF window(1000, 800);
    EXPECT_FALSE(CanvasBlockController::fitAllFor(CanvasData{}, 800, window)) << "no nodes";
    EXPECT_FALSE(CanvasBlockController::fitAllFor(board({QRectF(0, 0, 100, 0)}), 800, window)) << "no area";
    struct Case {
        const char* what;
        CanvasData data;
        double viewWidth;
        double height, zoom, x, y;
    };
    const Case cases[] = {
        // 500 / 1000 × 800 + 80; zoom min(720 / 1000, 400 / 500).
        {"1000 × 500 in 800", board({QRectF(0, 0, 1000, 500)}), 800, 480, 0.72, 40, 60},
        {"no view width: the window's", board({QRectF(0, 0, 1000, 500)}), 0, 580, 0.92, 40, 60},
        {"small content: zoom held at 1", board({QRectF(100, 100, 200, 100)}), 800, 480, 1, 200, 90},
        {"tall: 0.8 × the window, zoom held at 0.1", board({QRectF(0, 0, 100, 10000)}), 800, 640, 0.1, 395, -180},
    };
    for (const Case& c : cases) {
        const auto fit = CanvasBlockController::fitAllFor(c.data, c.viewWidth, window);
        ASSERT_TRUE(fit) << c.what;
        EXPECT_DOUBLE_EQ(fit->first, c.height) << c.what;
        EXPECT_DOUBLE_EQ(fit->second.embedHeight.value_or(0), c.height) << c.what;
        EXPECT_NEAR(fit->second.zoom, c.zoom, 1e-9) << c.what;
        EXPECT_NEAR(fit->second.x, c.x, 1e-9) << c.what;
        EXPECT_NEAR(fit->second.y, c.y, 1e-9) << c.what;
    }
}

// A reference card's preview is the note's indexed text, cut at 300
// characters with "..."; a note the index lacks has none.
TEST(CanvasBlockNotePreview, TheIndexedTextCutAtThreeHundred) {
    DerivedService derived;
    Json saved = Json::object();
    const auto add = [&](const char* id, const QString& text) {
        Json e = Json::object();
        e["note_id"] = id;
        e["updated_at"] = 1;
        e["title"] = id;
        e["plain_text"] = json::toStd(text);
        saved["search"][id] = e;
    };
    add("short", QStringLiteral("Rope and pegs"));
    add("long", QString(301, QLatin1Char('x')));
    add("exact", QString(300, QLatin1Char('y')));
    const QByteArray text = json::dump(saved);
    runSync(derived.init([text](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return text; },
                         []() -> QCoro::Task<QStringList> { co_return QStringList(); },
                         [](QString) -> QCoro::Task<std::optional<Json>> { co_return std::nullopt; },
                         [](QString, DerivedService::PartSource) -> QCoro::Task<void> { co_return; }));
    DerivedService::setInstance(&derived);
    const auto guard = qScopeGuard([] { DerivedService::setInstance(nullptr); });
    EXPECT_EQ(CanvasBlockController::notePreviewFor(QStringLiteral("short")), QStringLiteral("Rope and pegs"));
    EXPECT_EQ(CanvasBlockController::notePreviewFor(QStringLiteral("long")), QString(300, QLatin1Char('x')) + QStringLiteral("..."));
    EXPECT_EQ(CanvasBlockController::notePreviewFor(QStringLiteral("exact")), QString(300, QLatin1Char('y')));
    EXPECT_EQ(CanvasBlockController::notePreviewFor(QStringLiteral("gone")), std::nullopt);
    EXPECT_EQ(CanvasBlockController::notePreviewFor(QString()), std::nullopt);
}

TEST(CanvasBlockMenu, TheEntriesTheCopyTextAndADeleteOnlyOnYes) {
    CanvasBlockController::Inputs in;
    in.nodeId = QStringLiteral("c");
    in.canvasData = parseJson(kTwoCards);
    QString copied;
    int deleted = 0;
    bool answer = false;
    CanvasBlockHooks hooks;
    hooks.copyText = [&](const QString& t) { copied = t; };
    hooks.deleteBlock = [&] { ++deleted; };
    hooks.confirmDelete = [&]() -> QCoro::Task<bool> { co_return answer; };
    CanvasBlockController c(in, hooks);
    QStringList ids;
    for (const BlockMenuItem& item : c.contextMenuItems()) ids << (item.divider ? QStringLiteral("|") : item.id);
    EXPECT_EQ(ids, (QStringList{"enterEdit", "|", "fit", "present", "|", "copy", "|", "delete"}));

    auto copy = c.runMenuChoice(QStringLiteral("copy"));
    const Json clip = parseJson(copied.toStdString());
    EXPECT_EQ(clip.value("v", 0), 1);
    EXPECT_EQ(clip.value("qv_block", std::string()), "canvas");
    EXPECT_EQ(CanvasData::fromJson(clip["data"]), c.data()) << "the whole board";

    auto no = c.runMenuChoice(QStringLiteral("delete"));
    EXPECT_EQ(deleted, 0) << "a no keeps the block";
    answer = true;
    auto yes = c.runMenuChoice(QStringLiteral("delete"));
    EXPECT_EQ(deleted, 1);
}

}  // namespace tessik::test_canvas_block

namespace tessik::test_canvas_block {

TEST_F(CanvasBlockWindowTest, APreviewMovesADecorationAndStoresItAsOneUndoStepWithoutTakingTheBoardLive) {
    Json data = parseJson(kTwoCards);
    data["decorations"] = parseJson(R"([{"id":"s","kind":"sticker","resource_id":"sticker-star",
        "anchor":{"rel":"free","dx":600,"dy":150},"transform":{"scale":1,"rotation":0,"z_index":0,"opacity":1},"locked":false}])");
    open(data);
    ASSERT_TRUE(waitUntil([this] { return find(QStringLiteral("canvasBlockPreview")) && controller(); }));
    InfiniteCanvasWidget* canvas = controller()->canvas();
    InfiniteCanvasWidgetState& board = *canvas->state();
    ASSERT_TRUE(board.isPreview());
    EXPECT_FALSE(find(QStringLiteral("canvasBlockEmpty")));

    const QPoint from = at(canvas, board.canvasToScreen(QPointF(618, 168)));
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 4; ++i) QTest::mouseMove(&window, from + QPoint(-10 * i, 5 * i));
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, from + QPoint(-40, 20));
    frames();
    EXPECT_FALSE(controller()->active()) << "a decoration moves in the preview";
    ASSERT_EQ(stored()["decorations"].size(), 1u);
    EXPECT_NEAR(stored()["decorations"][0]["anchor"].value("dx", 0.0), 560, 0.01);
    EXPECT_NEAR(stored()["decorations"][0]["anchor"].value("dy", 0.0), 170, 0.01);
    EXPECT_EQ(stored()["nodes"].size(), 2u);
    // One move, one undo step: it takes the sticker back to where it was.
    state()->undo().undoWys();
    frames();
    EXPECT_NEAR(stored()["decorations"][0]["anchor"].value("dx", 0.0), 600, 0.01);
    EXPECT_NEAR(controller()->data().decorations.value(0).anchor.dx, 600, 0.01) << "the block follows the note";
}

}  // namespace tessik::test_canvas_block

namespace tessik::test_canvas_block {

TEST_F(CanvasBlockWindowTest, TheFullScreenBoardPlacesAndMovesDecorationsAndLeavingStoresThem) {
    open(parseJson(kTwoCards));
    ASSERT_TRUE(waitUntil([this] { return controller() != nullptr; }));
    controller()->activate();
    frames();
    QQuickItem* enter = find(QStringLiteral("canvasBlockFullscreen"));
    ASSERT_TRUE(enter);
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, at(enter, QPointF(enter->width() / 2, enter->height() / 2)));
    ASSERT_TRUE(waitUntil([this] { return find(QStringLiteral("canvasFullscreenBoard")) != nullptr; }));
    CanvasFullscreenController* fs = controller()->fullscreen();
    ASSERT_TRUE(fs);
    QQuickItem* big = find(QStringLiteral("canvasFullscreenBoard"));
    InfiniteCanvasWidgetState& board = *fs->canvas()->state();
    Decoration star;
    star.kind = DecorationKind::sticker;
    star.resourceId = QStringLiteral("sticker-star");
    const std::optional<QString> id = board.addCanvasDecoration(star);
    ASSERT_TRUE(id);
    frames();
    ASSERT_TRUE(fs->canvas()->decorationLayer()) << "the full-screen board shows its decorations' layer";
    ASSERT_TRUE(fs->canUndo());
    const QRectF box = InfiniteCanvasWidgetState::decorationCanvasBounds(*board.decorationById(*id));
    // Escape lets it go (a small selected sticker is all handles), then a drag moves it.
    QTest::keyClick(&window, Qt::Key_Escape);
    frames();
    const QPoint from = at(big, board.canvasToScreen(box.center()));
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 4; ++i) QTest::mouseMove(&window, from + QPoint(15 * i, 0));
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, from + QPoint(60, 0));
    frames();
    EXPECT_NEAR(board.decorationById(*id)->anchor.dx, box.left() + 60 / board.zoom(), 0.01);
    EXPECT_TRUE(stored()["decorations"].empty()) << "nothing reaches the note while the view is open";

    QQuickItem* leave = find(QStringLiteral("canvasFullscreenLeave"));
    ASSERT_TRUE(leave);
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, at(leave, QPointF(leave->width() / 2, leave->height() / 2)));
    frames();
    EXPECT_FALSE(controller()->fullscreen());
    ASSERT_EQ(stored()["decorations"].size(), 1u);
    EXPECT_EQ(json::toQ(stored()["decorations"][0].value("id", std::string())), *id);
    EXPECT_EQ(controller()->data().decorations.size(), 1) << "the block shows it";
}

}  // namespace tessik::test_canvas_block

namespace tessik::test_canvas_block {

TEST_F(CanvasBlockWindowTest, CtrlZAndCtrlYOnTheLiveBoardStepThroughTheNotesHistory) {
    open(parseJson(kTwoCards));
    ASSERT_TRUE(waitUntil([this] { return controller() != nullptr; }));
    controller()->activate();
    frames();
    InfiniteCanvasWidgetState& board = *controller()->canvas()->state();
    Decoration star;
    star.kind = DecorationKind::sticker;
    star.resourceId = QStringLiteral("sticker-star");
    ASSERT_TRUE(board.addCanvasDecoration(star));
    frames();
    ASSERT_EQ(stored()["decorations"].size(), 1u);
    board.requestKeyboardFocus();
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    frames();
    EXPECT_TRUE(stored()["decorations"].empty()) << "the note's undo took the sticker away";
    EXPECT_TRUE(controller()->data().decorations.isEmpty());
    EXPECT_TRUE(controller()->active()) << "still on the live board";
    QTest::keyClick(&window, Qt::Key_Y, Qt::ControlModifier);
    frames();
    EXPECT_EQ(stored()["decorations"].size(), 1u) << "and its redo brought it back";
}

}  // namespace tessik::test_canvas_block
