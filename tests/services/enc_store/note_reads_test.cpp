#include "services/enc_store/note_reads.h"
#include "services/enc_store/repo_io.h"
#include "utils/coro.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

std::atomic<int> openedReads{0};

// Answers each read with the id it was asked for, to its `keep` when it has
// one; "fail" fails.
void openByName(std::span<const NoteReadBatcher::Request* const> requests,
                std::span<NoteReadBatcher::Outcome* const> outcomes) {
    for (std::size_t i = 0; i < requests.size(); ++i) {
        ++openedReads;
        if (requests[i]->id == QLatin1String("fail")) {
            outcomes[i]->failure = std::make_exception_ptr(std::runtime_error("unreadable"));
            continue;
        }
        Json document(requests[i]->id.toStdString());
        if (requests[i]->keep) {
            requests[i]->keep(document);
            outcomes[i]->kept = true;
        } else {
            outcomes[i]->document = std::move(document);
        }
    }
}

QCoro::Task<std::optional<Json>> answerOf(NoteReadBatcher::Reading reading) {
    NoteReadBatcher::Outcome got = co_await std::move(reading);
    if (got.failure) std::rethrow_exception(got.failure);
    co_return std::move(got.document);
}

// Waits, without running the owning thread's events, until `n` reads were
// opened; false after a few seconds.
bool openedReach(int n) {
    QElapsedTimer clock;
    clock.start();
    while (openedReads.load() < n && clock.elapsed() < 10'000) QThread::msleep(5);
    return openedReads.load() >= n;
}

}  // namespace

// Thousands of reads asked for at once go to the workers a few slices at a
// time: while the owning thread takes none of the answers, no more slices are
// opened than are allowed out, and once it does, every reader gets its own.
TEST(NoteReadBatcher, ReadsOfThousandsGoOutAFewSlicesAtATimeAndEachGetsItsAnswer) {
    openedReads = 0;
    NoteReadBatcher batcher(&openByName);
    constexpr int kReads = 1000;
    std::vector<std::optional<QCoro::Task<std::optional<Json>>>> reads;
    for (int i = 0; i < kReads; ++i) {
        NoteReadBatcher::Request request;
        request.id = i == 500 ? QStringLiteral("fail") : QStringLiteral("note-%1").arg(i);
        reads.emplace_back(answerOf(batcher.read(std::move(request))));
    }
    reads[700].reset();

    const int allowed = NoteReadBatcher::kRunningSlices * NoteReadBatcher::kSlice;
    ASSERT_TRUE(openedReach(allowed));
    QThread::msleep(150);
    EXPECT_EQ(openedReads.load(), allowed) << "slices went out while no answer was taken";

    for (int i = 0; i < kReads; ++i) {
        SCOPED_TRACE(i);
        if (!reads[i]) continue;
        if (i == 500) {
            EXPECT_THROW(coro::waitFor(std::move(*reads[i])), std::runtime_error);
            continue;
        }
        const std::optional<Json> got = coro::waitFor(std::move(*reads[i]));
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, Json(QStringLiteral("note-%1").arg(i).toStdString()));
    }
    EXPECT_EQ(openedReads.load(), kReads) << "a dropped reader's file is still read, once";
}

// Reads that keep only a part of each document hold nothing for the owning
// thread: all of them are read while it takes no answer, and each reader
// still gets its own. Among them, whole reads go out a few slices at a time.
TEST(NoteReadBatcher, ReadsThatKeepGoOnWhileTheOwningThreadIsBusy) {
    for (const bool withWholeReads : {false, true}) {
        SCOPED_TRACE(withWholeReads);
        openedReads = 0;
        NoteReadBatcher batcher(&openByName);
        constexpr int kReads = 1000;
        const int whole = withWholeReads ? NoteReadBatcher::kRunningSlices * NoteReadBatcher::kSlice + 40 : 0;
        std::vector<std::string> kept(kReads);
        std::vector<QCoro::Task<std::optional<Json>>> reads;
        for (int i = 0; i < kReads; ++i) {
            NoteReadBatcher::Request request;
            request.id = i == 500 ? QStringLiteral("fail") : QStringLiteral("note-%1").arg(i);
            if (i >= whole) {
                request.keep = [&kept, i](const Json& document) { kept[std::size_t(i)] = document.get<std::string>(); };
            }
            reads.push_back(answerOf(batcher.read(std::move(request))));
        }
        // The slices of whole reads first, all held: the rest wait for them.
        // Without them every full slice is read; the reads short of one go
        // when the owning thread runs.
        const int expected = withWholeReads ? NoteReadBatcher::kRunningSlices * NoteReadBatcher::kSlice
                                            : kReads / NoteReadBatcher::kSlice * NoteReadBatcher::kSlice;
        ASSERT_TRUE(openedReach(expected));
        QThread::msleep(150);
        EXPECT_EQ(openedReads.load(), expected);

        for (int i = 0; i < kReads; ++i) {
            SCOPED_TRACE(i);
            if (i == 500) {
                EXPECT_THROW(coro::waitFor(std::move(reads[i])), std::runtime_error);
                continue;
            }
            const std::optional<Json> got = coro::waitFor(std::move(reads[i]));
            const std::string name = QStringLiteral("note-%1").arg(i).toStdString();
            if (i < whole) {
                ASSERT_TRUE(got);
                EXPECT_EQ(*got, Json(name));
            } else {
                EXPECT_FALSE(got);
                EXPECT_EQ(kept[std::size_t(i)], name);
            }
        }
        EXPECT_EQ(openedReads.load(), kReads);
    }
}

namespace {

std::atomic<bool> batcherGone{false};
std::atomic<int> slicesOpenedAfter{0};

void openKeepingAll(std::span<const NoteReadBatcher::Request* const> requests,
                    std::span<NoteReadBatcher::Outcome* const> outcomes) {
    if (batcherGone.load()) slicesOpenedAfter.fetch_add(1);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (requests[i]->keep) requests[i]->keep(Json(1));
        outcomes[i]->kept = true;
    }
}

}  // namespace

// A batcher that goes while reads that keep are still out and waiting: the
// workers that finish after it start no waiting slice, and its posted send
// of the last reads touches nothing of it. Turns at random points of the
// workers' progress.
TEST(NoteReadBatcher, ABatcherGoneWithKeptReadsWaitingStartsNothingMore) {
    constexpr int kSlices = 40;
    int most = 0;
    for (int turn = 0; turn < 200; ++turn) {
        batcherGone = false;
        slicesOpenedAfter = 0;
        auto batcher = std::make_unique<NoteReadBatcher>(&openKeepingAll);
        std::vector<NoteReadBatcher::Reading> readings;
        // One read short of the last slice: its send is posted.
        for (int i = 0; i < kSlices * NoteReadBatcher::kSlice - 1; ++i) {
            NoteReadBatcher::Request request;
            request.id = QStringLiteral("n");
            request.keep = [](const Json&) {};
            readings.push_back(batcher->read(std::move(request)));
        }
        if (turn % 2) QThread::usleep(static_cast<unsigned long>(turn * 5));
        // Counted from the batcher's end on: slices it had let out may still
        // open, at most the few allowed out, and none more. Counted from
        // before it, a thread held up between the two took in every slice
        // the workers started meanwhile.
        batcher.reset();
        batcherGone = true;
        QCoreApplication::processEvents();
        readings.clear();
        enc_io::pool()->waitForDone();
        QCoreApplication::processEvents();
        most = std::max(most, slicesOpenedAfter.load());
    }
    EXPECT_LE(most, NoteReadBatcher::kRunningSlices) << "slices went out after their batcher";
}
