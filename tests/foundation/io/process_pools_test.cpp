// Pools that outlive every object: quitting waits for what they still hold,
// including work one pool's job hands to another and to the file writer.
#include "foundation/io/atomic_file.h"
#include "foundation/io/process_pools.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <atomic>

TEST(ProcessPools, DrainingWaitsForWorkHandedOnToOtherPoolsAndTheFileWriter) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    static QThreadPool* first = newProcessPool(1);
    static QThreadPool* second = newProcessPool(1);
    static AtomicWriter writer;
    const QString path = dir.filePath(QStringLiteral("late.txt"));
    std::atomic<bool> handedOnRan{false};
    for (int round = 0; round < 3; ++round) {
        QFile::remove(path);
        handedOnRan = false;
        // The later pool hands work back to the earlier one, which a single
        // pass in creation order would already have found idle.
        second->start([path, &handedOnRan] {
            QThread::msleep(30);
            first->start([path, &handedOnRan] {
                QThread::msleep(30);
                writer.write(path, QByteArrayLiteral("kept"));
                handedOnRan = true;
            });
        });
        drainProcessPools();
        EXPECT_TRUE(handedOnRan.load()) << round;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << round;
        EXPECT_EQ(file.readAll(), QByteArrayLiteral("kept"));
    }
}
