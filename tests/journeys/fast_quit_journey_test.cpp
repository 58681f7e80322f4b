// Words typed into a new note and the application quit at once: they are in
// the vault when the process has ended, and on screen after the next start.
// Several users do it at the same moment, each on a desktop of their own, so
// the quit's final flush also meets a loaded machine.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace journeys::fast_quit {

const QString kPassword = QStringLiteral("quick-fox-17");

bool wordsIn(const ItemMap& map, const QString& words) {
    for (const Item& b : map.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.text.contains(words)) return true;
    }
    return false;
}

void quitRightAfterTyping(int run) {
    Journey j;
    const QString words = QStringLiteral("typed just before quitting %1").arg(run);
    j.run([&] {
        AppRun* app = &j.start();
        j.step("create the vault", [&] { createVault(*app, QStringLiteral("Quick"), kPassword); });
        j.step("type into a new note and quit at once", [&] {
            newNoteWithTheCaretInItsBody(*app);
            app->type(words);
            // Closed by the window manager (Alt+F4) with the caret still in the
            // text, so nothing moves the keyboard away before the quit is asked.
            app->key(QStringLiteral("alt+F4"));
            app->click(app->waitFor(QStringLiteral("quitConfirm")));
            EXPECT_EQ(app->waitForExit(30000), 0);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
        j.step("the words are in the vault", [&] {
            const VaultDump vault = readVault(j.folders().vault(QStringLiteral("Quick")), kPassword);
            check(vault.notes().size() == 1, QStringLiteral("the vault holds %1 notes").arg(vault.notes().size()));
            const QStringList blocks = VaultDump::blockLines(vault.notes().front());
            check(blocks.contains(QStringLiteral("paragraph: ") + words),
                  QStringLiteral("the note holds: ") + blocks.join(QStringLiteral("; ")));
        });

        app = &j.start();
        j.step("after a restart they are on screen", [&] {
            unlockAtLaunch(*app, kPassword);
            app->click(app->waitFor(QStringLiteral("titleTile0")));
            app->waitUntil([&words](const ItemMap& m) { return wordsIn(m, words); }, QStringLiteral("the typed words"));
            EXPECT_EQ(quit(*app), 0);
        });
    });
}

TEST(FastQuitJourney, WordsTypedRightBeforeQuittingAreKeptInSeveralRunsAtOnce) {
    std::vector<std::thread> runs;
    for (int i = 0; i < 4; ++i) runs.emplace_back(quitRightAfterTyping, i);
    for (std::thread& t : runs) t.join();
}

}  // namespace journeys::fast_quit
