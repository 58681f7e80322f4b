// A first drawing in a note, as a new user makes it: the slash menu's
// Drawing, a double click into the block, three strokes with the mouse, undo
// and redo, a wheel step that zooms about the pointer, Escape, and after a
// restart the note shows the drawing as it was left.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QtCore/QRegularExpression>
#include <QtCore/QThread>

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
void drawStroke(Journey& j, const Item& canvas, QPoint from, QPoint to) {
    pointerTo(j, canvas, from);
    xdo(j, {QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int k = 1; k <= 10; ++k) {
        pointerTo(j, canvas, from + (to - from) * k / 10);
        QThread::msleep(16);
    }
    xdo(j, {QStringLiteral("mouseup"), QStringLiteral("1")});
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
            // slash narrows it to the drawing in either language.
            app->type(QStringLiteral("/ink"));
            app->click(QStringLiteral("slashRow_inkCanvas"));
            app->waitGone(QStringLiteral("slashRow_inkCanvas"));
            waitForCanvas(*app, [](const Item& c) { return c.kind == QLatin1String("preview") && strokesIn(c) == 0; },
                          QStringLiteral("an empty drawing in preview"));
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
        j.step("Escape leaves edit mode; the app quits", [&] {
            app->key(QStringLiteral("Escape"));
            waitForCanvas(*app, [](const Item& c) { return c.kind == QLatin1String("preview") && strokesIn(c) == 3; },
                          QStringLiteral("the drawing back in preview"));
            EXPECT_EQ(quit(*app), 0);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
        j.step("after a restart the note shows its three strokes", [&] {
            app = &j.start();
            unlockAtLaunch(*app, kPassword);
            app->click(waitForTitleRow(*app, QStringLiteral("Sketches")));
            waitForCanvas(*app, [](const Item& c) { return c.kind == QLatin1String("preview") && strokesIn(c) == 3; },
                          QStringLiteral("the drawing loaded with three strokes"));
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
