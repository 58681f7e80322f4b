#include "services/ink_stroke_store/ink_stroke_store.h"

#include "models/ink/ink_entity_codec.h"
#include "models/ink/ink_test_values.h"
#include "support/coro.h"
#include "utils/errors.h"
#include "utils/timer_source.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroFuture>
#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QPromise>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

using namespace std::chrono_literals;

namespace ink_stroke_store_test {

using namespace ink_test;

// A door a fake vault call waits at until the test opens it.
struct Gate {
    std::shared_ptr<QPromise<void>> promise;
    void hold() {
        promise = std::make_shared<QPromise<void>>();
        promise->start();
    }
    void release() {
        auto p = std::move(promise);
        if (p) p->finish();
    }
    QFuture<void> future() const { return promise ? promise->future() : QFuture<void>(); }
    bool held() const { return promise != nullptr; }
};

// The vault as the store sees it: attachments in memory, writes recorded
// with the clock's time, failures and held calls on demand.
struct FakeVault {
    struct Written {
        QString noteId;
        QString name;
        QByteArray bytes;
        qint64 atMs;
    };
    std::shared_ptr<ManualClock> clock;
    QHash<QString, QByteArray> files;  // "note/name"
    QList<Written> writes;
    int reads = 0;
    QList<std::optional<QString>> readPasswords;
    QSet<QString> protectedNotes;
    QHash<QString, QString> cachedPasswords;
    QSet<QString> failingNotes;  // writes of these notes fail
    Gate writeGate;
    Gate readGate;
    int nextBlob = 0;

    InkStrokeStore::Vault vault() {
        InkStrokeStore::Vault v;
        v.read = [this](QString noteId, QString name, std::optional<QString> np) -> QCoro::Task<QByteArray> {
            ++reads;
            readPasswords << np;
            if (readGate.held()) {
                QFuture<void> open = readGate.future();
                co_await open;
            }
            const QString key = noteId + u'/' + name;
            if (!files.contains(key)) throw StateError(QStringLiteral("Attachment not found: ") + name);
            co_return files.value(key);
        };
        v.write = [this](QString noteId, QString name, QByteArray bytes) -> QCoro::Task<void> {
            // Recorded when the write begins, at the time it begins.
            writes << Written{noteId, name, bytes, clock->nowMs()};
            if (writeGate.held()) {
                QFuture<void> open = writeGate.future();
                co_await open;
            }
            if (failingNotes.contains(noteId)) {
                throw StateError(QStringLiteral("Vault not unlocked: write prohibited"),
                                 QStringLiteral("仓库未解锁：禁止写入操作"));
            }
            files.insert(noteId + u'/' + name, bytes);
        };
        v.hasNotePassword = [this](QString noteId) -> QCoro::Task<bool> { co_return protectedNotes.contains(noteId); };
        v.cachedNpPassword = [this](QString noteId) -> std::optional<QString> {
            if (!cachedPasswords.contains(noteId)) return std::nullopt;
            return cachedPasswords.value(noteId);
        };
        v.newBlobId = [this] { return QStringLiteral("res_ink_%1").arg(++nextBlob); };
        return v;
    }

    QList<InkStroke> strokesWritten(int i) const { return decodeStrokeBlob(writes.at(i).bytes); }
};

FakeVault withClock(std::shared_ptr<ManualClock> clock) {
    FakeVault v;
    v.clock = std::move(clock);
    return v;
}

QList<InkStroke> lines(int count, qint64 firstId = 1) {
    QList<InkStroke> out;
    for (int i = 0; i < count; ++i) out << line(firstId + i);
    return out;
}

class InkStore : public ::testing::Test {
protected:
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    FakeVault fake = withClock(timers->clock());
    std::unique_ptr<InkStrokeStore> store;

    void SetUp() override {
        // Times in the tests count from 0.
        timers->clock()->setMs(0);
        store = std::make_unique<InkStrokeStore>(fake.vault(), timers->clock(), timers);
    }
    void TearDown() override {
        fake.writeGate.release();
        fake.readGate.release();
        pump();
        store.reset();
        pump();
    }

