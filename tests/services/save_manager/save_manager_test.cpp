#include "services/save_manager/save_manager.h"
#include "support/coro.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QPromise>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <sys/stat.h>
#include <utime.h>

namespace {

bool pumpUntil(const std::function<bool()>& done, int maxMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > maxMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

// The outcome of one request, filled in when its future completes.
struct Request {
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
    std::shared_ptr<bool> written = std::make_shared<bool>(false);
    std::shared_ptr<QString> error = std::make_shared<QString>();
};

Request request(SaveManager& m, const QString& path, const QString& text, bool force = false) {
    Request r;
    auto run = [](SaveManager* m, QString path, QString text, bool force, Request r) -> QCoro::Task<void> {
        try {
            *r.written = co_await m->save(path, text, force);
        } catch (const AppError& e) {
            *r.error = e.code().isEmpty() ? e.en() : e.code();
        } catch (const std::exception& e) {
            *r.error = QString::fromUtf8(e.what());
        }
        *r.done = true;
    };
    run(&m, path, text, force, r);
    return r;
}

// Records each write with the manual clock's time; a write can be held open
// until the test releases it, or made to fail.
struct Writes {
    struct Entry {
        QString path;
        QString text;
        qint64 atMs;
    };
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    QList<Entry> log;
    bool hold = false;
    bool fail = false;
    std::shared_ptr<QPromise<void>> gate;

    SaveManager::Writer writer() {
        return [this](QString path, QByteArray data) -> QCoro::Task<void> {
            log.append({path, QString::fromUtf8(data), timers->clock()->nowMs()});
            if (hold) {
                gate = std::make_shared<QPromise<void>>();
                gate->start();
                QFuture<void> f = gate->future();
                co_await f;
            }
            if (fail) throw IoError(QStringLiteral("disk full"));
        };
    }
    void release() {
        hold = false;
        if (gate) gate->finish();
    }
    SaveManager::Options options() {
        SaveManager::Options o;
        o.timers = timers;
        o.clock = timers->clock();
        o.writer = writer();
        return o;
    }
    void advance(qint64 ms) {
        timers->advance(std::chrono::milliseconds(ms));
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    qint64 now() const { return timers->clock()->nowMs(); }
    QStringList texts() const {
        QStringList out;
        for (const Entry& e : log) out << e.text;
        return out;
    }
};

const QString kA = QStringLiteral("/vault/a.json");
const QString kB = QStringLiteral("/vault/b.json");

}  // namespace

TEST(SaveManagerTest, BurstsBecomeOneWriteAndUnchangedTextIsSkippedUnlessForced) {
    Writes w;
    SaveManager m(w.options());
    const qint64 t0 = w.now();
    Request first = request(m, kA, QStringLiteral("one"));
    w.advance(300);
    Request second = request(m, kA, QStringLiteral("two"));
    w.advance(799);
    EXPECT_TRUE(w.log.isEmpty());
    w.advance(1);
    ASSERT_TRUE(pumpUntil([&] { return *first.done && *second.done; }));
    ASSERT_EQ(w.texts(), QStringList{QStringLiteral("two")});
    EXPECT_EQ(w.log[0].atMs, t0 + 1100);
    EXPECT_TRUE(*first.written);
    EXPECT_TRUE(*second.written);

    // The same text again: nothing is written and the request says so.
    w.advance(5000);
    Request same = request(m, kA, QStringLiteral("two"));
    w.advance(800);
    ASSERT_TRUE(pumpUntil([&] { return *same.done; }));
    EXPECT_FALSE(*same.written);
    EXPECT_EQ(w.log.size(), 1);

    // Forced: written at once, without the debounce and inside the gap.
    Request a = request(m, kA, QStringLiteral("three"));
    w.advance(800);
    const qint64 wroteThree = w.now();
    ASSERT_TRUE(pumpUntil([&] { return *a.done; }));
    Request forced = request(m, kA, QStringLiteral("three"), true);
    ASSERT_TRUE(pumpUntil([&] { return *forced.done; }));
    EXPECT_TRUE(*forced.written);
    ASSERT_EQ(w.log.size(), 3);
    EXPECT_EQ(w.log[2].atMs, wroteThree);
}

TEST(SaveManagerTest, OneQueueKeepsOrderAndGapsAreMeasuredFromTheLastWrite) {
    Writes w;
    SaveManager m(w.options());
    Request a = request(m, kA, QStringLiteral("a1"));
    w.advance(100);
    Request b = request(m, kB, QStringLiteral("b1"));
    w.advance(900);
    ASSERT_TRUE(pumpUntil([&] { return *a.done && *b.done; }));
    ASSERT_EQ(w.log.size(), 2);
    EXPECT_EQ(w.log[0].path, kA);
    EXPECT_EQ(w.log[1].path, kB);

    // A's next text reaches the writer 1 s after A's last write: it waits
    // for the rest of the 2 s gap.
    const qint64 aWritten = w.log[0].atMs;
    EXPECT_EQ(w.now() - aWritten, 200);
    Request again = request(m, kA, QStringLiteral("a2"));
    w.advance(1799);
    EXPECT_EQ(w.log.size(), 2);
    w.advance(1);
    ASSERT_TRUE(pumpUntil([&] { return *again.done; }));
    ASSERT_EQ(w.log.size(), 3);
    EXPECT_EQ(w.log[2].atMs, aWritten + 2000);
}

TEST(SaveManagerTest, ATextArrivingDuringAWriteFollowsItAfterTheGap) {
    Writes w;
    SaveManager m(w.options());
    w.hold = true;
    Request first = request(m, kA, QStringLiteral("first"));
    w.advance(800);
    ASSERT_TRUE(pumpUntil([&] { return w.gate != nullptr; }));
    Request during = request(m, kA, QStringLiteral("second"));
    const qint64 releasedAt = w.now();
    w.release();
    // Both requests answered by the running write.
    ASSERT_TRUE(pumpUntil([&] { return *first.done && *during.done; }));
    EXPECT_TRUE(*first.written);
    EXPECT_TRUE(*during.written);
    EXPECT_EQ(w.log.size(), 1);
    w.advance(1999);
    EXPECT_EQ(w.log.size(), 1);
    w.advance(1);
    ASSERT_TRUE(pumpUntil([&] { return w.log.size() == 2; }));
    EXPECT_EQ(w.log[1].text, QStringLiteral("second"));
    EXPECT_EQ(w.log[1].atMs, releasedAt + 2000);
}

TEST(SaveManagerTest, FlushAllWritesWhatWaitsAndReturnsAtOnceWhenIdle) {
    Writes w;
    SaveManager m(w.options());
    bool idleDone = false;
    auto idle = [&]() -> QCoro::Task<void> {
        co_await m.flushAll();
        idleDone = true;
    };
    idle();
    EXPECT_TRUE(idleDone);

    Request a = request(m, kA, QStringLiteral("a"));
    w.advance(100);
    Request b = request(m, kB, QStringLiteral("b"));
    bool flushed = false;
    auto flush = [&]() -> QCoro::Task<void> {
        co_await m.flushAll();
        flushed = true;
    };
    flush();
    // No time passes: the debounce and the gap are skipped. The requests'
    // callers resume from the event loop, so wait for them as well.
    ASSERT_TRUE(pumpUntil([&] { return flushed && *a.done && *b.done; }));
    EXPECT_EQ(w.texts(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(*a.done && *a.written);
    EXPECT_TRUE(*b.done && *b.written);
    EXPECT_FALSE(m.hasUnwritten(kA));
    // The debounce timers were cancelled: nothing is written again.
    w.advance(10000);
    EXPECT_EQ(w.log.size(), 2);
}

TEST(SaveManagerTest, DisposeDropsPendingTextsAndFailsTheirRequests) {
    Writes w;
    SaveManager m(w.options());
    Request a = request(m, kA, QStringLiteral("never"));
    w.advance(400);
    m.dispose();
    ASSERT_TRUE(pumpUntil([&] { return *a.done; }));
    EXPECT_EQ(*a.error, QStringLiteral("save_manager_disposed"));
    w.advance(10000);
    EXPECT_TRUE(w.log.isEmpty());
    Request late = request(m, kA, QStringLiteral("late"));
    ASSERT_TRUE(pumpUntil([&] { return *late.done; }));
    EXPECT_EQ(*late.error, QStringLiteral("save_manager_disposed"));

    // A scheduler destroyed with a text waiting does not leave its request hanging.
    Request orphan;
    {
        SaveManager short_lived(w.options());
        orphan = request(short_lived, kB, QStringLiteral("x"));
    }
    ASSERT_TRUE(pumpUntil([&] { return *orphan.done; }));
    EXPECT_EQ(*orphan.error, QStringLiteral("save_manager_disposed"));
}

TEST(SaveManagerTest, AManagerDestroyedWhileTheLoopWaitsOutTheGapLeavesNothingWaiting) {
    Writes w;
    Request second;
    {
        SaveManager m(w.options());
        Request first = request(m, kA, QStringLiteral("one"));
        w.advance(800);
        ASSERT_TRUE(pumpUntil([&] { return *first.done; }));
        second = request(m, kA, QStringLiteral("two"));
        // The debounce ends inside the 2 s gap: the loop waits out the rest.
        w.advance(800);
        ASSERT_EQ(w.log.size(), 1);
        EXPECT_EQ(w.timers->pendingCount(), 1);
    }
    // The wait ended with the manager; nothing holds the loop any more.
    EXPECT_EQ(w.timers->pendingCount(), 0);
    ASSERT_TRUE(pumpUntil([&] { return *second.done; }));
    EXPECT_EQ(*second.error, QStringLiteral("save_manager_disposed"));
    w.advance(5000);
    EXPECT_EQ(w.log.size(), 1);
}

TEST(SaveManagerTest, AFailedWriteFailsItsRequestsAndIsRetriedWithGrowingPauses) {
    Writes w;
    w.fail = true;
    SaveManager m(w.options());
    Request a = request(m, kA, QStringLiteral("text"));
    w.advance(800);
    ASSERT_TRUE(pumpUntil([&] { return *a.done; }));
    EXPECT_EQ(*a.error, QStringLiteral("disk full"));
    EXPECT_TRUE(m.hasUnwritten(kA));
    // Retried 1 s, then 2 s, then 4 s after each failure.
    QList<qint64> attempts{w.log[0].atMs};
    for (qint64 pause : {1000, 2000, 4000}) {
        w.advance(pause - 1);
        EXPECT_EQ(w.log.size(), attempts.size());
        w.advance(1);
        ASSERT_TRUE(pumpUntil([&] { return w.log.size() == attempts.size() + 1; }));
        attempts << w.log.last().atMs;
    }
    EXPECT_EQ(attempts[1] - attempts[0], 1000);
    EXPECT_EQ(attempts[3] - attempts[2], 4000);
    // The disk recovers: the next retry writes it and nothing waits any more.
    w.fail = false;
    w.advance(8000);
    ASSERT_TRUE(pumpUntil([&] { return !m.hasUnwritten(kA); }));
    EXPECT_EQ(w.log.last().text, QStringLiteral("text"));
}

TEST(SaveManagerTest, AfterWriteGetsThePathAndTheTextWritten) {
    Writes w;
    SaveManager::Options o = w.options();
    QList<QPair<QString, QString>> seen;
    o.afterWrite = [&](const QString& path, const QString& text) { seen.append({path, text}); };
    o.writer = w.writer();
    SaveManager m(o);
    Request a = request(m, kA, QStringLiteral("x"), true);
    ASSERT_TRUE(pumpUntil([&] { return *a.done && !seen.isEmpty(); }));
    EXPECT_EQ(seen, (QList<QPair<QString, QString>>{{kA, QStringLiteral("x")}}));
}

TEST(SaveManagerTest, TheRealWriterReplacesFilesAndPurgesOnlyStaleTemporarySiblings) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("notes/a.json"));
    QDir().mkpath(dir.filePath(QStringLiteral("notes")));
    const QString stale = target + QStringLiteral(".111-222.tmp");
    const QString young = target + QStringLiteral(".333-444.tmp");
    const QString other = dir.filePath(QStringLiteral("notes/b.json.555-666.tmp"));
    for (const QString& f : {stale, young, other}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto age = [](const QString& f, qint64 secs) {
        const time_t t = time(nullptr) - secs;
        struct utimbuf times {t, t};
        ASSERT_EQ(::utime(QFile::encodeName(f).constData(), &times), 0);
    };
    age(stale, 7 * 3600);
    age(young, 1 * 3600);
    age(other, 1 * 3600);

    SaveManager m;
    bool done = false;
    auto write = [&]() -> QCoro::Task<void> {
        co_await m.save(target, QStringLiteral("héllo"), true);
        done = true;
    };
    write();
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("héllo"));
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(young));
    // The writer sweeps stale temporaries of the whole folder once; a young
    // one of another target may still be that target's write in progress.
    EXPECT_TRUE(QFile::exists(other));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
