#include "widgets/ink_canvas/canvas_ink_renderer.h"

#include "../quick_fixture.h"
#include "support/coro.h"
#include "support/ink_memory_vault.h"
#include "utils/bilingual.h"
#include "platform/clipboard.h"
#include "platform/file_open_dialog.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "core/ink/ink_canvas_selection.h"
#include "core/ink/ink_canvas_text_edit.h"
#include "widgets/frosted_menu.h"
#include "widgets/ink_canvas/ink_color_picker.h"
#include "widgets/material_icons.h"

#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtCore/QtMath>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPointingDevice>
#include <QtGui/QTabletEvent>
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
    width: 720; height: 900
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
    // Taps an item of a popover once frames no longer move it: a popover's
    // rows are placed over its first frames, later on a loaded machine.
    void tapWhenStill(QQuickItem* found) {
        ASSERT_TRUE(found);
        const QPointer<QQuickItem> item = found;
        QPointF last(-1, -1);
        for (int i = 0; i < 100; ++i) {
            nextFrame();
            ASSERT_TRUE(item) << "gone before the tap";
            const QPointF now = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            if (now == last && item->width() > 0) break;
            last = now;
        }
        QTest::mouseClick(window(), Qt::LeftButton, {}, last.toPoint());
        settle();
    }
    // The shown item of this name: a closed popover's rows linger until
    // they are deleted.
    QQuickItem* shown(const QString& name) const {
        std::function<QQuickItem*(QQuickItem*)> walk = [&](QQuickItem* item) -> QQuickItem* {
            if (!item->isVisible()) return nullptr;
            if (item->objectName() == name) return item;
            for (QQuickItem* child : item->childItems())
                if (QQuickItem* hit = walk(child)) return hit;
            return nullptr;
        };
        return walk(window()->contentItem());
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
    // Tall enough for the whole rail, undo and redo at its end.
    open(QSizeF(600, 712));
    EXPECT_FALSE(part(QStringLiteral("inkRail")).isEmpty());
    EXPECT_EQ(part(QStringLiteral("inkStatus")).value(QStringLiteral("text")).toString(),
              bilingual(QStringLiteral("Pen · 600×712 · No strokes"), QStringLiteral("画笔 · 600×712 · 暂无笔迹")));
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
    tapWhenStill(find(QStringLiteral("frostedMenuRow2")));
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

TEST_F(InkChromeView, TheWidthChipsPopoverSetsThePensWidth) {
    open(QSizeF(600, 420));
    QTest::mousePress(window(), Qt::LeftButton, {}, at(QStringLiteral("widthChip")));
    settle();
    QTest::mouseRelease(window(), Qt::LeftButton, {}, at(QStringLiteral("widthChip")));
    ASSERT_TRUE(FrostedMenuController::openMenu()) << "the popover opens on the press";
    settle();
    QQuickItem* field = find(QStringLiteral("inkWidthField"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("2.50"));
    tapWhenStill(find(QStringLiteral("inkWidthPreset_thick")));
    EXPECT_FALSE(FrostedMenuController::openMenu()) << "a preset closes it";
    EXPECT_DOUBLE_EQ(canvas->surface().prefsOf(InkTool::pen).width, 5.5);
    EXPECT_TRUE(canvas->editing());

    // Typed and submitted: clamped to 20.
    QTest::mousePress(window(), Qt::LeftButton, {}, at(QStringLiteral("widthChip")));
    QTest::mouseRelease(window(), Qt::LeftButton, {}, at(QStringLiteral("widthChip")));
    settle();
    field = find(QStringLiteral("inkWidthField"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("5.50"));
    field->forceActiveFocus();
    QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window(), Qt::Key_2);
    QTest::keyClick(window(), Qt::Key_5);
    QTest::keyClick(window(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(FrostedMenuController::openMenu());
    EXPECT_DOUBLE_EQ(canvas->surface().prefsOf(InkTool::pen).width, 20);

    // The close button leaves the width as it was.
    QTest::mousePress(window(), Qt::LeftButton, {}, at(QStringLiteral("widthChip")));
    QTest::mouseRelease(window(), Qt::LeftButton, {}, at(QStringLiteral("widthChip")));
    settle();
    tapWhenStill(find(QStringLiteral("inkWidthClose")));
    EXPECT_FALSE(FrostedMenuController::openMenu());
    EXPECT_DOUBLE_EQ(canvas->surface().prefsOf(InkTool::pen).width, 20);
}

TEST_F(InkChromeView, TheColourChipsPopoverAppliesLiveAndCommitsASwatch) {
    InkColorPicker::resetRecentColorsForTests();
    open(QSizeF(600, 420));
    auto openPopover = [&] {
        QTest::mousePress(window(), Qt::LeftButton, {}, at(QStringLiteral("colorChip")));
        QTest::mouseRelease(window(), Qt::LeftButton, {}, at(QStringLiteral("colorChip")));
        settle();
        ASSERT_TRUE(FrostedMenuController::openMenu());
    };
    openPopover();
    QQuickItem* hex = find(QStringLiteral("inkColorHexField"));
    ASSERT_TRUE(hex);
    EXPECT_EQ(hex->property("text").toString(), QStringLiteral("#111111"));
    EXPECT_TRUE(find(QStringLiteral("inkColorSwatch_FF111111"))) << "the pen's colour among the presets";
    // Typed: the pen draws in it while the popover is still open.
    hex->forceActiveFocus();
    QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
    for (Qt::Key k : {Qt::Key_8, Qt::Key_0, Qt::Key_F, Qt::Key_F, Qt::Key_0, Qt::Key_0, Qt::Key_0, Qt::Key_0})
        QTest::keyClick(window(), k);
    settle();
    ASSERT_TRUE(FrostedMenuController::openMenu());
    EXPECT_EQ(canvas->surface().prefsOf(InkTool::pen).color, 0x80FF0000u);
    QTest::keyClick(window(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(FrostedMenuController::openMenu());
    EXPECT_EQ(InkColorPicker::recentColors(), QList<quint32>{0x80FF0000u});

    openPopover();
    EXPECT_TRUE(find(QStringLiteral("inkColorSwatch_80FF0000"))) << "the recent row";
    tapWhenStill(find(QStringLiteral("inkColorSwatch_FF3478F6")));
    EXPECT_FALSE(FrostedMenuController::openMenu());
    EXPECT_EQ(canvas->surface().prefsOf(InkTool::pen).color, 0xFF3478F6u);
    EXPECT_EQ(InkColorPicker::recentColors(), (QList<quint32>{0xFF3478F6u, 0x80FF0000u}));
    stroke(QPoint(120, 200), QPoint(520, 200));
    ASSERT_EQ(canvas->surface().strokes().size(), 1);
    EXPECT_EQ(canvas->surface().strokes().first().color, 0xFF3478F6u) << "the stroke in the picked colour";

    // Dismissed: the recent list stays.
    openPopover();
    FrostedMenuController::openMenu()->dismiss();
    settle();
    EXPECT_EQ(InkColorPicker::recentColors().size(), 2);
    InkColorPicker::resetRecentColorsForTests();
}

TEST_F(InkChromeView, TheSettingsPopoverChangesThePaperAndLeadsToTheSizePopover) {
    // Tall enough for the whole rail, the settings button at its end.
    open(QSizeF(600, 812));
    auto inked = [&] {
        const QImage img = window()->grabWindow();
        int n = 0;
        for (int y = 60; y < 600; y += 2)
            for (int x = 100; x < 560; x += 2) n += qGray(img.pixel(x, y)) < 245;
        return n;
    };
    const int blank = inked();
    click(QStringLiteral("settings"));
    ASSERT_TRUE(FrostedMenuController::openMenu());
    tapWhenStill(find(QStringLiteral("inkSettingsPaperRow")));
    tapWhenStill(find(QStringLiteral("inkSettingsOption_grid")));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.last().paperStyle, QStringLiteral("grid"));
    EXPECT_TRUE(FrostedMenuController::openMenu()) << "the panel stays open";
    EXPECT_GT(inked(), blank + 200) << "the grid shows before the block has it";
    tapWhenStill(find(QStringLiteral("inkSettingsSnapRow")));
    ASSERT_EQ(reports.size(), 2);
    EXPECT_TRUE(reports.last().snapToGrid);
    EXPECT_EQ(reports.last().paperStyle, QStringLiteral("grid"));

    // A press between the panel's rows reaches nothing under it.
    {
        QQuickItem* panel = find(QStringLiteral("inkSettingsPopover"));
        ASSERT_TRUE(panel);
        QTest::mouseClick(window(), Qt::LeftButton, {}, panel->mapToScene(QPointF(panel->width() / 2, panel->height() - 3)).toPoint());
        settle();
        EXPECT_TRUE(canvas->surface().strokes().isEmpty()) << "drew under the panel";
    }
    tapWhenStill(find(QStringLiteral("inkSettingsSizeRow")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return find(QStringLiteral("inkSizePopover")) != nullptr; }, 10000));
    ASSERT_TRUE(FrostedMenuController::openMenu());
    // 600 × 700 is no preset: it opens upright, and turning only turns the grids.
    ASSERT_TRUE(find(QStringLiteral("inkSizePortrait")));
    EXPECT_TRUE(find(QStringLiteral("inkSizePortrait"))->property("selected").toBool());
    tapWhenStill(find(QStringLiteral("inkSizeLandscape")));
    EXPECT_TRUE(find(QStringLiteral("inkSizeLandscape"))->property("selected").toBool());
    EXPECT_TRUE(FrostedMenuController::openMenu());
    EXPECT_EQ(reports.size(), 2);
    tapWhenStill(find(QStringLiteral("inkSize_a4")));
    EXPECT_FALSE(FrostedMenuController::openMenu());
    ASSERT_EQ(reports.size(), 3);
    EXPECT_EQ(reports.last().width, 1754);
    EXPECT_EQ(reports.last().height, 1240);
    EXPECT_EQ(reports.last().pageMode, QStringLiteral("fixed"));
    EXPECT_EQ(reports.last().paperStyle, QStringLiteral("blank")) << "the size goes on the block's own attributes";

    // The block stores it: the drawing is an A4 sheet on its side.
    CanvasInkRenderer::Inputs in = canvas->inputs();
    in.attrs = reports.last();
    canvas->setInputs(in);
    settle();
    EXPECT_TRUE(part(QStringLiteral("inkStatus")).value(QStringLiteral("text")).toString().contains(QStringLiteral("1754×1240")));
    // The same size again reports nothing.
    click(QStringLiteral("settings"));
    tapWhenStill(find(QStringLiteral("inkSettingsSizeRow")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return FrostedMenuController::openMenu() && find(QStringLiteral("inkSize_a4")); }, 10000));
    tapWhenStill(find(QStringLiteral("inkSize_a4")));
    EXPECT_EQ(reports.size(), 3);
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

TEST_F(InkChromeView, FullScreenTakesTheWindowAndEscapeBringsTheDrawingBack) {
    open(QSizeF(600, 420));
    QQuickItem* host = find(QStringLiteral("host"));
    const QVariantMap status = part(QStringLiteral("inkStatus"));
    const QPoint onStatus =
        canvas->mapToScene(QPointF(status.value(QStringLiteral("x")).toDouble() + 20, status.value(QStringLiteral("y")).toDouble() + 14))
            .toPoint();
    QTest::mouseDClick(window(), Qt::LeftButton, {}, onStatus);
    settle();
    ASSERT_TRUE(canvas->fullscreen()) << "a double click on the status line";
    EXPECT_TRUE(canvas->surface().strokes().isEmpty()) << "the double click drew nothing";
    EXPECT_EQ(canvas->size(), window()->contentItem()->size());
    EXPECT_EQ(canvas->mapToScene(QPointF(0, 0)), QPointF(0, 0));
    // The block keeps its place with the bar in it.
    QQuickItem* bar = canvas->blockItem();
    ASSERT_NE(bar, canvas);
    EXPECT_EQ(bar->parentItem(), host);
    EXPECT_EQ(bar->position(), QPointF(10, 10));
    EXPECT_EQ(bar->size(), QSizeF(600, 420));
    QQuickItem* button = shown(QStringLiteral("inkFullscreenToggle"));
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->property("enter").toBool());
    EXPECT_EQ(button->property("tooltip").toString(), bilingual(QStringLiteral("Exit fullscreen"), QStringLiteral("退出全屏")));
    EXPECT_FALSE(part(QStringLiteral("inkRail")).isEmpty()) << "the rail over the whole window";

    stroke(QPoint(300, 600), QPoint(650, 600));
    ASSERT_EQ(canvas->surface().strokes().size(), 1) << "full screen draws";
    QTest::keyClick(window(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(canvas->fullscreen());
    EXPECT_TRUE(canvas->editing()) << "Escape leaves full screen, not edit mode";
    EXPECT_EQ(canvas->blockItem(), canvas);
    EXPECT_EQ(canvas->parentItem(), host);
    EXPECT_EQ(canvas->position(), QPointF(10, 10));
    EXPECT_EQ(canvas->size(), QSizeF(600, 420));
    EXPECT_FALSE(shown(QStringLiteral("inkFullscreenPlaceholder_b1")));

    // The round button in the corner enters and leaves; its presses draw nothing.
    button = shown(QStringLiteral("inkFullscreenToggle"));
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->property("enter").toBool());
    tapWhenStill(button);
    ASSERT_TRUE(canvas->fullscreen());
    tapWhenStill(shown(QStringLiteral("inkFullscreenToggle")));
    EXPECT_FALSE(canvas->fullscreen());
    EXPECT_EQ(canvas->surface().strokes().size(), 1);
    // Out of edit mode the button goes.
    QTest::keyClick(window(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(canvas->editing());
    EXPECT_FALSE(shown(QStringLiteral("inkFullscreenToggle")));
}

TEST_F(InkChromeView, TheHandleUnderTheBlockDragsItsInlineHeight) {
    open(QSizeF(600, 420));
    QTest::keyClick(window(), Qt::Key_Escape);
    settle();
    const QPoint grip = canvas->mapToScene(QPointF(300, 420 - 7)).toPoint();
    QTest::mouseMove(window(), grip);
    settle();
    reports.clear();
    // The secondary button opens the menu and drags nothing.
    QTest::mouseClick(window(), Qt::RightButton, {}, grip);
    settle();
    ASSERT_TRUE(FrostedMenuController::openMenu());
    FrostedMenuController::openMenu()->dismiss();
    settle();
    QTest::mousePress(window(), Qt::LeftButton, {}, grip);
    QTest::mouseMove(window(), grip + QPoint(0, 60), 10);
    QTest::mouseMove(window(), grip + QPoint(0, 100), 10);
    QTest::mouseRelease(window(), Qt::LeftButton, {}, grip + QPoint(0, 100), 10);
    settle();
    ASSERT_EQ(reports.size(), 2) << "each move that changes the height";
    EXPECT_EQ(reports[0].embedHeight, 460) << "from 400, the height of a block without one";
    EXPECT_EQ(reports[1].embedHeight, 500);
    EXPECT_FALSE(canvas->editing()) << "the drag does not enter edit mode";
    EXPECT_TRUE(canvas->surface().strokes().isEmpty());
}

TEST_F(InkChromeView, HoldingAPenButtonOpensItsNibMenuWhichChangesNothing) {
    open(QSizeF(600, 420));
    const InkToolPrefs before = canvas->surface().prefsOf(InkTool::pen);
    QTest::mousePress(window(), Qt::LeftButton, {}, at(QStringLiteral("pen")));
    settle();
    EXPECT_FALSE(FrostedMenuController::openMenu());
    hoverTimers->advance(500ms);
    settle();
    FrostedMenuController* menu = FrostedMenuController::openMenu();
    ASSERT_TRUE(menu) << "held half a second";
    ASSERT_EQ(menu->entries().size(), 1);
    EXPECT_EQ(menu->entries()[0]->value.toString(), QStringLiteral("round"));
    EXPECT_EQ(menu->entries()[0]->label, bilingual(QStringLiteral("Round tip"), QStringLiteral("圆头")));
    QTest::mouseRelease(window(), Qt::LeftButton, {}, at(QStringLiteral("pen")));
    settle();
    ASSERT_TRUE(FrostedMenuController::openMenu()) << "the release is no tap";
    tapWhenStill(find(QStringLiteral("frostedMenuRow0")));
    EXPECT_FALSE(FrostedMenuController::openMenu());
    EXPECT_TRUE(canvas->editing());
    EXPECT_EQ(canvas->surface().tool(), InkTool::pen);
    EXPECT_EQ(canvas->surface().prefsOf(InkTool::pen), before);
    EXPECT_TRUE(canvas->surface().strokes().isEmpty());
    // An eraser held opens nothing; its release is a tap.
    QTest::mousePress(window(), Qt::LeftButton, {}, at(QStringLiteral("eraserVector")));
    hoverTimers->advance(800ms);
    settle();
    EXPECT_FALSE(FrostedMenuController::openMenu());
    QTest::mouseRelease(window(), Qt::LeftButton, {}, at(QStringLiteral("eraserVector")));
    settle();
    EXPECT_EQ(canvas->surface().tool(), InkTool::eraserVector);
}

TEST_F(InkChromeView, TheFillToolFillsADrawnSquareAndOneUndoTakesItBack) {
    open(QSizeF(600, 420));
    const auto onCanvas = [&](QPointF c) { return canvas->mapToScene(canvas->surface().viewport().matrix().map(c)).toPoint(); };
    // One stroke round a square, its samples close together.
    const QList<QPointF> corners = {{200, 100}, {400, 100}, {400, 300}, {200, 300}, {200, 100}};
    QTest::mousePress(window(), Qt::LeftButton, {}, onCanvas(corners[0]));
    for (qsizetype c = 1; c < corners.size(); ++c)
        for (int k = 1; k <= 20; ++k) QTest::mouseMove(window(), onCanvas(corners[c - 1] + (corners[c] - corners[c - 1]) * k / 20), 10);
    QTest::mouseRelease(window(), Qt::LeftButton, {}, onCanvas(corners.last()), 10);
    settle();
    ASSERT_EQ(canvas->surface().strokes().size(), 1);
    click(QStringLiteral("fill"));
    ASSERT_EQ(canvas->surface().tool(), InkTool::fill);
    QTest::mouseClick(window(), Qt::LeftButton, {}, onCanvas({520, 200}));
    settle();
    EXPECT_EQ(canvas->shownToast(), bilingual(QStringLiteral("Tap inside a closed shape to fill"), QStringLiteral("请在封闭区域内点击以填充")));
    EXPECT_TRUE(canvas->surface().extraEntities().isEmpty());
    QTest::mouseClick(window(), Qt::LeftButton, {}, onCanvas({300, 200}));
    settle();
    ASSERT_EQ(canvas->surface().extraEntities().size(), 1);
    EXPECT_EQ(canvas->surface().strokes().size(), 1) << "the fill's tap draws no stroke";
    EXPECT_EQ(part(QStringLiteral("inkEntities")).value(QStringLiteral("text")).toString(), QStringLiteral("fills 1 texts 0"));
    // Drawn: amber at half over white inside, white outside.
    const QImage frame = window()->grabWindow();
    const QColor inside = frame.pixelColor(onCanvas({300, 200}));
    EXPECT_NEAR(inside.red(), 255, 12);
    EXPECT_NEAR(inside.green(), 229, 16);
    EXPECT_NEAR(inside.blue(), 127, 20);
    const QColor outside = frame.pixelColor(onCanvas({520, 200}));
    EXPECT_GT(outside.blue(), 240) << "no fill outside the square";
    QTest::keyClick(window(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(canvas->surface().extraEntities().isEmpty());
    EXPECT_EQ(canvas->surface().strokes().size(), 1);
}

namespace ink_point_tools_test {

void sendTablet(QQuickWindow* w, const QPointingDevice* pen, QEvent::Type type, QPointF at) {
    const Qt::MouseButton button = type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
    QTabletEvent e(type, pen, at, w->mapToGlobal(at), 0.5, 0, 0, 0, 0, 0, {}, button, buttons);
    QCoreApplication::sendEvent(w, &e);
}

}  // namespace ink_point_tools_test

// Selection, Fill and Text act on a stylus and on a finger as on the mouse:
// they drew a stroke or did nothing before.
TEST_F(InkChromeView, TheSelectionFillAndTextToolsTakeAStylusAndAFinger) {
    namespace t = ink_point_tools_test;
    open(QSizeF(600, 420));
    const auto onCanvas = [&](QPointF c) { return canvas->mapToScene(canvas->surface().viewport().matrix().map(c)).toPoint(); };
    const QList<QPointF> corners = {{200, 100}, {400, 100}, {400, 300}, {200, 300}, {200, 100}};
    QTest::mousePress(window(), Qt::LeftButton, {}, onCanvas(corners[0]));
    for (qsizetype c = 1; c < corners.size(); ++c)
        for (int k = 1; k <= 20; ++k) QTest::mouseMove(window(), onCanvas(corners[c - 1] + (corners[c] - corners[c - 1]) * k / 20), 10);
    QTest::mouseRelease(window(), Qt::LeftButton, {}, onCanvas(corners.last()), 10);
    settle();
    ASSERT_EQ(canvas->surface().strokes().size(), 1);
    const std::unique_ptr<QPointingDevice> pen = std::make_unique<QPointingDevice>(
        QStringLiteral("test stylus"), 4243, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    const std::unique_ptr<QPointingDevice> finger{QTest::createTouchDevice()};

    // A stylus drags a selection rectangle round the square.
    canvas->surface().setTool(InkTool::select);
    t::sendTablet(window(), pen.get(), QEvent::TabletPress, onCanvas({150, 60}));
    for (int k = 1; k <= 10; ++k) t::sendTablet(window(), pen.get(), QEvent::TabletMove, onCanvas(QPointF(150, 60) + QPointF(30, 30) * k));
    t::sendTablet(window(), pen.get(), QEvent::TabletRelease, onCanvas({450, 360}));
    settle();
    EXPECT_TRUE(canvas->surface().selection().hasSelection()) << "the stylus selected the square";
    EXPECT_EQ(canvas->surface().strokes().size(), 1) << "and drew nothing";
    canvas->surface().selection().cancel();

    // A finger's tap fills it.
    canvas->surface().setTool(InkTool::fill);
    QTest::touchEvent(window(), finger.get()).press(0, onCanvas({300, 200}));
    QTest::touchEvent(window(), finger.get()).release(0, onCanvas({300, 200}));
    settle();
    EXPECT_EQ(canvas->surface().extraEntities().size(), 1) << "the finger filled the square";
    EXPECT_EQ(canvas->surface().strokes().size(), 1);

    // A stylus tap opens a text box.
    canvas->surface().setTool(InkTool::text);
    t::sendTablet(window(), pen.get(), QEvent::TabletPress, onCanvas({480, 340}));
    t::sendTablet(window(), pen.get(), QEvent::TabletRelease, onCanvas({480, 340}));
    settle();
    EXPECT_TRUE(canvas->surface().textEdit().editing()) << "the stylus opened a text box";
    EXPECT_EQ(canvas->surface().strokes().size(), 1);
}

TEST_F(InkChromeView, TheEyedropperPicksAnOpaqueColourFromTheDrawingAndEscapeEndsIt) {
    open(QSizeF(600, 420));
    const auto onCanvas = [&](QPointF c) { return canvas->mapToScene(canvas->surface().viewport().matrix().map(c)).toPoint(); };
    canvas->surface().setPrefs(InkTool::pen, {0xFFE53935, 12});
    stroke(onCanvas({200, 200}), onCanvas({450, 200}));
    ASSERT_EQ(canvas->surface().strokes().size(), 1);
    click(QStringLiteral("fill"));
    const auto openDropper = [&] {
        QTest::mousePress(window(), Qt::LeftButton, {}, at(QStringLiteral("colorChip")));
        QTest::mouseRelease(window(), Qt::LeftButton, {}, at(QStringLiteral("colorChip")));
        settle();
        ASSERT_TRUE(FrostedMenuController::openMenu());
        tapWhenStill(shown(QStringLiteral("inkColorEyedropper")));
        EXPECT_FALSE(FrostedMenuController::openMenu()) << "the button closes the popover";
    };
    openDropper();
    ASSERT_TRUE(canvas->eyedropperActive());
    EXPECT_EQ(part(QStringLiteral("inkEyedropperHint")).value(QStringLiteral("text")).toString(),
              bilingual(QStringLiteral("Tap the drawing to pick a colour · Esc to cancel"), QStringLiteral("点按画布任意处取色 · Esc 取消")));
    QTest::keyClick(window(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(canvas->eyedropperActive());
    EXPECT_TRUE(canvas->editing()) << "Escape ends the eyedropper, not edit mode";
    EXPECT_EQ(canvas->surface().prefsOf(InkTool::fill).color, 0x80FFCC00u);

    openDropper();
    ASSERT_TRUE(canvas->eyedropperActive());
    QTest::mouseClick(window(), Qt::LeftButton, {}, onCanvas({300, 200}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas->eyedropperActive(); }, 20000)) << "the sample ends it";
    EXPECT_EQ(canvas->surface().prefsOf(InkTool::fill).color, 0xFFE53935u) << "the stroke's red, opaque, for the half-clear fill";
    EXPECT_EQ(canvas->surface().strokes().size(), 1) << "the tap drew nothing";
    EXPECT_TRUE(canvas->surface().extraEntities().isEmpty()) << "nor filled";
}

// The block's menus with a clipboard and a save dialog on memory.
class InkMenusView : public InkChromeView {
protected:
    MemoryClipboard* clipboard = nullptr;
    MemoryFileOpenDialog* dialog = nullptr;
    int deletes = 0;
    void SetUp() override {
        InkChromeView::SetUp();
        auto c = std::make_unique<MemoryClipboard>();
        clipboard = c.get();
        Clipboard::setInstance(std::move(c));
        auto d = std::make_unique<MemoryFileOpenDialog>();
        dialog = d.get();
        FileOpenDialog::setInstance(std::move(d));
    }
    void TearDown() override {
        for (DialogController* open : DialogController::openDialogs()) open->escapePressed();
        InkChromeView::TearDown();
        Clipboard::setInstance(nullptr);
        FileOpenDialog::setInstance(nullptr);
    }
    // Right-clicks the drawing and chooses the row of this label.
    void choose(const QString& label, QPoint at = QPoint(300, 200)) {
        QTest::mouseClick(window(), Qt::RightButton, {}, at);
        settle();
        FrostedMenuController* menu = FrostedMenuController::openMenu();
        ASSERT_TRUE(menu) << "no menu";
        const QList<FrostedMenuEntry*> entries = menu->entries();
        for (int i = 0; i < entries.size(); ++i) {
            if (entries[i]->label != label) continue;
            ASSERT_TRUE(entries[i]->enabled) << label.toStdString();
            menu->activate(i);
            settle();
            return;
        }
        FAIL() << "no row " << label.toStdString();
    }
    // Exports are encoded on a worker: their message ends them.
    void awaitToast() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas->shownToast().isEmpty(); }, 60000)) << "no message";
    }
    QStringList rows() {
        QStringList out;
        if (FrostedMenuController* menu = FrostedMenuController::openMenu())
            for (auto* e : menu->entries())
                if (e->kind() != FrostedMenuEntry::Divider) out << (e->enabled ? QString() : QStringLiteral("-")) + e->label;
        return out;
    }
};

TEST_F(InkMenusView, CopyAsPngPutsTheDrawingOnTheClipboardWithoutItsPaper) {
    open(QSizeF(600, 420));
    canvas->surface().setPrefs(InkTool::pen, {0xFF111111, 8});
    stroke(QPoint(120, 200), QPoint(520, 200));
    choose(bilingual(QStringLiteral("Copy as PNG"), QStringLiteral("复制为 PNG")));
    awaitToast();
    ASSERT_TRUE(clipboard->formats().contains(QStringLiteral("image/png")));
    const QImage img = QImage::fromData(clipboard->data(QStringLiteral("image/png")), "PNG");
    ASSERT_EQ(img.size(), QSize(600, 420)) << "one pixel per canvas unit";
    EXPECT_EQ(img.pixelColor(300, 100).alpha(), 0) << "transparent around the ink";
    int ink = 0;
    for (int y = 184; y <= 196; ++y) ink = std::max(ink, img.pixelColor(300, y).alpha());
    EXPECT_GT(ink, 200) << "the stroke";
    EXPECT_EQ(canvas->shownToast(), bilingual(QStringLiteral("Copied to clipboard"), QStringLiteral("已复制到剪贴板")));
    hoverTimers->advance(2000ms);
    EXPECT_TRUE(canvas->shownToast().isEmpty());

    clipboard->setFailWrites(true);
    choose(bilingual(QStringLiteral("Copy as PNG"), QStringLiteral("复制为 PNG")));
    awaitToast();
    EXPECT_TRUE(canvas->shownToast().startsWith(bilingual(QStringLiteral("Export failed: "), QStringLiteral("导出失败: "))))
        << canvas->shownToast().toStdString();
}

TEST_F(InkMenusView, ExportAsPngAsksWhereWithOnlyItsExtensionAndWritesThere) {
    open(QSizeF(600, 420));
    stroke(QPoint(120, 200), QPoint(520, 200));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sketch.png"));
    dialog->answer(path);
    choose(bilingual(QStringLiteral("Export as PNG…"), QStringLiteral("导出为 PNG…")));
    awaitToast();
    ASSERT_EQ(dialog->suggestedNames().size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ink_canvas_\\d{13}\\.png$")).match(dialog->suggestedNames()[0]).hasMatch())
        << dialog->suggestedNames()[0].toStdString();
    ASSERT_EQ(dialog->saveKindsAsked().size(), 1);
    EXPECT_EQ(dialog->saveKindsAsked()[0].extensions, QStringList({"png"}));
    const QImage img(path);
    ASSERT_EQ(img.size(), QSize(600, 420));
    EXPECT_EQ(img.pixelColor(300, 100), QColor(Qt::white)) << "on its paper";
    EXPECT_EQ(canvas->shownToast(), bilingual(QStringLiteral("Exported to "), QStringLiteral("已导出到 ")) + path);
    // A cancelled dialog writes nothing and says nothing.
    hoverTimers->advance(3000ms);
    dialog->answer(std::nullopt);
    choose(bilingual(QStringLiteral("Export as SVG…"), QStringLiteral("导出为 SVG…")));
    settle();
    EXPECT_TRUE(canvas->shownToast().isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"sketch.png"}));
}

TEST_F(InkMenusView, TheMorePanelExportsThroughTheExportMenuAndClearsAfterAsking) {
    // Tall enough for the whole rail, More at its end.
    open(QSizeF(600, 850));
    // An empty drawing: both rows dimmed and deaf; the close icon closes.
    click(QStringLiteral("more"));
    ASSERT_TRUE(find(QStringLiteral("inkMorePopover")));
    EXPECT_FALSE(find(QStringLiteral("inkMoreExport"))->property("on").toBool());
    tapWhenStill(find(QStringLiteral("inkMoreClear")));
    EXPECT_TRUE(FrostedMenuController::openMenu()) << "a dimmed row does nothing";
    EXPECT_FALSE(DialogController::topDialog());
    tapWhenStill(find(QStringLiteral("inkMoreClose")));
    EXPECT_FALSE(FrostedMenuController::openMenu());

    EXPECT_TRUE(canvas->surface().strokes().isEmpty());
    stroke(QPoint(120, 200), QPoint(520, 200));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("from-more.jpg"));
    dialog->answer(path);
    click(QStringLiteral("more"));
    tapWhenStill(find(QStringLiteral("inkMoreExport")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return FrostedMenuController::openMenu() && find(QStringLiteral("inkExport_jpg")); }, 10000))
        << "the export menu after the panel";
    EXPECT_FALSE(find(QStringLiteral("inkMorePopover")) && find(QStringLiteral("inkMorePopover"))->isVisible());
    tapWhenStill(find(QStringLiteral("inkExport_jpg")));
    awaitToast();
    ASSERT_EQ(dialog->saveKindsAsked().size(), 1);
    EXPECT_EQ(dialog->saveKindsAsked()[0].extensions, QStringList({"jpg"}));
    EXPECT_EQ(QImage(path).size(), QSize(600, 850));
    EXPECT_EQ(canvas->surface().strokes().size(), 1);

    click(QStringLiteral("more"));
    tapWhenStill(find(QStringLiteral("inkMoreClear")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<ConfirmDialogState*>(DialogController::topDialog()) != nullptr; }, 10000));
    EXPECT_FALSE(FrostedMenuController::openMenu()) << "the panel went first";
    qobject_cast<ConfirmDialogState*>(DialogController::topDialog())->escapePressed();
    settle();
    EXPECT_EQ(canvas->surface().strokes().size(), 1) << "dismissed: nothing cleared";
    EXPECT_FALSE(FrostedMenuController::openMenu()) << "nor does the panel come back";
}

TEST_F(InkMenusView, TheLayersPopoverAddsHidesAndMergesDownIntoTheStoredDrawing) {
    open(QSizeF(600, 700));
    stroke(QPoint(120, 150), QPoint(520, 150));
    click(QStringLiteral("layers"));
    ASSERT_TRUE(shown(QStringLiteral("inkLayersPopover")));
    tapWhenStill(shown(QStringLiteral("inkLayersAdd")));
    EXPECT_TRUE(FrostedMenuController::openMenu()) << "the popover stays open";
    ASSERT_EQ(canvas->surface().effectiveLayers().size(), 2);
    const int added = canvas->surface().effectiveActiveLayerId();
    EXPECT_NE(added, 0);
    EXPECT_EQ(reports.last().layers.size(), 2) << "the block has the new list";
    // Hidden: the status counts it, the button shows a hidden layer.
    tapWhenStill(shown(QStringLiteral("inkLayerVisible_%1").arg(added)));
    EXPECT_FALSE(canvas->surface().effectiveLayers().last().visible);
    FrostedMenuController::openMenu()->dismiss();
    settle();
    EXPECT_EQ(canvas->chrome().control(QStringLiteral("layers"))->glyph, QStringLiteral("layers_outlined"));

    // Shown again and drawn on, then merged down after asking.
    click(QStringLiteral("layers"));
    tapWhenStill(shown(QStringLiteral("inkLayerVisible_%1").arg(added)));
    FrostedMenuController::openMenu()->dismiss();
    settle();
    stroke(QPoint(120, 300), QPoint(520, 300));
    ASSERT_EQ(canvas->surface().strokes().size(), 2);
    EXPECT_EQ(canvas->surface().strokes().last().layerId, added);
    click(QStringLiteral("layers"));
    tapWhenStill(shown(QStringLiteral("inkLayerMenu_%1").arg(added)));
    tapWhenStill(shown(QStringLiteral("inkLayerMergeDown")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<ConfirmDialogState*>(DialogController::topDialog()) != nullptr; }, 10000));
    auto* question = qobject_cast<ConfirmDialogState*>(DialogController::topDialog());
    EXPECT_EQ(question->title(), bilingual(QStringLiteral("Merge down?"), QStringLiteral("向下合并？")));
    question->choose(QStringLiteral("confirm"));
    settle();
    ASSERT_EQ(canvas->surface().effectiveLayers().size(), 1);
    EXPECT_EQ(canvas->surface().effectiveActiveLayerId(), 0);
    // The stored drawing holds both strokes on the remaining layer.
    runSync(store.flushAll());
    ASSERT_TRUE(reports.last().strokeBlobId);
    const QList<InkStroke> stored = vault.strokesOf(QStringLiteral("n1"), *reports.last().strokeBlobId);
    ASSERT_EQ(stored.size(), 2);
    for (const InkStroke& st : stored) EXPECT_EQ(st.layerId, 0);
    EXPECT_EQ(reports.last().layers.size(), 1);
}

TEST_F(InkMenusView, DraggingALayersHandleReordersTheLayers) {
    open(QSizeF(600, 700));
    click(QStringLiteral("layers"));
    tapWhenStill(shown(QStringLiteral("inkLayersAdd")));
    tapWhenStill(shown(QStringLiteral("inkLayersAdd")));
    QList<InkLayer> layers = canvas->surface().effectiveLayers();
    ASSERT_EQ(layers.size(), 3);
    const int top = layers.last().id;
    // The top row's handle dragged two rows down: that layer at the bottom.
    QQuickItem* handle = shown(QStringLiteral("inkLayerHandle_%1").arg(top));
    ASSERT_TRUE(handle);
    QQuickItem* rowItem = shown(QStringLiteral("inkLayerRow_%1").arg(top));
    ASSERT_TRUE(rowItem);
    for (int i = 0; i < 3; ++i) nextFrame();
    const QPoint from = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
    const QPoint to = from + QPoint(0, int(2 * (rowItem->height() + 2)));
    QTest::mousePress(window(), Qt::LeftButton, {}, from);
    for (int k = 1; k <= 10; ++k) QTest::mouseMove(window(), from + (to - from) * k / 10, 10);
    QTest::mouseRelease(window(), Qt::LeftButton, {}, to, 10);
    settle();
    layers = canvas->surface().effectiveLayers();
    ASSERT_EQ(layers.size(), 3);
    EXPECT_EQ(layers.first().id, top);
    EXPECT_EQ(reports.last().layers.first().id, top) << "the block has the new order";
}

TEST_F(InkMenusView, ClearAsksFirstAndDismissingCancels) {
    open(QSizeF(600, 420));
    EXPECT_TRUE(rows().isEmpty());
    stroke(QPoint(120, 200), QPoint(520, 200));
    stroke(QPoint(120, 300), QPoint(520, 300));
    choose(bilingual(QStringLiteral("Clear"), QStringLiteral("清空")));
    auto* question = qobject_cast<ConfirmDialogState*>(DialogController::topDialog());
    ASSERT_TRUE(question);
    EXPECT_EQ(question->title(), bilingual(QStringLiteral("Clear all strokes?"), QStringLiteral("清空所有笔迹？")));
    question->escapePressed();
    settle();
    EXPECT_EQ(canvas->surface().strokes().size(), 2) << "dismissed: nothing cleared";
    EXPECT_TRUE(canvas->editing());

    choose(bilingual(QStringLiteral("Clear"), QStringLiteral("清空")));
    question = qobject_cast<ConfirmDialogState*>(DialogController::topDialog());
    ASSERT_TRUE(question);
    question->choose(QStringLiteral("clear"));
    settle();
    EXPECT_TRUE(canvas->surface().strokes().isEmpty());
    EXPECT_EQ(reports.last().strokeCount, 0);
    // The keys are the drawing's again once the question has gone.
    QTest::keyClick(window(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(canvas->surface().strokes().size(), 2) << "one undo brings them back";
    choose(bilingual(QStringLiteral("Clear"), QStringLiteral("清空")));
    qobject_cast<ConfirmDialogState*>(DialogController::topDialog())->choose(QStringLiteral("clear"));
    settle();
    // An empty drawing offers neither clear nor the exports.
    QTest::mouseClick(window(), Qt::RightButton, {}, QPoint(300, 200));
    settle();
    const QStringList after = rows();
    for (const char* en : {"Clear", "Copy as PNG", "Export as PNG…"}) {
        const QString label = QString::fromUtf8(en);
        EXPECT_TRUE(after.contains(QStringLiteral("-") + bilingual(label, label == u"Clear" ? QStringLiteral("清空")
                                                                      : label == u"Copy as PNG" ? QStringLiteral("复制为 PNG")
                                                                                                : QStringLiteral("导出为 PNG…"))))
            << en;
    }
}

TEST_F(InkMenusView, TheSelectToolLassoesRotatesWithShiftUndoesAndCopiesFromItsBar) {
    open(QSizeF(600, 420));
    // Canvas points to window points through the view.
    const auto onCanvas = [&](QPointF c) { return canvas->mapToScene(canvas->surface().viewport().matrix().map(c)).toPoint(); };
    stroke(onCanvas({200, 150}), onCanvas({400, 150}));
    stroke(onCanvas({200, 250}), onCanvas({400, 250}));
    ASSERT_EQ(canvas->surface().strokes().size(), 2);
    const QList<qint64> ids = {canvas->surface().strokes()[0].id, canvas->surface().strokes()[1].id};
    click(QStringLiteral("select"));
    click(QStringLiteral("selectMode"));
    ASSERT_EQ(canvas->surface().selection().mode(), InkSelectMode::lasso);
    const QList<QPointF> loop = {{150, 100}, {450, 100}, {450, 300}, {150, 300}, {150, 110}};
    QTest::mousePress(window(), Qt::LeftButton, {}, onCanvas(loop[0]));
    for (qsizetype i = 1; i < loop.size(); ++i) QTest::mouseMove(window(), onCanvas(loop[i]), 10);
    QTest::mouseRelease(window(), Qt::LeftButton, {}, onCanvas(loop.last()), 10);
    settle();
    EXPECT_EQ(canvas->surface().selection().strokeIds().size(), 2) << "both strokes in the lasso";
    EXPECT_EQ(canvas->surface().strokes().size(), 2) << "the lasso drew nothing";
    const QVariantMap knob = part(QStringLiteral("inkSelectionRotate"));
    ASSERT_FALSE(knob.isEmpty());
    ASSERT_FALSE(part(QStringLiteral("inkSelAction_copy")).isEmpty()) << "the action bar";
    EXPECT_EQ(part(QStringLiteral("inkSelAction_paste")).value(QStringLiteral("kind")).toString(), QStringLiteral("disabled"));

    // The knob turned about 40° with Shift held at the release: 45°.
    const QRectF box = *canvas->surface().selection().unionBounds();
    const QPointF pivot = box.center();
    const double r0 = box.height() / 2 + 24;
    const QPointF knobAt(pivot.x(), pivot.y() - r0);
    const double a = 40 * M_PI / 180;
    const QPointF to(pivot.x() + r0 * std::sin(a), pivot.y() - r0 * std::cos(a));
    QTest::mousePress(window(), Qt::LeftButton, Qt::ShiftModifier, onCanvas(knobAt));
    QTest::mouseMove(window(), onCanvas((knobAt + to) / 2), 10);
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::ShiftModifier, onCanvas(to), 10);
    settle();
    ASSERT_EQ(canvas->surface().strokes().size(), 2);
    EXPECT_EQ(canvas->surface().strokes()[0].id, ids[0]) << "ids kept";
    const InkPoint p0 = canvas->surface().strokes()[0].points.first();
    const double turned = std::atan2(p0.y() - pivot.y(), p0.x() - pivot.x()) - std::atan2(150 - pivot.y(), 200 - pivot.x());
    const double steps = std::remainder(turned, 2 * M_PI) / (M_PI / 12);
    EXPECT_NEAR(steps, std::round(steps), 0.05) << "a whole number of 15° steps: " << steps;
    EXPECT_NEAR(steps, 3, 0.05);
    QTest::keyClick(window(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_NEAR(canvas->surface().strokes()[0].points.first().y(), 150, 1) << "one undo puts them back";

    // Copy from the bar; Paste from the drawing's menu adds two more.
    const QVariantMap copy = part(QStringLiteral("inkSelAction_copy"));
    QTest::mouseClick(window(), Qt::LeftButton, {},
                      canvas->mapToScene(QPointF(copy.value(QStringLiteral("x")).toDouble() + 18, copy.value(QStringLiteral("y")).toDouble() + 18))
                          .toPoint());
    settle();
    EXPECT_EQ(canvas->shownToast(), bilingual(QStringLiteral("Copied 2 strokes"), QStringLiteral("已复制 2 笔")));
    EXPECT_EQ(canvas->surface().strokes().size(), 2) << "the bar's press draws nothing and selects nothing new";
    choose(bilingual(QStringLiteral("Paste"), QStringLiteral("粘贴")), onCanvas({500, 380}));
    ASSERT_EQ(canvas->surface().strokes().size(), 4);
    EXPECT_EQ(canvas->surface().selection().strokeIds().size(), 2) << "the pasted strokes selected";
    choose(bilingual(QStringLiteral("Cut"), QStringLiteral("剪切")), onCanvas({500, 380}));
    EXPECT_EQ(canvas->surface().strokes().size(), 2);
    EXPECT_EQ(canvas->shownToast(), bilingual(QStringLiteral("Deleted 2 strokes"), QStringLiteral("已删除 2 笔")));
}

TEST_F(InkMenusView, OutsideEditModeTheBlockMenuDeletesTheBlockAfterAsking) {
    open(QSizeF(600, 420));
    QTest::keyClick(window(), Qt::Key_Escape);
    settle();
    ASSERT_FALSE(canvas->editing());
    QTest::mouseClick(window(), Qt::RightButton, {}, QPoint(300, 200));
    settle();
    // Fit all follows the view, which the fit of the preview decides.
    QStringList got = rows();
    got.removeIf([](const QString& r) { return r.endsWith(QStringLiteral("Fit all")) || r.endsWith(QStringLiteral("适应全部")); });
    EXPECT_EQ(got, bilingual(QStringLiteral("Edit|-Copy as PNG|-Export as PNG…|-Export as JPG…|-Export as SVG…|Delete"),
                             QStringLiteral("编辑|-复制为 PNG|-导出为 PNG…|-导出为 JPG…|-导出为 SVG…|删除"))
                       .split(u'|'));
    FrostedMenuController::openMenu()->dismiss();
    settle();
    bool deleted = false;
    CanvasInkRenderer::Inputs in = canvas->inputs();
    in.onDeleteBlock = [&] { deleted = true; };
    canvas->setInputs(in);
    choose(bilingual(QStringLiteral("Delete"), QStringLiteral("删除")));
    auto* question = qobject_cast<ConfirmDialogState*>(DialogController::topDialog());
    ASSERT_TRUE(question);
    EXPECT_EQ(question->title(), bilingual(QStringLiteral("Delete this drawing?"), QStringLiteral("删除整个画板？")));
    question->choose(QStringLiteral("delete"));
    settle();
    EXPECT_TRUE(deleted);
}

}  // namespace ink_canvas_chrome_view_test
