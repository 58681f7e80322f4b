// A first drawing in a note, as a new user makes it: the slash menu's
// Drawing, a double click into the block, three strokes with the mouse, undo
// and redo, the rail's partial eraser cutting a stroke and Ctrl+Z mending
// it, the marker from More pens, a wheel step that zooms about the pointer,
// the pen's nib menu, full screen and back, the handle that makes the block
// shorter, a lasso selection turned with Shift and undone, a square filled
// with the Fill tool and its colour taken back with the eyedropper, a text
// box typed in both scripts, made bold from its toolbar and kept with Enter,
// a sticky note from the picker dragged and the drag undone in one step, the
// dock
// of a narrow window, Escape, and after a restart the note shows
// the drawing as it was left.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>
#include <QtCore/QtMath>
#include <QtGui/QImage>

namespace journeys::ink_canvas {

const QString kPassword = QStringLiteral("ink-canvas-5");

struct Look {
    const char* name;
    const char* locale;
};

std::optional<Item> canvasOf(const ItemMap& m) {
    for (const Item& i : m.shownWithPrefix(QStringLiteral("inkCanvasState_"))) return i;
    return std::nullopt;
}

// "strokes N zoom Z" of the canvas's state part.
int strokesIn(const Item& i) {
    const auto match = QRegularExpression(QStringLiteral("^strokes (\\d+) zoom (\\d+)$")).match(i.text);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

int zoomIn(const Item& i) {
    const auto match = QRegularExpression(QStringLiteral("^strokes (\\d+) zoom (\\d+)$")).match(i.text);
    return match.hasMatch() ? match.captured(2).toInt() : -1;
}

std::optional<Item> focusedBlock(const ItemMap& map) {
    for (const Item& b : map.shownWithPrefix(QStringLiteral("editorBlock")))
        if (b.focus) return b;
    return std::nullopt;
}

Item waitForCanvas(AppRun& app, const std::function<bool(const Item&)>& ready, const QString& what) {
    const ItemMap m = app.waitUntil(
        [&](const ItemMap& map) {
            const std::optional<Item> c = canvasOf(map);
            return c && ready(*c);
        },
        what, 60000);
    return *canvasOf(m);
}

// A stroke as a hand draws it: press, moves at least 8 ms apart, release.
// Samples close together, as a hand's are: the partial eraser takes the
// points it passes near, not the lines between them.
void drawStroke(Journey& j, const Item& canvas, QPoint from, QPoint to) {
    pointerTo(j, canvas, from);
    xdo(j, {QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int k = 1; k <= 30; ++k) {
        pointerTo(j, canvas, from + (to - from) * k / 30);
        QThread::msleep(16);
    }
    xdo(j, {QStringLiteral("mouseup"), QStringLiteral("1")});
}

// The status line's text once it reads as asked.
Item waitForStatus(AppRun& app, const std::function<bool(const QString&)>& ready, const QString& what) {
    const ItemMap m = app.waitUntil(
        [&](const ItemMap& map) {
            const std::optional<Item> s = map.shown(QStringLiteral("inkStatus"));
            return s && ready(s->text);
        },
        what, 60000);
    return *m.shown(QStringLiteral("inkStatus"));
}

class InkCanvasJourney : public ::testing::TestWithParam<Look> {};

TEST_P(InkCanvasJourney, DrawUndoRedoZoomAndFindTheDrawingAfterARestart) {
    const Look& look = GetParam();
    const QString lang = QString::fromLatin1(look.locale);
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", look.locale}});
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a note with a drawing block from the slash menu", [&] {
            createVault(*app, QStringLiteral("Ink"), kPassword);
            newNoteWithBodyAndTitle(*app, QStringLiteral("Sketches"), QStringLiteral("intro"));
            app->key(QStringLiteral("End"));
            app->key(QStringLiteral("Return"));
            // The menu lists more blocks than it shows; what follows the
            // slash narrows it to the drawing in either language. Its row is
            // read once the line holds every key typed: a loaded application
            // answered maps between the keys, with the row further down a
            // longer list, and the click landed beside it.
            app->type(QStringLiteral("/"));
            app->waitFor(QStringLiteral("slashMenu"));
            app->type(QStringLiteral("ink"));
            app->waitUntil([](const ItemMap& m) {
                const std::optional<Item> b = focusedBlock(m);
                return b && b->text.endsWith(QStringLiteral("/ink"));
            }, QStringLiteral("\"/ink\" in the note's line"));
            app->click(app->waitFor(QStringLiteral("slashRow_inkCanvas"), [](const Item& i) { return i.rect.height() > 30; }));
            app->waitGone(QStringLiteral("slashRow_inkCanvas"));
            waitForCanvas(*app, [](const Item& c) { return c.kind == QLatin1String("preview") && strokesIn(c) == 0; },
                          QStringLiteral("an empty drawing in preview"));
        });
        j.step("a single click on the preview takes the keyboard from the text", [&] {
            const Item canvas = waitForCanvas(*app, [](const Item& c) { return c.rect.height() >= 200; },
                                              QStringLiteral("the drawing block laid out"));
            app->waitUntil([](const ItemMap& m) { return focusedBlock(m).has_value(); },
                           QStringLiteral("the caret in the note's text"));
            // Away from where the double click lands, so the pointer's move
            // there starts a click of its own rather than a third one.
            app->clickAt(canvas, canvas.centre() - canvas.rect.topLeft() - QPoint(80, 50));
            app->waitUntil([](const ItemMap& m) { return !focusedBlock(m).has_value(); },
                           QStringLiteral("the note's text without the keyboard"));
            check(canvasOf(app->map())->kind == QLatin1String("preview"), QStringLiteral("one click does not edit"));
        });
        j.step("a double click into the block, three strokes", [&] {
            const Item canvas = waitForCanvas(*app, [](const Item& c) { return c.rect.height() >= 200; },
                                              QStringLiteral("the drawing block laid out"));
            app->multiClickAt(canvas, canvas.centre() - canvas.rect.topLeft(), 2);
            const Item editing = waitForCanvas(*app, [](const Item& c) { return c.kind == QLatin1String("editing"); },
                                               QStringLiteral("the drawing in edit mode"));
            const QRect r = editing.rect;
            for (int k = 0; k < 3; ++k) {
                const int y = r.top() + r.height() * (k + 1) / 5;
                drawStroke(j, editing, QPoint(r.left() + r.width() / 5, y), QPoint(r.left() + r.width() * 3 / 5, y + 20));
                waitForCanvas(*app, [k](const Item& c) { return strokesIn(c) == k + 1; },
                              QStringLiteral("stroke %1 drawn").arg(k + 1));
            }
            keepScreen(j, QStringLiteral("ink_canvas_editing_") + lang, 300);
        });
        j.step("Ctrl+Z takes the last stroke back, Ctrl+Shift+Z brings it again", [&] {
            app->key(QStringLiteral("ctrl+z"));
            waitForCanvas(*app, [](const Item& c) { return strokesIn(c) == 2; }, QStringLiteral("two strokes after undo"));
            app->key(QStringLiteral("ctrl+shift+z"));
            waitForCanvas(*app, [](const Item& c) { return strokesIn(c) == 3; }, QStringLiteral("three strokes after redo"));
        });
        const bool zh = lang == QLatin1String("zh");
        // The rail is taller than the block: a control may be wheel turns
        // away, down (button 5) or up (4). Each turn is read back before the
        // next: a loaded application takes turns late, and turns sent on a
        // map read too soon carried the control past the rail's other end,
        // out of sight, or moved it under the click that followed.
        auto railControls = [](const ItemMap& m) {
            QStringList where;
            for (const Item& i : m.shownWithPrefix(QStringLiteral("inkTool_")))
                where << i.name + QLatin1Char(' ') + QString::number(i.rect.top());
            return where.join(QLatin1Char(';'));
        };
        auto railTo = [&](const QString& name, std::initializer_list<const char*> buttons) {
            const Item rail = app->waitFor(QStringLiteral("inkRail"));
            pointerTo(j, rail, rail.centre());
            for (const char* button : buttons) {
                for (int turn = 0; turn < 20; ++turn) {
                    const ItemMap m = app->settledMap();
                    if (m.shown(name)) return app->waitFor(name, {}, 60000);
                    const QString before = railControls(m);
                    xdo(j, {QStringLiteral("click"), QString::fromLatin1(button)});
                    // At the rail's end a turn moves nothing: the wait ends
                    // at its deadline and the other way is tried.
                    bool moved = false;
                    for (Deadline taken(3000); !moved && !taken.passed();) moved = railControls(app->map()) != before;
                    if (!moved) break;
                }
            }
            return app->waitFor(name, {}, 60000);
        };
        auto railEnd = [&](const QString& name) { return railTo(name, {"5"}); };
        // A control in the middle of the rail: back up from its end if needed.
        auto railMiddle = [&](const QString& name) { return railTo(name, {"4"}); };
        // Where the Fill tool filled a square, in the window.
        QPoint filledAt;
        // A control anywhere on the rail: scrolled down to it, else up.
        auto railShow = [&](const QString& name) { return railTo(name, {"5", "4"}); };
        j.step("the rail's partial eraser cuts the first stroke; Ctrl+Z mends it", [&] {
            waitForStatus(*app, [&](const QString& t) { return t.endsWith(zh ? QStringLiteral("3 笔") : QStringLiteral("3 strokes")); },
                          QStringLiteral("the status line counting three strokes"));
            // The rail's tooltip after a moment's hover.
            const Item eraser = app->waitFor(QStringLiteral("inkTool_eraserPixel"));
            pointerTo(j, eraser, eraser.centre());
            app->waitFor(QStringLiteral("inkTooltip"), [&](const Item& i) {
                return i.text == (zh ? QStringLiteral("局部") : QStringLiteral("Partial"));
            });
            keepScreen(j, QStringLiteral("ink_canvas_rail_") + lang, 300);
            app->click(eraser);
            app->waitFor(QStringLiteral("inkTool_eraserPixel"), [](const Item& i) { return i.kind == QLatin1String("active"); });
            // Down across the first stroke at one of its samples, densely:
            // the eraser takes the points it passes near.
            const Item canvas = *canvasOf(app->map());
            const QRect r = canvas.rect;
            const QPoint top(r.left() + r.width() * 2 / 5, r.top() + r.height() / 5 - 40);
            pointerTo(j, canvas, top);
            xdo(j, {QStringLiteral("mousedown"), QStringLiteral("1")});
            for (int k = 1; k <= 20; ++k) {
                pointerTo(j, canvas, top + QPoint(0, 5 * k));
                QThread::msleep(16);
            }
            xdo(j, {QStringLiteral("mouseup"), QStringLiteral("1")});
            waitForCanvas(*app, [](const Item& c) { return strokesIn(c) == 4; }, QStringLiteral("the first stroke cut in two"));
            keepScreen(j, QStringLiteral("ink_canvas_erased_") + lang, 300);
            app->key(QStringLiteral("ctrl+z"));
            waitForCanvas(*app, [](const Item& c) { return strokesIn(c) == 3; }, QStringLiteral("the cut mended by Ctrl+Z"));
        });
        j.step("More pens gives the marker, which draws a fourth stroke", [&] {
            app->click(QStringLiteral("inkTool_morePens"));
            const QString marker = zh ? QStringLiteral("马克笔") : QStringLiteral("Marker");
            app->waitUntil([&](const ItemMap& m) { return shownWithText(m, QStringLiteral("rowLabel"), marker).has_value(); },
                           QStringLiteral("the presets menu"));
            keepScreen(j, QStringLiteral("ink_canvas_presets_") + lang, 300);
            chooseMenuRow(*app, marker);
            waitForStatus(*app, [&](const QString& t) { return t.startsWith(marker + QStringLiteral(" · ")); },
                          QStringLiteral("the marker in the status line"));
            app->waitFor(QStringLiteral("inkTool_morePens"), [](const Item& i) { return i.kind == QLatin1String("active"); });
            // The width chip's popover: the marker's 8 shown, Thick chosen.
            app->click(QStringLiteral("inkTool_widthChip"));
            app->waitFor(QStringLiteral("inkWidthField"), [](const Item& i) { return i.text == QLatin1String("8.00"); });
            keepScreen(j, QStringLiteral("ink_canvas_width_") + lang, 300);
            app->click(QStringLiteral("inkWidthPreset_thick"));
            app->waitGone(QStringLiteral("inkWidthPopover"));
            app->click(QStringLiteral("inkTool_widthChip"));
            app->waitFor(QStringLiteral("inkWidthField"), [](const Item& i) { return i.text == QLatin1String("5.50"); });
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("inkWidthPopover"));
            // The colour chip's popover: the marker's blue shown, red picked.
            app->click(QStringLiteral("inkTool_colorChip"));
            app->waitFor(QStringLiteral("inkColorHexField"), [](const Item& i) { return i.text == QLatin1String("#3478F6"); });
            keepScreen(j, QStringLiteral("ink_canvas_colour_") + lang, 300);
            app->click(QStringLiteral("inkColorSwatch_FFE53935"));
            app->waitGone(QStringLiteral("inkColorPopover"));
            app->click(QStringLiteral("inkTool_colorChip"));
            app->waitFor(QStringLiteral("inkColorHexField"), [](const Item& i) { return i.text == QLatin1String("#E53935"); });
            // The picked colour heads the recent row.
            app->waitFor(QStringLiteral("inkColorSwatch_FFE53935"));
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("inkColorPopover"));
            const Item canvas = *canvasOf(app->map());
            const QRect r = canvas.rect;
            drawStroke(j, canvas, QPoint(r.left() + r.width() / 4, r.top() + r.height() * 9 / 10),
                       QPoint(r.left() + r.width() * 3 / 4, r.top() + r.height() * 9 / 10));
            waitForCanvas(*app, [](const Item& c) { return strokesIn(c) == 4; }, QStringLiteral("the marker's stroke"));
        });
        j.step("the drawing settings: grid paper, then A4 landscape from the size popover", [&] {
            app->click(railEnd(QStringLiteral("inkTool_settings")));
            app->waitFor(QStringLiteral("inkSettingsPopover"));
            app->click(app->waitFor(QStringLiteral("inkSettingsPaperRow")));
            app->click(app->waitFor(QStringLiteral("inkSettingsOption_grid")));
            // The panel stays open on its main view, now with the snap switch.
            app->waitFor(QStringLiteral("inkSettingsSnapRow"));
            keepScreen(j, QStringLiteral("ink_canvas_settings_") + lang, 300);
            app->click(QStringLiteral("inkSettingsSizeRow"));
            app->waitGone(QStringLiteral("inkSettingsPopover"));
            app->waitFor(QStringLiteral("inkSizePopover"));
            app->click(app->waitFor(QStringLiteral("inkSizeLandscape")));
            app->waitFor(QStringLiteral("inkSize_a4"));
            keepScreen(j, QStringLiteral("ink_canvas_size_") + lang, 300);
            app->click(QStringLiteral("inkSize_a4"));
            app->waitGone(QStringLiteral("inkSizePopover"));
            waitForStatus(*app, [](const QString& t) { return t.contains(QStringLiteral("1754×1240")); },
                          QStringLiteral("the status line with the A4 sheet on its side"));
        });
        j.step("a layer added from the rail takes a stroke and is hidden", [&] {
            app->click(railMiddle(QStringLiteral("inkTool_layers")));
            app->waitFor(QStringLiteral("inkLayersPopover"));
            app->click(app->waitFor(QStringLiteral("inkLayersAdd")));
            waitForStatus(*app, [](const QString& t) { return t.contains(QStringLiteral("L 2/2")); },
                          QStringLiteral("the status line on the second of two layers"));
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("inkLayersPopover"));
            const Item canvas = *canvasOf(app->map());
            const QRect r = canvas.rect;
            drawStroke(j, canvas, QPoint(r.left() + r.width() / 3, r.top() + r.height() * 3 / 4),
                       QPoint(r.left() + r.width() * 2 / 3, r.top() + r.height() * 3 / 4));
            waitForCanvas(*app, [](const Item& c) { return strokesIn(c) == 5; }, QStringLiteral("a stroke on the new layer"));
            app->click(railMiddle(QStringLiteral("inkTool_layers")));
            app->waitFor(QStringLiteral("inkLayersPopover"));
            // The top row is the new layer.
            std::optional<Item> eye;
            app->waitUntil([&](const ItemMap& m) {
                const QList<Item> eyes = m.shownWithPrefix(QStringLiteral("inkLayerVisible_"));
                if (eyes.size() != 2) return false;
                eye = eyes.first().rect.top() < eyes.last().rect.top() ? eyes.first() : eyes.last();
                return true;
            }, QStringLiteral("two layer rows"));
            app->click(*eye);
            keepScreen(j, QStringLiteral("ink_canvas_layers_") + lang, 300);
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("inkLayersPopover"));
        });
        j.step("More on the rail leads to the export menu", [&] {
            app->click(railEnd(QStringLiteral("inkTool_more")));
            app->waitFor(QStringLiteral("inkMorePopover"));
            keepScreen(j, QStringLiteral("ink_canvas_more_") + lang, 300);
            app->click(app->waitFor(QStringLiteral("inkMoreExport")));
            app->waitGone(QStringLiteral("inkMorePopover"));
            app->waitFor(QStringLiteral("inkExport_png"));
            keepScreen(j, QStringLiteral("ink_canvas_export_menu_") + lang, 300);
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("inkExportMenu"));
        });
        j.step("the context menu exports a PNG through the save dialog", [&] {
            const Item canvas = *canvasOf(app->map());
            app->rightClickAt(canvas, QPoint(canvas.rect.width() * 2 / 3, canvas.rect.height() / 2));
            chooseMenuRow(*app, zh ? QStringLiteral("导出为 PNG…") : QStringLiteral("Export as PNG…"));
            const Item field = app->waitFor(
                QStringLiteral("fileNameTextField"),
                [](const Item& i) { return QRegularExpression(QStringLiteral("^ink_canvas_\\d{13}\\.png$")).match(i.text).hasMatch(); },
                60000);
            keepScreen(j, QStringLiteral("ink_canvas_export_dialog_") + lang, 300);
            const QString path = j.folders().home + QStringLiteral("/Documents/") + field.text;
            std::optional<Item> save;
            const QString saveLabel = zh ? QStringLiteral("保存") : QStringLiteral("Save");
            app->waitUntil([&](const ItemMap& m) { return (save = shownWithText(m, QStringLiteral("label"), saveLabel)).has_value(); },
                           QStringLiteral("the save dialog's Save button"));
            app->click(*save);
            app->waitFor(QStringLiteral("inkToast"), [&](const Item& i) { return i.text.endsWith(path); }, 60000);
            keepScreen(j, QStringLiteral("ink_canvas_exported_") + lang, 100);
            const ToolResult id = j.desktop().run(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h"), path});
            check(id.code == 0, QStringLiteral("identify: ") + QString::fromUtf8(id.err));
            const QImage img(path);
            check(QString::fromUtf8(id.out) == QStringLiteral("PNG %1 %2").arg(img.width()).arg(img.height()) && img.width() > 300,
                  QStringLiteral("the exported file: ") + QString::fromUtf8(id.out));
            // On its paper: the corner is opaque white.
            check(img.pixelColor(2, 2) == QColor(Qt::white), QStringLiteral("the file's paper"));
        });
        j.step("Copy as PNG puts a picture on the clipboard, read back with xclip", [&] {
            const Item canvas = *canvasOf(app->map());
            app->rightClickAt(canvas, QPoint(canvas.rect.width() * 2 / 3, canvas.rect.height() / 2));
            const QString copy = zh ? QStringLiteral("复制为 PNG") : QStringLiteral("Copy as PNG");
            app->waitUntil([&](const ItemMap& m) { return shownWithText(m, QStringLiteral("rowLabel"), copy).has_value(); },
                           QStringLiteral("the drawing's menu"));
            keepScreen(j, QStringLiteral("ink_canvas_menu_") + lang, 300);
            chooseMenuRow(*app, copy);
            app->waitFor(QStringLiteral("inkToast"), [&](const Item& i) {
                return i.text == (zh ? QStringLiteral("已复制到剪贴板") : QStringLiteral("Copied to clipboard"));
            });
            const ToolResult targets = j.desktop().run(
                QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                          QStringLiteral("-t"), QStringLiteral("TARGETS")});
            check(QString::fromUtf8(targets.out).contains(QStringLiteral("image/png")),
                  QStringLiteral("clipboard targets: ") + QString::fromUtf8(targets.out));
            const ToolResult png = j.desktop().run(
                QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                          QStringLiteral("-t"), QStringLiteral("image/png")});
            const QImage img = QImage::fromData(png.out, "PNG");
            check(!img.isNull() && img.width() > 300, QStringLiteral("the clipboard's picture: %1 bytes").arg(png.out.size()));
            check(img.pixelColor(2, 2).alpha() == 0, QStringLiteral("the clipboard's picture is transparent"));
        });
        j.step("a wheel step up zooms in about the pointer", [&] {
            const Item canvas = *canvasOf(app->map());
            const int before = zoomIn(canvas);
            pointerTo(j, canvas, canvas.rect.topLeft() + QPoint(canvas.rect.width() / 3, canvas.rect.height() / 3));
            xdo(j, {QStringLiteral("click"), QStringLiteral("4")});
            const Item zoomed = waitForCanvas(*app, [before](const Item& c) { return zoomIn(c) > before; },
                                              QStringLiteral("the drawing zoomed in"));
            check(std::abs(zoomIn(zoomed) - std::lround(before * 1.1)) <= 1,
                  QStringLiteral("one step is 1.1: %1 → %2").arg(before).arg(zoomIn(zoomed)));
            keepScreen(j, QStringLiteral("ink_canvas_zoomed_") + lang, 300);
        });
        j.step("holding the pen button shows its one nib, which changes nothing", [&] {
            const Item pen = railMiddle(QStringLiteral("inkTool_pen"));
            pointerTo(j, pen, pen.centre());
            xdo(j, {QStringLiteral("mousedown"), QStringLiteral("1")});
            const QString round = zh ? QStringLiteral("圆头") : QStringLiteral("Round tip");
            app->waitUntil([&](const ItemMap& m) { return shownWithText(m, QStringLiteral("rowLabel"), round).has_value(); },
                           QStringLiteral("the nib menu"));
            xdo(j, {QStringLiteral("mouseup"), QStringLiteral("1")});
            keepScreen(j, QStringLiteral("ink_canvas_nib_") + lang, 300);
            chooseMenuRow(*app, round);
            const QString marker = zh ? QStringLiteral("马克笔") : QStringLiteral("Marker");
            waitForStatus(*app, [&](const QString& t) { return t.startsWith(marker + QStringLiteral(" · ")); },
                          QStringLiteral("the marker still the tool"));
        });
        j.step("full screen from the corner button, a stroke there, Escape brings it back", [&] {
            const Item before = *canvasOf(app->map());
            app->click(QStringLiteral("inkFullscreenToggle"));
            const Item full = waitForCanvas(
                *app, [&](const Item& c) { return c.rect.width() > before.rect.width() && c.rect.top() < before.rect.top(); },
                QStringLiteral("the drawing over the whole window"));
            app->waitFor(QStringLiteral("inkRail"));
            const QRect r = full.rect;
            drawStroke(j, full, QPoint(r.left() + r.width() / 3, r.top() + r.height() / 2),
                       QPoint(r.left() + r.width() * 2 / 3, r.top() + r.height() / 2 + 30));
            waitForCanvas(*app, [](const Item& c) { return strokesIn(c) == 6; }, QStringLiteral("a stroke in full screen"));
            keepScreen(j, QStringLiteral("ink_canvas_fullscreen_") + lang, 300);
            app->key(QStringLiteral("Escape"));
            waitForCanvas(*app, [&](const Item& c) { return c.kind == QLatin1String("editing") && std::abs(c.rect.width() - before.rect.width()) <= 1 &&
                                                          std::abs(c.rect.height() - before.rect.height()) <= 1;
                          },
                          QStringLiteral("the drawing back in its block, still editing"));
        });
        j.step("out of edit mode the handle under the block drags it shorter", [&] {
            app->key(QStringLiteral("Escape"));
            const Item shown = waitForCanvas(*app, [](const Item& c) { return c.kind == QLatin1String("preview"); },
                                             QStringLiteral("the drawing in preview"));
            // The note scrolled to its end, so the block's lower edge shows.
            pointerTo(j, shown, shown.centre());
            for (int k = 0; k < 4; ++k) xdo(j, {QStringLiteral("click"), QStringLiteral("5")});
            const Item before = app->waitFor(shown.name);
            const QPoint grip(before.rect.center().x(), before.rect.bottom() - 6);
            pointerTo(j, before, grip - QPoint(0, 40));
            pointerTo(j, before, grip);
            xdo(j, {QStringLiteral("mousedown"), QStringLiteral("1")});
            for (int k = 1; k <= 12; ++k) {
                pointerTo(j, before, grip - QPoint(0, 10 * k));
                QThread::msleep(16);
            }
            xdo(j, {QStringLiteral("mouseup"), QStringLiteral("1")});
            // Shorter, so the whole block stays in view to be measured.
            waitForCanvas(*app, [&](const Item& c) { return c.rect.height() <= before.rect.height() - 100; },
                          QStringLiteral("the block 120 px shorter"));
            keepScreen(j, QStringLiteral("ink_canvas_resized_") + lang, 300);
            const Item canvas = *canvasOf(app->map());
            app->multiClickAt(canvas, canvas.centre() - canvas.rect.topLeft(), 2);
            waitForCanvas(*app, [](const Item& c) { return c.kind == QLatin1String("editing"); },
                          QStringLiteral("the drawing in edit mode again"));
        });
        j.step("Select, a lasso round the drawing, a turn with Shift held, Ctrl+Z", [&] {
            app->click(railShow(QStringLiteral("inkTool_select")));
            app->click(railShow(QStringLiteral("inkTool_selectMode")));
            app->waitFor(QStringLiteral("inkTool_selectMode"), [](const Item& i) { return i.kind == QLatin1String("active"); });
            const Item canvas = *canvasOf(app->map());
            const Item rail = *app->map().shown(QStringLiteral("inkRail"));
            const QRect r = canvas.rect;
            // A loop right of the rail and below the status line.
            const QList<QPoint> corners = {{rail.rect.right() + 20, r.top() + 50}, {r.right() - 20, r.top() + 50},
                                           {r.right() - 20, r.bottom() - 20}, {rail.rect.right() + 20, r.bottom() - 20},
                                           {rail.rect.right() + 20, r.top() + 60}};
            pointerTo(j, canvas, corners[0]);
            xdo(j, {QStringLiteral("mousedown"), QStringLiteral("1")});
            for (qsizetype c = 1; c < corners.size(); ++c)
                for (int k = 1; k <= 12; ++k) {
                    pointerTo(j, canvas, corners[c - 1] + (corners[c] - corners[c - 1]) * k / 12);
                    QThread::msleep(12);
                }
            xdo(j, {QStringLiteral("mouseup"), QStringLiteral("1")});
            const Item picked = app->waitFor(QStringLiteral("inkSelection"));
            const int count = picked.text.section(QLatin1Char(' '), 0, 0).toInt();
            check(count >= 2, QStringLiteral("the lasso picks the shown strokes: ") + picked.text);
            app->waitFor(QStringLiteral("inkSelAction_copy"));
            // The knob turned about 40° about the box's centre, Shift held.
            const Item knob = app->waitFor(QStringLiteral("inkSelectionRotate"));
            const QPointF pivot = QRectF(picked.rect).center();
            const QPointF start = QRectF(knob.rect).center();
            const double radius = std::hypot(start.x() - pivot.x(), start.y() - pivot.y());
            xdo(j, {QStringLiteral("keydown"), QStringLiteral("shift")});
            pointerTo(j, canvas, start.toPoint());
            xdo(j, {QStringLiteral("mousedown"), QStringLiteral("1")});
            for (int k = 1; k <= 10; ++k) {
                const double a = 4.0 * k * M_PI / 180;
                pointerTo(j, canvas, QPointF(pivot.x() + radius * std::sin(a), pivot.y() - radius * std::cos(a)).toPoint());
                QThread::msleep(16);
            }
            xdo(j, {QStringLiteral("mouseup"), QStringLiteral("1")});
            xdo(j, {QStringLiteral("keyup"), QStringLiteral("shift")});
            const Item turned = app->waitFor(QStringLiteral("inkSelection"), [&](const Item& i) {
                return std::abs(i.rect.width() - picked.rect.width()) > 4 || std::abs(i.rect.height() - picked.rect.height()) > 4;
            });
            check(turned.text == picked.text, QStringLiteral("the same strokes stay selected: ") + turned.text);
            keepScreen(j, QStringLiteral("ink_canvas_rotated_") + lang, 300);
            app->key(QStringLiteral("ctrl+z"));
            app->waitFor(QStringLiteral("inkSelection"), [&](const Item& i) {
                return std::abs(i.rect.width() - picked.rect.width()) <= 2 && std::abs(i.rect.height() - picked.rect.height()) <= 2;
            });
            waitForCanvas(*app, [](const Item& c) { return strokesIn(c) == 6; }, QStringLiteral("the six strokes kept"));
            // A second tap on Select goes back to the pen and lets the selection go.
            app->click(railShow(QStringLiteral("inkTool_select")));
            app->waitGone(QStringLiteral("inkSelection"));
        });
        j.step("the hidden layer shown again, a square drawn and filled with the Fill tool", [&] {
            app->click(railShow(QStringLiteral("inkTool_layers")));
            app->waitFor(QStringLiteral("inkLayersPopover"));
            std::optional<Item> eye;
            app->waitUntil([&](const ItemMap& m) {
                const QList<Item> eyes = m.shownWithPrefix(QStringLiteral("inkLayerVisible_"));
                if (eyes.size() != 2) return false;
                eye = eyes.first().rect.top() < eyes.last().rect.top() ? eyes.first() : eyes.last();
                return true;
            }, QStringLiteral("two layer rows"));
            app->click(*eye);
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("inkLayersPopover"));
            const Item canvas = *canvasOf(app->map());
            const QRect r = canvas.rect;
            const QList<QPoint> corners = {{r.left() + r.width() * 35 / 100, r.top() + r.height() / 4},
                                           {r.left() + r.width() * 60 / 100, r.top() + r.height() / 4},
                                           {r.left() + r.width() * 60 / 100, r.top() + r.height() * 65 / 100},
                                           {r.left() + r.width() * 35 / 100, r.top() + r.height() * 65 / 100},
                                           {r.left() + r.width() * 35 / 100, r.top() + r.height() / 4}};
            pointerTo(j, canvas, corners[0]);
            xdo(j, {QStringLiteral("mousedown"), QStringLiteral("1")});
            for (qsizetype c = 1; c < corners.size(); ++c)
                for (int k = 1; k <= 15; ++k) {
                    pointerTo(j, canvas, corners[c - 1] + (corners[c] - corners[c - 1]) * k / 15);
                    QThread::msleep(12);
                }
            xdo(j, {QStringLiteral("mouseup"), QStringLiteral("1")});
            waitForCanvas(*app, [](const Item& c) { return strokesIn(c) == 7; }, QStringLiteral("the square drawn"));
            app->click(railShow(QStringLiteral("inkTool_fill")));
            app->waitFor(QStringLiteral("inkTool_fill"), [](const Item& i) { return i.kind == QLatin1String("active"); });
            const QPoint inside = (corners[0] + corners[2]) / 2;
            filledAt = inside;
            app->clickAt(canvas, inside - canvas.rect.topLeft());
            app->waitFor(QStringLiteral("inkEntities"), [](const Item& i) { return i.text == QLatin1String("fills 1 texts 0"); });
            keepScreen(j, QStringLiteral("ink_canvas_filled_") + lang, 300);
        });
        j.step("the colour popover's eyedropper takes the fill's colour from the filled square", [&] {
            app->click(railShow(QStringLiteral("inkTool_colorChip")));
            app->waitFor(QStringLiteral("inkColorHexField"), [](const Item& i) { return i.text == QLatin1String("#80FFCC00"); });
            app->click(app->waitFor(QStringLiteral("inkColorEyedropper")));
            app->waitGone(QStringLiteral("inkColorPopover"));
            app->waitFor(QStringLiteral("inkEyedropperHint"), [&](const Item& i) {
                return i.text == (zh ? QStringLiteral("点按画布任意处取色 · Esc 取消")
                                     : QStringLiteral("Tap the drawing to pick a colour · Esc to cancel"));
            });
            keepScreen(j, QStringLiteral("ink_canvas_eyedropper_") + lang, 300);
            const Item canvas = *canvasOf(app->map());
            app->clickAt(canvas, filledAt - canvas.rect.topLeft());
            app->waitGone(QStringLiteral("inkEyedropperHint"));
            app->click(railShow(QStringLiteral("inkTool_colorChip")));
            // The square's amber as drawn on white, opaque: six digits.
            const Item hex = app->waitFor(QStringLiteral("inkColorHexField"), [](const Item& i) {
                return i.text.size() == 7 && i.text.startsWith(QLatin1Char('#'));
            });
            check(hex.text != QLatin1String("#FFFFFF"), QStringLiteral("the pick is the fill, not the paper: ") + hex.text);
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("inkColorPopover"));
        });
        j.step("Text: a click opens a box, \"Hello 你好\" typed, bold from its toolbar, Enter keeps it", [&] {
            app->click(railShow(QStringLiteral("inkTool_text")));
            app->waitFor(QStringLiteral("inkTool_text"), [](const Item& i) { return i.kind == QLatin1String("active"); });
            const Item canvas = *canvasOf(app->map());
            const QRect r = canvas.rect;
            // Below the filled square, clear of the rail and the minimap,
            // zoomed in about that place so the box reads at its size.
            const QPoint at(r.left() + r.width() * 25 / 100, r.top() + r.height() * 72 / 100);
            const int before = zoomIn(canvas);
            pointerTo(j, canvas, at);
            for (int k = 0; k < 10; ++k) xdo(j, {QStringLiteral("click"), QStringLiteral("4")});
            waitForCanvas(*app, [before](const Item& c) { return zoomIn(c) >= before * 2; }, QStringLiteral("the drawing zoomed in"));
            app->clickAt(canvas, at - canvas.rect.topLeft());
            app->waitFor(QStringLiteral("inkTextBox"), [](const Item& i) { return i.kind == QLatin1String("new"); });
            app->waitFor(QStringLiteral("inkTextToolbar"));
            app->type(QStringLiteral("Hello 你好"));
            app->waitFor(QStringLiteral("inkTextBox"), [](const Item& i) { return i.text == QStringLiteral("Hello 你好"); });
            app->click(QStringLiteral("inkTextTool_bold"));
            app->waitFor(QStringLiteral("inkTextToolbar"), [](const Item& i) { return i.text.contains(QStringLiteral(" bold ")); });
            keepScreen(j, QStringLiteral("ink_canvas_text_") + lang, 300);
            app->key(QStringLiteral("Return"));
            app->waitGone(QStringLiteral("inkTextBox"));
            app->waitFor(QStringLiteral("inkEntities"), [](const Item& i) { return i.text == QLatin1String("fills 1 texts 1"); });
            keepScreen(j, QStringLiteral("ink_canvas_text_kept_") + lang, 300);
        });
        j.step("Decoration: a sticky note from the picker on the drawing, dragged, and the editor's undo takes the drag back in one step", [&] {
            app->click(railShow(QStringLiteral("inkTool_fitAll")));
            app->click(railShow(QStringLiteral("inkTool_sticker")));
            app->waitFor(QStringLiteral("stickerPanel"));
            app->click(QStringLiteral("stickerTab_builtin.stickyNotes"));
            app->click(app->waitFor(QStringLiteral("stickerTile_sticky-note-yellow")));
            app->waitGone(QStringLiteral("stickerPanel"));
            auto note = [](const ItemMap& m) -> std::optional<Item> {
                for (const Item& i : m.shownWithPrefix(QStringLiteral("decoration_ideco-")))
                    if (!i.rect.isEmpty()) return i;
                return std::nullopt;
            };
            const ItemMap placed = app->waitUntil([&](const ItemMap& m) { return note(m).has_value() && !m.moving(); },
                                                  QStringLiteral("the sticky note on the drawing"));
            const Item before = *note(placed);
            // Its place in the drawing, which the editor's undo brings back.
            const QString placedAt = app->waitFor(QStringLiteral("inkDecorations")).text;
            app->waitFor(QStringLiteral("decorationToolbar"));
            keepScreen(j, QStringLiteral("ink_canvas_sticker_") + lang, 300);
            // Selected, a note this small is all handles: Escape lets it go first.
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("decorationToolbar"));
            pointerTo(j, before, before.rect.center());
            xdo(j, {QStringLiteral("mousedown"), QStringLiteral("1")});
            for (int k = 1; k <= 12; ++k) {
                pointerTo(j, before, before.rect.center() + QPoint(-8 * k, 4 * k));
                QThread::msleep(16);
            }
            xdo(j, {QStringLiteral("mouseup"), QStringLiteral("1")});
            app->waitUntil([&](const ItemMap& m) {
                const std::optional<Item> n = note(m);
                return n && n->rect.left() < before.rect.left() - 80 && !m.moving();
            }, QStringLiteral("the sticky note moved left and down"));
            // Escape lets the note go.
            app->waitFor(QStringLiteral("decorationToolbar"));
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("decorationToolbar"));
            const QString movedTo = app->waitFor(QStringLiteral("inkDecorations")).text;
            check(movedTo != placedAt, QStringLiteral("the drag moved it in the drawing: ") + movedTo);
            app->click(QStringLiteral("toolbarHit_undo"));
            app->waitFor(QStringLiteral("inkDecorations"), [&](const Item& i) { return i.text == placedAt; });
            app->waitUntil([&](const ItemMap& m) { return note(m).has_value(); }, QStringLiteral("the sticky note still there"));
            const Item canvas = waitForCanvas(*app, [](const Item&) { return true; }, QStringLiteral("the drawing"));
            if (canvas.kind != QLatin1String("editing")) {
                app->multiClickAt(canvas, QPoint(canvas.rect.width() / 2, canvas.rect.height() - 20), 2);
                waitForCanvas(*app, [](const Item& c) { return c.kind == QLatin1String("editing"); },
                              QStringLiteral("the drawing in edit mode again"));
            }
        });
        j.step("in a narrow window the block shows the dock", [&] {
            const Item canvas = *canvasOf(app->map());
            const ToolResult r = j.desktop().xdo({QStringLiteral("windowsize"), QString::number(canvas.window),
                                                  QStringLiteral("900"), QStringLiteral("760")});
            check(r.code == 0, QStringLiteral("xdotool could not resize the window: ") + QString::fromUtf8(r.err));
            const Item dock = app->waitFor(QStringLiteral("inkDock"), {}, 60000);
            check(!app->map().shown(QStringLiteral("inkRail")).has_value(), QStringLiteral("the rail beside the dock"));
            app->click(QStringLiteral("inkTool_expand"));
            app->waitFor(QStringLiteral("inkDock"), [](const Item& i) { return i.kind == QLatin1String("expanded"); });
            app->waitFor(QStringLiteral("inkTool_eraserPixel"));
            keepScreen(j, QStringLiteral("ink_canvas_dock_") + lang, 300);
            Q_UNUSED(dock);
        });
        j.step("Escape leaves edit mode; the app quits", [&] {
            app->key(QStringLiteral("Escape"));
            waitForCanvas(*app, [](const Item& c) { return c.kind == QLatin1String("preview") && strokesIn(c) == 7; },
                          QStringLiteral("the drawing back in preview"));
            EXPECT_EQ(quit(*app), 0);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
        j.step("after a restart the note shows its seven strokes, the fill and the text box", [&] {
            app = &j.start();
            unlockAtLaunch(*app, kPassword);
            app->click(waitForTitleRow(*app, QStringLiteral("Sketches")));
            waitForCanvas(*app, [](const Item& c) { return c.kind == QLatin1String("preview") && strokesIn(c) == 7; },
                          QStringLiteral("the drawing loaded with seven strokes"));
            app->waitFor(QStringLiteral("inkEntities"), [](const Item& i) { return i.text == QLatin1String("fills 1 texts 1"); });
            // Where it was left in the drawing (out of the preview's view).
            app->waitFor(QStringLiteral("inkDecorations"), [](const Item& i) { return i.text.startsWith(QLatin1String("ideco-")); });
            keepScreen(j, QStringLiteral("ink_canvas_reopened_") + lang, 300);
            EXPECT_EQ(quit(*app), 0);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());

        const VaultDump vault = readVault(j.folders().vault(QStringLiteral("Ink")), kPassword);
        ASSERT_EQ(vault.notes().size(), 1);
        const QStringList blocks = VaultDump::blockLines(vault.notes().front());
        EXPECT_TRUE(std::any_of(blocks.begin(), blocks.end(), [](const QString& b) { return b.startsWith(QLatin1String("ink_canvas")); }))
            << blocks.join(QLatin1Char('\n')).toStdString();
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, InkCanvasJourney,
                         ::testing::Values(Look{"english", "en"}, Look{"chinese", "zh"}),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::ink_canvas
