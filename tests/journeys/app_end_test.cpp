// When the application is found gone, the failure says how it ended: a
// crash prints nothing into its log, and the driver notices the end by
// polling the process, with the child not yet reaped.
#include "journeys/journey.h"

#include <gtest/gtest.h>

#include <QtCore/QThread>

namespace journeys::app_end_test {

TEST(AppEnd, TellsTheExitCodeOrTheSignal) {
    const struct {
        const char* script;
        QString told;
    } cases[] = {
        {"exit 0", QStringLiteral("it exited with code 0")},
        {"exit 3", QStringLiteral("it exited with code 3")},
        {"kill -SEGV $$", QStringLiteral("it was killed by signal 11 (Segmentation fault)")},
        {"kill -KILL $$", QStringLiteral("it was killed by signal 9 (Killed)")},
        {"kill -USR1 $$", QStringLiteral("it was killed by signal 10 (User defined signal 1)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        QProcess p;
        p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromLatin1(c.script)});
        ASSERT_TRUE(p.waitForStarted(10000));
        const qint64 pid = p.processId();
        // Ended, with no wait of QProcess's yet: as the driver meets it.
        for (int i = 0; i < 1000 && !detail_journey::endedUnreaped(pid); ++i) QThread::msleep(5);
        ASSERT_TRUE(detail_journey::endedUnreaped(pid));
        ASSERT_EQ(p.state(), QProcess::Running);
        EXPECT_EQ(detail_journey::howItEnded(p), c.told);
        EXPECT_EQ(p.state(), QProcess::NotRunning);
    }
}

TEST(AppEnd, TellsNothingOfAProcessStillRunning) {
    QProcess p;
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 30")});
    ASSERT_TRUE(p.waitForStarted(10000));
    EXPECT_EQ(detail_journey::howItEnded(p), QString());
    p.kill();
    p.waitForFinished(5000);
}

}  // namespace journeys::app_end_test
