// A whiteboard block in a real editor window on the offscreen platform: its
// preview shows the board, a double click makes it live, each change is one
// undoable write of "canvasData", leaving fits the height to the content
// and stores it, an undo shows the board as it was, and a board that did not
// fully read is never written. The height rules and the clipboard text as
// tables on the controller.
#include "core/doc_codec/draft_envelope.h"
#include "core/doc_codec/meta_values.h"
#include "core/doc_editor/nodes.h"
#include "utils/timer_source.h"
#include "widgets/canvas/canvas_block_controller.h"
#include "widgets/canvas/infinite_canvas_widget.h"
#include "widgets/rich_doc_editor/editor_state_fixture.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_embedded_blocks.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

#include <cmath>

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
            for (int i = 0; i < 5 && editor->state()->hasPendingFrameCallbacks(); ++i) editor->state()->runPostFrameCallbacks();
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
        state()->undoWys();
        frames();
        ASSERT_EQ(stored()["nodes"].size(), 3u);
        EXPECT_EQ(json::toQ(stored()["nodes"][2].value("text", std::string())), text);
        EXPECT_EQ(controller()->data().nodes.value(2).text.value_or(QString()), text) << "the block follows the note";
    }
    state()->undoWys();
    frames();
    EXPECT_EQ(stored()["nodes"].size(), 2u);
    EXPECT_EQ(controller()->nodeCount(), 2) << "the block shows the board as it was";
    EXPECT_DOUBLE_EQ(controller()->frameHeight(), 300);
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
    ASSERT_TRUE(state()->embeddedEditingActive());
    state()->embeddedBlocks().deleteBlockFromEmbedded(QStringLiteral("c"));
    frames();
    EXPECT_FALSE(state()->document()->nodeById(QStringLiteral("c")));
    EXPECT_FALSE(state()->embeddedEditingActive()) << "the editor's caret is not left hidden";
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
    EXPECT_EQ(ids, (QStringList{"enterEdit", "|", "fit", "|", "copy", "|", "delete"}));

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