    static void pump() {
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    }
    void at(qint64 ms) {
        ASSERT_GE(ms, timers->clock()->nowMs());
        timers->advance(std::chrono::milliseconds(ms - timers->clock()->nowMs()));
    }

    InkLoadResultLoaded loaded(const QString& note, const QString& blob) {
        InkLoadResult r = runSync(store->load(note, blob));
        if (auto* e = std::get_if<InkLoadResultError>(&r)) ADD_FAILURE() << e->message().toStdString();
        EXPECT_TRUE(std::holds_alternative<InkLoadResultLoaded>(r));
        auto* l = std::get_if<InkLoadResultLoaded>(&r);
        return l ? *l : InkLoadResultLoaded{};
    }
    QString loadError(const QString& note, const QString& blob) {
        InkLoadResult r = runSync(store->load(note, blob));
        auto* e = std::get_if<InkLoadResultError>(&r);
        EXPECT_NE(e, nullptr);
        return e ? e->message() : QString();
    }
    template <typename T>
    static QString failureOf(QCoro::Task<T>&& task) {
        try {
            runSync(std::move(task));
        } catch (...) {
            return failureMessage(std::current_exception());
        }
        return QStringLiteral("<no failure>");
    }
};

TEST_F(InkStore, BlobIdsAreResInkAndAVersion4Uuid) {
    const QRegularExpression shape(
        QStringLiteral("^res_ink_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    const QString a = InkStrokeStore::newBlobId();
    const QString b = InkStrokeStore::newBlobId();
    EXPECT_TRUE(shape.match(a).hasMatch()) << a.toStdString();
    EXPECT_EQ(a.size(), 8 + 36);
    EXPECT_NE(a, b);

    // No id, or an empty one: the generator's; a given one is kept.
    EXPECT_EQ(store->schedule("n", std::nullopt, lines(1)), "res_ink_1");
    EXPECT_EQ(store->schedule("n", QString(), lines(1)), "res_ink_2");
    EXPECT_EQ(store->schedule("n", QStringLiteral("res_ink_kept"), lines(1)), "res_ink_kept");
    EXPECT_TRUE(store->isPending("n", "res_ink_2"));
}

TEST_F(InkStore, ChangesInQuickSuccessionAreOneWrite800msAfterTheLast) {
    store->schedule("n", QStringLiteral("b"), lines(1));
    at(300);
    store->schedule("n", QStringLiteral("b"), lines(2));
    at(600);
    store->schedule("n", QStringLiteral("b"), lines(3));
    at(1399);
    EXPECT_TRUE(fake.writes.isEmpty());
    at(1400);
    ASSERT_EQ(fake.writes.size(), 1);
    EXPECT_EQ(fake.writes[0].atMs, 1400);
    EXPECT_EQ(fake.writes[0].name, "b");
    EXPECT_EQ(fake.strokesWritten(0), lines(3));
    at(5000);
    EXPECT_EQ(fake.writes.size(), 1);
    EXPECT_FALSE(store->isPending("n", "b"));
    EXPECT_EQ(timers->pendingCount(), 0);
}

TEST_F(InkStore, ADrawingChangedEvery500msIsWrittenFrom5sOnThenStartsAFreshCycle) {
    QList<qint64> times;
    for (qint64 t = 0; t <= 10500; t += 500) {
        at(t);
        store->schedule("n", QStringLiteral("b"), lines(1, t));
    }
    for (const auto& w : fake.writes) times << w.atMs;
    // 5000: the first change at or after 5 s from the one at 0; 5500 starts
    // the next wait, which runs out at 10500.
    EXPECT_EQ(times, (QList<qint64>{5000, 10500}));
    EXPECT_EQ(fake.strokesWritten(0), lines(1, 5000));
    EXPECT_EQ(fake.strokesWritten(1), lines(1, 10500));
}

TEST_F(InkStore, ALargeDrawingIsWrittenAtOnceFromItsSecondChange) {
    struct Case {
        int strokes;
        bool writtenAtOnce;
    };
    for (const Case& c : {Case{50, true}, Case{49, false}, Case{120, true}}) {
        SCOPED_TRACE(c.strokes);
        const QString blob = QStringLiteral("big%1").arg(c.strokes);
        const int before = int(fake.writes.size());
        store->schedule("n", blob, lines(c.strokes));
        EXPECT_EQ(fake.writes.size(), before) << "the first schedule only arms the timer";
        EXPECT_TRUE(store->isPending("n", blob));
        timers->advance(10ms);
        store->schedule("n", blob, lines(c.strokes, 1000));
        EXPECT_EQ(fake.writes.size(), before + (c.writtenAtOnce ? 1 : 0));
        timers->advance(800ms);
        ASSERT_EQ(fake.writes.size(), before + 1) << "written once either way";
        EXPECT_EQ(fake.strokesWritten(before), lines(c.strokes, 1000));
    }
}

TEST_F(InkStore, LoadsAnswerFromPendingThenInFlightStateWithCopies) {
    auto box = textBox(90, QStringLiteral("note"));
    store->schedule("n", QStringLiteral("b"), lines(2), {box});
    InkLoadResultLoaded first = loaded("n", "b");
    EXPECT_EQ(fake.reads, 0) << "storage is not read";
    EXPECT_EQ(first.strokes, lines(2));
    ASSERT_EQ(first.extraEntities.size(), 1);
    EXPECT_EQ(*first.extraEntities[0], *box);
    first.strokes[0].points.clear();
    first.strokes.clear();
    first.extraEntities.clear();
    EXPECT_EQ(loaded("n", "b").strokes, lines(2)) << "the caller's changes do not reach the pending write";

    // Being written, with nothing newer: the state being written.
    fake.writeGate.hold();
    at(800);
    ASSERT_TRUE(store->isWriting("n", "b"));
    EXPECT_FALSE(store->isPending("n", "b"));
    EXPECT_EQ(loaded("n", "b").strokes, lines(2));
    // Changed during the write: the newest state.
    store->schedule("n", QStringLiteral("b"), lines(3));
    EXPECT_EQ(loaded("n", "b").strokes, lines(3));
    EXPECT_EQ(fake.reads, 0);
    fake.writeGate.release();
    runSync(store->flush("n", "b"));
    EXPECT_EQ(fake.strokesWritten(fake.writes.size() - 1), lines(3));
}

TEST_F(InkStore, AChangeWhileStorageIsReadWinsOverTheStoredBlob) {
    fake.files.insert("n/b", encodeStrokeBlob(lines(1)));
    fake.readGate.hold();
    QCoro::Task<InkLoadResult> loading = store->load("n", "b");
    pump();
    ASSERT_FALSE(loading.isReady());
    store->schedule("n", QStringLiteral("b"), lines(4));
    fake.readGate.release();
    InkLoadResult r = runSync(std::move(loading));
    ASSERT_TRUE(std::holds_alternative<InkLoadResultLoaded>(r));
    EXPECT_EQ(std::get<InkLoadResultLoaded>(r).strokes, lines(4));
}

TEST_F(InkStore, StoredDrawingsSplitIntoStrokesAndOtherEntitiesInBlobOrder) {
    auto box = textBox(10, QStringLiteral("手写"), QStringLiteral("Serif"));
    auto area = fill(11, {{0, 0}, {4, 0}, {4, 4}});
    fake.files.insert("n/b", encodeEntityBlob({StrokeEntity::fromStroke(line(1)), box,
                                               StrokeEntity::fromStroke(line(2, 5)), area}));
    const InkLoadResultLoaded l = loaded("n", "b");
    EXPECT_EQ(l.strokes, (QList<InkStroke>{line(1), line(2, 5)}));
    ASSERT_EQ(l.extraEntities.size(), 2);
    EXPECT_EQ(*l.extraEntities[0], *box);
    EXPECT_EQ(*l.extraEntities[1], *area);
    EXPECT_EQ(fake.readPasswords, (QList<std::optional<QString>>{std::nullopt}));
}

TEST_F(InkStore, LoadFailuresAreErrorResultsWithTheirMessages) {
    fake.files.insert("n/empty", QByteArray());
    fake.files.insert("n/foreign", QByteArray("PNG not ink at all"));
    EXPECT_EQ(loadError("n", "missing"), "Attachment not found: missing");
    EXPECT_EQ(loadError("n", "empty"), "blob shorter than header");
    EXPECT_EQ(loadError("n", "foreign"), "bad magic");

    InkStrokeStore::Vault noVault = fake.vault();
    noVault.hasNotePassword = [](QString) -> QCoro::Task<bool> {
        throw StateError(QStringLiteral("Repository not initialised"));
        co_return false;
    };
    InkStrokeStore closed(noVault, timers->clock(), timers);
    InkLoadResult r = runSync(closed.load("n", "b"));
    ASSERT_TRUE(std::holds_alternative<InkLoadResultError>(r));
    EXPECT_EQ(std::get<InkLoadResultError>(r).message(), "Repository not initialised");
}

TEST_F(InkStore, ANoteWithALockedNotePasswordIsLockedEvenWithAPendingWrite) {
    fake.protectedNotes.insert("secret");
    fake.files.insert("secret/b", encodeStrokeBlob(lines(1)));
    EXPECT_TRUE(std::holds_alternative<InkLoadResultLocked>(runSync(store->load("secret", "b"))));
    store->schedule("secret", QStringLiteral("b"), lines(2));
    EXPECT_TRUE(std::holds_alternative<InkLoadResultLocked>(runSync(store->load("secret", "b"))));
    EXPECT_EQ(fake.reads, 0);

    // Unlocked in this run: the newest state, and storage with the password.
    fake.cachedPasswords.insert("secret", "pw");
    EXPECT_EQ(loaded("secret", "b").strokes, lines(2));
    runSync(store->flush("secret", "b"));
    fake.files.insert("secret/other", encodeStrokeBlob(lines(3)));
    EXPECT_EQ(loaded("secret", "other").strokes, lines(3));
    EXPECT_EQ(fake.readPasswords, (QList<std::optional<QString>>{QStringLiteral("pw")}));
}

TEST_F(InkStore, AFailedWriteKeepsTheDrawingForTheNextTryAndItsCallerSeesTheError) {
    fake.failingNotes.insert("n");
    store->schedule("n", QStringLiteral("b"), lines(2));
    EXPECT_EQ(failureOf(store->flush("n", "b")), "Vault not unlocked: write prohibited");
    EXPECT_TRUE(store->isPending("n", "b"));
    EXPECT_EQ(loaded("n", "b").strokes, lines(2));
    EXPECT_EQ(timers->pendingCount(), 0) << "no timer retries a vault that stays locked";

    // A timer-started write that fails has no caller: the state stays too.
    store->schedule("n", QStringLiteral("t"), lines(1, 50));
    timers->advance(800ms);
    pump();
    EXPECT_TRUE(store->isPending("n", "t"));

    fake.failingNotes.clear();
    runSync(store->flushAll());
    EXPECT_FALSE(store->isPending("n", "b"));
    EXPECT_FALSE(store->isPending("n", "t"));
    EXPECT_EQ(decodeStrokeBlob(fake.files.value("n/b")), lines(2));
    EXPECT_EQ(decodeStrokeBlob(fake.files.value("n/t")), lines(1, 50));
}

TEST_F(InkStore, ANewerChangeReplacesTheStateOfAFailedWrite) {
    fake.failingNotes.insert("n");
    fake.writeGate.hold();
    store->schedule("n", QStringLiteral("b"), lines(1));
    timers->advance(800ms);
    ASSERT_TRUE(store->isWriting("n", "b"));
    store->schedule("n", QStringLiteral("b"), lines(5));
    fake.writeGate.release();
    pump();
    EXPECT_FALSE(store->isWriting("n", "b"));
    EXPECT_EQ(loaded("n", "b").strokes, lines(5)) << "the failed older state does not come back";
    fake.failingNotes.clear();
    runSync(store->flush("n", "b"));
    EXPECT_EQ(decodeStrokeBlob(fake.files.value("n/b")), lines(5));
}

TEST_F(InkStore, AStateThatCannotBeEncodedFailsAndIsNotKept) {
    InkStroke select = line(1);
    select.tool = InkTool::select;
    store->schedule("n", QStringLiteral("b"), {select});
    EXPECT_EQ(failureOf(store->flush("n", "b")), "InkTool.select is a UI-only tool and must not be serialized.");
    EXPECT_FALSE(store->isPending("n", "b"));
    EXPECT_TRUE(fake.writes.isEmpty());
}

TEST_F(InkStore, FlushAwaitsAWriteATimerStartedAndWritesWhatCameMeanwhile) {
    fake.writeGate.hold();
    store->schedule("n", QStringLiteral("b"), lines(1));
    timers->advance(800ms);
    ASSERT_TRUE(store->isWriting("n", "b"));
    QCoro::Task<void> flushing = store->flush("n", "b");
    pump();
    EXPECT_FALSE(flushing.isReady()) << "the timer's write is still under way";
    store->schedule("n", QStringLiteral("b"), lines(2));
    fake.writeGate.release();
    runSync(std::move(flushing));
    ASSERT_EQ(fake.writes.size(), 2);
    EXPECT_EQ(decodeStrokeBlob(fake.files.value("n/b")), lines(2));
    EXPECT_FALSE(store->isPending("n", "b"));
    EXPECT_FALSE(store->isWriting("n", "b"));
    EXPECT_EQ(timers->pendingCount(), 0);
}

TEST_F(InkStore, ATimersWriteWaitsForTheWriteOfTheSameDrawingStillUnderWay) {
    // Two writes of one drawing at once reach storage in either order: a
    // clear written after its undo left the note without its strokes.
    fake.writeGate.hold();
    store->schedule("n", QStringLiteral("b"), lines(2));
    at(800);
    ASSERT_TRUE(store->isWriting("n", "b"));
    store->schedule("n", QStringLiteral("b"), {});
    at(1600);
    pump();
    EXPECT_EQ(fake.writes.size(), 1) << "the newer state waits for the write under way";
    fake.writeGate.release();
    runSync(store->flush("n", "b"));
    ASSERT_EQ(fake.writes.size(), 2);
    EXPECT_EQ(fake.strokesWritten(0), lines(2));
    EXPECT_TRUE(fake.strokesWritten(1).isEmpty());
    EXPECT_TRUE(decodeStrokeBlob(fake.files.value("n/b")).isEmpty()) << "the newest state is what storage holds";
    EXPECT_FALSE(store->isWriting("n", "b"));
}

TEST_F(InkStore, FlushAllAwaitsRunningWritesAndWritesThePendingInTheOrderTheyCame) {
    fake.writeGate.hold();
    store->schedule("n1", QStringLiteral("a"), lines(1));
    at(100);
    store->schedule("n2", QStringLiteral("b"), lines(2));
    at(200);
    store->schedule("n1", QStringLiteral("c"), lines(3));
    at(800);  // a's timer: a is being written
    ASSERT_TRUE(store->isWriting("n1", "a"));
    QCoro::Task<void> flushing = store->flushAll();
    pump();
    EXPECT_FALSE(flushing.isReady());
    fake.writeGate.release();
    runSync(std::move(flushing));
    QStringList order;
    for (const auto& w : fake.writes) order << w.name;
    EXPECT_EQ(order, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(fake.files.size(), 3);
    EXPECT_EQ(timers->pendingCount(), 0);
}

TEST_F(InkStore, FlushAllTriesEveryDrawingAndReportsTheFirstFailure) {
    fake.failingNotes.insert("locked");
    store->schedule("locked", QStringLiteral("a"), lines(1));
    store->schedule("open", QStringLiteral("b"), lines(2));
    EXPECT_EQ(failureOf(store->flushAll()), "Vault not unlocked: write prohibited");
    EXPECT_EQ(decodeStrokeBlob(fake.files.value("open/b")), lines(2)) << "one failure keeps no other drawing back";
    EXPECT_TRUE(store->isPending("locked", "a"));
}

TEST_F(InkStore, BarriersWithNothingToDoCompleteAtOnce) {
    QCoro::Task<void> one = store->flush("n", "nothing");
    QCoro::Task<void> all = store->flushAll();
    EXPECT_TRUE(one.isReady());
    EXPECT_TRUE(all.isReady());
    runSync(std::move(one));
    runSync(std::move(all));
    EXPECT_TRUE(fake.writes.isEmpty());
}

}  // namespace ink_stroke_store_test
