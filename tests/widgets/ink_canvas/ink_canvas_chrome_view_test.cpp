#include "widgets/ink_canvas/canvas_ink_renderer.h"

#include "../quick_fixture.h"
#include "support/coro.h"
#include "support/ink_memory_vault.h"
#include "utils/bilingual.h"
#include "widgets/frosted_menu.h"
#include "widgets/material_icons.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>

namespace ink_canvas_chrome_view_test {

using namespace std::chrono_literals;

// A drawing block in a QML window (menus need its engine), its store on
// memory, its hover timers moved on by hand.
class InkChromeView : public QuickFixture {
protected:
    ink_memory_vault::Vault vault;
    InkStrokeStore store{vault.vault(), vault.timers->clock(), vault.timers};
    std::shared_ptr<ManualTimerSource> hoverTimers = std::make_shared<ManualTimerSource>();
    QList<InkCanvasAttrs> reports;
    CanvasInkRenderer* canvas = nullptr;

    void open(QSizeF size) {
        ASSERT_TRUE(load(R"(
import QtQuick
import QtQuick.Window
Window {
    width: 720; height: 560
    Item { objectName: "host"; anchors.fill: parent }
}
)"));
        CanvasInkRenderer::Inputs in;
        in.noteId = QStringLiteral("n1");
        in.blockId = QStringLiteral("b1");
        in.attrs.width = size.width();
        in.attrs.height = size.height();
        in.attrs.paperStyle = QStringLiteral("blank");
        in.pagePaperColorHex = QStringLiteral("#FFFFFF");
        in.onAttrsChanged = [this](const InkCanvasAttrs& a) { reports << a; };
        canvas = new CanvasInkRenderer(in, &store, find(QStringLiteral("host")));
        canvas->setTimerSource(hoverTimers);
        canvas->setPosition(QPointF(10, 10));
        canvas->setSize(size);
        settle();
        QTest::mouseDClick(window(), Qt::LeftButton, {}, QPoint(10 + int(size.width()) / 2, 10 + int(size.height()) / 3));
        settle();
        ASSERT_TRUE(canvas->editing());
    }
    void TearDown() override {
        if (FrostedMenuController* m = FrostedMenuController::openMenu()) m->dismiss();
        delete canvas;
    }
    QVariantMap part(const QString& name) const {
        for (const QVariant& p : canvas->itemMapParts())
            if (p.toMap().value(QStringLiteral("name")).toString() == name) return p.toMap();
        return {};
    }
    // A control's centre in window coordinates.
    QPoint at(const QString& id) const {
        const QVariantMap p = part(QStringLiteral("inkTool_") + id);
        EXPECT_FALSE(p.isEmpty()) << id.toStdString() << " is not shown";
        return canvas->mapToScene(QPointF(p.value(QStringLiteral("x")).toDouble() + p.value(QStringLiteral("width")).toDouble() / 2,
                                          p.value(QStringLiteral("y")).toDouble() + p.value(QStringLiteral("height")).toDouble() / 2))
            .toPoint();
    }
    void click(const QString& id) {
        QTest::mouseClick(window(), Qt::LeftButton, {}, at(id));
        settle();
    }
    // Samples about 10 px apart: the pixel eraser covers points, not the
    // lines between them.
    void stroke(QPoint from, QPoint to) {
        QTest::mousePress(window(), Qt::LeftButton, {}, from);
        for (int k = 1; k <= 40; ++k) QTest::mouseMove(window(), from + (to - from) * k / 40, 10);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, to, 10);
        settle();
    }
};

TEST_F(InkChromeView, TheRailsErasersCutAStrokeAndItsUndoMendsIt) {
    open(QSizeF(600, 420));
    EXPECT_FALSE(part(QStringLiteral("inkRail")).isEmpty());
    EXPECT_EQ(part(QStringLiteral("inkStatus")).value(QStringLiteral("text")).toString(),
              bilingual(QStringLiteral("Pen · 600×420 · No strokes"), QStringLiteral("画笔 · 600×420 · 暂无笔迹")));
    EXPECT_EQ(part(QStringLiteral("inkTool_undo")).value(QStringLiteral("kind")).toString(), QStringLiteral("disabled"));
    stroke(QPoint(120, 200), QPoint(520, 200));
    ASSERT_EQ(canvas->surface().strokes().size(), 1);
    EXPECT_EQ(part(QStringLiteral("inkTool_undo")).value(QStringLiteral("kind")).toString(), QStringLiteral("idle"));

    click(QStringLiteral("eraserPixel"));
    EXPECT_EQ(canvas->surface().tool(), InkTool::eraserPixel);
    EXPECT_EQ(part(QStringLiteral("inkTool_eraserPixel")).value(QStringLiteral("kind")).toString(), QStringLiteral("active"));
    EXPECT_EQ(canvas->surface().strokes().size(), 1) << "a tap on the rail draws nothing";
    stroke(QPoint(320, 120), QPoint(320, 300));
    ASSERT_EQ(canvas->surface().strokes().size(), 2) << "the stroke cut in two";
    EXPECT_TRUE(part(QStringLiteral("inkStatus")).value(QStringLiteral("text")).toString().startsWith(
        bilingual(QStringLiteral("Eraser · "), QStringLiteral("橡皮 · "))));

    click(QStringLiteral("undo"));
    ASSERT_EQ(canvas->surface().strokes().size(), 1) << "one undo mends the cut";
    EXPECT_EQ(canvas->surface().strokes().first().points.size() >= 2, true);
    click(QStringLiteral("redo"));
    EXPECT_EQ(canvas->surface().strokes().size(), 2);
    // The vector eraser takes a whole stroke; a second tap goes back to the pen.
    click(QStringLiteral("eraserVector"));
    stroke(QPoint(200, 150), QPoint(200, 250));
    EXPECT_EQ(canvas->surface().strokes().size(), 1);
    click(QStringLiteral("eraserVector"));
    EXPECT_EQ(canvas->surface().tool(), InkTool::pen);

    // Every glyph of the rail is one the icon font draws.
    for (const InkChromeControl& c : canvas->chrome().controls())
        if (!c.glyph.isEmpty()) EXPECT_NE(material_icons::codePoint(c.glyph), 0u) << c.glyph.toStdString();
}

TEST_F(InkChromeView, FiveHundredPixelsShowTheRailAndLessTheDock) {
    open(QSizeF(500, 380));
    EXPECT_FALSE(part(QStringLiteral("inkRail")).isEmpty());
    canvas->setSize(QSizeF(499.9, 380));
    settle();
    EXPECT_TRUE(part(QStringLiteral("inkRail")).isEmpty());
    EXPECT_FALSE(part(QStringLiteral("inkDock")).isEmpty());
    EXPECT_TRUE(part(QStringLiteral("inkStatus")).isEmpty());
    EXPECT_TRUE(part(QStringLiteral("inkTool_eraserPixel")).isEmpty()) << "in the second row";
    click(QStringLiteral("expand"));
    EXPECT_EQ(part(QStringLiteral("inkDock")).value(QStringLiteral("kind")).toString(), QStringLiteral("expanded"));
    click(QStringLiteral("eraserPixel"));
    EXPECT_EQ(canvas->surface().tool(), InkTool::eraserPixel);
    // The dock's first button is the pen while an eraser is current.
    click(QStringLiteral("pen"));
    EXPECT_EQ(canvas->surface().tool(), InkTool::pen);
    // A stroke across the dock's row starts nothing.
    const QPoint dock = at(QStringLiteral("expand"));
    stroke(dock - QPoint(200, 0), dock - QPoint(20, 0));
    EXPECT_TRUE(canvas->surface().strokes().isEmpty());
}

TEST_F(InkChromeView, TheMorePensMenuPicksAPresetAndMarksItCurrent) {
    open(QSizeF(600, 420));
    click(QStringLiteral("morePens"));
    FrostedMenuController* menu = FrostedMenuController::openMenu();
    ASSERT_TRUE(menu);
    QStringList values, labels;
    for (auto* e : menu->entries()) {
        values << e->value.toString();
        labels << e->label + QLatin1Char(' ') + e->shortcut;
    }
    EXPECT_EQ(values, QStringList({"pencil", "marker", "liner"}));
    EXPECT_EQ(labels, bilingual(QStringLiteral("Pencil 2px|Marker 8px|Liner 1.2px"), QStringLiteral("铅笔 2px|马克笔 8px|勾线笔 1.2px"))
                          .split(u'|'));
    QQuickItem* liner = find(QStringLiteral("frostedMenuRow2"));
    ASSERT_TRUE(liner);
    settle();
    QTest::mouseClick(window(), Qt::LeftButton, {}, liner->mapToScene(QPointF(liner->width() / 2, liner->height() / 2)).toPoint());
    settle();
    EXPECT_FALSE(FrostedMenuController::openMenu());
    EXPECT_TRUE(canvas->editing()) << "a press in the menu is no press outside the block";
    EXPECT_EQ(canvas->surface().tool(), InkTool::pen);
    EXPECT_EQ(canvas->surface().prefsOf(InkTool::pen), (InkToolPrefs{0xFF111111, 1.2}));
    EXPECT_EQ(part(QStringLiteral("inkTool_morePens")).value(QStringLiteral("kind")).toString(), QStringLiteral("active"));
    EXPECT_EQ(part(QStringLiteral("inkTool_pen")).value(QStringLiteral("kind")).toString(), QStringLiteral("idle"));

    click(QStringLiteral("morePens"));
    menu = FrostedMenuController::openMenu();
    ASSERT_TRUE(menu);
    QList<bool> checked;
    for (auto* e : menu->entries()) checked << e->checked;
    EXPECT_EQ(checked, QList<bool>({false, false, true}));
    // Dismissing changes nothing.
    menu->dismiss();
    settle();
    EXPECT_EQ(canvas->surface().prefsOf(InkTool::pen).width, 1.2);
}

TEST_F(InkChromeView, ARailTooltipShowsAfterFourHundredMilliseconds) {
    open(QSizeF(600, 420));
    QTest::mouseMove(window(), at(QStringLiteral("eraserPixel")));
    settle();
    EXPECT_TRUE(canvas->shownTooltip().isEmpty());
    hoverTimers->advance(399ms);
    EXPECT_TRUE(canvas->shownTooltip().isEmpty());
    hoverTimers->advance(1ms);
    EXPECT_EQ(canvas->shownTooltip(), bilingual(QStringLiteral("Partial"), QStringLiteral("局部")));
    QTest::mouseMove(window(), QPoint(400, 300));
    settle();
    EXPECT_TRUE(canvas->shownTooltip().isEmpty()) << "leaving the control hides it";
    EXPECT_EQ(hoverTimers->pendingCount(), 0);
}

}  // namespace ink_canvas_chrome_view_test
