// A start that cannot open its one-window lock file, with no window of ours
// holding it, says why in both languages and ends with a failure, instead of
// ending quietly as if another window had been brought to the front.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>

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

}  // namespace journeys::start_failure
