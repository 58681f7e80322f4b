// Help as a new user finds it: the command palette from the library bolds
// the selection and lists Bold as recent the next time, F1 shows the keys in
// the Ctrl form, and the help menu's Feature Tour pages through its three
// pages.
#include "journeys/journey.h"
#include "support/helpers.h"

#include <gtest/gtest.h>

namespace journeys::help {

const QString kPassword = QStringLiteral("lantern-fig-8");

std::optional<Item> blockWithText(const ItemMap& m, const QString& text) {
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.text == text) return b;
    }
    return std::nullopt;
}

TEST(HelpJourney, ThePaletteBoldsTheSelectionAndTheSheetAndTourShowTheirPages) {
    Journey j;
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
            const Item recent = app.waitFor(QStringLiteral("commandPaletteRecent_editor.toggleBold"));
            for (const Item& row : app.map().shownWithPrefix(QStringLiteral("commandPaletteRecent_")))
                check(row.rect.top() >= recent.rect.top(), QStringLiteral("Bold is not the newest recent command"));
        });
        j.step("Escape closes the palette", [&] {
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
        j.step("Help → Feature Tour pages through its three pages", [&] {
            app.click(QStringLiteral("activityHelp"));
            app.click(QStringLiteral("frostedMenuRow1"));
            app.waitFor(QStringLiteral("welcomeNext"), [](const Item& i) { return i.text == QLatin1String("Next"); });
            check(!app.map().shown(QStringLiteral("welcomePrevious")), QStringLiteral("Previous on the first page"));
            app.click(QStringLiteral("welcomeNext"));
            app.waitFor(QStringLiteral("welcomePrevious"));
            app.click(QStringLiteral("welcomeNext"));
            app.waitFor(QStringLiteral("welcomeNext"), [](const Item& i) { return i.text == QLatin1String("Get Started"); });
            app.click(QStringLiteral("welcomeNext"));
            app.waitGone(QStringLiteral("welcomeDialog"));
        });
        j.step("Help → User Guide opens the guide in a window of its own", [&] {
            app.click(QStringLiteral("activityHelp"));
            app.click(QStringLiteral("frostedMenuRow0"));
            const ToolResult found = j.desktop().run(QStringLiteral("xdotool"),
                                                     {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                                      QStringLiteral("--name"), QStringLiteral("^User Guide$")},
                                                     20000);
            check(found.code == 0 && !found.out.trimmed().isEmpty(), QStringLiteral("no guide window appeared"));
            app.waitUntil([&app](const ItemMap&) { return app.log().contains(QLatin1String("[GuideWindow] first frame")); },
                          QStringLiteral("the guide's first frame"));
        });
        j.step("closing the guide window leaves the main window", [&] {
            app.key(QStringLiteral("alt+F4"));
            app.waitFor(QStringLiteral("activityHelp"));
        });
        j.step("Help → About → Open Source Licenses lists the packages", [&] {
            app.click(QStringLiteral("activityHelp"));
            // User Guide, Feature Tour, Keyboard Shortcuts, a divider, About.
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

}  // namespace journeys::help

namespace journeys::help {

// The program's dump mode prints the guide's structure for either language.
TEST(HelpJourney, TheDumpModeGivesTheGuidesSectionsInOrder) {
    for (const char* lang : {"en", "zh"}) {
        SCOPED_TRACE(lang);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(helperPath(QStringLiteral("../tessik-notes")), {QStringLiteral("--dump-user-guide"), QString::fromLatin1(lang)});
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
