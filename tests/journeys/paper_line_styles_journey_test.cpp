// A new user opens a note from the library and rules its page from the
// toolbox's Style tab: lined paper, then the line styles Sketch, Wavy and
// Rail picked from the style list, whose rows preview each style. The page's
// rules change with each style, drawn by the same line painter as the
// previews. Once in English, once in Chinese.
#include "journeys/journey.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QHash>

namespace journeys::paper_line_styles {

const QString kPassword = QStringLiteral("ruled-paper-41");

struct Look {
    const char* name;
    const char* locale;
        // The labels the style list shows for sketch, wavy and rail (seen in
    // the screenshots).
    QString sketch, wavy, rail;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english", "en", "Sketch", "Wavy", "Rail"},
        {"chinese", "zh", QStringLiteral("手绘线"), QStringLiteral("波浪线"), QStringLiteral("轨道线")},
    };
    return all;
}

class PaperLineStylesJourney : public ::testing::TestWithParam<Look> {};

// A new note with a line of text, named in the toolbox's Properties tab.
void namedNote(AppRun& app, const QString& title) {
    newNoteWithTheCaretInItsBody(app);
    app.type(QStringLiteral("Ruled words"));
    app.key(QStringLiteral("Return"));
    if (!app.map().shown(QStringLiteral("toolboxTab_1"))) app.click(QStringLiteral("edgeToolboxZone"));
    waitForToolboxOpen(app);
    app.click(QStringLiteral("toolboxTab_1"));
    app.click(QStringLiteral("propertiesTitle"));
    app.waitFor(QStringLiteral("propertiesTitleField"), [](const Item& i) { return i.focus; });
    app.key(QStringLiteral("ctrl+a"));
    app.type(title);
    app.key(QStringLiteral("Return"));
    app.waitFor(QStringLiteral("propertiesTitle"), [&](const Item& i) { return i.visible && i.text == title; });
    waitForTitleRow(app, title);
}

void openStyleTabOnce(AppRun& app) {
    for (int attempt = 0; attempt < 3 && !app.map().shown(QStringLiteral("toolboxTab_4")); ++attempt) {
        app.click(QStringLiteral("edgeToolboxZone"));
        try {
            waitForToolboxOpen(app, 3000);
        } catch (const JourneyFailure&) {
        }
    }
    waitForToolboxOpen(app);
    app.click(QStringLiteral("toolboxTab_4"));
    app.waitFor(QStringLiteral("styleTab"));
}

// The empty ruled part of the page below the note's lines, as shown.
QImage pageRows(Journey& j, AppRun& app) {
    const ItemMap m = app.map();
    const std::optional<Item> block = shownWithText(m, QStringLiteral("editorBlock1"), QStringLiteral("Ruled words"));
    check(block.has_value(), QStringLiteral("the note's line is not shown:\n") + m.summary());
    const std::optional<Item> toolbox = m.shown(QStringLiteral("styleTab"));
    check(toolbox.has_value(), QStringLiteral("the Style tab is not shown:\n") + m.summary());
    const QImage shown = j.desktop().grabWindow(block->window);
    check(!shown.isNull(), QStringLiteral("the window could not be grabbed"));
    // Short of the toolbox, which lies over the page's right side.
    const int right = std::min(block->rect.right(), toolbox->rect.left() - 20);
    return shown.copy(QRect(block->rect.left(), block->rect.bottom() + 40, right - block->rect.left(), 120));
}

// Rows of the crop whose pixels differ from the page's paper (its most
// common colour), and how many bands of such rows follow one another.
struct Rules {
    int inkedRows = 0;
    int bands = 0;
};

Rules rulesOf(const QImage& crop) {
    Rules r;
    QHash<QRgb, int> counts;
    for (int y = 0; y < crop.height(); ++y) {
        for (int x = 0; x < crop.width(); ++x) ++counts[crop.pixel(x, y)];
    }
    QRgb paper = 0;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        if (it.value() > counts.value(paper)) paper = it.key();
    }
    bool inBand = false;
    for (int y = 0; y < crop.height(); ++y) {
        int differing = 0;
        for (int x = 0; x < crop.width(); ++x) {
            const QRgb v = crop.pixel(x, y);
            differing += std::abs(qRed(v) - qRed(paper)) + std::abs(qGreen(v) - qGreen(paper)) + std::abs(qBlue(v) - qBlue(paper)) > 12;
        }
        const bool inked = differing > crop.width() / 20;
        r.inkedRows += inked;
        if (inked && !inBand) ++r.bands;
        inBand = inked;
    }
    return r;
}

