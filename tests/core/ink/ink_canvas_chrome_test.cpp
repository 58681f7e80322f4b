#include "core/ink/ink_canvas_chrome.h"

#include "support/coro.h"
#include "support/ink_memory_vault.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <limits>

namespace ink_canvas_chrome_test {

struct ChromeRig {
    ink_memory_vault::Vault vault;
    InkStrokeStore store{vault.vault(), vault.timers->clock(), vault.timers};
    std::unique_ptr<InkCanvasSurface> surface;
    std::unique_ptr<InkCanvasChrome> chrome;

    explicit ChromeRig(InkCanvasAttrs attrs = {}, bool load = true, bool readOnly = false) {
        InkCanvasSurface::Inputs in;
        in.noteId = QStringLiteral("n1");
        in.blockId = QStringLiteral("b1");
        in.attrs = attrs;
        in.readOnly = readOnly;
        surface = std::make_unique<InkCanvasSurface>(in, &store);
        if (load) runSync(surface->loadInitial());
        surface->enterEditMode();
        chrome = std::make_unique<InkCanvasChrome>(*surface);
        chrome->layOut(QSizeF(800, 2000), 800);
    }
    InkCanvasChrome& c() { return *chrome; }
    QStringList ids() const {
        QStringList out;
        for (const InkChromeControl& k : chrome->controls())
            out << (k.kind == InkChromeControl::Kind::divider ? QStringLiteral("|") : k.id);
        return out;
    }
    bool active(const char* id) const {
        const InkChromeControl* k = chrome->control(QString::fromLatin1(id));
        return k && k->active;
    }
};

TEST(InkCanvasChrome, TheRailFromFiveHundredPixelsTheDockBelow) {
    struct Case {
        std::optional<double> width;
        InkChromeLayout layout;
    };
    for (const Case& c : {Case{500, InkChromeLayout::rail}, Case{499.9, InkChromeLayout::dock},
                          Case{std::nullopt, InkChromeLayout::rail},
                          Case{std::numeric_limits<double>::infinity(), InkChromeLayout::rail}, Case{120, InkChromeLayout::dock}})
        EXPECT_EQ(inkChromeLayoutFor(c.width), c.layout) << (c.width ? *c.width : -1);
    EXPECT_DOUBLE_EQ(inkActiveAlphaForPaper(Qt::white), 0.12);
    EXPECT_DOUBLE_EQ(inkActiveAlphaForPaper(Qt::black), 0.2);
    EXPECT_DOUBLE_EQ(inkActiveAlphaForPaper(QColor(0xFFF5E6C8)), 0.12) << "cream is light";
    EXPECT_DOUBLE_EQ(inkActiveAlphaForPaper(QColor(0xFF808080)), 0.2) << "mid grey is below half";
}

TEST(InkCanvasChrome, TheRailsControlsInOrderFollowTheTool) {
    ChromeRig r;
    EXPECT_EQ(r.ids().join(u' '),
              QStringLiteral("pen highlighter morePens | colorChip widthChip | eraserVector eraserPixel | select fill text sticker | layers | fitWidth fitAll panMode | undo redo | settings more"));
    EXPECT_TRUE(r.active("pen"));
    r.c().tap(QStringLiteral("eraserPixel"));
    EXPECT_EQ(r.surface->tool(), InkTool::eraserPixel);
    EXPECT_FALSE(r.ids().contains(QStringLiteral("widthChip"))) << "an eraser has no width chip";
    EXPECT_FALSE(r.ids().contains(QStringLiteral("colorChip"))) << "nor a colour chip";
    EXPECT_TRUE(r.active("eraserPixel"));
    EXPECT_FALSE(r.active("pen"));
    // A second tap on an active eraser goes back to the pen.
    r.c().tap(QStringLiteral("eraserPixel"));
    EXPECT_EQ(r.surface->tool(), InkTool::pen);
    r.c().tap(QStringLiteral("eraserVector"));
    r.c().tap(QStringLiteral("highlighter"));
    EXPECT_EQ(r.surface->tool(), InkTool::highlighter);
    EXPECT_TRUE(r.active("highlighter"));
    r.c().tap(QStringLiteral("panMode"));
    EXPECT_TRUE(r.surface->navMode());
    EXPECT_TRUE(r.active("panMode"));
    EXPECT_FALSE(r.surface->collectorConfig()) << "pan mode draws nothing";
    EXPECT_EQ(r.c().tap(QStringLiteral("settings")), InkChromeRequest::canvasSettingsPopover);
    EXPECT_EQ(r.c().tap(QStringLiteral("more")), InkChromeRequest::moreActionsPopover);
    EXPECT_EQ(r.c().tap(QStringLiteral("layers")), InkChromeRequest::layersPopover);
    EXPECT_EQ(r.c().control(QStringLiteral("layers"))->glyph, QStringLiteral("layers"));
    EXPECT_EQ(r.c().control(QStringLiteral("settings"))->tooltip,
              bilingual(QStringLiteral("Drawing settings"), QStringLiteral("画板设置")));
    // Select brings its mode button, which flips between rectangle and lasso.
    r.c().tap(QStringLiteral("select"));
    EXPECT_EQ(r.surface->tool(), InkTool::select);
    EXPECT_TRUE(r.ids().join(u' ').contains(QStringLiteral("| select selectMode fill text sticker |")));
    EXPECT_FALSE(r.ids().contains(QStringLiteral("colorChip")));
    EXPECT_EQ(r.c().control(QStringLiteral("select"))->tooltip,
              bilingual(QStringLiteral("Select · Rectangle select"), QStringLiteral("选择 · 矩形框选")));
    EXPECT_FALSE(r.active("selectMode"));
    r.c().tap(QStringLiteral("selectMode"));
    EXPECT_TRUE(r.active("selectMode"));
    EXPECT_EQ(r.c().control(QStringLiteral("selectMode"))->glyph, QStringLiteral("gesture"));
    EXPECT_EQ(r.c().control(QStringLiteral("select"))->tooltip,
              bilingual(QStringLiteral("Select · Lasso select"), QStringLiteral("选择 · 套索框选")));
    r.c().tap(QStringLiteral("select"));
    EXPECT_EQ(r.surface->tool(), InkTool::pen) << "a second tap goes back to the pen";
    r.c().tap(QStringLiteral("fill"));
    EXPECT_EQ(r.surface->tool(), InkTool::fill);
    EXPECT_TRUE(r.ids().contains(QStringLiteral("colorChip"))) << "the fill has a colour";
    EXPECT_FALSE(r.ids().contains(QStringLiteral("widthChip"))) << "and no width";
    r.c().tap(QStringLiteral("fill"));
    EXPECT_EQ(r.surface->tool(), InkTool::pen);
    r.c().tap(QStringLiteral("text"));
    EXPECT_EQ(r.surface->tool(), InkTool::text);
    EXPECT_TRUE(r.active("text"));
    EXPECT_TRUE(r.ids().contains(QStringLiteral("colorChip"))) << "the text has a colour";
    EXPECT_FALSE(r.ids().contains(QStringLiteral("widthChip")));
    r.c().tap(QStringLiteral("text"));
    EXPECT_EQ(r.surface->tool(), InkTool::pen);
    EXPECT_EQ(r.c().tap(QStringLiteral("sticker")), InkChromeRequest::stickerPanel);
    EXPECT_EQ(r.surface->tool(), InkTool::pen) << "the decoration button is no tool";
    EXPECT_EQ(r.c().control(QStringLiteral("sticker"))->tooltip, bilingual(QStringLiteral("Decoration"), QStringLiteral("装饰")));
}

TEST(InkCanvasChrome, UndoAndRedoAreEnabledByTheirListsAndNothingWhileLoading) {
    ChromeRig loading({}, false);
    for (const InkChromeControl& k : loading.c().controls())
        if (k.kind != InkChromeControl::Kind::divider) EXPECT_FALSE(k.enabled) << k.id.toStdString();
    EXPECT_EQ(loading.c().tap(QStringLiteral("eraserPixel")), InkChromeRequest::none);
    EXPECT_EQ(loading.surface->tool(), InkTool::pen) << "a disabled control does nothing";

    ChromeRig r;
    EXPECT_FALSE(r.c().control(QStringLiteral("undo"))->enabled);
    InkStroke s;
    s.id = r.surface->allocateStrokeId();
    s.points = {InkPoint(10, 10), InkPoint(60, 40)};
    r.surface->onStrokeComplete(s);
    r.c().layOut(QSizeF(800, 2000), 800);
    EXPECT_TRUE(r.c().control(QStringLiteral("undo"))->enabled);
    EXPECT_FALSE(r.c().control(QStringLiteral("redo"))->enabled);
    r.c().tap(QStringLiteral("undo"));
    EXPECT_TRUE(r.surface->strokes().isEmpty());
    EXPECT_TRUE(r.c().control(QStringLiteral("redo"))->enabled);
    r.c().tap(QStringLiteral("redo"));
    EXPECT_EQ(r.surface->strokes().size(), 1);
}

TEST(InkCanvasChrome, TheDocksRowsAndItsExpandToggle) {
    ChromeRig r;
    r.c().layOut(QSizeF(400, 300), 400);
    ASSERT_EQ(r.c().layout(), InkChromeLayout::dock);
    EXPECT_EQ(r.ids().join(u' '), QStringLiteral("pen eraserVector select | colorChip widthChip | layers undo redo | expand"));
    EXPECT_EQ(r.c().frame(), QRectF(0, 248, 400, 52));
    EXPECT_TRUE(r.c().statusRect().isEmpty()) << "no status line beside the dock";
    r.c().tap(QStringLiteral("expand"));
    EXPECT_EQ(r.c().frame(), QRectF(0, 196, 400, 104));
    EXPECT_EQ(r.ids().join(u' '),
              QStringLiteral("pen eraserVector select | colorChip widthChip | layers undo redo | expand highlighter morePens eraserPixel fill text sticker | fitWidth fitAll settings | more"));
    EXPECT_EQ(r.c().control(QStringLiteral("expand"))->tooltip,
              bilingual(QStringLiteral("Show fewer"), QStringLiteral("收起工具")));
    // Row 2 lies above row 1.
    EXPECT_LT(r.c().control(QStringLiteral("highlighter"))->rect.bottom(), r.c().control(QStringLiteral("pen"))->rect.top());

    struct Case {
        InkTool tool;
        const char* ids;
    };
    for (const Case& c : {Case{InkTool::eraserPixel, "pen eraserVector select | | layers undo redo | expand highlighter morePens eraserPixel fill text sticker | fitWidth fitAll settings | more"},
                          Case{InkTool::marker, "marker eraserVector select | colorChip widthChip | layers undo redo | expand pen highlighter morePens eraserPixel fill text sticker | fitWidth fitAll settings | more"},
                          Case{InkTool::highlighter, "highlighter eraserVector select | colorChip widthChip | layers undo redo | expand pen morePens eraserPixel fill text sticker | fitWidth fitAll settings | more"}}) {
        r.surface->setTool(c.tool);
        r.c().layOut(QSizeF(400, 300), 400);
        EXPECT_EQ(r.ids().join(u' '), QString::fromLatin1(c.ids)) << inkToolName(c.tool).toStdString();
    }
    r.surface->setTool(InkTool::marker);
    r.c().layOut(QSizeF(400, 300), 400);
    EXPECT_EQ(r.c().controls().first().glyph, QStringLiteral("brush_outlined"));
    EXPECT_EQ(r.c().controls().first().tooltip, bilingual(QStringLiteral("Marker"), QStringLiteral("马克笔")));

    // The expand toggle works while the drawing still loads; nothing else does.
    ChromeRig loading({}, false);
    loading.c().layOut(QSizeF(400, 300), 400);
    loading.c().tap(QStringLiteral("expand"));
    EXPECT_TRUE(loading.c().dockExpanded());
}

TEST(InkCanvasChrome, PresetsAndTheActiveTestsOfThePenButtons) {
    ChromeRig r;
    r.c().pickPreset(InkCanvasChrome::presetById(QStringLiteral("liner")));
    EXPECT_EQ(r.surface->tool(), InkTool::pen);
    EXPECT_EQ(r.surface->prefsOf(InkTool::pen), (InkToolPrefs{0xFF111111, 1.2}));
    EXPECT_FALSE(r.active("pen")) << "the liner is no fine tip";
    EXPECT_TRUE(r.active("morePens"));
    EXPECT_TRUE(r.c().presetIsCurrent(InkCanvasChrome::presetById(QStringLiteral("liner"))));
    r.surface->setPrefs(InkTool::pen, {0xFF111111, 1.205});
    EXPECT_TRUE(r.c().presetIsCurrent(InkCanvasChrome::presetById(QStringLiteral("liner"))));
    r.surface->setPrefs(InkTool::pen, {0xFF111111, 1.21});
    EXPECT_FALSE(r.c().presetIsCurrent(InkCanvasChrome::presetById(QStringLiteral("liner"))));
    // A remembered liner keeps the more-pens button active on an eraser.
    r.c().tap(QStringLiteral("eraserVector"));
    EXPECT_TRUE(r.active("morePens"));
    r.c().tap(QStringLiteral("pen"));
    EXPECT_TRUE(r.active("pen"));
    EXPECT_FALSE(r.active("morePens"));

    r.c().pickPreset(InkCanvasChrome::presetById(QStringLiteral("marker")));
    EXPECT_EQ(r.surface->tool(), InkTool::marker);
    EXPECT_DOUBLE_EQ(r.surface->prefsOf(InkTool::marker).width, 8.0) << "the preset's width, not the marker's 6";
    EXPECT_TRUE(r.active("morePens"));
    EXPECT_EQ(InkCanvasChrome::presetById(QStringLiteral("nonesuch")).id, QStringLiteral("pencil"));
    EXPECT_EQ(r.c().chipWidth(), 8.0);
    EXPECT_EQ(r.c().chipColor(), 0xFF3478F6u);
}

TEST(InkCanvasChrome, TheStatusLine) {
    InkCanvasAttrs a;
    a.width = 2000;
    a.height = 1500;
    ChromeRig r(a);
    EXPECT_EQ(r.c().statusText(), bilingual(QStringLiteral("Pen · 2000×1500 · No strokes"),
                                            QStringLiteral("画笔 · 2000×1500 · 暂无笔迹")));
    InkLayersChange three;
    for (int id : {0, 1, 2}) {
        InkLayer l;
        l.id = id;
        l.name = QStringLiteral("L%1").arg(id);
        three.layers << l;
    }
    three.activeLayerId = 1;
    r.surface->applyLayersChange(three);
    InkStroke s;
    s.id = r.surface->allocateStrokeId();
    s.points = {InkPoint(10, 10), InkPoint(60, 40)};
    r.surface->onStrokeComplete(s);
    struct Case {
        double zoom;
        const char* zoomPart;
    };
    for (const Case& c : {Case{0.996, ""}, Case{1.5, " · 150%"}, Case{1.0, ""}}) {
        r.surface->viewport().setMatrix({c.zoom, 0, 0});
        EXPECT_EQ(r.c().statusText(), bilingual(QStringLiteral("Pen · L 2/3 · 2000×1500%1 · 1 stroke"),
                                                QStringLiteral("画笔 · L 2/3 · 2000×1500%1 · 1 笔"))
                                          .arg(QString::fromUtf8(c.zoomPart)))
            << c.zoom;
    }
    s.id = r.surface->allocateStrokeId();
    r.surface->onStrokeComplete(s);
    r.surface->setTool(InkTool::eraserPixel);
    EXPECT_TRUE(r.c().statusText().endsWith(bilingual(QStringLiteral(" · 2 strokes"), QStringLiteral(" · 2 笔"))));
    EXPECT_TRUE(r.c().statusText().startsWith(bilingual(QStringLiteral("Eraser · "), QStringLiteral("橡皮 · "))));
}

TEST(InkCanvasChrome, AShortBlockScrollsItsRail) {
    ChromeRig r;
    r.c().layOut(QSizeF(800, 200), 800);
    const QRectF redo = r.c().control(QStringLiteral("redo"))->rect;
    EXPECT_GT(redo.bottom(), r.c().frame().bottom()) << "the last control is out of sight";
    EXPECT_EQ(r.c().controlAt(redo.center()), nullptr);
    EXPECT_TRUE(r.c().scroll(r.c().frame().center(), 10000));
    const QRectF after = r.c().control(QStringLiteral("redo"))->rect;
    EXPECT_LE(after.bottom(), r.c().frame().bottom());
    EXPECT_EQ(r.c().controlAt(after.center())->id, QStringLiteral("redo"));
    EXPECT_FALSE(r.c().scroll(QPointF(400, 100), 10)) << "outside the rail nothing scrolls";
}

}  // namespace ink_canvas_chrome_test
