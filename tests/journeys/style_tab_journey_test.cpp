// A new user styles a note's page from the toolbox's Style tab: lined paper
// and a larger font for this note alone, a fixed page for it, then a paper
// colour for every note of its kind, which a second note takes on while the
// first keeps its own page; after a restart all of it is still there. The
// Page Settings card opens from the command palette in the note and kind
// scopes. Once in English on light paper, once in Chinese on dark paper.
#include "journeys/journey.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <functional>

namespace journeys::style_tab {

const QString kPassword = QStringLiteral("paper-lantern-78");

struct Look {
    const char* name;
    const char* locale;
    const char* paper;
    const char* kindPaper;  // the kind's new paper, picked from the quick swatches
    QString noteScope, kindScope, nocturne;
    // What a user types in the command palette: the card's title, then the
    // kind command's name, and the names the palette shows for the two.
    QString pageSettings, kindStyle, noteStyleLabel;
    // The insert commands the palette offers for the note.
    QString mathFormula, insertTemplate;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english", "en", "#FFFFFF", "#FAF3E0", "This Note", "Kind", "Nocturne", "Page Settings", "Kind Style", "Note Style",
         "Insert Math Formula", "Insert Template"},
        {"chinese", "zh", "#2B2B2B", "#2C2A27", QStringLiteral("本篇"), QStringLiteral("类型"), QStringLiteral("墨夜"),
         QStringLiteral("页面设置"), QStringLiteral("类型样式"), QStringLiteral("本篇样式"), QStringLiteral("插入数学公式"),
         QStringLiteral("插入模板")},
    };
    return all;
}

class StyleTabJourney : public ::testing::TestWithParam<Look> {};