TEST_P(PaperLineStylesJourney, LinedPaperInSketchWavyAndRail) {
    const Look& look = GetParam();
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", look.locale}, {"editor", Json{{"paperColorHex", "#FFFFFF"}}}});
    const QString dir = qEnvironmentVariable("TESSIK_SAVE_GRABS");
    const auto shot = [&](const QString& what) {
        if (!dir.isEmpty()) j.desktop().screenshot(dir + QStringLiteral("/paper_lines_%1_%2.png").arg(what, QLatin1String(look.name)));
    };
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a vault with a note", [&] {
            createVault(*app, QStringLiteral("Ruled"), kPassword);
            app->click(QStringLiteral("welcomeCollapse"));
            app->waitGone(QStringLiteral("welcomePanel"));
            namedNote(*app, QStringLiteral("Ruled page"));
            namedNote(*app, QStringLiteral("Other page"));
        });
        j.step("the note opened from the library", [&] {
            app->click(waitForTitleRow(*app, QStringLiteral("Ruled page")));
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.text == QLatin1String("Ruled page"); });
        });
        j.step("lined paper from the Style tab", [&] {
            openStyleTabOnce(*app);
            app->click(QStringLiteral("styleSegment_0"));
            app->key(QStringLiteral("ctrl+3"));
            app->click(QStringLiteral("stylePaperCard_line"));
            app->waitFor(QStringLiteral("styleClear_paperStyle"), [](const Item& i) { return i.visible; });
            const Item lined = scrollWithin(*app, j.desktop(), QStringLiteral("styleContent"), QStringLiteral("styleLined"));
            if (lined.checked != std::optional<bool>(true)) app->click(lined);
            app->waitFor(QStringLiteral("styleLined"), [](const Item& i) { return i.checked == std::optional<bool>(true); });
            shot(QStringLiteral("lined"));
        });
        QList<QImage> pages;
        for (const char* style : {"sketch", "wavy", "rail"}) {
            const QString key = QString::fromLatin1(style);
            j.step(("the line style " + key).toStdString().c_str(), [&] {
                app->click(scrollWithin(*app, j.desktop(), QStringLiteral("styleContent"), QStringLiteral("styleLineStyle")));
                // The list shows all nineteen styles at once.
                app->waitFor(QStringLiteral("styleLineStyleList"));
                const Item row = app->waitFor(QStringLiteral("styleLineStyleRow_") + key);
                shot(QStringLiteral("list_") + key);
                app->click(row);
                app->waitGone(QStringLiteral("styleLineStyleList"));
                // The page repaints its rules in the new style.
                QImage page;
                for (int attempt = 0; attempt < 50; ++attempt) {
                    page = pageRows(j, *app);
                    if (pages.isEmpty() || page != pages.last()) break;
                    app->settledMap();
                }
                pages.append(page);
                if (!dir.isEmpty()) page.save(dir + QStringLiteral("/paper_lines_rows_%1_%2.png").arg(key, QLatin1String(look.name)));
                shot(QStringLiteral("page_") + key);
            });
        }
        j.step("each style ruled the page its own way", [&] {
            ASSERT_EQ(pages.size(), 3);
            const Rules sketch = rulesOf(pages[0]), wavy = rulesOf(pages[1]), rail = rulesOf(pages[2]);
            // 120 px of page hold several rules in every style.
            EXPECT_GE(sketch.bands, 3);
            EXPECT_GE(wavy.bands, 3);
            EXPECT_GE(rail.bands, 3);
            // A wave spans more rows than the two thin lines of a rail.
            EXPECT_GT(wavy.inkedRows, rail.inkedRows);
            EXPECT_NE(pages[0], pages[1]);
            EXPECT_NE(pages[1], pages[2]);
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, PaperLineStylesJourney, ::testing::ValuesIn(looks()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace journeys::paper_line_styles
