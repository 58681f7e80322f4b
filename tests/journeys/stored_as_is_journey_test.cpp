// A user opens notes stored in forms the editor shows differently or not at
// all (bracketed link text, a caption without its image, raw HTML, a block
// of an unknown kind, malformed entries, empty paragraphs), scrolls, switches
// to another note and back, and quits without typing: every note file is
// byte for byte what it was. In English and in Chinese.
#include "journeys/journey.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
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

// Every note file of the vault with its bytes.
QMap<QString, QByteArray> noteFiles(const QString& vault) {
    QMap<QString, QByteArray> out;
    const QDir notes(QDir(vault).filePath(QStringLiteral("notes")));
    for (const QString& name : notes.entryList({QStringLiteral("*.json.enc")}, QDir::Files)) {
        QFile f(notes.filePath(name));
        if (f.open(QIODevice::ReadOnly)) out.insert(name, f.readAll());
    }
    return out;
}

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
            before = noteFiles(folder);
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
            const QMap<QString, QByteArray> after = noteFiles(folder);
            EXPECT_EQ(after.keys(), before.keys());
            for (auto it = before.cbegin(); it != before.cend(); ++it) {
                EXPECT_TRUE(after.value(it.key()) == it.value()) << it.key().toStdString() << " was written";
            }
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, StoredAsIsJourney, ::testing::Values(Look{"english", "en"}, Look{"chinese", "zh"}),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::stored_as_is
