// A diagram block in a real editor window on the offscreen platform: its
// picture shows, a double click opens the split view with the keyboard in
// the code, typing renders nothing, a click back in the text writes the
// source into the note as one undoable step, and width and alignment land
// in the block's metadata.
#include "core/diagram/diagram_render_service.h"
#include "core/doc_codec/meta_values.h"
#include "core/doc_editor/nodes.h"
#include "utils/timer_source.h"
#include "widgets/diagram/diagram_surface_controller.h"
#include "widgets/material_icons.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"
#include "widgets/rich_doc_editor/rich_doc_editor_undo.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

namespace tessik::test_diagram_surface_window {

using namespace std::chrono_literals;

// Draws every source as the same grey box and counts what it was asked.
class CountingBackend : public DiagramRenderBackend {
public:
    explicit CountingBackend(std::shared_ptr<QStringList> asked) : asked_(std::move(asked)) {}
    QString name() const override { return QStringLiteral("counting"); }
    QCoro::Task<bool> isAvailable() override { co_return true; }
    QCoro::Task<DiagramRenderResult> render(QString source, Json) override {
        *asked_ << source;
        DiagramRenderResult r;
        r.svg = QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 200 100">)"
                               R"(<rect width="200" height="100" fill="#e0e0e0"/></svg>)");
        r.width = 200;
        r.height = 100;
        r.backend = name();
        co_return r;
    }

private:
    std::shared_ptr<QStringList> asked_;
};

QQuickItem* findItem(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, name)) return found;
    }
    return nullptr;
}

class DiagramSurfaceWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::unique_ptr<DiagramRenderBackend>> backends;
        backends.push_back(std::make_unique<CountingBackend>(asked));
        previous = DiagramRenderService::exchangeInstance(std::make_unique<DiagramRenderService>(std::move(backends)));
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlEngine::setContextForObject(window.contentItem(), engine.rootContext());
        window.resize(900, 1000);
        editor = new RichDocEditor(window.contentItem());
        editor->setSize(QSizeF(900, 1000));
        editor->setTimerSource(timers, timers->clock());
        RichDocEditorParams p;
        p.noteId = QStringLiteral("note");
        p.initialMarkdown = QStringLiteral("Before\n\n```mermaid\ngraph TD\n    A[Start] --> B[End]\n```\n\nAfter");
        editor->setParams(std::move(p));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        frames();
    }
    void TearDown() override {
        delete editor;
        editor = nullptr;
        QCoreApplication::processEvents();
        DiagramRenderService::exchangeInstance(std::move(previous));
    }
    void frames() {
        for (int round = 0; round < 6; ++round) {
            for (int i = 0; i < 5 && editor->state()->frames().hasPendingFrameCallbacks(); ++i) editor->state()->frames().runPostFrameCallbacks();
            timers->advance(0ms);
            QCoreApplication::processEvents();
            editor->surface()->updateLayout();
        }
    }
    RichDocEditorState* state() const { return editor->state(); }
    QQuickItem* find(const QString& name) const { return findItem(window.contentItem(), name); }
    DiagramSurfaceController* controller() const {
        QQuickItem* surface = find(QStringLiteral("diagramSurface"));
        return surface ? surface->property("controller").value<DiagramSurfaceController*>() : nullptr;
    }
    docedit::NodePtr diagramNode() const {
        const docedit::Document* doc = state()->document();
        for (int i = 0; i < doc->nodeCount(); ++i) {
            if (doc->nodeAt(i)->meta(QStringLiteral("qvBlockType")).toString() == u"diagram") return doc->nodeAt(i);
        }
        return nullptr;
    }
    QString diagramText() const {
        auto* p = docedit::nodeAs<docedit::ParagraphNode>(diagramNode());
        return p ? p->text().text() : QString();
    }
    QPoint centreOf(QQuickItem* item) const {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    template <typename F>
    bool waitUntil(F done) {
        for (int i = 0; i < 200 && !done(); ++i) {
            QTest::qWait(10);
            frames();
        }
        return done();
    }

    std::shared_ptr<QStringList> asked = std::make_shared<QStringList>();
    std::unique_ptr<DiagramRenderService> previous;
    QQmlEngine engine;
    QQuickWindow window;
    RichDocEditor* editor = nullptr;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
};

