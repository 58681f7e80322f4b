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
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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

// Parts written side by side are read in order, each only once it is
// written; a failure, the part's or the reader's, is the first in order and
// leaves nothing still writing.
TEST(ProcessPools, PartsAreReadInOrderOnceWrittenAndAFailureLeavesNoneWriting) {
    struct Case {
        const char* name;
        size_t failingPart;  // its write throws; none when past the parts
        size_t failingRead;
        size_t readBeforeFailing;
    };
    constexpr size_t kParts = 48;
    const Case cases[] = {
        {"no failure", kParts, kParts, kParts},
        {"a part fails, and a later one", 7, kParts, 7},
        {"the reader fails", kParts, 3, 3},
        {"the first part fails", 0, kParts, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<std::atomic<bool>[]> written(new std::atomic<bool>[kParts]);
        for (size_t k = 0; k < kParts; ++k) written[k] = false;
        std::atomic<int> writing{0};
        std::vector<size_t> read;
        bool readUnwritten = false;
        auto write = [&](size_t k) {
            ++writing;
            struct Done {
                std::atomic<int>& n;
                ~Done() { --n; }
            } done{writing};
            if (k == c.failingPart) throw std::runtime_error("part " + std::to_string(k));
            if (k == c.failingPart + 20) throw std::runtime_error("a later part");
            // Work of different lengths, so that parts end out of order.
            volatile unsigned spin = 0;
            for (unsigned i = 0; i < (k % 5) * 20000; ++i) spin = spin + i;
            written[k] = true;
        };
        auto consume = [&](size_t k) {
            if (!written[k]) readUnwritten = true;
            if (k == c.failingRead) throw std::runtime_error("read " + std::to_string(k));
            read.push_back(k);
        };
        std::string failure;
        try {
            runPartsInOrder(kParts, write, consume);
        } catch (const std::runtime_error& e) {
            failure = e.what();
        }
        EXPECT_EQ(writing.load(), 0) << c.name;
        EXPECT_FALSE(readUnwritten) << c.name;
        std::vector<size_t> inOrder(c.readBeforeFailing);
        for (size_t k = 0; k < inOrder.size(); ++k) inOrder[k] = k;
        EXPECT_EQ(read, inOrder) << c.name;
        const std::string expected = c.failingPart < kParts   ? "part " + std::to_string(c.failingPart)
                                     : c.failingRead < kParts ? "read " + std::to_string(c.failingRead)
                                                              : "";
        EXPECT_EQ(failure, expected) << c.name;
    }
}
