// A new user meets the toolbox's Links tab: a note that another one links to
// shows the backlink badge in its header; the badge opens the tab on the
// notes linking here; the unlinked mentions list the other note's title
// where it stands as a whole word only, and converting it links that word,
// never the longer one beside it; the note then links out. Once in English,
// once in Chinese.
#include "journeys/journey.h"
#include "support/json_text.h"
#include "utils/json.h"

#include <gtest/gtest.h>

namespace journeys::links_tab {

const QString kPassword = QStringLiteral("linking-lanterns-31");

struct Look {
    const char* name;
    const char* locale;
    QString foundOne;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english", "en", QStringLiteral("Found 1 linkable")},
        {"chinese", "zh", QStringLiteral("发现 1 个可链接")},
    };
    return all;
}

// A click on the note's row in the library.
void openFromLibrary(AppRun& app, const QString& title) {
    std::optional<Item> row;
    app.waitUntil(
        [&](const ItemMap& m) {
            row.reset();
            for (const Item& i : m.all(QStringLiteral("tileTitle"))) {
                if (i.visible && i.text == title) row = i;
            }
            return row.has_value();
        },
        QStringLiteral("the library lists ") + title);
    app.click(*row);
}

// A new note titled in its header, then one line of text.
void writeNote(AppRun& app, const QString& heading, const QString& text) {
    app.click(QStringLiteral("newNoteButton"));
    app.click(QStringLiteral("titleField"));
    app.waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.focus; });
    app.key(QStringLiteral("ctrl+a"));
    app.type(heading);
    app.key(QStringLiteral("Return"));
    waitForTheCaretInANewNotesBody(app);
    app.type(text);
    app.waitUntil(
        [&](const ItemMap& m) {
            for (const Item& i : m.all(QStringLiteral("tileTitle"))) {
                if (i.visible && i.text == heading) return true;
            }
            return false;
        },
        QStringLiteral("the library names the note ") + heading);
}

bool rowTitled(const ItemMap& m, const QString& title) {
    for (const Item& i : m.all(QStringLiteral("linksRowTitle"))) {
        if (i.visible && i.text == title) return true;
    }
    return false;
}

class LinksTabJourney : public ::testing::TestWithParam<Look> {};

TEST_P(LinksTabJourney, TheBadgeOpensTheTabAndAMentionBecomesAWholeWordLink) {
    const Look& look = GetParam();
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", look.locale}});
    const QString dir = qEnvironmentVariable("TESSIK_SAVE_GRABS");
    const auto shot = [&](const char* what) {
        if (!dir.isEmpty()) j.desktop().screenshot(dir + QStringLiteral("/links_%1_%2.png").arg(QLatin1String(what), QLatin1String(look.name)));
    };
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a vault with a note mentioning another's title", [&] {
            createVault(*app, QStringLiteral("Links"), kPassword);
            app->click(QStringLiteral("welcomeCollapse"));
            app->waitGone(QStringLiteral("welcomePanel"));
            writeNote(*app, QStringLiteral("Garden"), QStringLiteral("The Planting list grows while Plantings wait."));
        });
        j.step("a second note links to the first", [&] {
            writeNote(*app, QStringLiteral("Planting"), QStringLiteral("Beds in [[Gard"));
            app->waitFor(QStringLiteral("wikiCompletionList"));
            app->key(QStringLiteral("Return"));
            app->type(QStringLiteral(" soon"));
        });
        j.step("back on the first note, the badge opens the Links tab on the notes linking here", [&] {
            openFromLibrary(*app, QStringLiteral("Garden"));
            app->click(app->waitFor(QStringLiteral("action_backlinkBadge"), [](const Item& i) { return i.visible; }));
            app->waitFor(QStringLiteral("linksTab"));
            app->waitFor(QStringLiteral("linksSegmentCount_0"), [](const Item& i) { return i.text == QLatin1String("1"); });
            app->waitUntil([](const ItemMap& m) { return rowTitled(m, QStringLiteral("Planting")); }, QStringLiteral("Planting listed as linking here"));
            shot("incoming");
        });
        j.step("nothing goes out yet", [&] {
            app->click(QStringLiteral("linksSegment_1"));
            app->waitFor(QStringLiteral("linksEmpty"));
            shot("outgoing_empty");
        });
        j.step("the unlinked mention is the whole word only", [&] {
            app->click(QStringLiteral("linksSegment_2"));
            app->waitFor(QStringLiteral("linksFoundHeader"), [&](const Item& i) { return i.text == look.foundOne; });
            // A mention shows as written, between straight quotes.
            const ItemMap m = app->waitUntil([](const ItemMap& map) { return rowTitled(map, QStringLiteral("\"Planting\"")); },
                                             QStringLiteral("the mention of Planting"));
            check(!m.shown(QStringLiteral("linksRow_1")).has_value(), QStringLiteral("Plantings is not offered"));
            shot("unlinked");
        });
        j.step("converting it links the word and the note now links out", [&] {
            app->click(QStringLiteral("linksSuggestion_accept"));
            app->waitFor(QStringLiteral("linksSegmentCount_2"), [](const Item& i) { return i.text == QLatin1String("0"); });
            app->waitFor(QStringLiteral("linksSegmentCount_1"), [](const Item& i) { return i.text == QLatin1String("1"); });
            shot("converted");
            app->click(QStringLiteral("linksSegment_1"));
            app->waitUntil([](const ItemMap& m) { return rowTitled(m, QStringLiteral("Planting")); }, QStringLiteral("Planting listed as linked"));
            shot("outgoing");
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        const VaultDump vault = readVault(j.folders().vault(QStringLiteral("Links")), kPassword);
        std::string garden;
        for (const Json& n : vault.notes()) {
            if (VaultDump::blockLines(n).join(QLatin1Char('\n')).contains(QLatin1String("Plantings wait"))) garden = jsonText(n);
        }
        ASSERT_FALSE(garden.empty());
        // One link over "Planting"; "Plantings" stays plain text.
        EXPECT_NE(garden.find(R"("kind":"wiki","data":{"target":"Planting"})"), std::string::npos) << garden;
        EXPECT_EQ(garden.find(R"("target":"Plantings")"), std::string::npos) << garden;
        EXPECT_NE(garden.find("Plantings wait."), std::string::npos) << garden;
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, LinksTabJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::links_tab
