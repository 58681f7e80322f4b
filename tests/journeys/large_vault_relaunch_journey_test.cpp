// A vault of 10,000 notes opened twice: the first launch builds the derived
// index and saves it, the second reads it back (megabytes of text, parsed in
// pieces side by side) as its library lists the notes, and its search finds
// notes by their titles and by words only their bodies hold. (A vault
// without links is indexed again after that read, so a read that lost
// entries would be mended here; one that hung or failed would not.)
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>

namespace journeys::large_vault_relaunch {

const QString kPassword = QStringLiteral("harbour-lamps-77");

void search(AppRun& app, const QString& words) {
    app.click(QStringLiteral("explorerSearchField"));
    app.key(QStringLiteral("ctrl+a"));
    app.type(words);
    app.waitFor(QStringLiteral("explorerSearchField"), [&words](const Item& i) { return i.text == words; });
}

// The titles the library shows once they are only `title`.
void waitForOnly(AppRun& app, const QString& title) {
    app.waitUntil(
        [&title](const ItemMap& m) {
            const QList<Item> titles = m.shownWithPrefix(QStringLiteral("tileTitle"));
            return titles.size() == 1 && titles.first().text.contains(title);
        },
        QStringLiteral("only \"%1\" listed").arg(title), 60000);
}

TEST(LargeVaultRelaunchJourney, TheSecondLaunchSearchesTheIndexTheFirstSaved) {
    Journey j;
    const QString folder = j.folders().vault(QStringLiteral("Archive"));
    fillVaultWith(QStringLiteral("sample_vault_helper"), j.folders().support, kPassword,
                  {folder, QStringLiteral("10000"), QStringLiteral("20")});
    const QString saved = QDir(folder).filePath(QStringLiteral("derived_index.enc.json"));
    j.run([&] {
        AppRun* app = &j.start();
        j.step("the first launch builds the derived index and saves it", [&] {
            unlockAtLaunch(*app, kPassword);
            // Several megabytes for 10,000 notes, written whole (a temporary
            // renamed into place).
            Deadline written(120000);
            while (QFileInfo(saved).size() < (1 << 20) && !written.passed()) {
                if (!app->running()) throw JourneyFailure(app->goneReport(QStringLiteral("the application ended")));
                QThread::msleep(100);
            }
            check(QFileInfo(saved).size() >= (1 << 20), QStringLiteral("no derived index saved in the vault"));
            EXPECT_EQ(quit(*app), 0);
        });

        app = &j.start();
        j.step("the second launch finds a note by its body's words and another by its title", [&] {
            unlockAtLaunch(*app, kPassword);
            // Only note 4319's body holds these words; its title does not.
            search(*app, QStringLiteral("第 4319 项工作"));
            waitForOnly(*app, QStringLiteral("Note 4319"));
            j.desktop().screenshot(QDir(j.shotsFolder()).filePath(QStringLiteral("01-found-by-its-body.png")));
            search(*app, QStringLiteral("Note 9998"));
            waitForOnly(*app, QStringLiteral("Note 9998"));
            EXPECT_EQ(quit(*app), 0);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

}  // namespace journeys::large_vault_relaunch
