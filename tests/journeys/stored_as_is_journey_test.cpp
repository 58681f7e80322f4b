// A user opens notes stored in forms the editor shows differently or not at
// all (bracketed link text, a caption without its image, raw HTML, a block
// of an unknown kind, malformed entries, empty paragraphs), scrolls, switches
// to another note and back, and quits without typing: every note file is
// byte for byte what it was. Then one letter typed and saved: the note keeps
// all it held, in its places. In English and in Chinese.
#include "journeys/journey.h"

#include <QtCore/QDir>
#include <QtCore/QMap>
#include <gtest/gtest.h>

namespace journeys::stored_as_is {

const QString kPassword = QStringLiteral("stored-as-is-shelf-3");

struct Look {
    const char* name;
    const char* locale;
};

void shot(Journey& j, const Look& look, const QString& name) {
    const QString file = QString::fromLatin1(look.name) + u'-' + name;
    j.desktop().screenshot(QDir(j.shotsFolder()).filePath(file + QStringLiteral(".png")));
    keepScreen(j, QStringLiteral("stored_as_is_") + file);
}

QString notesOf(const QString& vault) { return QDir(vault).filePath(QStringLiteral("notes")); }

void openNote(AppRun& app, const QString& title, const QString& shows) {
    app.click(waitForTitleRow(app, title));
    app.waitUntil([&](const ItemMap& m) { return editorShows(m, shows); }, QStringLiteral("the note ") + title + QStringLiteral(" in the editor"));
}

class StoredAsIsJourney : public ::testing::TestWithParam<Look> {};

TEST_P(StoredAsIsJourney, OpeningScrollingSwitchingAndQuittingWriteNoNote) {
    const Look& look = GetParam();
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", look.locale}});
    const QString folder = j.folders().vault(QStringLiteral("Shelf"));
    QMap<QString, QByteArray> before;
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a vault, then the stored notes written into it", [&] {
            createVault(*app, QStringLiteral("Shelf"), kPassword);
            EXPECT_EQ(quit(*app), 0);
            fillVaultWith(QStringLiteral("stored_as_is_vault_fixture_helper"), folder, kPassword);
            before = fileHashes(notesOf(folder));
            check(before.size() >= 2, QStringLiteral("the fixture wrote no notes"));
        });
        app = &j.start();
        j.step("the vault opens at launch with the last note", [&] {
            unlockAtLaunch(*app, kPassword);
            waitForTitleRow(*app, QStringLiteral("Stored as is"));
        });
        j.step("the stored note opened and scrolled through", [&] {
            openNote(*app, QStringLiteral("Stored as is"), QStringLiteral("The first line 第一行"));
            const Item area = app->waitFor(QStringLiteral("editorArea"));
            pointerTo(j, area, area.centre());
            xdo(j, {QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("4"), QStringLiteral("5")});
            app->waitUntil([](const ItemMap& m) { return editorShows(m, QStringLiteral("The last line 最后一行")); },
                           QStringLiteral("the note's last line"));
            xdo(j, {QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("4"), QStringLiteral("4")});
            shot(j, look, QStringLiteral("stored"));
        });
        j.step("another note, then back", [&] {
            openNote(*app, QStringLiteral("Second stored note"), QStringLiteral("note"));
            shot(j, look, QStringLiteral("second"));
            openNote(*app, QStringLiteral("Stored as is"), QStringLiteral("The first line 第一行"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        j.step("every note file is as it was stored", [&] {
            const QStringList changed = changedFiles(before, fileHashes(notesOf(folder)));
            EXPECT_TRUE(changed.isEmpty()) << changed.join(u' ').toStdString();
        });
        app = &j.start();
        j.step("one letter typed at the end of the first line, then quit", [&] {
            unlockAtLaunch(*app, kPassword);
            openNote(*app, QStringLiteral("Stored as is"), QStringLiteral("The first line 第一行"));
            app->click(*shownWithText(app->map(), QStringLiteral("editorBlock1"), QStringLiteral("The first line 第一行")));
            app->key(QStringLiteral("End"));
            app->type(QStringLiteral("!"));
            app->waitUntil([](const ItemMap& m) { return editorShows(m, QStringLiteral("The first line 第一行!")); },
                           QStringLiteral("the typed letter"));
            shot(j, look, QStringLiteral("typed"));
            EXPECT_EQ(quit(*app), 0);
        });
        j.step("the saved note keeps what the editor does not show, in its place", [&] {
            const VaultDump vault = readVault(folder, kPassword);
            QStringList kinds;
            for (const Json& note : vault.notes()) {
                if (note["title"] != "Stored as is") continue;
                for (const Json& b : note["blocks"]) {
                    if (!b.is_object()) {
                        kinds << QStringLiteral("value");
                    } else if (b.value("type", std::string()) == "raw") {
                        kinds << QString::fromStdString(b["content"].value("raw", std::string()));
                    } else {
                        kinds << QString::fromStdString(b.value("type", std::string())) + u':' +
                                     QString::fromStdString(b.value("content", Json::object()).value("text", std::string()));
                    }
                }
            }
            EXPECT_EQ(kinds.join(u'\n').toStdString(),
                      "paragraph:The first line 第一行!\n"
                      "paragraph:see [[Plan]] and [docs](notes.md)\n"
                      "paragraph:[[link]] [[link]] \n"
                      "paragraph:A caption alone\n"
                      "<div class=\"box\">kept</div>\n"
                      "sparkle:from a later version\n"
                      "value\n"
                      "paragraph:\n"
                      "paragraph:The last line 最后一行");
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, StoredAsIsJourney, ::testing::Values(Look{"english", "en"}, Look{"chinese", "zh"}),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::stored_as_is
