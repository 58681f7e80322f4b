// A start that cannot open its one-window lock file, with no window of ours
// holding it, says why in both languages and ends with a failure, instead of
// ending quietly as if another window had been brought to the front.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>

#include <memory>

#include <csignal>
#include <sys/types.h>

namespace journeys::start_failure {

TEST(StartFailureJourney, ALockFileThatCannotBeOpenedIsShownAndTheStartFails) {
    Journey j;
    j.run([&] {
        // A folder where the lock file goes: no one, not even an owner of
        // every folder, can open it as a file.
        ASSERT_TRUE(QDir().mkpath(j.folders().support + QStringLiteral("/main_window.lock")));
        AppRun* app = &j.start();
        j.step("the reason is shown in English and Chinese", [&] {
            const Item text = app->waitFor(QStringLiteral("startFailureText"));
            check(text.text.contains(QStringLiteral("Tessik Notes cannot start: its lock file cannot be opened")) &&
                      text.text.contains(QStringLiteral("Tessik Notes 无法启动：无法打开其锁文件")) &&
                      text.text.contains(QStringLiteral("main_window.lock")),
                  QStringLiteral("the window reads: ") + text.text);
        });
        j.step("Escape closes it and the start ends with a failure", [&] {
            app->key(QStringLiteral("Escape"));
            EXPECT_EQ(app->waitForExit(10000), 1);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("cannot start: its lock file cannot be opened")}), QStringList());
    });
}

const QString kVault = QStringLiteral("Restarted");
const QString kPassword = QStringLiteral("again-and-again-4");

// Quit and started again at once, while the window before may still be
// writing out and tearing down (on a loaded machine it is): the start waits
// for it and opens the vault's unlock, where it used to end at once as if
// the window were still there.
TEST(StartFailureJourney, AStartRightAfterAQuitWaitsForTheWindowBeforeAndOpens) {
    Journey j;
    j.run([&] {
        AppRun* first = &j.start();
        j.step("a vault with a note", [&] {
            createVault(*first, kVault, kPassword);
            newNoteWithTheCaretInItsBody(*first);
            first->type(QStringLiteral("written before the restart"));
        });
        std::unique_ptr<AppRun> second;
        j.step("quit and start again at once", [&] {
            first->key(QStringLiteral("alt+F4"));
            first->click(first->waitFor(QStringLiteral("quitConfirm")));
            second = std::make_unique<AppRun>(j.desktop(), j.folders(),
                                              QDir(j.shotsFolder()).filePath(QStringLiteral("second.log")));
            EXPECT_EQ(first->waitForExit(30000), 0);
            check(!second->log().contains(QStringLiteral("already running")), second->log());
        });
        j.step("the new window unlocks the vault with the note", [&] {
            unlockAtLaunch(*second, kPassword);
            second->waitFor(QStringLiteral("titleTile0"));
        });
        EXPECT_EQ(quit(*second), 0);
        EXPECT_EQ(second->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

// The display under the open window went away; the user starts again on a
// new display while the old process is still ending.
TEST(StartFailureJourney, AStartOnANewDisplayWaitsForTheWindowThatLostItsDisplay) {
    Journey j;
    j.run([&] {
        AppRun* first = &j.start();
        j.step("a vault is open", [&] { createVault(*first, kVault, kPassword); });
        Desktop next;
        j.desktop().killServer();
        AppRun second(next, j.folders(), QDir(j.shotsFolder()).filePath(QStringLiteral("second.log")));
        EXPECT_NE(first->waitForExit(30000), -1) << first->log().right(2000).toStdString();
        unlockAtLaunch(second, kPassword);
        next.screenshot(QDir(j.shotsFolder()).filePath(QStringLiteral("90-second-display-unlocked.png")));
        check(!second.log().contains(QStringLiteral("already running")), second.log());
        EXPECT_EQ(quit(second), 0);
    });
}

// A window that holds the lock but neither answers nor ends (here: stopped):
// the start says so in both languages after a short wait, instead of ending
// silently; the window that was there stays and works.
TEST(StartFailureJourney, AWindowThatDoesNotRespondIsReportedInBothLanguages) {
    Journey j;
    j.run([&] {
        AppRun* first = &j.start();
        first->waitFor(QStringLiteral("getStartedButton"));
        ::kill(pid_t(first->pid()), SIGSTOP);
        std::unique_ptr<AppRun> second;
        j.step("the second start explains why it cannot start", [&] {
            second = std::make_unique<AppRun>(j.desktop(), j.folders(),
                                              QDir(j.shotsFolder()).filePath(QStringLiteral("second.log")));
            const Item text = second->waitFor(QStringLiteral("startFailureText"));
            check(text.text.contains(QStringLiteral("Tessik Notes cannot start: it is already running but does not respond")) &&
                      text.text.contains(QStringLiteral("Tessik Notes 无法启动：它已在运行，但没有响应")),
                  QStringLiteral("the window reads: ") + text.text);
        });
        j.step("it closes with a failure and the first window still works", [&] {
            second->key(QStringLiteral("Escape"));
            EXPECT_EQ(second->waitForExit(10000), 1);
            ::kill(pid_t(first->pid()), SIGCONT);
            first->click(QStringLiteral("getStartedButton"));
            first->waitFor(QStringLiteral("nameFieldInput"));
        });
        EXPECT_EQ(second->ownWarnings({QStringLiteral("already running but does not respond")}), QStringList());
    });
}

}  // namespace journeys::start_failure
