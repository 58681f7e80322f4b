// Text written on the paper reads on it whatever the paper and the theme: the
// page's words, the active tab's title and the formatting strip's icons, which
// lie on the same paper.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>

namespace journeys::paper_ink {

const QString kPassword = QStringLiteral("paper-ink-3");
const QString kLine = QStringLiteral("Words written on the page");

void writeSettings(const UserFolders& folders, const QString& theme, const QString& paper) {
    writeAppSettings(folders, Json{{"themeMode", theme.toStdString()}, {"editor", Json{{"paperColorHex", paper.toStdString()}}}});
}

class PaperInkJourney : public testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(PaperInkJourney, ThePagesTextAndTheActiveTabsTitleReadOnThePaper) {
    const QString theme = QString::fromLatin1(GetParam().first);
    const QString paper = QString::fromLatin1(GetParam().second);
    Journey j;
    j.run([&] {
        writeSettings(j.folders(), theme, paper);
        AppRun* app = &j.start(onOpenGl());
        j.step("two notes, the second one active in its tab", [&] {
            createVault(*app, QStringLiteral("Paper"), kPassword);
            newNoteWithTheCaretInItsBody(*app);
            newNoteWithTheCaretInItsBody(*app);
            app->type(kLine);
            app->waitUntil(
                [](const ItemMap& m) {
                    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                        if (b.text == kLine) return true;
                    }
                    return false;
                },
                QStringLiteral("the typed line"));
            app->waitFor(QStringLiteral("tab1"));
        });
        j.step("the words and the tab's title stand out from the paper", [&] {
            const ItemMap m = app->map();
            std::optional<Item> line;
            for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                if (b.text == kLine) line = b;
            }
            const std::optional<Item> tab = m.shown(QStringLiteral("tab1"));
            const std::optional<Item> bold = m.shown(QStringLiteral("toolbar_bold"));
            check(line && tab && bold, QStringLiteral("the line, the tab or the strip's B is not shown:\n") + m.summary());
            const QImage shown = j.desktop().grabWindow(tab->window);
            check(!shown.isNull(), QStringLiteral("the window could not be grabbed"));
            // The title's part of the tab, short of its close button.
            const QRect title = tab->rect.adjusted(10, 8, -34, -8);
            EXPECT_GE(textContrast(shown, line->rect), 4.5) << "the page's text on " << paper.toStdString();
            EXPECT_GE(textContrast(shown, title), 4.5) << "the tab's title on " << paper.toStdString();
            EXPECT_GE(textContrast(shown, bold->rect), 3.0) << "the strip's B on " << paper.toStdString();
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
    });
}

INSTANTIATE_TEST_SUITE_P(Papers, PaperInkJourney,
                         testing::Values(std::pair{"light", "#1E1E1E"}, std::pair{"dark", "#1E1E1E"},
                                         std::pair{"light", "#FFFFFF"}, std::pair{"dark", "#FFFFFF"}));

}  // namespace journeys::paper_ink
