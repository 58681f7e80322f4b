// Notes linking to "A" as a new user finds them in the library: "A" renamed
// with F2 to "A2", B (never opened) and C (the note the start showed, in
// another tab now) link to "A2" in the vault; in Chinese a second rename,
// to "甲", reaches them the same way.
#include "journeys/journey.h"

#include <gtest/gtest.h>

namespace journeys::link_rename {

const QString kPassword = QStringLiteral("heron-count-42");

QString linkTargetOf(const Json& note) {
    const Json& blocks = note["blocks"];
    if (!blocks.is_array() || blocks.empty()) return {};
    const Json& content = blocks[0].value("content", Json::object());
    const Json spans = content.value("spans", Json::array());
    if (!spans.is_array() || spans.empty()) return {};
    return json::toQ(spans[0].value("data", Json::object()).value("target", std::string()));
}

// F2 on the row of `from`, the new title typed, Enter.
void renameInTheList(AppRun& app, const QString& from, const QString& to) {
    app.click(waitForTitleRow(app, from));
    app.waitFor(QStringLiteral("titleField"), [&](const Item& i) { return i.text == from; });
    app.click(waitForTitleRow(app, from));
    app.key(QStringLiteral("F2"));
    app.waitFor(QStringLiteral("inlineRenameInput"), [](const Item& i) { return i.visible && i.focus; });
    app.key(QStringLiteral("ctrl+a"));
    app.type(to);
    app.key(QStringLiteral("Return"));
    app.waitGone(QStringLiteral("inlineRenameInput"));
    waitForTitleRow(app, to);
}

void waitForLinksTo(const QString& folder, const QString& title) {
    waitForVault(folder, kPassword, [&](const VaultDump& v) {
        int renamed = 0;
        for (const Json& n : v.notes()) {
            const QString t = json::toQ(n.value("title", std::string()));
            if ((t == u"B" || t == u"C") && linkTargetOf(n) == title) ++renamed;
        }
        return renamed == 2;
    }, QStringLiteral("B's and C's links to ") + title, 60000);
}

TEST(LinkRenameJourney, ARenameInTheListReachesTheLinksOfNotesThatAreNotShown) {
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
        j.step("A renamed to A2 with F2: B and C link to A2", [&] {
            unlockAtLaunch(*app, kPassword);
            renameInTheList(*app, QStringLiteral("A"), QStringLiteral("A2"));
            waitForLinksTo(folder, QStringLiteral("A2"));
            keepScreen(j, QStringLiteral("link-rename-en"), 300);
        });
        j.step("in Chinese, A2 renamed to 甲: B and C link to 甲", [&] {
            switchToChinese(*app);
            renameInTheList(*app, QStringLiteral("A2"), QStringLiteral("甲"));
            waitForLinksTo(folder, QStringLiteral("甲"));
            keepScreen(j, QStringLiteral("link-rename-zh"), 300);
            EXPECT_EQ(quit(*app), 0);
        });
    });
}

}  // namespace journeys::link_rename
