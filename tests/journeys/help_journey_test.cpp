// Help as a new user finds it, in English and in Chinese: the command palette
// from the library bolds the selection and lists Bold as recent the next
// time, F1 shows the keys in the Ctrl form, the help menu's Feature Tour
// pages through its three pages, and the user guide's own window scrolls to
// a section from its navigation and finds sections from its search box.
#include "journeys/journey.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <QtCore/QDir>

namespace journeys::help {

const QString kPassword = QStringLiteral("lantern-fig-8");

std::optional<Item> blockWithText(const ItemMap& m, const QString& text) {
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.text == text) return b;
    }
    return std::nullopt;
}

struct Language {
    const char* name;
    const char* locale;
    QString next, getStarted, guideTitle, tagsTitle, importTitle;
};

class HelpJourney : public ::testing::TestWithParam<Language> {};

// The language as the settings center would have stored it.
void writeLocale(const UserFolders& folders, const char* locale) {
    writeAppSettings(folders, Json{{"locale", locale}});
}

// The guide's navigation rows that show, in order.
QStringList navRows(const ItemMap& m) {
    QStringList ids;
    for (const Item& row : m.shownWithPrefix(QStringLiteral("guideNav_"))) ids << row.name.mid(9);
    return ids;
}

TEST_P(HelpJourney, ThePaletteBoldsTheSelectionAndTheSheetTourAndGuideShowTheirPages) {
    const Language& lang = GetParam();
    Journey j;
    writeLocale(j.folders(), lang.locale);
    const QString grabs = qEnvironmentVariable("TESSIK_SAVE_GRABS");
    const auto shot = [&](const char* what) {
        if (!grabs.isEmpty()) j.desktop().screenshot(grabs + QStringLiteral("/help_%1_%2.png").arg(QLatin1String(what), QLatin1String(lang.name)));
    };
    j.run([&] {
        AppRun& app = j.start();
        j.step("create the vault and write a line", [&] {
            createVault(app, QStringLiteral("Help"), kPassword);
            newNoteWithTheCaretInItsBody(app);
            app.type(QStringLiteral("Plan"));
            app.waitUntil([](const ItemMap& m) { return blockWithText(m, QStringLiteral("Plan")).has_value(); },
                          QStringLiteral("the typed line"));
            app.key(QStringLiteral("shift+Home"));
        });
        j.step("Ctrl+Shift+P lists Bold with its Ctrl keys for \"bold\"", [&] {
            app.key(QStringLiteral("ctrl+shift+p"));
            app.waitFor(QStringLiteral("commandPaletteSearch"), [](const Item& i) { return i.focus; });
            app.type(QStringLiteral("bold"));
            const Item badge = app.waitFor(QStringLiteral("shortcutBadge_editor.toggleBold"));
            check(badge.text == QLatin1String("Ctrl+B"), QStringLiteral("the badge reads ") + badge.text);
            const ItemMap m = app.map();
            const std::optional<Item> first = m.shown(QStringLiteral("commandPaletteRow_editor.toggleBold"));
            check(first.has_value(), QStringLiteral("no Bold row:\n") + m.summary());
            for (const Item& row : m.shownWithPrefix(QStringLiteral("commandPaletteRow_")))
                check(row.rect.top() >= first->rect.top(), QStringLiteral("Bold is not the first result"));
        });
        j.step("Enter bolds the selected line", [&] {
            app.key(QStringLiteral("Return"));
            app.waitGone(QStringLiteral("commandPalette"));
        });
        j.step("the next opening heads its recent list with Bold", [&] {
            app.key(QStringLiteral("ctrl+shift+p"));
            app.waitFor(QStringLiteral("commandPaletteRecent_editor.toggleBold"));
            // Rows compared within one map: the palette may still be scaling
            // in, which moves every row a pixel between two maps.
            const ItemMap m = app.map();
            const std::optional<Item> recent = m.shown(QStringLiteral("commandPaletteRecent_editor.toggleBold"));
            check(recent.has_value(), QStringLiteral("no recent Bold row:\n") + m.summary());
            for (const Item& row : m.shownWithPrefix(QStringLiteral("commandPaletteRecent_")))
                check(row.rect.top() >= recent->rect.top(), QStringLiteral("Bold is not the newest recent command"));
        });
        j.step("Escape closes the palette", [&] {
            app.key(QStringLiteral("Escape"));
            app.waitGone(QStringLiteral("commandPalette"));
        });
        j.step("Quick Open from the palette opens the search weights", [&] {
            app.key(QStringLiteral("ctrl+shift+p"));
            app.waitFor(QStringLiteral("commandPaletteSearch"), [](const Item& i) { return i.focus; });
            app.type(QStringLiteral("quick"));
            app.waitFor(QStringLiteral("commandPaletteRow_navigate.quickOpen"));
            app.key(QStringLiteral("Return"));
            app.waitGone(QStringLiteral("commandPalette"));
            app.waitFor(QStringLiteral("searchHighlightDialog"));
            app.click(QStringLiteral("highlightCancelButton"));
            app.waitGone(QStringLiteral("searchHighlightDialog"));
        });
        j.step("the palette names every command and offers none that does nothing here", [&] {
            app.key(QStringLiteral("ctrl+shift+p"));
            app.waitFor(QStringLiteral("commandPaletteSearch"), [](const Item& i) { return i.focus; });
            app.type(QStringLiteral("insert"));
            app.waitFor(QStringLiteral("commandPaletteRow_editor.insertTable"));
            const ItemMap m = app.map();
            // The whiteboard block has its view now.
            check(m.shown(QStringLiteral("commandPaletteRow_editor.insertCanvas")).has_value(),
                  QStringLiteral("no Insert Whiteboard row:\n") + m.summary());
            for (const char* id : {"editor.insertTemplate", "editor.insertDecoration"})
                check(!m.shown(QStringLiteral("commandPaletteRow_") + QLatin1String(id)),
                      QStringLiteral("offered: ") + QLatin1String(id));
            for (const Item& label : m.shownWithPrefix(QStringLiteral("commandPaletteLabel_")))
                check(!label.text.startsWith(QLatin1String("cmd_")), QStringLiteral("a row reads ") + label.text);
            app.key(QStringLiteral("ctrl+a"));
            // Export has its panel now.
            app.type(QStringLiteral("export"));
            app.waitFor(QStringLiteral("commandPaletteRow_file.export"));
            // And the knowledge graph, whose page is there now.
            app.key(QStringLiteral("ctrl+a"));
            app.type(QStringLiteral("graph"));
            app.waitFor(QStringLiteral("commandPaletteRow_navigate.graphView"));
            shot("palette_graph");
            app.key(QStringLiteral("Escape"));
            app.waitGone(QStringLiteral("commandPalette"));
        });
        j.step("F1 shows the keys in the Ctrl form", [&] {
            app.key(QStringLiteral("F1"));
            app.waitFor(QStringLiteral("cheatsheetSearch"));
            app.type(QStringLiteral("bold"));
            const Item ctrl = app.waitFor(QStringLiteral("keyCap_editor.toggleBold_0"));
            const Item b = app.waitFor(QStringLiteral("keyCap_editor.toggleBold_1"));
            check(ctrl.text == QLatin1String("Ctrl") && b.text == QLatin1String("B"),
                  QStringLiteral("the caps read ") + ctrl.text + QLatin1Char(' ') + b.text);
        });
        j.step("Escape closes the sheet", [&] {
            app.key(QStringLiteral("Escape"));
            app.waitGone(QStringLiteral("shortcutCheatsheet"));
        });
        j.step("Help → Feature Tour opens on its first page", [&] {
            app.click(QStringLiteral("activityHelp"));
            app.click(QStringLiteral("frostedMenuRow1"));
            app.waitFor(QStringLiteral("welcomeNext"), [&](const Item& i) { return i.text == lang.next; });
            check(!app.map().shown(QStringLiteral("welcomePrevious")), QStringLiteral("Previous on the first page"));
        });
        j.step("the tour pages through to its end", [&] {
            app.click(QStringLiteral("welcomeNext"));
            app.waitFor(QStringLiteral("welcomePrevious"));
            app.click(QStringLiteral("welcomeNext"));
            app.waitFor(QStringLiteral("welcomeNext"), [&](const Item& i) { return i.text == lang.getStarted; });
            app.click(QStringLiteral("welcomeNext"));
            app.waitGone(QStringLiteral("welcomeDialog"));
        });
        std::unique_ptr<SubWindowRun> guide;
        j.step("Help → User Guide opens the guide in a window of its own", [&] {
            app.click(QStringLiteral("activityHelp"));
            app.click(QStringLiteral("frostedMenuRow0"));
            guide = app.subWindow(QStringLiteral("guide"));
            const Item title = guide->waitFor(QStringLiteral("guideTitle"));
            check(title.text == lang.guideTitle, QStringLiteral("the guide's title reads ") + title.text);
            check(app.log().contains(QLatin1String("[GuideWindow] first frame")), QStringLiteral("no first frame logged"));
            const ItemMap m = guide->map();
            check(navRows(m).size() >= 10 && navRows(m).first() == QLatin1String("interface"),
                  QStringLiteral("the navigation lists ") + navRows(m).join(u' '));
            check(m.shown(QStringLiteral("guideNav_interface"))->checked == true, QStringLiteral("the first section is not marked"));
        });
        j.step("a click on Tag System in the navigation scrolls its card to the top", [&] {
            const Item row = guide->waitFor(QStringLiteral("guideNav_tags"));
            check(row.text == lang.tagsTitle, QStringLiteral("the row reads ") + row.text);
            guide->click(row);
            const Item card = guide->waitFor(QStringLiteral("guideSection_tags"), [](const Item& i) {
                return i.rect.top() >= 0 && i.rect.top() <= 40;
            });
            const ItemMap m = guide->map();
            check(m.shown(QStringLiteral("guideNav_tags"))->checked == true, QStringLiteral("Tag System is not marked"));
            check(m.shown(QStringLiteral("guideNav_interface"))->checked == false, QStringLiteral("two sections are marked"));
            check(m.shown(QStringLiteral("guideSectionTitle_tags")).has_value(), QStringLiteral("the card's title is not shown"));
            (void)card;
        });
        j.step("the search box narrows the navigation and says when nothing matches", [&] {
            guide->click(QStringLiteral("guideSearchInput"));
            guide->type(QStringLiteral("latex"));
            guide->waitUntil([](const ItemMap& m) { return navRows(m) == QStringList{QStringLiteral("advanced")}; },
                             QStringLiteral("only Advanced Features listed"));
            guide->key(QStringLiteral("ctrl+a"));
            guide->type(QStringLiteral("zzqq"));
            guide->waitFor(QStringLiteral("guideNoMatch"));
            check(navRows(guide->map()).isEmpty(), QStringLiteral("rows listed for a query that matches nothing"));
            // The search never hides a card.
            check(guide->map().shown(QStringLiteral("guideSection_tags")).has_value(), QStringLiteral("a card went with the search"));
        });
        j.step("the clear icon lists every section again", [&] {
            guide->click(QStringLiteral("guideSearchClear"));
            guide->waitUntil([](const ItemMap& m) { return navRows(m).size() >= 10 && !m.shown(QStringLiteral("guideNoMatch")); },
                             QStringLiteral("the sections listed again"));
        });
        j.step("Import Documents in the navigation shows how files come in", [&] {
            const Item row = scrollWithin(*guide, j.desktop(), QStringLiteral("guideSideNav"), QStringLiteral("guideNav_import"));
            check(row.text == lang.importTitle, QStringLiteral("the row reads ") + row.text);
            guide->click(row);
            guide->waitFor(QStringLiteral("guideSection_import"), [](const Item& i) { return i.rect.top() >= 0 && i.rect.top() <= 40; });
            check(guide->map().shown(QStringLiteral("guideNav_import"))->checked == true, QStringLiteral("Import Documents is not marked"));
            keepScreen(j, QStringLiteral("guide_import_") + QLatin1String(lang.locale));
        });
        j.step("closing the guide window leaves the main window", [&] {
            guide->key(QStringLiteral("alt+F4"));
            app.waitFor(QStringLiteral("activityHelp"));
        });
        j.step("Help → About → Open Source Licenses lists the packages", [&] {
            app.click(QStringLiteral("activityHelp"));
            // User Guide, Feature Tour, Keyboard Shortcuts, a divider, About.
            app.waitFor(QStringLiteral("helpAboutRow"));
            j.desktop().screenshot(QDir(j.shotsFolder()).filePath(QStringLiteral("help-menu.png")));
            app.click(QStringLiteral("frostedMenuRow4"));
            app.click(QStringLiteral("aboutLicenses"));
            const Item count = app.waitFor(QStringLiteral("ossLicensesCount"));
            check(count.text.endsWith(QLatin1String(" packages")) && count.text.section(u' ', 0, 0).toInt() > 10,
                  QStringLiteral("the count reads ") + count.text);
            app.waitFor(QStringLiteral("ossLicenseRow2"));
            const Item name = app.waitFor(QStringLiteral("ossLicensesDetailName"));
            check(name.text == QLatin1String("Mermaid"), QStringLiteral("the first entry shown is ") + name.text);
        });
        j.step("the licences page and the about dialog close", [&] {
            app.click(QStringLiteral("ossLicensesClose"));
            app.waitGone(QStringLiteral("ossLicensesPage"));
            app.key(QStringLiteral("Escape"));
            app.waitGone(QStringLiteral("aboutDialog"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(app), 0); });
        EXPECT_EQ(app.ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
        const VaultDump vault = readVault(j.folders().vault(QStringLiteral("Help")), kPassword);
        ASSERT_EQ(vault.notes().size(), 1);
        const QString note = json::dumpString(vault.notes().front());
        EXPECT_TRUE(note.contains(QStringLiteral("bold"))) << note.toStdString();
    });
}

// The guide holds no writes: the main window quitting with it open asks it
// to flush, and it answers at once, with no failure to warn of.
TEST(HelpGuideJourney, QuittingWithTheGuideOpenWarnsOfNothing) {
    Journey j;
    j.run([&] {
        AppRun& app = j.start();
        j.step("create the vault", [&] { createVault(app, QStringLiteral("Guide"), kPassword); });
        j.step("Help → User Guide opens the guide, moved aside from the library", [&] {
            app.click(QStringLiteral("activityHelp"));
            app.click(QStringLiteral("frostedMenuRow0"));
            std::unique_ptr<SubWindowRun> guide = app.subWindow(QStringLiteral("guide"));
            const Item title = guide->waitFor(QStringLiteral("guideTitle"));
            const ToolResult r = j.desktop().xdo({QStringLiteral("windowmove"), QString::number(title.window),
                                                  QStringLiteral("1000"), QStringLiteral("120")});
            check(r.code == 0, QStringLiteral("xdotool could not move the window: ") + QString::fromUtf8(r.err));
            guide->waitFor(QStringLiteral("guideTitle"), [](const Item& i) { return qAbs(i.windowGeometry.x() - 1000) <= 40; });
        });
        j.step("back in the library, as a user clicks on it", [&] {
            // Read from the map as it is: a wait for an item waits for its window to be active.
            const std::optional<Item> home = app.map().shown(QStringLiteral("homePage"));
            check(home.has_value(), QStringLiteral("the library is not shown"));
            const ToolResult r = j.desktop().xdo(
                {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(home->window)});
            check(r.code == 0, QStringLiteral("xdotool could not activate the window: ") + QString::fromUtf8(r.err));
            app.waitFor(QStringLiteral("homePage"));
        });
        j.step("quit with the guide open", [&] { EXPECT_EQ(quit(app), 0); });
        EXPECT_EQ(app.ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, HelpJourney,
                         ::testing::Values(Language{"english", "en", QStringLiteral("Next"), QStringLiteral("Get Started"),
                                                    QStringLiteral("User Guide"), QStringLiteral("Tag System"), QStringLiteral("Import Documents")},
                                           Language{"chinese", "zh", QStringLiteral("下一步"), QStringLiteral("开始使用"),
                                                    QStringLiteral("用户指南"), QStringLiteral("标签系统"),
                                                    QStringLiteral("导入文档")}),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.name); });

}  // namespace journeys::help

namespace journeys::help {

// The program's dump mode prints the guide's structure for either language.
TEST(HelpDumpJourney, TheDumpModeGivesTheGuidesSectionsInOrder) {
    for (const char* lang : {"en", "zh"}) {
        SCOPED_TRACE(lang);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(applicationPath(), {QStringLiteral("--dump-user-guide"), QString::fromLatin1(lang)});
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), 0);
        const std::optional<Json> parsed = json::parse(p.readAllStandardOutput());
        ASSERT_TRUE(parsed && parsed->is_array());
        const Json& dump = *parsed;
        QStringList ids;
        for (const Json& s : dump) ids << json::str(s, "id");
        EXPECT_EQ(ids.size(), 19);
        EXPECT_EQ(ids.first(), QStringLiteral("interface"));
        EXPECT_EQ(ids.at(2), QStringLiteral("tags"));
        EXPECT_EQ(ids.last(), QStringLiteral("shortcuts"));
        EXPECT_EQ(json::str(dump[2], "title"), lang == std::string("zh") ? QStringLiteral("标签系统") : QStringLiteral("Tag System"));
    }
}

}  // namespace journeys::help
