// On a display whose OpenGL runs on the CPU (Xvfb's, here) the application
// draws with the scene graph that repaints only what changed: the caret's
// breath then repaints its own bar, and a bar that moves leaves nothing
// behind on the page.
#include "journeys/journey.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

namespace journeys::caret_breath {

const QString kPassword = QStringLiteral("caret-breath-5");
const QString kLine = QStringLiteral("Breathing while typing");

// The darkest grey level in the rectangle (255 for white).
int darkest(const QImage& image, const QRect& rect) {
    int low = 255;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) low = std::min(low, qGray(image.pixel(x, y)));
    }
    return low;
}

class CaretBreathJourney : public testing::TestWithParam<const char*> {};

TEST_P(CaretBreathJourney, TheBarBreathesAloneAndLeavesNoTraceWhereItStood) {
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", GetParam()}});
    j.run([&] {
        // No scene graph asked for: the application picks its own.
        AppRun* app = &j.start({{QStringLiteral("QT_QUICK_BACKEND"), QString()}});
        std::optional<Item> atEnd;
        j.step("a line typed into a new note", [&] {
            createVault(*app, QStringLiteral("Breath"), kPassword);
            newNoteWithTheCaretInItsBody(*app);
            app->type(kLine);
            const ItemMap m = app->waitUntil(
                [](const ItemMap& map) {
                    for (const Item& b : map.shownWithPrefix(QStringLiteral("editorBlock"))) {
                        if (b.focus && b.text == kLine) return map.shown(QStringLiteral("editorCaretBar")).has_value();
                    }
                    return false;
                },
                QStringLiteral("the typed line with the caret bar"));
            atEnd = m.shown(QStringLiteral("editorCaretBar"));
            check(app->log().contains(QStringLiteral("[scene graph] software")),
                  QStringLiteral("the application kept OpenGL on a CPU rasteriser:\n") + app->log());
        });
        j.step("the caret goes to the line's start; where it stood is bare paper", [&] {
            app->key(QStringLiteral("Home"));
            const ItemMap m = app->waitUntil(
                [&](const ItemMap& map) {
                    const std::optional<Item> bar = map.shown(QStringLiteral("editorCaretBar"));
                    return bar && bar->rect.left() < atEnd->rect.left() - 40;
                },
                QStringLiteral("the caret bar at the line's start"));
            const Item bar = *m.shown(QStringLiteral("editorCaretBar"));
            // The bar breathes back to full every 1.8 s: some grab shows it dark.
            Deadline deadline(10000);
            QImage shown;
            while (!deadline.passed()) {
                shown = j.desktop().grabWindow(bar.window);
                if (!shown.isNull() && darkest(shown, bar.rect) < 128) break;
            }
            check(!shown.isNull(), QStringLiteral("the window could not be grabbed"));
            EXPECT_LT(darkest(shown, bar.rect), 128) << "the bar at the line's start is never drawn";
            // Past the line's last letter, the old bar's place: only the page.
            EXPECT_GT(darkest(shown, atEnd->rect.adjusted(0, 2, 0, -2)), 200) << "the old bar is still on the page";
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, CaretBreathJourney, testing::Values("en", "zh"));

}  // namespace journeys::caret_breath
