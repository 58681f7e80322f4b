// A process saving versions is killed at random moments; after a repair the
// history of every note is whole.
#include "history_fixture.h"
#include "support/helpers.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QThread>

#include <csignal>

namespace note_history_kill_test {

using history_test::HistoryTest;

constexpr int kNotes = 3;

TEST_F(HistoryTest, KilledWhileSavingEveryListedVersionOpensAsSavedAfterRepair) {
    for (int n = 0; n < kNotes; ++n) addNote(QStringLiteral("note-%1").arg(n));
    QRandomGenerator random(20);
    int listedAtLeastOnce = 0;
    for (int run = 0; run < 12; ++run) {
        QProcess child;
        const qint64 start = clock->nowMs() + qint64(run) * 30 * 24 * 3600 * 1000;
        child.start(helperPath(QStringLiteral("history_kill_helper")),
                    {root, QStringLiteral("pw"), QString::number(vault_test::kTestIterations), QString::number(kNotes), QString::number(start)});
        ASSERT_TRUE(child.waitForStarted(10000));
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (!out.contains("saved 1\n") && t.elapsed() < 30000 && child.state() == QProcess::Running) {
            child.waitForReadyRead(50);
            out += child.readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains("saved 1\n")) << out.constData() << child.readAllStandardError().constData();
        QThread::usleep(random.bounded(300000));
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

        runSync(service->reconcileAll(root));
        for (int n = 0; n < kNotes; ++n) {
            const QString id = QStringLiteral("note-%1").arg(n);
            const HistoryMeta m = meta(id);
            qint64 sum = 0;
            for (const SnapshotMeta& s : m.snapshots) {
                const QString file = QDir(dir(id)).filePath(s.filename);
                ASSERT_TRUE(QFileInfo::exists(file)) << "run " << run << ": listed file missing " << s.filename.toStdString();
                EXPECT_EQ(QFileInfo(file).size(), s.size);
                const Json doc = runSync(service->loadSnapshot(s.filename, id, root));
                EXPECT_EQ(CanonicalSerializer::computeHash(doc), s.contentHash) << "run " << run << " " << s.filename.toStdString();
                EXPECT_TRUE(QString::fromStdString(doc["doc"]["blocks"]["p"]["content"]["text"].get<std::string>())
                                .startsWith(QStringLiteral("note %1 ").arg(n)));
                sum += s.size;
            }
            EXPECT_EQ(m.totalSize, sum) << "run " << run << " note " << n;
            for (const QString& name : files(id)) EXPECT_FALSE(name.endsWith(QLatin1String(".tmp"))) << name.toStdString();
            if (!m.snapshots.isEmpty()) ++listedAtLeastOnce;
        }
    }
    EXPECT_GT(listedAtLeastOnce, 0);
}

}  // namespace note_history_kill_test