// A new note with a line of text, named in the toolbox's Properties tab.
void newNamedNote(AppRun& app, const QString& title) {
    newNoteWithTheCaretInItsBody(app);
    app.type(QStringLiteral("Words on the page"));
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

void openStyleTab(AppRun& app) {
    // After a restart the toolbox may also reopen by itself once the library
    // is read: a click on the handle that closed it again is tried once more.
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

// The command found by what the user types, then chosen by its row.
void runFromPalette(AppRun& app, const QString& command, const QString& query, const std::function<void()>& shoot = {}) {
    app.key(QStringLiteral("ctrl+shift+p"));
    app.waitFor(QStringLiteral("commandPaletteSearch"), [](const Item& i) { return i.focus; });
    app.type(query);
    app.waitFor(QStringLiteral("commandPaletteRow_") + command);
    if (shoot) shoot();
    app.click(QStringLiteral("commandPaletteRow_") + command);
    app.waitGone(QStringLiteral("commandPalette"));
}

TEST_P(StyleTabJourney, ANotesPageAndItsKindsPaperAsANewUserStylesThem) {
    const Look& look = GetParam();
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", look.locale}, {"editor", Json{{"paperColorHex", look.paper}, {"size", 16.0}}}});
    const QString dir = qEnvironmentVariable("TESSIK_SAVE_GRABS");
    const auto shot = [&](const char* what) {
        if (!dir.isEmpty()) j.desktop().screenshot(dir + QStringLiteral("/style_%1_%2.png").arg(QLatin1String(what), QLatin1String(look.name)));
    };
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a vault with two notes", [&] {
            createVault(*app, QStringLiteral("Pages"), kPassword);
            app->click(QStringLiteral("welcomeCollapse"));
            app->waitGone(QStringLiteral("welcomePanel"));
            newNamedNote(*app, QStringLiteral("Second page"));
            newNamedNote(*app, QStringLiteral("First page"));
        });
        j.step("the first note from the library, its Style tab in the note scope", [&] {
            app->click(waitForTitleRow(*app, QStringLiteral("First page")));
            openStyleTab(*app);
            app->waitFor(QStringLiteral("styleScope_note"));
            app->waitFor(QStringLiteral("styleSummary_0"));
            shot("presets");
        });
        j.step("Control+3 shows the paper; lined paper for this note", [&] {
            app->click(QStringLiteral("styleSegment_0"));
            app->key(QStringLiteral("ctrl+3"));
            app->waitFor(QStringLiteral("stylePaperCard_line"));
            app->click(QStringLiteral("stylePaperCard_line"));
            app->waitFor(QStringLiteral("styleClear_paperStyle"), [](const Item& i) { return i.visible; });
            shot("paper");
        });
        j.step("a fixed page for this note", [&] {
            app->click(scrollWithin(*app, j.desktop(), QStringLiteral("styleContent"), QStringLiteral("stylePageMode_fixed")));
            app->waitFor(QStringLiteral("stylePaperPreset"), [](const Item& i) { return i.visible; });
            shot("page");
        });
        j.step("a larger font for this note", [&] {
            app->click(QStringLiteral("styleSegment_3"));
            for (int i = 0; i < 4; ++i) app->click(QStringLiteral("styleFontSizePlus"));
            app->waitFor(QStringLiteral("styleFontSizeValue"), [](const Item& i) { return i.text == QLatin1String("20"); });
            app->waitFor(QStringLiteral("styleClear_fontSize"), [](const Item& i) { return i.visible; });
            shot("text");
        });
        j.step("the other segments draw on this paper", [&] {
            app->click(QStringLiteral("styleSegment_1"));
            app->waitFor(QStringLiteral("styleHeader_magazine"));
            shot("header");
            app->click(QStringLiteral("styleSegment_4"));
            app->waitFor(QStringLiteral("styleDensityChip_normal"));
            shot("decoration");
        });
        j.step("the style so far saved as a preset of the user's own", [&] {
            app->click(QStringLiteral("styleSegment_0"));
            app->click(scrollWithin(*app, j.desktop(), QStringLiteral("styleContent"), QStringLiteral("styleSavePreset")));
            // The name field has the keyboard as soon as the card is up.
            app->waitFor(QStringLiteral("styleSaveName"), [](const Item& i) { return i.focus; });
            app->type(QStringLiteral("My page"));
            app->click(QStringLiteral("styleSaveOk"));
            app->waitGone(QStringLiteral("styleSaveName"));
            // The page now matches the new preset, which the summary names.
            app->waitFor(QStringLiteral("styleSummary_0"), [](const Item& i) { return i.text == QLatin1String("My page"); });
            shot("custom_preset");
        });
        j.step("the kind scope: a paper colour for every note of the kind", [&] {
            app->click(QStringLiteral("styleScope_kind"));
            app->click(QStringLiteral("styleSegment_2"));
            app->click(QStringLiteral("stylePaperSwatch_") + QLatin1String(look.kindPaper));
            app->waitFor(QStringLiteral("styleClear_paperColorHex"), [](const Item& i) { return i.visible; });
            shot("kind");
        });
        j.step("the second note shows the kind's paper and none of the first note's style", [&] {
            app->click(waitForTitleRow(*app, QStringLiteral("Second page")));
            openStyleTab(*app);
            app->click(QStringLiteral("styleSegment_3"));
            app->waitFor(QStringLiteral("styleFontSizeValue"), [](const Item& i) { return i.text == QLatin1String("16"); });
            shot("second");
        });
        j.step("Page Settings from the palette, in the note scope", [&] {
            runFromPalette(*app, QStringLiteral("note.style.thisNote"), look.pageSettings, [&] {
                app->waitFor(QStringLiteral("commandPaletteLabel_note.style.thisNote"),
                             [&](const Item& i) { return i.text == look.noteStyleLabel; });
                shot("palette_page_settings");
            });
            app->waitFor(QStringLiteral("editorStyleCard"));
            app->waitFor(QStringLiteral("editorStyle_clearNote"));
            shot("dialog_note");
            app->click(QStringLiteral("editorStyleCancel"));
            app->waitGone(QStringLiteral("editorStyleCard"));
        });
        j.step("Page Settings from the palette, in the kind scope", [&] {
            runFromPalette(*app, QStringLiteral("note.style.kindTheme"), look.kindStyle, [&] {
                app->waitFor(QStringLiteral("commandPaletteLabel_note.style.kindTheme"),
                             [&](const Item& i) { return i.text == look.kindStyle; });
                shot("palette_kind_style");
            });
            app->waitFor(QStringLiteral("editorStyle_restore"));
            app->click(QStringLiteral("editorStyleScope_global"));
            app->waitGone(QStringLiteral("editorStyle_restore"));
            shot("dialog_global");
            app->click(QStringLiteral("editorStyleClose"));
            app->waitGone(QStringLiteral("editorStyleCard"));
            EXPECT_EQ(quit(*app), 0);
        });

        const QString settings = j.folders().support + QStringLiteral("/app_settings.json");
        EXPECT_EQ(jqCompact(settings, QStringLiteral(".app.kindThemes.journal.paper_color")),
                  QStringLiteral("\"%1\"").arg(QLatin1String(look.kindPaper)))
            << jqCompact(settings, QStringLiteral(".app | keys")).toStdString() << jqCompact(settings, QStringLiteral(".app.kindThemes")).toStdString();
        EXPECT_EQ(jqCompact(settings, QStringLiteral(".app.pageLayout.sizeMode")), QStringLiteral("\"adaptive\""));
        // The preset is kept as the Style tab saved it: its name, the note's
        // lined paper and larger font, sixteen keys.
        EXPECT_EQ(jqCompact(settings, QStringLiteral(".app.editor.customPresets | fromjson | map({name, lined, fontSize, keys: (keys | length)})")),
                  QStringLiteral(R"([{"name":"My page","lined":true,"fontSize":20,"keys":16}])"))
            << jqCompact(settings, QStringLiteral(".app.editor.customPresets")).toStdString();

        app = &j.start();
        j.step("after a restart the first note keeps its page and the kind its paper", [&] {
            unlockAtLaunch(*app, kPassword);
            app->click(waitForTitleRow(*app, QStringLiteral("First page")));
            openStyleTab(*app);
            app->click(QStringLiteral("styleSegment_3"));
            app->waitFor(QStringLiteral("styleFontSizeValue"), [](const Item& i) { return i.text == QLatin1String("20"); });
            app->click(QStringLiteral("styleSegment_2"));
            scrollWithin(*app, j.desktop(), QStringLiteral("styleContent"), QStringLiteral("stylePaperPreset"));
            shot("restart");
        });
        j.step("quit again", [&] { EXPECT_EQ(quit(*app), 0); });

        const VaultDump vault = readVault(j.folders().vault(QStringLiteral("Pages")), kPassword);
        ASSERT_EQ(vault.notes().size(), 2);
        for (const Json& note : vault.notes()) {
            const Json meta = note.value("meta", Json::object());
            const bool first = json::str(note, "title") == "First page";
            SCOPED_TRACE(json::str(note, "title").toStdString());
            if (!first) {
                EXPECT_FALSE(meta.contains("style_override"));
                continue;
            }
            ASSERT_TRUE(meta.contains("style_override")) << json::dumpString(meta).toStdString();
            const Json o = meta["style_override"];
            EXPECT_EQ(o.value("paper_style", Json()), "line");
            EXPECT_EQ(o.value("page_size_mode", Json()), "fixed");
            EXPECT_EQ(o.value("font_size", Json()), 20.0);
            // The kind's paper reached the note: it is not the note's own.
            EXPECT_FALSE(o.contains("paper_color"));
        }
    });
}

