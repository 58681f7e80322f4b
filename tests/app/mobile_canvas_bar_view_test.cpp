// The narrow layout (a 400-wide main frame over a real vault) while a
// note's whiteboard is edited, driven with real clicks: the board's double
// click hands the shell its handle and the compact canvas bar takes the
// bottom edge; its buttons act on the board and the note's undo; More opens
// the sheet of further commands and from it the line style sheet; Done ends
// the editing and the bar goes.
#include "app/home_page/layout/home_layout_frame.h"
#include "support/tabs_fixture.h"
#include "utils/bilingual.h"
#include "support/late_pointer.h"
#include "support/quick_items.h"
#include "widgets/canvas/canvas_block_controller.h"
#include "widgets/canvas/infinite_canvas_widget.h"
#include "widgets/editor_pane/editor_pane_state.h"
#include "widgets/editor_pane/editor_pane_formatting.h"
#include "widgets/frosted_bottom_sheet.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace tessik::detail_mobile_canvas_bar_view_test {

using tabs_fixture::TabsTest;

const char* kScene = R"(
import QtQuick
import Tessik
Window {
    id: win
    required property NotesApp app
    required property HomePageState page
    color: app.colors.surface
    MainFrame { anchors.fill: parent; app: win.app; page: win.page }
}
)";

class NarrowCanvasBarView : public TabsTest, public ::testing::WithParamInterface<bool> {
protected:
    void show() {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(kScene, QUrl(QStringLiteral("qrc:/test/NarrowCanvasScene.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        root.reset(component.createWithInitialProperties({{"app", QVariant::fromValue(app.get())},
                                                          {"page", QVariant::fromValue(page.get())},
                                                          {"width", 400},
                                                          {"height", 760}}));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
    }
    void TearDown() override {
        root.reset();
        TabsTest::TearDown();
        setInterfaceChinese(false);
    }
    QQuickWindow* window() const { return qobject_cast<QQuickWindow*>(root.get()); }
    QQuickItem* item(const QString& name) const { return quick_items::find(window()->contentItem(), name); }
    bool shown(const QString& name) const {
        QQuickItem* it = item(name);
        if (!it || it->width() <= 0 || it->height() <= 0) return false;
        for (QQuickItem* up = it; up; up = up->parentItem())
            if (!up->isVisible()) return false;
        return true;
    }
    // The view's own timers and the page's manual ones, until the condition holds.
    template <typename F>
    bool waitFor(F done, int rounds = 300) {
        for (int i = 0; i < rounds; ++i) {
            if (done()) return true;
            timers->advance(std::chrono::milliseconds(20));
            QTest::qWait(10);
        }
        return false;
    }
    void nextFrame() {
        QSignalSpy frames(window(), &QQuickWindow::afterFrameEnd);
        window()->update();
        frames.wait(2000);
    }
    QPoint centre(QQuickItem* it) const { return it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint(); }
    // Shown and at rest: a sheet slides in before its tiles take taps.
    bool settled(const QString& name) {
        return waitFor([&] {
            if (!shown(name)) return false;
            for (QQuickItem* up = item(name); up; up = up->parentItem())
                if (up->objectName() == u"frostedSheetOverlay") return up->property("presented").toDouble() == 1.0;
            return false;
        });
    }
    void click(const QString& name) {
        nextFrame();
        QQuickItem* it = item(name);
        ASSERT_NE(it, nullptr) << name.toStdString();
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre(it));
        QTest::qWait(20);
    }
    CanvasBlockController* block() const {
        QQuickItem* b = item(QStringLiteral("canvasBlock"));
        return b ? b->property("controller").value<CanvasBlockController*>() : nullptr;
    }
    InfiniteCanvasWidgetState* board() const {
        CanvasBlockController* c = block();
        return c && c->canvas() ? c->canvas()->state() : nullptr;
    }
    void saveGrab(const QString& name) {
        const QByteArray dir = qgetenv("TESSIK_SAVE_GRABS");
        const QImage image = window()->grabWindow();
        EXPECT_FALSE(image.isNull());
        if (!dir.isEmpty()) image.save(QDir(QString::fromLocal8Bit(dir)).filePath(name + QStringLiteral(".png")));
    }

    QQmlEngine engine;
    std::unique_ptr<QObject> root;
};

