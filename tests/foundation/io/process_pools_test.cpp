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
#include <functional>
#include <future>
#include <memory>
#include <thread>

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

namespace {

// Records the thread that destroyed the value it holds (a moved-from one
// holds none).
struct FreedOn {
    std::shared_ptr<std::atomic<std::thread::id>> where = std::make_shared<std::atomic<std::thread::id>>();
    FreedOn() = default;
    FreedOn(FreedOn&& other) noexcept : where(std::move(other.where)) {}
    FreedOn(const FreedOn&) = delete;
    ~FreedOn() {
        if (where) where->store(std::this_thread::get_id());
    }
};

}  // namespace

TEST(ProcessPools, AFreeingJobAloneOwnsItsValueAndFreesItWhenRun) {
    FreedOn value;
    const std::shared_ptr<std::atomic<std::thread::id>> where = value.where;
    std::function<void()> job = freeingJob(std::move(value));
    EXPECT_EQ(where->load(), std::thread::id()) << "freed before the job ran";
    // Run elsewhere while its maker's frame is still alive: the run itself
    // must free it, not the last of the maker's references.
    std::thread worker([&job] { job(); });
    const std::thread::id workerId = worker.get_id();
    worker.join();
    EXPECT_EQ(where->load(), workerId);
}

TEST(ProcessPools, AReleasedValueIsFreedOnTheReleaseWorker) {
    // The worker is held until the value is handed over, so the call has
    // returned before the job runs; the value is still freed there.
    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    releasePool()->start([gate] { gate.wait(); });
    FreedOn value;
    const std::shared_ptr<std::atomic<std::thread::id>> where = value.where;
    releaseOnWorker(std::move(value));
    EXPECT_EQ(where->load(), std::thread::id());
    open.set_value();
    releasePool()->waitForDone();
    EXPECT_NE(where->load(), std::thread::id());
    EXPECT_NE(where->load(), std::this_thread::get_id());
}