// The text size set for every note in the Style tab's global scope reaches
// the open note's title at once, as it reaches its body.
TEST_P(StyleTabJourney, TheTitleFollowsTheGlobalTextSizeAtOnce) {
    const Look& look = GetParam();
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", look.locale}, {"editor", Json{{"paperColorHex", look.paper}, {"size", 16.0}}}});
    const QString dir = qEnvironmentVariable("TESSIK_SAVE_GRABS");
    const auto shot = [&](const char* what) {
        if (!dir.isEmpty()) j.desktop().screenshot(dir + QStringLiteral("/style_%1_%2.png").arg(QLatin1String(what), QLatin1String(look.name)));
    };
    j.run([&] {
        AppRun* app = &j.start();
        Item title, line;
        j.step("a note with a title and a line", [&] {
            createVault(*app, QStringLiteral("Sizes"), kPassword);
            app->click(QStringLiteral("welcomeCollapse"));
            app->waitGone(QStringLiteral("welcomePanel"));
            newNamedNote(*app, QStringLiteral("Tall title"));
            title = app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.text == QLatin1String("Tall title"); });
            line = *shownWithText(app->map(), QStringLiteral("editorBlock1"), QStringLiteral("Words on the page"));
        });
        j.step("the global scope's text size made larger", [&] {
            openStyleTab(*app);
            app->click(QStringLiteral("styleScope_global"));
            app->click(QStringLiteral("styleSegment_3"));
            for (int i = 0; i < 4; ++i) app->click(QStringLiteral("styleFontSizePlus"));
            app->waitFor(QStringLiteral("styleFontSizeValue"), [](const Item& i) { return i.text == QLatin1String("20"); });
        });
        j.step("the title has grown with the body", [&] {
            app->waitFor(QStringLiteral("editorBlock1"), [&](const Item& i) { return i.rect.height() > line.rect.height(); });
            const Item grown = app->waitFor(QStringLiteral("titleField"), [&](const Item& i) {
                return i.text == QLatin1String("Tall title") && i.rect.height() > title.rect.height();
            }, 5000);
            shot("global_text");
            check(grown.rect.height() >= title.rect.height() * 19 / 16,
                  QStringLiteral("the title grew from %1 to %2 px only").arg(title.rect.height()).arg(grown.rect.height()));
        });
        j.step("the palette's insert commands open the formula strip and the templates", [&] {
            runFromPalette(*app, QStringLiteral("editor.insertMathFormula"), look.mathFormula);
            app->waitFor(QStringLiteral("symbolTab0"), [](const Item& i) { return i.visible; });  // LaTeX
            shot("palette_formula");
            runFromPalette(*app, QStringLiteral("editor.insertTemplate"), look.insertTemplate);
            app->waitFor(QStringLiteral("templatePickerTitle"), [](const Item& i) { return i.visible; });
            shot("palette_templates");
            app->click(QStringLiteral("templatePickerClose"));
            app->waitGone(QStringLiteral("templatePicker"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, StyleTabJourney, ::testing::ValuesIn(looks()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace journeys::style_tab
