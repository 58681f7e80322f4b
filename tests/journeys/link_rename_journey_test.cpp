// Notes linking to "A" as a new user finds them in the library: the card
// grid shows each note's thumbnail; "A" renamed with F2 to "A2", B (never
// opened) and C (the note the start showed, in another tab now) link to "A2"
// in the vault. In English and in Chinese.
#include "journeys/journey.h"

#include <gtest/gtest.h>

namespace journeys::link_rename {

const QString kPassword = QStringLiteral("heron-count-42");

int shownImages(const ItemMap& m) {
    int n = 0;
    for (const Item& i : m.shownWithPrefix(QStringLiteral("cardImage"))) {
        if (!i.rect.isEmpty()) ++n;
    }
    return n;
}

QString linkTargetOf(const Json& note) {
    const Json& blocks = note["blocks"];
    if (!blocks.is_array() || blocks.empty()) return {};
    const Json& content = blocks[0].value("content", Json::object());
    const Json spans = content.value("spans", Json::array());
    if (!spans.is_array() || spans.empty()) return {};
    return json::toQ(spans[0].value("data", Json::object()).value("target", std::string()));
}

TEST(LinkRenameJourney, CardsShowThumbnailsAndARenameReachesTheClosedNotesLinks) {
    Journey j;
    j.run([&] {
        AppRun* app = &j.start();
        const QString folder = j.folders().vault(QStringLiteral("Herons"));
        j.step("a vault of three notes, two linking to A", [&] {
            createVault(*app, QStringLiteral("Herons"), kPassword);
            EXPECT_EQ(quit(*app), 0);
            fillVaultWith(QStringLiteral("link_rename_vault_fixture_helper"), folder, kPassword);
        });
        app = &j.start();
        j.step("the card grid shows a thumbnail of every note", [&] {
            unlockAtLaunch(*app, kPassword);
            waitForTitleRow(*app, QStringLiteral("C"));
            app->click(QStringLiteral("modeTab_cardGrid"));
            app->waitUntil([](const ItemMap& m) { return shownImages(m) == 3; }, QStringLiteral("three cards with pictures"),
                           60000);
            keepScreen(j, QStringLiteral("link-rename-cards-en"), 300);
        });
        j.step("A renamed to A2 with F2: B and C link to A2", [&] {
            app->click(QStringLiteral("modeTab_titles"));
            app->click(waitForTitleRow(*app, QStringLiteral("A")));
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.text == QLatin1String("A"); });
            app->click(waitForTitleRow(*app, QStringLiteral("A")));
            app->key(QStringLiteral("F2"));
            app->waitFor(QStringLiteral("inlineRenameInput"), [](const Item& i) { return i.visible && i.focus; });
            app->key(QStringLiteral("ctrl+a"));
            app->type(QStringLiteral("A2"));
            app->key(QStringLiteral("Return"));
            app->waitGone(QStringLiteral("inlineRenameInput"));
            waitForTitleRow(*app, QStringLiteral("A2"));
            waitForVault(folder, kPassword, [](const VaultDump& v) {
                int renamed = 0;
                for (const Json& n : v.notes()) {
                    const QString title = json::toQ(n.value("title", std::string()));
                    if ((title == u"B" || title == u"C") && linkTargetOf(n) == u"A2") ++renamed;
                }
                return renamed == 2;
            }, QStringLiteral("B's and C's links to A2"), 60000);
            keepScreen(j, QStringLiteral("link-rename-renamed-en"), 300);
        });
        j.step("in Chinese the cards still show their thumbnails", [&] {
            switchToChinese(*app);
            app->click(QStringLiteral("modeTab_cardGrid"));
            app->waitUntil([](const ItemMap& m) { return shownImages(m) == 3; }, QStringLiteral("three cards with pictures"),
                           60000);
            keepScreen(j, QStringLiteral("link-rename-cards-zh"), 300);
            EXPECT_EQ(quit(*app), 0);
        });
    });
}

}  // namespace journeys::link_rename