TEST_F(DiagramSurfaceWindowTest, TypingRendersNothingAndLeavingWritesOneUndoableStep) {
    ASSERT_TRUE(waitUntil([this] {
        QQuickItem* picture = find(QStringLiteral("diagramPicture"));
        return picture && picture->isVisible() && picture->width() > 100;
    })) << "the block shows its picture";
    EXPECT_EQ(*asked, QStringList{"graph TD\n    A[Start] --> B[End]"});

    QQuickItem* preview = find(QStringLiteral("diagramPreview"));
    ASSERT_TRUE(preview);
    QTest::mouseDClick(&window, Qt::LeftButton, Qt::NoModifier, centreOf(preview));
    frames();
    ASSERT_TRUE(controller());
    EXPECT_EQ(controller()->viewStateName(), "split");
    QQuickItem* field = find(QStringLiteral("diagramCodeField"));
    ASSERT_TRUE(field);
    ASSERT_TRUE(waitUntil([field] { return field->hasActiveFocus(); })) << "the keyboard goes into the code";

    const int undo = state()->history().undoStack().size();
    QTest::keyClick(&window, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_Return);
    for (const char c : std::string("B --> C")) QTest::keyClick(&window, c);
    frames();
    EXPECT_EQ(controller()->code(), "graph TD\n    A[Start] --> B[End]\n    B --> C") << "Enter kept the indentation";
    EXPECT_TRUE(controller()->codeModified());
    EXPECT_EQ(asked->size(), 1) << "typing renders nothing";
    EXPECT_EQ(diagramText(), "graph TD\n    A[Start] --> B[End]") << "nothing is written while editing";

    // A click in the text below leaves the block: one write, one undo step, one render.
    const std::optional<QRectF> after = editor->surface()->componentRect(state()->document()->lastNode()->id());
    ASSERT_TRUE(after);
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier,
                      editor->surface()->mapToScene(after->center()).toPoint());
    frames();
    EXPECT_EQ(controller()->viewStateName(), "preview");
    EXPECT_EQ(diagramText(), "graph TD\n    A[Start] --> B[End]\n    B --> C");
    EXPECT_LE(state()->history().undoStack().size(), undo + 1);
    ASSERT_TRUE(waitUntil([this] { return asked->size() == 2; }));
    EXPECT_EQ(asked->last(), "graph TD\n    A[Start] --> B[End]\n    B --> C");
    // The whole edit is one step back, not one per key.
    state()->undo().undoWys();
    frames();
    EXPECT_EQ(diagramText(), "graph TD\n    A[Start] --> B[End]");

    state()->undo().redoWys();
    frames();
    ASSERT_EQ(diagramText(), "graph TD\n    A[Start] --> B[End]\n    B --> C");

    // Width and alignment go into the block's metadata.
    controller()->resizePress(500, 300);
    controller()->resizeMove(400);
    controller()->resizeRelease();
    auto task = controller()->runMenuChoice(QStringLiteral("align_right"));
    frames();
    EXPECT_EQ(diagramNode()->meta(QStringLiteral("diagramWidth")).toDouble(), 200.0);
    EXPECT_EQ(diagramNode()->meta(QStringLiteral("diagramAlign")).toString(), "right");
    controller()->chooseRenderWidth(800);
    frames();
    EXPECT_EQ(diagramNode()->meta(QStringLiteral("diagramRenderWidth")).toInt(), 800);
}

