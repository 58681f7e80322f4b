// Two devices write by hand over the same note, each before it has the
// other's writing, then sync one after the other. The second device's round
// gives the first a note that names the other device's ink: its open note
// shows both strokes, and after one more round each the second device shows
// them too. Neither device's handwriting is lost, nor, where the note is
// closed when the round merges, the typing of the device that wrote last.
#include "journeys/page_ink_steps.h"
#include "journeys/two_homes.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace journeys::sync_page_ink {

using namespace two_homes;
using namespace page_ink_steps;

const QString kLine = QStringLiteral("Draw over this line");

int shownStrokes(const ItemMap& m) { return int(m.shownWithPrefix(QStringLiteral("pageInkStroke_")).size()); }

// Handwrite, a stroke over the line from `left` on, Done.
void writeOverTheLine(AppRun& app, Journey& j, int strokesBefore, int left) {
    app.click(QStringLiteral("toolbarHit_handwrite"));
    app.waitFor(QStringLiteral("pageInkStrip"));
    app.waitUntil([&](const ItemMap& m) { return strokesIn(m) == strokesBefore; }, QStringLiteral("the page ready for ink"));
    const Item para = *blockWithText(
        app.waitUntil([](const ItemMap& m) { return blockWithText(m, kLine).has_value(); }, QStringLiteral("the line")), kLine);
    const QPoint from(para.rect.left() + left, para.rect.center().y());
    drawStroke(j, para, from, from + QPoint(160, 4));
    app.waitUntil([&](const ItemMap& m) { return strokesIn(m) == strokesBefore + 1; }, QStringLiteral("the stroke on the page"));
    app.click(QStringLiteral("pageInkDone"));
    app.waitGone(QStringLiteral("pageInkStrip"));
}

void showsStrokes(AppRun& app, int n) {
    app.waitUntil([&](const ItemMap& m) { return shownStrokes(m) == n; }, QStringLiteral("%1 strokes shown").arg(n), 60000);
}

class SyncPageInkJourney : public ::testing::TestWithParam<Params> {};

TEST_P(SyncPageInkJourney, HandwritingOfBothDevicesIsKeptInTheOpenNote) {
    const Params p = GetParam();
    if (const QString why = TwoHomes::missing(p.backend); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    TwoHomes h(p.backend, p.language);
    const QString name = QString::fromStdString(paramName(p));
    h.run([&] { h.writeNote(*h.appA, QStringLiteral("Sketch"), {kLine}); }, [&] {
        AppRun& a = *h.appA;
        AppRun& b = *h.appB;
        h.a.step("the first device writes over the line", [&] {
            h.openNote(a, QStringLiteral("Sketch"));
            writeOverTheLine(a, h.a, 0, 10);
            showsStrokes(a, 1);
        });
        h.b.step("the second device, before it has that, writes over it too and syncs", [&] {
            h.openNote(b, QStringLiteral("Sketch"));
            writeOverTheLine(b, h.b, 0, 200);
            showsStrokes(b, 1);
            h.syncNow(b);
        });
        h.a.step("the first device syncs: its open note shows both strokes", [&] {
            h.syncNow(a);
            showsStrokes(a, 2);
            keepShot(h.a, QStringLiteral("sync_page_ink_first_") + name);
            h.syncNow(a);
        });
        h.b.step("the second device syncs and shows both", [&] {
            h.syncNow(b);
            showsStrokes(b, 2);
            keepShot(h.b, QStringLiteral("sync_page_ink_second_") + name);
        });
    });
}

// The note is closed on the second device when its round merges: the first
// device's handwriting and the second's later typing both stay in the note.
TEST_P(SyncPageInkJourney, HandwritingMeetsLaterTypingInAClosedNote) {
    const Params p = GetParam();
    if (const QString why = TwoHomes::missing(p.backend); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    TwoHomes h(p.backend, p.language);
    const QString name = QString::fromStdString(paramName(p));
    const QString aside = QStringLiteral("Aside");
    h.run([&] {
        h.writeNote(*h.appA, aside, {QStringLiteral("Nothing to draw here")});
        h.writeNote(*h.appA, QStringLiteral("Sketch"), {kLine});
    }, [&] {
        AppRun& a = *h.appA;
        AppRun& b = *h.appB;
        h.a.step("the first device writes over the line, leaves the note and syncs", [&] {
            h.openNote(a, QStringLiteral("Sketch"));
            writeOverTheLine(a, h.a, 0, 10);
            showsStrokes(a, 1);
            h.openNote(a, aside);
            h.syncNow(a);
        });
        h.b.step("the second device, before it has that, types in the note, leaves it and syncs", [&] {
            h.openNote(b, QStringLiteral("Sketch"));
            h.appendTo(b, kLine, QStringLiteral(" LATER-2"));
            h.openNote(b, aside);
            h.syncNow(b);
        });
        h.b.step("the second device's note has the typing and the handwriting", [&] {
            h.openNote(b, QStringLiteral("Sketch"));
            paragraph(b, kLine + QStringLiteral(" LATER-2"));
            showsStrokes(b, 1);
            keepShot(h.b, QStringLiteral("sync_page_ink_closed_") + name);
        });
        h.a.step("the first device syncs and has both too", [&] {
            h.syncNow(a);
            h.openNote(a, QStringLiteral("Sketch"));
            paragraph(a, kLine + QStringLiteral(" LATER-2"));
            showsStrokes(a, 1);
        });
    });
}

INSTANTIATE_TEST_SUITE_P(TwoHomes, SyncPageInkJourney, ::testing::ValuesIn(allParams()),
                         [](const ::testing::TestParamInfo<Params>& i) { return paramName(i.param); });

}  // namespace journeys::sync_page_ink
