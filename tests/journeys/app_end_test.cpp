// When the application is found gone, the failure says how it ended: a
// crash prints nothing into its log, and the driver notices the end by
// polling the process, with the child not yet reaped.
#include "journeys/journey.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QThread>

namespace journeys::app_end_test {

// The child as the driver meets it: ended, with no wait of QProcess's yet.
bool ended(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() && (line.at(close + 2) == 'Z' || line.at(close + 2) == 'X');
}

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
        for (int i = 0; i < 1000 && !ended(pid); ++i) QThread::msleep(5);
        ASSERT_TRUE(ended(pid));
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