TEST_P(NarrowCanvasBarView, TheLiveBoardShowsTheCompactBarWhoseButtonsAndSheetsActOnItUntilDone) {
    const bool zh = GetParam();
    setInterfaceChinese(zh);
    const QString lang = zh ? QStringLiteral("-zh") : QString();
    HomeLayout* layout = page->part<HomeLayout>();
    ASSERT_NE(layout, nullptr);
    show();
    ASSERT_TRUE(waitFor([&] { return layout->frame()->narrowLayout(); })) << "400 wide is the narrow layout";
    openTabs(1);
    EditorPaneState* pane = tabs->activeEditor();
    ASSERT_NE(pane, nullptr);
    layout->frame()->setSidebarCollapsed(true);
    // The controller comes before its editor is mounted, and a command in
    // between is dropped.
    ASSERT_TRUE(waitFor([&] { return pane->isWysiwyg() && pane->controller() && pane->controller()->mountedEditor(); }));
    pane->part<EditorPaneFormatting>()->insertCanvasBlock();
    ASSERT_TRUE(waitFor([&] { return shown(QStringLiteral("canvasBlockPreview")) && block(); })) << "the note shows its board";
    EXPECT_FALSE(shown(QStringLiteral("mobileCanvasBar"))) << "no board edited: no canvas bar";

    // A double click makes the board live and hands the shell its handle.
    QQuickItem* preview = item(QStringLiteral("canvasBlockPreview"));
    nextFrame();
    // The note view slides in over the list first.
    ASSERT_TRUE(waitFor([&] {
        QQuickItem* p = item(QStringLiteral("editorPane"));
        return p && p->x() == 0;
    }));
    nextFrame();
    QTest::mouseDClick(window(), Qt::LeftButton, {}, centre(preview));
    ASSERT_TRUE(waitFor([&] { return block()->active() && shown(QStringLiteral("mobileCanvasBar")); }))
        << "the compact bar shows for the live board";
    EXPECT_TRUE(layout->canvasBar()->held());
    EXPECT_FALSE(shown(QStringLiteral("mobileBottomBar"))) << "the bar takes the bottom edge";
    EXPECT_FALSE(shown(QStringLiteral("mobileKeyboardToolbar")));
    QQuickItem* bar = item(QStringLiteral("mobileCanvasBar"));
    EXPECT_DOUBLE_EQ(bar->height(), 44);
    EXPECT_NEAR(bar->mapToScene(QPointF(0, bar->height())).y(), 760, 0.5) << "along the bottom edge";
    EXPECT_TRUE(layout->canvasBar()->bar()->compact());
    EXPECT_FALSE(shown(QStringLiteral("canvasModeBtn_addNode"))) << "compact: no optional buttons";

    // A card from a double click on the empty board, then the bar's buttons.
    InfiniteCanvasWidgetState* s = board();
    ASSERT_NE(s, nullptr);
    QQuickItem* live = item(QStringLiteral("canvasBlockBoard"));
    ASSERT_NE(live, nullptr);
    nextFrame();
    QTest::mouseDClick(window(), Qt::LeftButton, {}, live->mapToScene(QPointF(80, 80)).toPoint());
    ASSERT_TRUE(waitFor([&] { return s->nodeCount() == 1; })) << "a text card";
    QTest::keyClick(window(), Qt::Key_Escape);
    waitFor([&] { return !s->editingNodeId(); });
    s->clearSelection();
    click(QStringLiteral("canvasModeBtn_selectAll"));
    EXPECT_EQ(s->selectedNodeCount(), 1) << "Select all";
    saveGrab(QStringLiteral("narrow-canvas-bar") + lang);
    click(QStringLiteral("canvasModeBtn_delete"));
    ASSERT_TRUE(waitFor([&] { return s->nodeCount() == 0; })) << "Delete removes the selection";
    click(QStringLiteral("canvasModeBtn_undo"));
    ASSERT_TRUE(waitFor([&] { return board() && board()->nodeCount() == 1; })) << "Undo is the note's: the card is back";
    s = board();

    // More: the sheet of further commands, then the line style sheet.
    click(QStringLiteral("canvasModeBtn_more"));
    ASSERT_TRUE(settled(QStringLiteral("canvasSheetTile_lineStyle")));
    EXPECT_TRUE(block()->active()) << "the board stays live under the sheet";
    EXPECT_TRUE(shown(QStringLiteral("canvasSheetTile_webEmbed")));
    EXPECT_TRUE(shown(QStringLiteral("canvasSheetTile_autoLayout")));
    saveGrab(QStringLiteral("narrow-canvas-more-sheet") + lang);
    EXPECT_EQ(item(QStringLiteral("canvasSheetTile_lineStyle"))->property("text").toString(),
              zh ? QStringLiteral("默认线型") : QStringLiteral("Default Line Style"));
    click(QStringLiteral("canvasSheetTile_lineStyle"));
    ASSERT_TRUE(settled(QStringLiteral("canvasSheetTile_orthogonal"))) << "the line style sheet";
    saveGrab(QStringLiteral("narrow-canvas-line-style-sheet") + lang);
    EXPECT_EQ(item(QStringLiteral("canvasSheetTile_orthogonal"))->property("text").toString(),
              zh ? QStringLiteral("正交折线") : QStringLiteral("Orthogonal"));
    click(QStringLiteral("canvasSheetTile_orthogonal"));
    ASSERT_TRUE(waitFor([&] { return board() && board()->defaultEdgeStyle() == u"orthogonal"; }));
    ASSERT_TRUE(waitFor([&] { return item(QStringLiteral("frostedSheetOverlay")) == nullptr; })) << "the sheet closed";
    EXPECT_TRUE(block()->active()) << "still live after the sheets";

    // Done ends the editing: the handle goes and the navigation is back.
    click(QStringLiteral("canvasModeDone"));
    ASSERT_TRUE(waitFor([&] { return !block()->active(); })) << "Done leaves the board";
    EXPECT_TRUE(waitFor([&] { return !shown(QStringLiteral("mobileCanvasBar")); }));
    EXPECT_FALSE(layout->canvasBar()->held());
    EXPECT_TRUE(shown(QStringLiteral("mobileBottomBar")));
}

INSTANTIATE_TEST_SUITE_P(Languages, NarrowCanvasBarView, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "chinese" : "english"; });

}  // namespace tessik::detail_mobile_canvas_bar_view_test
