// Following a link as a new user does, to a note that is already open in a
// tab two tabs away (the app keeps live editors only beside the active tab,
// so the switch unmounts the editor the link is in): Ctrl and a click on the
// link in the text, and a click on the note footer's outgoing entry, each
// switch to that tab, the app still running. English and Chinese.
#include "journeys/journey.h"
#include "journeys/languages.h"
#include "utils/json.h"

#include <gtest/gtest.h>

namespace journeys::link_follow {

const QString kPassword = QStringLiteral("follow-the-thread-27");

QStringList tabTitles(const ItemMap& m) {
    QStringList out;
    for (int i = 0;; ++i) {
        const std::optional<Item> t = m.shown(QStringLiteral("tabTitle%1").arg(i));
        if (!t) return out;
        out << t->text;
    }
}

// A new note: its title typed in the header, then its text.
void writeNote(AppRun& app, const QString& title, const std::function<void()>& body) {
    app.click(QStringLiteral("newNoteButton"));
    app.click(QStringLiteral("titleField"));
    app.waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.focus; });
    app.key(QStringLiteral("ctrl+a"));
    app.type(title);
    app.key(QStringLiteral("Return"));
    waitForTheCaretInANewNotesBody(app);
    body();
    app.waitUntil([&](const ItemMap& m) { return shownWithText(m, QStringLiteral("tileTitle"), title).has_value(); },
                  QStringLiteral("the library names the note ") + title);
}

void waitForOpenNote(AppRun& app, const QString& title) {
    app.waitFor(QStringLiteral("titleField"), [&](const Item& i) { return i.visible && i.text == title; });
}

// The block of the open note that holds the text.
Item blockWith(AppRun& app, const QString& text) {
    std::optional<Item> found;
    app.waitUntil(
        [&](const ItemMap& m) {
            for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                if (b.text.contains(text)) return (found = b).has_value();
            }
            return false;
        },
        QStringLiteral("the line with ") + text);
    return *found;
}

void switchToTab(AppRun& app, const QString& title) {
    const ItemMap m = app.waitUntil([&](const ItemMap& map) { return tabTitles(map).contains(title); },
                                    QStringLiteral("a tab for ") + title);
    app.click(QStringLiteral("tab%1").arg(tabTitles(m).indexOf(title)));
    waitForOpenNote(app, title);
}

class LinkFollowJourney : public ::testing::TestWithParam<Language> {};

TEST_P(LinkFollowJourney, ALinkToANoteOpenInAnotherTabSwitchesToIt) {
    const Language& look = GetParam();
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", look.locale}});
    const QString dir = qEnvironmentVariable("TESSIK_SAVE_GRABS");
    const auto shot = [&](const char* what) {
        if (!dir.isEmpty()) j.desktop().screenshot(dir + QStringLiteral("/follow_%1_%2.png").arg(QLatin1String(what), QLatin1String(look.name)));
    };
    j.run([&] {
        AppRun* app = &j.start();
        j.step("three notes in three tabs, the last linking to the first", [&] {
            createVault(*app, QStringLiteral("Follow"), kPassword);
            app->click(QStringLiteral("welcomeCollapse"));
            app->waitGone(QStringLiteral("welcomePanel"));
            writeNote(*app, QStringLiteral("Birch"), [&] { app->type(QStringLiteral("Bark peels in spring.")); });
            writeNote(*app, QStringLiteral("Cedar"), [&] { app->type(QStringLiteral("Needles stay green.")); });
            writeNote(*app, QStringLiteral("Alder"), [&] {
                app->type(QStringLiteral("See [[Birc"));
                app->waitFor(QStringLiteral("wikiCompletionList"));
                app->key(QStringLiteral("Return"));
                app->type(QStringLiteral(" soon"));
            });
            app->waitUntil([](const ItemMap& m) { return tabTitles(m) == QStringList({"Birch", "Cedar", "Alder"}); },
                           QStringLiteral("the tabs Birch, Cedar, Alder"));
        });
        j.step("Ctrl and a click on the link switch to the open note's tab", [&] {
            const Item line = blockWith(*app, QStringLiteral("soon"));
            pointerTo(j, line, line.rect.topLeft() + QPoint(50, line.rect.height() / 2));
            app->waitFor(QStringLiteral("linkPreview"), [](const Item& i) { return i.visible; });
            shot("link");
            xdo(j, {QStringLiteral("keydown"), QStringLiteral("ctrl")});
            // "See " and then the link's words.
            app->clickAt(line, QPoint(50, line.rect.height() / 2));
            xdo(j, {QStringLiteral("keyup"), QStringLiteral("ctrl")});
            waitForOpenNote(*app, QStringLiteral("Birch"));
            blockWith(*app, QStringLiteral("Bark peels"));
            check(app->running(), QStringLiteral("the app ended"));
            check(tabTitles(app->map()) == QStringList({"Birch", "Cedar", "Alder"}), QStringLiteral("another tab was opened"));
            shot("followed");
        });
        j.step("the footer's outgoing entry switches to it too", [&] {
            switchToTab(*app, QStringLiteral("Alder"));
            app->click(app->waitFor(QStringLiteral("outgoingTab"), [](const Item& i) { return i.visible; }));
            const Item entry = app->waitFor(QStringLiteral("footerEntry_0"), [](const Item& i) { return i.visible; });
            app->waitFor(QStringLiteral("footerEntryTitle"), [](const Item& i) { return i.visible && i.text == QLatin1String("Birch"); });
            shot("footer");
            app->click(entry);
            waitForOpenNote(*app, QStringLiteral("Birch"));
            blockWith(*app, QStringLiteral("Bark peels"));
            check(app->running(), QStringLiteral("the app ended"));
            check(tabTitles(app->map()) == QStringList({"Birch", "Cedar", "Alder"}), QStringLiteral("another tab was opened"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, LinkFollowJourney, ::testing::ValuesIn(englishAndChinese()), languageName);

}  // namespace journeys::link_follow
