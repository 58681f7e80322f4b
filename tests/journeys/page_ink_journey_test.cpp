// Handwriting over a note's page, as a new user tries it: a note of three
// paragraphs, Handwrite on the toolbar, a stroke over the second paragraph
// with the mouse, Done, a line typed above that moves the writing down with
// its paragraph; then in pen mode the strip dragged, a red stroke, clear and
// its question, undo; Print Note with the handwriting included shows the red
// stroke on the previewed page; after a restart the handwriting is where it
// was.
#include "journeys/journey.h"
#include "journeys/page_ink_steps.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QtCore/QRegularExpression>
#include <QtCore/QThread>
#include <QtGui/QImage>

namespace journeys::page_ink {

using namespace page_ink_steps;

const QString kPassword = QStringLiteral("page-ink-7");

struct Look {
    const char* name;
    const char* locale;
};

// Pixels of the red ink inside the item as the window draws it; on a
// reduced page a thin stroke shows only as its pale antialiased edge.
int redPixels(Journey& j, const Item& item) {
    const QImage shot = j.desktop().grabWindow(item.window);
    int n = 0;
    for (int y = item.rect.top(); y <= item.rect.bottom(); ++y)
        for (int x = item.rect.left(); x <= item.rect.right(); ++x) {
            if (!shot.rect().contains(x, y)) continue;
            const QColor c = shot.pixelColor(x, y);
            if (c.red() > 150 && c.red() - c.green() > 50 && c.red() - c.blue() > 50) ++n;
        }
    return n;
}

class PageInkJourney : public ::testing::TestWithParam<Look> {};

TEST_P(PageInkJourney, WriteOverAParagraphThatMovesWithTheTextAndFindItAfterARestart) {
    const Look& look = GetParam();
    const QString lang = QString::fromLatin1(look.locale);
    const bool zh = lang == QLatin1String("zh");
    const QString second = QStringLiteral("Second paragraph carries the handwriting");
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", look.locale}});
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a note of three paragraphs", [&] {
            createVault(*app, QStringLiteral("Ink"), kPassword);
            newNoteWithBodyAndTitle(*app, QStringLiteral("Handwriting"), QStringLiteral("First paragraph of the note"));
            app->key(QStringLiteral("ctrl+End"));
            app->key(QStringLiteral("Return"));
            app->type(second);
            app->key(QStringLiteral("Return"));
            app->type(QStringLiteral("Third paragraph closes it"));
            app->waitUntil([](const ItemMap& m) { return editorShows(m, QStringLiteral("Third paragraph closes it")); },
                           QStringLiteral("the third paragraph typed"));
        });
        QRect written;
        // Where the stroke lies from its paragraph's corner.
        QPoint offset;
        j.step("Handwrite, and a stroke over the second paragraph", [&] {
            app->click(QStringLiteral("toolbarHit_handwrite"));
            app->waitFor(QStringLiteral("pageInkStrip"));
            app->waitUntil([](const ItemMap& m) { return strokesIn(m) == 0; }, QStringLiteral("the page ready for ink"));
            const Item para = *blockWithText(app->waitUntil([&](const ItemMap& m) { return blockWithText(m, second).has_value(); },
                                                            QStringLiteral("the second paragraph")),
                                             second);
            const QPoint from(para.rect.left() + 20, para.rect.center().y());
            drawStroke(j, para, from, from + QPoint(qMin(260, para.rect.width() - 40), 4));
            const ItemMap m = app->waitUntil([](const ItemMap& map) { return strokesIn(map) == 1 && strokeItem(map, 1); },
                                             QStringLiteral("one stroke on the page"));
            written = strokeItem(m, 1)->rect;
            offset = written.topLeft() - para.rect.topLeft();
            check(written.top() >= para.rect.top() - 12 && written.bottom() <= para.rect.bottom() + 12,
                  QStringLiteral("the stroke lies over the second paragraph"));
            keepScreen(j, QStringLiteral("page_ink_pen_mode_") + lang, 300);
        });
        j.step("Done, then a line typed above: the writing moves down with its paragraph", [&] {
            app->click(QStringLiteral("pageInkDone"));
            app->waitGone(QStringLiteral("pageInkStrip"));
            const Item first = *blockWithText(app->map(), QStringLiteral("First paragraph of the note"));
            app->clickAt(first, QPoint(6, first.rect.height() / 2));
            app->key(QStringLiteral("Home"));
            app->type(QStringLiteral("A line typed above"));
            app->key(QStringLiteral("Return"));
            const ItemMap m = app->waitUntil(
                [&](const ItemMap& map) {
                    const std::optional<Item> s = strokeItem(map, 1);
                    const std::optional<Item> para = blockWithText(map, second);
                    return s && para && s->rect.top() > written.top() + 10 &&
                           std::abs((s->rect.top() - para->rect.top()) - offset.y()) <= 1;
                },
                QStringLiteral("the stroke a line lower"));
            written = strokeItem(m, 1)->rect;
            const Item para = *blockWithText(m, second);
            check(written.top() >= para.rect.top() - 12 && written.bottom() <= para.rect.bottom() + 12,
                  QStringLiteral("the stroke still over the second paragraph"));
            keepScreen(j, QStringLiteral("page_ink_moved_") + lang, 300);
        });
        j.step("in pen mode: the strip dragged, a red stroke, clear and its question, undo", [&] {
            app->click(QStringLiteral("toolbarHit_handwrite"));
            const Item strip = app->waitFor(QStringLiteral("pageInkStrip"));
            const Item handle = app->waitFor(QStringLiteral("pageInkDragHandle"));
            pointerTo(j, handle, handle.centre());
            xdo(j, {QStringLiteral("mousedown"), QStringLiteral("1")});
            for (int k = 1; k <= 12; ++k) {
                pointerTo(j, handle, handle.centre() + QPoint(-20 * k, 8 * k));
                QThread::msleep(16);
            }
            xdo(j, {QStringLiteral("mouseup"), QStringLiteral("1")});
            app->waitFor(QStringLiteral("pageInkStrip"), [&](const Item& i) {
                return i.rect.left() < strip.rect.left() - 150 && i.rect.top() > strip.rect.top() + 60;
            });
            app->click(QStringLiteral("pageInkColor"));
            app->click(app->waitFor(QStringLiteral("inkColorSwatch_FFE53935")));
            app->waitGone(QStringLiteral("inkColorPopover"));
            const Item third = *blockWithText(app->map(), QStringLiteral("Third paragraph closes it"));
            const QPoint from(third.rect.left() + 20, third.rect.center().y());
            drawStroke(j, third, from, from + QPoint(qMin(200, third.rect.width() - 40), -4));
            app->waitUntil([](const ItemMap& m) { return strokesIn(m) == 2; }, QStringLiteral("a second stroke"));
            const ItemMap m = app->map();
            const QList<Item> strokes = m.shownWithPrefix(QStringLiteral("pageInkStroke_"));
            check(std::any_of(strokes.begin(), strokes.end(), [](const Item& s) { return s.text == QLatin1String("#FFE53935"); }),
                  QStringLiteral("the new stroke is red"));
            keepScreen(j, QStringLiteral("page_ink_strip_moved_") + lang, 300);

            app->click(QStringLiteral("pageInkClear"));
            app->waitFor(QStringLiteral("pageInkClearQuestion"), [&](const Item& i) {
                return i.text == (zh ? QStringLiteral("清空本页所有手写？可以撤销。")
                                     : QStringLiteral("Clear all handwriting on this page? You can undo this."));
            });
            keepScreen(j, QStringLiteral("page_ink_clear_question_") + lang, 300);
            app->click(QStringLiteral("pageInkClearYes"));
            app->waitUntil([](const ItemMap& map) { return strokesIn(map) == 0; }, QStringLiteral("the page cleared"));
            app->click(app->waitFor(QStringLiteral("pageInkUndo"), [](const Item& i) { return i.enabled; }));
            const ItemMap back = app->waitUntil([](const ItemMap& map) { return strokesIn(map) == 2 && strokeItem(map, 1); },
                                                QStringLiteral("both strokes back after undo"));
            check(strokeItem(back, 1)->rect == written, QStringLiteral("the first stroke back where it was"));
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("pageInkStrip"));
        });
        j.step("Print Note with Include handwriting: the preview's page shows the red stroke", [&] {
            const Item third = *blockWithText(app->map(), QStringLiteral("Third paragraph closes it"));
            app->rightClickAt(third, QPoint(30, third.rect.height() / 2));
            app->click(app->waitFor(QStringLiteral("contextRow_print")));
            app->waitFor(QStringLiteral("printSavePdf"), [](const Item& i) { return i.enabled; }, 60000);
            const Item page = app->waitFor(QStringLiteral("printPageImage"));
            check(redPixels(j, page) == 0, QStringLiteral("handwriting printed before it was asked for"));
            app->click(app->waitFor(QStringLiteral("printIncludeHandwriting")));
            app->waitFor(QStringLiteral("printIncludeHandwriting"), [](const Item& i) { return i.checked.value_or(false); });
            app->waitFor(QStringLiteral("printSavePdf"), [](const Item& i) { return i.enabled; }, 60000);
            int red = 0;
            app->waitUntil(
                [&](const ItemMap& m) {
                    const std::optional<Item> shown = m.shown(QStringLiteral("printPageImage"));
                    red = shown ? redPixels(j, *shown) : 0;
                    return red > 20;
                },
                QStringLiteral("the red stroke on the previewed page"));
            keepScreen(j, QStringLiteral("page_ink_print_preview_") + lang, 300);
            app->click(QStringLiteral("printClose"));
            app->waitGone(QStringLiteral("printPreviewDialog"));
            EXPECT_EQ(quit(*app), 0);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
        j.step("after a restart the handwriting is where it was", [&] {
            app = &j.start();
            unlockAtLaunch(*app, kPassword);
            app->click(waitForTitleRow(*app, QStringLiteral("Handwriting")));
            const ItemMap m = app->waitUntil(
                [](const ItemMap& map) {
                    return map.shownWithPrefix(QStringLiteral("pageInkStroke_")).size() == 2 && strokeItem(map, 1);
                },
                QStringLiteral("two strokes loaded"), 60000);
            const QRect again = strokeItem(m, 1)->rect;
            const Item para = *blockWithText(m, second);
            check(again.top() >= para.rect.top() - 12 && again.bottom() <= para.rect.bottom() + 12,
                  QStringLiteral("over the second paragraph after the restart"));
            const QPoint at = again.topLeft() - para.rect.topLeft();
            check(std::abs(at.x() - offset.x()) <= 1 && std::abs(at.y() - offset.y()) <= 1,
                  QStringLiteral("at the same place beside its paragraph"));
            keepScreen(j, QStringLiteral("page_ink_reopened_") + lang, 300);
            EXPECT_EQ(quit(*app), 0);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, PageInkJourney, ::testing::Values(Look{"english", "en"}, Look{"chinese", "zh"}),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::page_ink