void wheel(QQuickWindow& window, QPoint at, int deltaY, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWheelEvent e(QPointF(at), window.mapToGlobal(QPointF(at)), QPoint(), QPoint(0, deltaY), Qt::NoButton, mods,
                  Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(&window, &e);
}

// The split view's picture and the full screen's zoom under the wheel and pan
// under a drag, each within its own limits; Ctrl and the wheel over either
// code column change that column's font size.
TEST_F(DiagramSurfaceWindowTest, ThePicturesZoomAndPanAndTheCodeFontZoomsInSplitAndFullScreen) {
    ASSERT_TRUE(waitUntil([this] {
        QQuickItem* picture = find(QStringLiteral("diagramPicture"));
        return picture && picture->isVisible() && picture->width() > 100;
    }));
    QTest::mouseDClick(&window, Qt::LeftButton, Qt::NoModifier, centreOf(find(QStringLiteral("diagramPreview"))));
    frames();
    ASSERT_EQ(controller()->viewStateName(), "split");
    QQuickItem* zoom = find(QStringLiteral("diagramSplitZoom"));
    ASSERT_TRUE(zoom && zoom->isVisible());
    const QPoint centre = centreOf(zoom);
    wheel(window, centre, 120);
    frames();
    const double once = zoom->property("zoom").toDouble();
    EXPECT_GT(once, 1.1) << "a turn up zooms in";
    for (int i = 0; i < 40; ++i) wheel(window, centre, 120);
    frames();
    EXPECT_DOUBLE_EQ(zoom->property("zoom").toDouble(), 4.0) << "no further than 4";
    for (int i = 0; i < 80; ++i) wheel(window, centre, -120);
    frames();
    EXPECT_DOUBLE_EQ(zoom->property("zoom").toDouble(), 0.5) << "no smaller than 0.5";
    // The point of the picture under the pointer stays under it.
    const QPointF local = zoom->mapFromScene(QPointF(centre));
    const auto under = [&] {
        const double z = zoom->property("zoom").toDouble();
        return QPointF((local.x() - zoom->property("panX").toDouble()) / z, (local.y() - zoom->property("panY").toDouble()) / z);
    };
    const QPointF before = under();
    wheel(window, centre, 600);
    frames();
    EXPECT_NEAR(zoom->property("zoom").toDouble(), 0.5 * std::exp(1.0), 1e-6) << "e times closer per 600 of wheel";
    EXPECT_NEAR(under().x(), before.x(), 0.5);
    EXPECT_NEAR(under().y(), before.y(), 0.5);
    const double panX = zoom->property("panX").toDouble();
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, centre);
    for (int step = 1; step <= 6; ++step) QTest::mouseMove(&window, centre + QPoint(step * 5, step * 3));
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, centre + QPoint(30, 18));
    frames();
    EXPECT_GT(zoom->property("panX").toDouble(), panX + 10) << "a drag pans";
    EXPECT_EQ(controller()->viewStateName(), "split") << "looking closer is no edit";

    const double font = controller()->codeFontSize();
    wheel(window, centreOf(find(QStringLiteral("diagramCodeField"))), 120, Qt::ControlModifier);
    frames();
    EXPECT_EQ(controller()->codeFontSize(), font + 1) << "Ctrl and the wheel over the block's code";

    controller()->openFullscreen();
    QQuickItem* root = window.contentItem()->parentItem() ? window.contentItem()->parentItem() : window.contentItem();
    ASSERT_TRUE(waitUntil([root] {
        QQuickItem* z = findItem(root, QStringLiteral("diagramFullscreenZoom"));
        return z && z->isVisible() && z->width() > 100;
    }));
    QQuickItem* fsZoom = findItem(root, QStringLiteral("diagramFullscreenZoom"));
    for (int i = 0; i < 60; ++i) wheel(window, centreOf(fsZoom), 120);
    frames();
    EXPECT_DOUBLE_EQ(fsZoom->property("zoom").toDouble(), 5.0) << "full screen zooms to 5";
    for (int i = 0; i < 120; ++i) wheel(window, centreOf(fsZoom), -120);
    frames();
    EXPECT_DOUBLE_EQ(fsZoom->property("zoom").toDouble(), 0.3) << "and out to 0.3";
    DiagramFullscreenController* fs = controller()->fullscreen();
    ASSERT_TRUE(fs);
    QQuickItem* fsCode = findItem(root, QStringLiteral("diagramFullscreenCode"));
    ASSERT_TRUE(fsCode) << "the full screen's code column";
    const double fsFont = fs->codeFontSize();
    wheel(window, centreOf(fsCode), -120, Qt::ControlModifier);
    frames();
    EXPECT_EQ(fs->codeFontSize(), fsFont - 1) << "Ctrl and the wheel down over the full screen's code";
    wheel(window, centreOf(fsCode), 120, Qt::ControlModifier);
    wheel(window, centreOf(fsCode), 120, Qt::ControlModifier);
    frames();
    EXPECT_EQ(fs->codeFontSize(), fsFont + 1) << "and up";
    EXPECT_EQ(controller()->codeFontSize(), font + 1) << "each column has its own size";
}

// Every glyph the surface, its menus and its cards ask the icon font for.
TEST(DiagramSurfaceIcons, EveryIconTheViewsNameHasAGlyph) {
    const char* names[] = {"schema", "dashboard", "arrow_drop_down", "aspect_ratio", "help_outline", "play_arrow", "code",
                           "vertical_split", "edit", "error_outline", "expand_more", "expand_less", "warning_amber",
                           "refresh", "info_outline", "check", "palette", "content_copy", "save", "format_align_left",
                           "format_align_center", "format_align_right", "delete"};
    for (const char* n : names) EXPECT_NE(material_icons::codePoint(QString::fromLatin1(n)), 0u) << n;
}

}  // namespace tessik::test_diagram_surface_window
