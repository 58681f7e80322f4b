#include "core/sync/sync_files.h"
#include "core/sync/sync_index.h"
#include "core/sync/sync_scans.h"
#include "core/sync/sync_session_guard.h"
#include "core/sync/vault_sync_service.h"
#include "services/ink_stroke_store/ink_stroke_store.h"
#include "utils/bilingual.h"
#include "sync_test_fixture.h"
#include "support/event_wait.h"
#include "support/json_text.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <QtCore/QThread>

#include <sys/stat.h>

using sync_test::SyncFixture;
using namespace std::chrono_literals;

namespace tessik::detail_vault_sync_service_test {

// What a caller of syncNow saw.
struct Outcome {
    bool done = false;
    std::exception_ptr failure;
};

QCoro::Task<void> collect(QCoro::Task<void> task, std::shared_ptr<Outcome> out) {
    try {
        co_await std::move(task);
    } catch (...) {
        out->failure = std::current_exception();
    }
    out->done = true;
}

QCoro::Task<void> awaitGate(QFuture<void> gate) {
    if (!gate.isFinished()) co_await gate;
}

QCoro::Task<void> noFlush() { co_return; }

template <typename Pred>
bool spinUntil(Pred pred, int maxMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < maxMs) {
        processEventsOrSleep(1);
        QThreadPool::globalInstance()->waitForDone(1);
    }
    return pred();
}

class ServiceTest : public SyncFixture {
protected:
    void SetUp() override {
        SyncFixture::SetUp();
        SyncStatusService::setInstanceForTesting(&status);
    }
    void TearDown() override {
        SyncStatusService::setInstanceForTesting(nullptr);
        SyncFixture::TearDown();
    }

    VaultSyncService::Config config() {
        VaultSyncService::Config c;
        c.client = client;
        c.indexCodec = codec;
        c.deviceId = QStringLiteral("device-1");
        c.vaultId = QStringLiteral("v1");
        c.vaultDir = vault + QStringLiteral("/");
        c.hasEncryptedIndex = true;
        c.callbacks = ctx->callbacks;
        c.clock = timers->clock();
        c.timers = timers;
        c.heartbeatInterval = 60s;
        c.preSyncFlush = [this] {
            ++flushes;
            return awaitGate(gate);
        };
        return c;
    }
    std::unique_ptr<VaultSyncService> make(VaultSyncService::Config c) {
        auto s = std::make_unique<VaultSyncService>(std::move(c));
        runSync(s->initialized());
        return s;
    }
    std::unique_ptr<VaultSyncService> make() { return make(config()); }
    // A vault with its own index: attached, so rounds are ordinary ones.
    std::unique_ptr<VaultSyncService> attached() {
        write(QStringLiteral("index.json.enc"), "sealed");
        return make();
    }
    int calls(const QString& op) const { return static_cast<int>(client->calls().count(op)); }
    // A heartbeat round held at its flush, a Sync Now clicked while it waits,
    // then the round let go; the click's outcome comes to `manual`.
    QCoro::Task<void> clickDuringATimedRound(VaultSyncService& service, const std::shared_ptr<Outcome>& manual) {
        QPromise<void> held;
        held.start();
        gate = held.future();
        service.startHeartbeat();
        timers->advance(60s);
        EXPECT_TRUE(spinUntil([&] { return flushes == 1; }));
        QCoro::Task<void> clicked = collect(service.syncNow(), manual);
        gate = QtFuture::makeReadyFuture();
        held.finish();
        return clicked;
    }
    // Temporaries a write left in the ".sync" folder.
    QStringList leftovers() const {
        return QDir(vault + QStringLiteral("/.sync")).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
    }
    static QString messageOf(const std::exception_ptr& e) { return failureMessage(e); }
    // Runs the timer that is due next and waits until its round has ended.
    void fireNextTimer() {
        ASSERT_FALSE(timers->pendingDelays().isEmpty());
        const int before = publishedStates;
        timers->advance(timers->pendingDelays().first());
        ASSERT_TRUE(spinUntil([&] {
            return publishedStates > before && status.current().status != SyncStatus::syncing;
        }));
    }

    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>(clock);
    SyncStatusService status;
    int publishedStates = 0;
    QMetaObject::Connection counting = QObject::connect(&status, &SyncStatusService::stateChanged,
                                                        [this](const SyncStatusState&) { ++publishedStates; });
    QFuture<void> gate = QtFuture::makeReadyFuture();
    int flushes = 0;
};

// A backend that readies upload folders ahead as told, and records which
// uploads went into a readied folder.
class ReadyingClient : public MemorySyncClient {
public:
    enum class Answer { ready, nothingToReady, fails };
    Answer answer = Answer::ready;
    // While unfinished, the check has not answered.
    QFuture<void> held = QtFuture::makeReadyFuture();
    QStringList asked;
    QStringList intoReady;
    bool answered = false;

    QCoro::Task<bool> readyUploadFolder(QString vaultId, QString folder) override {
        (void)vaultId;
        asked << folder;
        co_await awaitGate(held);
        answered = true;
        if (answer == Answer::fails) throw HttpException(QStringLiteral("PROPFIND v1/notes => 503"));
        co_return answer == Answer::ready;
    }
    QCoro::Task<void> uploadBytesInReadyFolder(QString vaultId, QString relativePath, QByteArray bytes) override {
        intoReady << relativePath;
        co_await uploadBytes(std::move(vaultId), std::move(relativePath), std::move(bytes));
    }
};

}  // namespace tessik::detail_vault_sync_service_test

using tessik::detail_vault_sync_service_test::collect;
using tessik::detail_vault_sync_service_test::Outcome;
using tessik::detail_vault_sync_service_test::ReadyingClient;
using tessik::detail_vault_sync_service_test::ServiceTest;
using tessik::detail_vault_sync_service_test::spinUntil;

TEST_F(ServiceTest, AFolderClonedFromTheCloudStartsPullOnlyUntilAttached) {
    QDir(path(QStringLiteral(".sync"))).removeRecursively();
    auto service = make();
    EXPECT_TRUE(QFileInfo(path(QStringLiteral(".sync"))).isDir());
    EXPECT_TRUE(service->bootstrapPending());
    EXPECT_EQ(read(QStringLiteral(".sync/link_state.json")), R"({"state":"bootstrap"})");
    // It survives a restart until the pull-only round completes.
    service.reset();
    service = make();
    EXPECT_TRUE(service->bootstrapPending());
    runSync(service->markAttached());
    EXPECT_FALSE(service->bootstrapPending());
    EXPECT_EQ(read(QStringLiteral(".sync/link_state.json")), R"({"state":"attached"})");
    service = make();
    EXPECT_FALSE(service->bootstrapPending());
}

TEST_F(ServiceTest, AVaultWithItsOwnIndexIsAttachedFromTheStart) {
    write(QStringLiteral(".sync/link_state.json"), R"({"state":"bootstrap"})");
    auto service = attached();
    EXPECT_FALSE(service->bootstrapPending());
    EXPECT_EQ(read(QStringLiteral(".sync/link_state.json")), R"({"state":"attached"})");
    EXPECT_EQ(service->context().vaultDir, QDir::cleanPath(vault));
}

TEST_F(ServiceTest, ARoundUploadsUnderBothLocksAndReleasesThem) {
    auto service = attached();
    write(QStringLiteral("notes/a.json.enc"), "alpha");
    runSync(service->syncNow());
    EXPECT_EQ(remote().files.value(QStringLiteral("notes/a.json.enc")), "alpha");
    EXPECT_TRUE(remoteIndex()["files"].contains("notes/a.json.enc"));
    EXPECT_EQ(read(QStringLiteral(".sync/index.base.json")).contains("notes/a.json.enc"), true);
    EXPECT_EQ(calls(QStringLiteral("beginSession")), 1);
    EXPECT_EQ(calls(QStringLiteral("endSession")), 1);
    EXPECT_FALSE(SyncSessionGuard::instance().holds(vault));
    EXPECT_FALSE(remote().sessionOwner.has_value());
    EXPECT_TRUE(logs.last().startsWith(QStringLiteral("Sync complete")) ||
                logs.last().startsWith(QStringLiteral("同步完成")));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(flushes, 1);
}

TEST_F(ServiceTest, NotesAddedRemovedOrSavedBetweenRoundsGoUpThoughTheirFolderWasListedBefore) {
    auto service = attached();
    write(QStringLiteral("notes/a.json.enc"), "alpha");
    write(QStringLiteral("notes/b.json.enc"), "beta");
    // Folders that changed within the last second are read again by every
    // scan; these have settled, so the rounds' scans keep their listings.
    QThread::msleep(1200);
    runSync(service->syncNow());
    runSync(service->syncNow());
    ASSERT_EQ(remote().files.value(QStringLiteral("notes/b.json.enc")), "beta");
    // A save landing by rename, a removal and a write in place.
    write(QStringLiteral("notes/c.json.enc.tmp"), "gamma");
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("notes/c.json.enc.tmp")), path(QStringLiteral("notes/c.json.enc"))));
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("notes/b.json.enc"))));
    write(QStringLiteral("notes/a.json.enc"), "alpha again");
    runSync(service->syncNow());
    EXPECT_EQ(remote().files.value(QStringLiteral("notes/c.json.enc")), "gamma");
    EXPECT_EQ(remote().files.value(QStringLiteral("notes/a.json.enc")), "alpha again");
    EXPECT_FALSE(remote().files.contains(QStringLiteral("notes/b.json.enc")));
    const Json files = remoteIndex()["files"];
    EXPECT_EQ(files["notes/c.json.enc"]["hash"], sync_test::sha256Hex("gamma").toStdString());
    EXPECT_EQ(files["notes/a.json.enc"]["hash"], sync_test::sha256Hex("alpha again").toStdString());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ServiceTest, CallsDuringARoundShareItsOutcomeAndGetOneFollowUp) {
    auto service = attached();
    QPromise<void> held;
    held.start();
    gate = held.future();
    client->setHook([](const QString& op, const QString&) {
        if (op == QLatin1String("writeIndex")) throw IoError(QStringLiteral("disk full on the server"));
    });
    std::vector<std::shared_ptr<Outcome>> outs;
    std::vector<QCoro::Task<void>> running;
    for (int i = 0; i < 3; ++i) {
        outs.push_back(std::make_shared<Outcome>());
        running.push_back(collect(service->syncNow(), outs.back()));
    }
    ASSERT_TRUE(spinUntil([&] { return flushes == 1; }));
    EXPECT_FALSE(outs[0]->done);
    gate = QtFuture::makeReadyFuture();
    held.finish();
    ASSERT_TRUE(spinUntil([&] { return outs[0]->done && outs[1]->done && outs[2]->done; }));
    for (const auto& o : outs) {
        ASSERT_TRUE(o->failure);
        EXPECT_EQ(messageOf(o->failure), QStringLiteral("disk full on the server"));
    }
    // Exactly one more round, whatever the number of callers that joined.
    ASSERT_TRUE(spinUntil([&] { return flushes == 2 && calls(QStringLiteral("endSession")) == 2; }));
    spinUntil([] { return false; }, 200);
    EXPECT_EQ(flushes, 2);
}

TEST_F(ServiceTest, AStoppedOrDisposedServiceTouchesNothing) {
    auto disposed = attached();
    disposed->dispose();
    runSync(disposed->syncNow());
    auto stale = make();
    sync_generation::advance();
    runSync(stale->syncNow());
    EXPECT_TRUE(client->calls().isEmpty()) << client->calls().join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(flushes, 0);
}

TEST_F(ServiceTest, ARefusedLoginIsReportedOnceAndFailsTheRound) {
    auto service = attached();
    bool refuse = true;
    client->setHook([&refuse](const QString& op, const QString&) {
        if (refuse && op == QLatin1String("readIndex")) throw AuthRequired(QStringLiteral("Authentication failed (401)"));
    });
    for (int i = 0; i < 2; ++i) EXPECT_THROW(runSync(service->syncNow()), AuthRequired);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("401")));
    EXPECT_EQ(calls(QStringLiteral("beginSession")), 0);
    refuse = false;
    runSync(service->syncNow());
    refuse = true;
    EXPECT_THROW(runSync(service->syncNow()), AuthRequired);
    EXPECT_EQ(errors.size(), 2);

    // A timer-started round shows it as an error, never as synced.
    service->startHeartbeat();
    fireNextTimer();
    EXPECT_EQ(status.current().status, SyncStatus::error);
    EXPECT_EQ(status.current().errorMessage, bilingual(QStringLiteral("Authentication failed"), QStringLiteral("认证失败")));
    EXPECT_EQ(service->consecutiveFailures(), 1);
    EXPECT_EQ(timers->pendingDelays(), QList<std::chrono::milliseconds>{120s});
}

TEST_F(ServiceTest, AnotherDevicesSessionPutsTheRoundOff) {
    auto service = attached();
    write(QStringLiteral("notes/a.json.enc"), "alpha");
    remote().sessionOwner = QStringLiteral("device-2");
    runSync(service->syncNow());
    EXPECT_EQ(remote().sessionOwner, QStringLiteral("device-2"));
    EXPECT_TRUE(remote().files.isEmpty());
    EXPECT_EQ(calls(QStringLiteral("endSession")), 0);
    EXPECT_FALSE(SyncSessionGuard::instance().holds(vault));
    EXPECT_TRUE(logs.contains(bilingual(QStringLiteral("Another device is syncing, delaying this round"),
                                        QStringLiteral("另一设备正在同步中，延迟本轮"))));
}

TEST(SyncSafetyValve, TripsOnlyOnManyDeletionsAgainstANearlyEmptyRemote) {
    struct Case {
        int d, l, r;
        bool trips;
    };
    for (const Case& c : {Case{6, 10, 2, true}, Case{6, 12, 2, false}, Case{6, 10, 3, false},
                          Case{5, 10, 0, false}, Case{6, 5, 0, false}, Case{11, 11, 0, true}}) {
        EXPECT_EQ(sync_safety_valve::trips(c.d, c.l, c.r), c.trips) << c.d << " " << c.l << " " << c.r;
    }
}

TEST_F(ServiceTest, TheSafetyValveLeavesEverythingAsItWas) {
    auto service = attached();
    for (int i = 0; i < 10; ++i) write(QStringLiteral("notes/n%1.json.enc").arg(i), QByteArray::number(i));
    runSync(service->syncNow());
    const QByteArray base = read(QStringLiteral(".sync/index.base.json"));
    const QByteArray etag = read(QStringLiteral(".sync/index.etag"));
    // A remote that knows only two of the ten and has tombstones for the rest.
    Json doc = remoteIndex();
    for (int i = 2; i < 10; ++i) {
        doc["files"][QStringLiteral("notes/n%1.json.enc").arg(i).toStdString()] = Idx::tombstone(kNow + kDay).toJson();
    }
    remote().index = runSync(codec->encodeAsync(doc));
    const QByteArray remoteBefore = *remote().index;
    errors.clear();

    EXPECT_THROW(runSync(service->syncNow()), SyncRoundRefused);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral(" 8 ")) && errors[0].contains(QStringLiteral("10"))) << errors[0].toStdString();
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(exists(QStringLiteral("notes/n%1.json.enc").arg(i))) << i;
    EXPECT_EQ(read(QStringLiteral(".sync/index.base.json")), base);
    EXPECT_EQ(read(QStringLiteral(".sync/index.etag")), etag);
    EXPECT_EQ(*remote().index, remoteBefore);
    EXPECT_FALSE(SyncSessionGuard::instance().holds(vault));
}

TEST_F(ServiceTest, AnUploadChecksNoFolderAgainOnlyWhenTheRoundReadiedItsOwn) {
    struct Case {
        const char* what;
        ReadyingClient::Answer answer;
        QStringList intoReady;
    };
    const QString note = QStringLiteral("notes/a.json.enc");
    // Below the readied folder, not in it: its upload checks its own levels.
    const QString attachment = QStringLiteral("notes/attachments/a/p.png");
    const std::vector<Case> cases = {
        {"readied", ReadyingClient::Answer::ready, {note}},
        {"nothing to ready", ReadyingClient::Answer::nothingToReady, {}},
        {"check failed", ReadyingClient::Answer::fails, {}},
    };
    for (const Case& c : cases) {
        auto readying = std::make_shared<ReadyingClient>();
        readying->answer = c.answer;
        VaultSyncService::Config cfg = config();
        cfg.vaultId = QStringLiteral("v-%1").arg(QLatin1String(c.what)).replace(QLatin1Char(' '), QLatin1Char('-'));
        cfg.client = readying;
        // A fresh start each time: every file is new to the round.
        QDir(path(QStringLiteral(".sync"))).removeRecursively();
        write(QStringLiteral("index.json.enc"), "sealed");
        auto service = make(std::move(cfg));
        write(note, c.what);
        write(attachment, c.what);
        runSync(service->syncNow());
        EXPECT_EQ(readying->asked, QStringList{QStringLiteral("notes")}) << c.what;
        EXPECT_EQ(readying->intoReady, c.intoReady) << c.what;
        // Every file went up, through whichever path.
        MemorySyncClient::Remote& r = readying->remote(service->context().vaultId);
        for (const QString& rel : {note, attachment}) EXPECT_EQ(r.files.value(rel), c.what) << c.what << " " << qPrintable(rel);
        EXPECT_TRUE(errors.isEmpty()) << c.what << errors.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(ServiceTest, ARoundEndedEarlyStillWaitsForItsFolderCheck) {
    auto readying = std::make_shared<ReadyingClient>();
    QPromise<void> held;
    held.start();
    readying->held = held.future();
    int reads = 0;
    // The probe passes; the round's own read of the index fails.
    readying->setHook([&reads](const QString& op, const QString&) {
        if (op == QLatin1String("readIndex") && ++reads == 2) throw HttpException(QStringLiteral("GET index.json => 503"));
    });
    VaultSyncService::Config cfg = config();
    cfg.client = readying;
    write(QStringLiteral("index.json.enc"), "sealed");
    auto service = make(std::move(cfg));
    auto out = std::make_shared<Outcome>();
    QCoro::Task<void> round = collect(service->syncNow(), out);
    ASSERT_TRUE(spinUntil([&] { return reads == 2; }));
    // The failure is in, the check still out: the round is not over.
    processEventsOrSleep(50);
    EXPECT_FALSE(out->done);
    EXPECT_TRUE(SyncSessionGuard::instance().holds(vault));
    held.finish();
    ASSERT_TRUE(spinUntil([&] { return out->done; }));
    EXPECT_TRUE(readying->answered);
    EXPECT_TRUE(messageOf(out->failure).contains(QStringLiteral("503")));
    EXPECT_FALSE(SyncSessionGuard::instance().holds(vault));
    // A folder cloned from the cloud pulls only, so nothing is readied.
    QDir(path(QStringLiteral(".sync"))).removeRecursively();
    QFile::remove(path(QStringLiteral("index.json.enc")));
    auto pulling = std::make_shared<ReadyingClient>();
    VaultSyncService::Config again = config();
    again.client = pulling;
    again.vaultId = QStringLiteral("v-clone");
    auto clone = make(std::move(again));
    ASSERT_TRUE(clone->bootstrapPending());
    runSync(clone->syncNow());
    EXPECT_TRUE(pulling->asked.isEmpty());
}

TEST_F(ServiceTest, ALostIndexRaceIsMergedOnceMore) {
    // The records the round merges back from the remote metadata.
    QList<Json> mergedBack;
    VaultSyncService::Config c = config();
    c.callbacks.mergeIndexBack = [&mergedBack](QList<Json> items, quint64) -> QCoro::Task<void> {
        mergedBack = std::move(items);
        co_return;
    };
    write(QStringLiteral("index.json.enc"), "sealed");
    auto service = make(std::move(c));
    write(QStringLiteral("notes/mine.json.enc"), "mine");
    runSync(service->syncNow());
    write(QStringLiteral("notes/mine.json.enc"), "mine, edited");
    touchAt(QStringLiteral("notes/mine.json.enc"), kNow + kDay);

    // A third writer puts its index in place just before each of our writes.
    int raced = 0;
    int racesLeft = 1;
    QString theirTag;
    client->setHook([&](const QString& op, const QString&) {
        if (op != QLatin1String("writeIndex") || racesLeft == 0) return;
        --racesLeft;
        ++raced;
        Json doc = remoteIndex();
        doc["files"]["notes/theirs.json.enc"] = Idx{kNow, 6, sync_test::sha256Hex("theirs"), false}.toJson();
        remote().files.insert(QStringLiteral("notes/theirs.json.enc"), "theirs");
        remote().index = runSync(codec->encodeAsync(doc));
        theirTag = MemorySyncClient::etagOf(*remote().index);
        // The racer wrote its metadata in the same round.
        remote().vaultMeta = runSync(codec->encodeAsync(parseJson(R"({"version":1,"items":[{"id":"theirs","updated":5}]})")));
    });
    runSync(service->syncNow());
    EXPECT_EQ(raced, 1);
    // The metadata merged is the racer's, read after the lost race.
    ASSERT_EQ(mergedBack.size(), 1);
    EXPECT_EQ(mergedBack[0]["id"], "theirs");
    EXPECT_TRUE(logs.contains(bilingual(QStringLiteral("Concurrent remote write detected, retrying merge..."),
                                        QStringLiteral("检测到远端并发写入，重试合并..."))));
    EXPECT_EQ(read(QStringLiteral("notes/theirs.json.enc")), "theirs");
    EXPECT_TRUE(remoteIndex()["files"].contains("notes/theirs.json.enc"));
    EXPECT_EQ(remote().files.value(QStringLiteral("notes/mine.json.enc")), "mine, edited");
    // The tag kept is the one the retry read.
    EXPECT_EQ(QString::fromUtf8(read(QStringLiteral(".sync/index.etag"))), theirTag);

    // Refused twice: the round fails and the base index keeps its content.
    const QByteArray base = read(QStringLiteral(".sync/index.base.json"));
    write(QStringLiteral("notes/third.json.enc"), "third");
    racesLeft = 2;
    errors.clear();
    EXPECT_THROW(runSync(service->syncNow()), HttpException);
    EXPECT_EQ(raced, 3);
    EXPECT_EQ(read(QStringLiteral(".sync/index.base.json")), base);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("412")));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
}

// The index is sealed ahead from the merge's plan; when the apply learns
// more (here the hash of a file found only by listing the remote), the index
// and the base carry what the apply learnt.
TEST_F(ServiceTest, TheIndexWrittenHoldsWhatTheApplyLearnt) {
    auto service = attached();
    remote().files.insert(QStringLiteral("notes/listed.json.enc"), "listed");
    runSync(service->syncNow());
    ASSERT_EQ(read(QStringLiteral("notes/listed.json.enc")), "listed");
    const std::string hash = sync_test::sha256Hex("listed").toStdString();
    EXPECT_EQ(remoteIndex()["files"]["notes/listed.json.enc"].value("hash", ""), hash);
    const std::optional<Json> base = json::parse(read(QStringLiteral(".sync/index.base.json")));
    ASSERT_TRUE(base);
    EXPECT_EQ((*base)["files"]["notes/listed.json.enc"].value("hash", ""), hash);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
}

// The base index and the stored tag are written ahead, beside their files,
// while the index goes up; they replace the old ones only once it is up.
TEST_F(ServiceTest, TheBaseIndexAndTagChangeOnlyOnceTheIndexIsUp) {
    auto service = attached();
    write(QStringLiteral("notes/a.json.enc"), "alpha");
    runSync(service->syncNow());
    const QByteArray base = read(QStringLiteral(".sync/index.base.json"));
    const QByteArray etag = read(QStringLiteral(".sync/index.etag"));
    const QString tagRead = MemorySyncClient::etagOf(*remote().index);
    write(QStringLiteral("notes/b.json.enc"), "beta");

    QList<QByteArray> seenAtWrite;
    bool refuse = true;
    client->setHook([&](const QString& op, const QString&) {
        if (op != QLatin1String("writeIndex")) return;
        seenAtWrite << read(QStringLiteral(".sync/index.base.json")) << read(QStringLiteral(".sync/index.etag"));
        if (refuse) throw HttpException(QStringLiteral("PUT v1/index.json => 503"));
    });
    EXPECT_THROW(runSync(service->syncNow()), HttpException);
    EXPECT_EQ(read(QStringLiteral(".sync/index.base.json")), base);
    EXPECT_EQ(read(QStringLiteral(".sync/index.etag")), etag);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();

    refuse = false;
    runSync(service->syncNow());
    EXPECT_EQ(seenAtWrite, (QList<QByteArray>{base, etag, base, etag}));
    EXPECT_TRUE(read(QStringLiteral(".sync/index.base.json")).contains("notes/b.json.enc"));
    EXPECT_EQ(QString::fromUtf8(read(QStringLiteral(".sync/index.etag"))), tagRead);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
}

TEST_F(ServiceTest, FailingTimerRoundsBackOffUpToThirtyTwoTimes) {
    auto service = attached();
    client->setHook([](const QString& op, const QString&) {
        if (op == QLatin1String("beginSession")) throw HttpException(QStringLiteral("PROPFIND v1/ => 503"));
    });
    service->startHeartbeat();
    EXPECT_EQ(timers->pendingDelays(), QList<std::chrono::milliseconds>{60s});
    QList<std::chrono::milliseconds> waits;
    for (int i = 0; i < 7; ++i) {
        fireNextTimer();
        ASSERT_EQ(timers->pendingCount(), 1);
        waits << timers->pendingDelays().first();
    }
    // After three failures 8 x, after seven 32 x.
    EXPECT_EQ(waits, (QList<std::chrono::milliseconds>{120s, 240s, 480s, 960s, 1920s, 1920s, 1920s}));
    EXPECT_EQ(status.current().status, SyncStatus::error);
    EXPECT_EQ(status.current().errorMessage, bilingual(QStringLiteral("Server error"), QStringLiteral("服务器错误")));

    // The first round that succeeds resets the wait and says synced.
    client->setHook({});
    fireNextTimer();
    EXPECT_EQ(status.current().status, SyncStatus::synced);
    EXPECT_TRUE(status.current().lastSyncAt.has_value());
    EXPECT_EQ(timers->pendingDelays(), QList<std::chrono::milliseconds>{60s});
}

TEST_F(ServiceTest, EditsPushOneRoundEightSecondsAfterTheLast) {
    auto service = attached();
    write(QStringLiteral("notes/a.json.enc"), "alpha");
    service->schedulePushSoon();
    timers->advance(5s);
    service->schedulePushSoon();
    EXPECT_EQ(timers->pendingDelays(), QList<std::chrono::milliseconds>{8s});
    timers->advance(7s);
    EXPECT_EQ(flushes, 0);
    fireNextTimer();
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(status.current().status, SyncStatus::synced);
    EXPECT_EQ(remote().files.value(QStringLiteral("notes/a.json.enc")), "alpha");
    // A push schedules no heartbeat.
    EXPECT_EQ(timers->pendingCount(), 0);
}

// A push still pending when a round has sent the edit goes with it: run
// later, it would pull what another device sent meanwhile under the next
// keystrokes here. One asked for during the round stays.
TEST_F(ServiceTest, ARoundThatSentTheEditTakesItsPendingPushWithIt) {
    auto service = attached();
    write(QStringLiteral("notes/a.json.enc"), "alpha");
    service->schedulePushSoon();
    runSync(service->syncNow());
    EXPECT_EQ(remote().files.value(QStringLiteral("notes/a.json.enc")), "alpha");
    EXPECT_EQ(timers->pendingCount(), 0);

    QPromise<void> held;
    held.start();
    gate = held.future();
    auto manual = std::make_shared<Outcome>();
    QCoro::Task<void> clicked = collect(service->syncNow(), manual);
    ASSERT_TRUE(spinUntil([&] { return flushes == 2; }));
    write(QStringLiteral("notes/a.json.enc"), "typed during the round");
    service->schedulePushSoon();
    held.finish();
    ASSERT_TRUE(spinUntil([&] { return manual->done; }));
    EXPECT_EQ(timers->pendingDelays(), QList<std::chrono::milliseconds>{8s});
    fireNextTimer();
    EXPECT_EQ(remote().files.value(QStringLiteral("notes/a.json.enc")), "typed during the round");
}

// A round that sent nothing leaves the push to send the edit.
TEST_F(ServiceTest, ARoundThatCouldNotSendTheEditLeavesItsPush) {
    struct Case {
        const char* name;
        std::function<void()> hinder;
    };
    const QList<Case> cases{
        {"another device's session puts it off", [this] { remote().sessionOwner = QStringLiteral("device-2"); }},
        {"the server fails it", [this] {
             client->setHook([](const QString& op, const QString&) {
                 if (op == QLatin1String("beginSession")) throw HttpException(QStringLiteral("PROPFIND v1/ => 503"));
             });
         }},
    };
    auto service = attached();
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QString note = QStringLiteral("notes/n%1.json.enc").arg(i);
        write(note, "edited");
        service->schedulePushSoon();
        cases[i].hinder();
        auto manual = std::make_shared<Outcome>();
        QCoro::Task<void> clicked = collect(service->syncNow(), manual);
        ASSERT_TRUE(spinUntil([&] { return manual->done; }));
        EXPECT_FALSE(remote().files.contains(note));
        EXPECT_EQ(timers->pendingDelays(), QList<std::chrono::milliseconds>{8s});
        remote().sessionOwner.reset();
        client->setHook({});
        fireNextTimer();
        EXPECT_EQ(remote().files.value(note), "edited");
    }
}

// The first round of a cloned folder only pulls: the edit is still to send.
TEST_F(ServiceTest, APullOnlyRoundLeavesThePush) {
    const QByteArray cloud = "from the cloud";
    remote().files.insert(QStringLiteral("notes/r.json.enc"), cloud);
    Json doc = Json::object();
    doc["files"] = Json::object();
    doc["files"]["notes/r.json.enc"] = Idx{kNow, cloud.size(), sync_test::sha256Hex(cloud), false}.toJson();
    remote().index = runSync(codec->encodeAsync(doc));
    auto service = make();
    ASSERT_TRUE(service->bootstrapPending());
    write(QStringLiteral("notes/a.json.enc"), "alpha");
    service->schedulePushSoon();
    runSync(service->syncNow());
    EXPECT_FALSE(remote().files.contains(QStringLiteral("notes/a.json.enc")));
    EXPECT_EQ(timers->pendingDelays(), QList<std::chrono::milliseconds>{8s});
    runSync(service->markAttached());
    fireNextTimer();
    EXPECT_EQ(remote().files.value(QStringLiteral("notes/a.json.enc")), "alpha");
}

// Held timed rounds: neither an edit nor the heartbeat starts one; Sync Now still does.
TEST_F(ServiceTest, WithoutTimedRoundsOnlySyncNowRunsARound) {
    write(QStringLiteral("index.json.enc"), "sealed");
    VaultSyncService::Config c = config();
    c.timedRounds = false;
    auto service = make(std::move(c));
    write(QStringLiteral("notes/a.json.enc"), "alpha");
    service->schedulePushSoon();
    service->startHeartbeat();
    EXPECT_EQ(timers->pendingCount(), 0);
    timers->advance(10min);
    EXPECT_EQ(flushes, 0);
    EXPECT_FALSE(remote().files.contains(QStringLiteral("notes/a.json.enc")));
    auto manual = std::make_shared<Outcome>();
    QCoro::Task<void> clicked = collect(service->syncNow(), manual);
    ASSERT_TRUE(spinUntil([&] { return manual->done; }));
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(remote().files.value(QStringLiteral("notes/a.json.enc")), "alpha");
    EXPECT_EQ(timers->pendingCount(), 0);
}

// The home page shows a round's progress as syncing; a push that came
// during a Sync Now gets a round of its own after it, which must end the
// status too, or the vault center reads "Syncing..." for good, and the page
// reloads after it, or a conflict it left is never marked.
TEST_F(ServiceTest, APushDuringASyncNowRunsAndPublishesARoundOfItsOwn) {
    VaultSyncService::Config c = config();
    c.callbacks.onProgress = [this](int upPlanned, int downPlanned, int upDone, int downDone) {
        status.setSyncing(upPlanned - upDone, downPlanned - downDone);
    };
    // The page reloads after each round no caller waited on: the push's,
    // which waits for the Sync Now round and then runs its own.
    int reloads = 0;
    c.onAfterSync = [&reloads]() -> QCoro::Task<void> {
        ++reloads;
        return tessik::detail_vault_sync_service_test::noFlush();
    };
    write(QStringLiteral("index.json.enc"), "sealed");
    auto service = make(std::move(c));
    QPromise<void> held;
    held.start();
    gate = held.future();
    auto manual = std::make_shared<Outcome>();
    QCoro::Task<void> clicked = collect(service->syncNow(), manual);
    ASSERT_TRUE(spinUntil([&] { return flushes == 1; }));
    // Typed during the round: the push fires while it still runs.
    write(QStringLiteral("notes/a.json.enc"), "alpha");
    service->schedulePushSoon();
    timers->advance(8s);
    gate = QtFuture::makeReadyFuture();
    held.finish();
    ASSERT_TRUE(spinUntil([&] { return manual->done && flushes == 2 && calls(QStringLiteral("endSession")) == 2; }));
    ASSERT_TRUE(spinUntil([&] { return status.current().status == SyncStatus::synced; }));
    spinUntil([] { return false; }, 200);
    EXPECT_EQ(status.current().status, SyncStatus::synced);
    EXPECT_EQ(remote().files.value(QStringLiteral("notes/a.json.enc")), "alpha");
    EXPECT_EQ(reloads, 1);
}

// A Sync Now clicked while a heartbeat round runs: that round skipped the
// click's flush, so the click waits for a round after it, and nothing reads
// "synced" before the just-typed edit is up.
TEST_F(ServiceTest, ASyncNowDuringATimedRoundEndsOnlyOnceItsEditIsUp) {
    VaultSyncService::Config c = config();
    c.preSyncFlush = [&]() -> QCoro::Task<void> {
        // The second flush is the click's: it saves what was typed.
        if (++flushes == 2) write(QStringLiteral("notes/a.json.enc"), "typed");
        return tessik::detail_vault_sync_service_test::awaitGate(gate);
    };
    write(QStringLiteral("index.json.enc"), "sealed");
    auto service = make(std::move(c));
    auto manual = std::make_shared<Outcome>();
    bool syncedEarly = false;
    QObject::connect(&status, &SyncStatusService::stateChanged, [&](const SyncStatusState& s) {
        if (s.status == SyncStatus::synced && !manual->done) syncedEarly = true;
    });
    QCoro::Task<void> clicked = clickDuringATimedRound(*service, manual);
    ASSERT_TRUE(spinUntil([&] { return manual->done; }));
    EXPECT_FALSE(manual->failure);
    EXPECT_EQ(flushes, 2);
    EXPECT_EQ(remote().files.value(QStringLiteral("notes/a.json.enc")), "typed");
    EXPECT_FALSE(syncedEarly);
    // The click's caller publishes its round; the timed one left it to it.
    spinUntil([] { return false; }, 200);
    EXPECT_EQ(status.current().status, SyncStatus::syncing);
    EXPECT_EQ(flushes, 2);
}

// A timed round that fails while a Sync Now waits for it: the click's own
// round runs next and its caller publishes; an error shown meanwhile would
// stand for a round the click has already replaced.
TEST_F(ServiceTest, ATimedRoundFailingWhileASyncNowWaitsLeavesTheStatusToTheClick) {
    auto service = attached();
    bool refuse = true;
    client->setHook([&refuse](const QString& op, const QString&) {
        if (refuse && op == QLatin1String("beginSession")) {
            refuse = false;
            throw HttpException(QStringLiteral("PROPFIND v1/ => 503"));
        }
    });
    auto manual = std::make_shared<Outcome>();
    bool errorShown = false;
    QObject::connect(&status, &SyncStatusService::stateChanged, [&](const SyncStatusState& s) {
        if (s.status == SyncStatus::error) errorShown = true;
    });
    QCoro::Task<void> clicked = clickDuringATimedRound(*service, manual);
    ASSERT_TRUE(spinUntil([&] { return manual->done; }));
    EXPECT_FALSE(manual->failure);
    EXPECT_FALSE(refuse);
    EXPECT_EQ(calls(QStringLiteral("beginSession")), 2);
    spinUntil([] { return false; }, 200);
    EXPECT_FALSE(errorShown);
    EXPECT_EQ(status.current().status, SyncStatus::syncing);
}

TEST_F(ServiceTest, AfterAHeartbeatRoundTheHomePageReloadsAndOpenConflictsShow) {
    VaultSyncService::Config c = config();
    int reloads = 0;
    c.onAfterSync = [&reloads]() -> QCoro::Task<void> {
        ++reloads;
        return tessik::detail_vault_sync_service_test::noFlush();
    };
    write(QStringLiteral("index.json.enc"), "sealed");
    auto service = make(std::move(c));
    write(QStringLiteral("notes/a.json.enc"), "cloud");
    write(QStringLiteral("conflicts/notes_a.json.1.enc"), "local");
    runSync(ConflictStore(vault).recordConflict(QStringLiteral("notes/a.json.enc"),
                                                path(QStringLiteral("conflicts/notes_a.json.1.enc")), 1));
    service->startHeartbeat();
    fireNextTimer();
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(status.current().status, SyncStatus::conflict);
    EXPECT_EQ(status.current().conflictCount, 1);
    runSync(service->useConflictVersion(path(QStringLiteral("conflicts/notes_a.json.1.enc"))));
    EXPECT_EQ(read(QStringLiteral("notes/a.json.enc")), "local");
    EXPECT_EQ(runSync(service->getUnresolvedConflictCount()), 0);
}

// A vault closed while a timed round's after-sync step still runs: what
// comes after it must not touch the status the service was given.
TEST_F(ServiceTest, AServiceGoneDuringTheAfterSyncStepLeavesTheStatusAlone) {
    VaultSyncService::Config c = config();
    QPromise<void> held;
    held.start();
    bool afterStarted = false;
    bool afterDone = false;
    c.onAfterSync = [&]() -> QCoro::Task<void> {
        afterStarted = true;
        co_await tessik::detail_vault_sync_service_test::awaitGate(held.future());
        afterDone = true;
    };
    write(QStringLiteral("index.json.enc"), "sealed");
    auto service = make(std::move(c));
    service->startHeartbeat();
    timers->advance(timers->pendingDelays().first());
    ASSERT_TRUE(spinUntil([&] { return afterStarted; }));
    service.reset();
    const int published = publishedStates;
    const SyncStatus shown = status.current().status;
    held.finish();
    ASSERT_TRUE(spinUntil([&] { return afterDone; }));
    // The conflict count would read on the sync files' workers before the
    // status is set.
    ASSERT_TRUE(spinUntil([] { return sync_files::pool()->activeThreadCount() == 0; }));
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(publishedStates, published);
    EXPECT_EQ(status.current().status, shown);
    EXPECT_EQ(timers->pendingCount(), 0);
}

TEST_F(ServiceTest, TheFirstRoundOfAClonedFolderOnlyPulls) {
    // The remote as another device left it.
    const QByteArray cloud = "from the cloud";
    remote().files.insert(QStringLiteral("notes/r.json.enc"), cloud);
    Json doc = Json::object();
    doc["files"] = Json::object();
    doc["files"]["notes/r.json.enc"] = Idx{kNow, cloud.size(), sync_test::sha256Hex(cloud), false}.toJson();
    doc["files"]["notes/kept.json.enc"] = Idx::tombstone(kNow).toJson();
    remote().index = runSync(codec->encodeAsync(doc));
    write(QStringLiteral("notes/kept.json.enc"), "local only");
    write(QStringLiteral("notes/new.json.enc"), "local too");

    auto service = make();
    ASSERT_TRUE(service->bootstrapPending());
    runSync(service->syncNow());
    EXPECT_EQ(read(QStringLiteral("notes/r.json.enc")), cloud);
    EXPECT_EQ(read(QStringLiteral("notes/kept.json.enc")), "local only");
    EXPECT_FALSE(remote().files.contains(QStringLiteral("notes/new.json.enc")));
    EXPECT_FALSE(remoteIndex()["files"].contains("notes/new.json.enc"));
    EXPECT_EQ(read(QStringLiteral(".sync/link_state.json")), R"({"state":"attached"})");
    EXPECT_FALSE(service->bootstrapPending());
    EXPECT_TRUE(logs.last().contains(QStringLiteral("pull-only")));
}

TEST_F(ServiceTest, AnUnadoptedCloudKeyFileStopsTheRoundBeforeTheLock) {
    VaultSyncService::Config c = config();
    QList<QByteArray> offered;
    bool adopt = false;
    c.localMkJsonHash = []() -> QCoro::Task<QString> { co_return sync_test::sha256Hex("local mk"); };
    c.onMkJsonChanged = [&offered, &adopt](QByteArray text) -> QCoro::Task<bool> {
        offered << text;
        const bool answer = adopt;
        co_return answer;
    };
    write(QStringLiteral("index.json.enc"), "sealed");
    auto service = make(std::move(c));
    remote().files.insert(QStringLiteral("mk.json"), "cloud mk");

    EXPECT_THROW(runSync(service->syncNow()), SyncRoundRefused);
    EXPECT_EQ(offered, QList<QByteArray>{"cloud mk"});
    EXPECT_TRUE(logs.contains(QStringLiteral("[Keyguard] Sync aborted: mk.json mismatch unresolved")));
    EXPECT_EQ(flushes, 0);
    EXPECT_EQ(calls(QStringLiteral("checkSession")) + calls(QStringLiteral("beginSession")), 0)
        << client->calls().join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(exists(QStringLiteral(".sync/mk.json.tmp")));

    adopt = true;
    runSync(service->syncNow());
    EXPECT_EQ(flushes, 1);
    // The same key file on both sides, or none in the cloud: the round goes on.
    remote().files.insert(QStringLiteral("mk.json"), "local mk");
    runSync(service->syncNow());
    remote().files.remove(QStringLiteral("mk.json"));
    runSync(service->syncNow());
    EXPECT_EQ(offered.size(), 2);
    EXPECT_TRUE(logs.last().contains(QStringLiteral("Sync complete")) || logs.last().contains(QStringLiteral("同步完成")));
    EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const QString& l) {
        return l.startsWith(QStringLiteral("[Keyguard] Pre-sync mk.json check skipped: "));
    }));
    EXPECT_FALSE(exists(QStringLiteral(".sync/mk.json.tmp")));
}

// The activity log shows the key-file lines whole in the interface language,
// never an English sentence around a Chinese cause.
TEST_F(ServiceTest, KeyFileLinesFollowTheInterfaceLanguage) {
    VaultSyncService::Config c = config();
    c.localMkJsonHash = []() -> QCoro::Task<QString> { co_return sync_test::sha256Hex("local mk"); };
    c.onMkJsonChanged = [](QByteArray) -> QCoro::Task<bool> { co_return false; };
    write(QStringLiteral("index.json.enc"), "sealed");
    auto service = make(std::move(c));
    struct Case {
        bool chinese;
        QString skipped;
        QString changed;
        QString aborted;
    };
    for (const Case& k : {Case{false, QStringLiteral("[Keyguard] Pre-sync mk.json check skipped: Remote file not found: mk.json"),
                               QStringLiteral("[Keyguard] Cloud mk.json changed (password rotation detected)"),
                               QStringLiteral("[Keyguard] Sync aborted: mk.json mismatch unresolved")},
                          Case{true, QStringLiteral("[Keyguard] 同步前 mk.json 检查已跳过：远端文件不存在：mk.json"),
                               QStringLiteral("[Keyguard] 云端 mk.json 已变更（检测到口令轮换）"),
                               QStringLiteral("[Keyguard] 同步已中止：mk.json 不一致未解决")}}) {
        setInterfaceChinese(k.chinese);
        logs.clear();
        remote().files.remove(QStringLiteral("mk.json"));
        runSync(service->syncNow());
        EXPECT_TRUE(logs.contains(k.skipped)) << logs.join(QLatin1Char('\n')).toStdString();

        logs.clear();
        remote().files.insert(QStringLiteral("mk.json"), "cloud mk");
        EXPECT_THROW(runSync(service->syncNow()), SyncRoundRefused);
        EXPECT_EQ(logs, (QStringList{k.changed, k.aborted}));
    }
    setInterfaceChinese(false);
}

TEST_F(ServiceTest, AFailedFlushIsReportedAndTheRoundGoesOn) {
    VaultSyncService::Config c = config();
    c.preSyncFlush = []() -> QCoro::Task<void> {
        throw IoError(QStringLiteral("note not written"));
        co_return;
    };
    write(QStringLiteral("index.json.enc"), "sealed");
    auto service = make(std::move(c));
    write(QStringLiteral("notes/a.json.enc"), "alpha");
    runSync(service->syncNow());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].endsWith(QStringLiteral("note not written")));
    EXPECT_EQ(remote().files.value(QStringLiteral("notes/a.json.enc")), "alpha");
}

TEST_F(ServiceTest, WithoutAFlushOfItsOwnTheRoundWaitsForTheInkStore) {
    struct CountingInk : InkStrokeStore {
        int flushed = 0;
        QCoro::Task<void> flushAll() override {
            ++flushed;
            co_return;
        }
    } ink;
    InkStrokeStore::setInstanceForTests(&ink);
    VaultSyncService::Config c = config();
    c.preSyncFlush = nullptr;
    write(QStringLiteral("index.json.enc"), "sealed");
    auto service = make(std::move(c));
    runSync(service->syncNow());
    InkStrokeStore::setInstanceForTests(nullptr);
    EXPECT_EQ(ink.flushed, 1);
}

TEST(SyncFriendlyErrors, ShortTextsForTheStatusLine) {
    setInterfaceChinese(false);
    struct Case {
        QString text;
        QString shown;
    };
    const QString sixty(60, QLatin1Char('x'));
    const QString sixtyOne(61, QLatin1Char('y'));
    for (const Case& c : {Case{QStringLiteral("GET v1/index.json => 401"), QStringLiteral("Authentication failed")},
                          Case{QStringLiteral("Connection refused"), QStringLiteral("Network unavailable")},
                          Case{QStringLiteral("read timed out"), QStringLiteral("Connection timed out")},
                          Case{QStringLiteral("CERTIFICATE_VERIFY_FAILED"), QStringLiteral("SSL certificate error")},
                          Case{QStringLiteral("PUT v1/index.json => 503"), QStringLiteral("Server error")},
                          Case{QStringLiteral("getaddrinfo failed"), QStringLiteral("Server not found")},
                          Case{sixty, sixty}, Case{sixtyOne, sixtyOne.left(57) + QStringLiteral("...")}}) {
        EXPECT_EQ(VaultSyncService::friendlyErrorMessage(HttpException(c.text)), c.shown) << c.text.toStdString();
    }
    EXPECT_EQ(VaultSyncService::friendlyErrorMessage(AuthRequired(QStringLiteral("no"))),
              QStringLiteral("Authentication failed"));
    // The platform client's failures are known by their codes.
    EXPECT_EQ(VaultSyncService::friendlyErrorMessage(
                  IoError(QStringLiteral("The server did not answer in time"), {}, QStringLiteral("timeout"))),
              QStringLiteral("Connection timed out"));
    setInterfaceChinese(true);
    EXPECT_EQ(VaultSyncService::friendlyErrorMessage(HttpException(QStringLiteral("=> 502"))), QStringLiteral("服务器错误"));
    EXPECT_EQ(VaultSyncService::friendlyErrorMessage(IoError(QStringLiteral("disk"), QStringLiteral("磁盘"))),
              QStringLiteral("磁盘"));
    setInterfaceChinese(false);
}

TEST_F(ServiceTest, ABaseCopyIsWrittenOnlyWhenItsNoteChanged) {
    auto service = attached();
    write(QStringLiteral("notes/a.json.enc"), "alpha");
    write(QStringLiteral("notes/b.json.enc"), "beta");
    runSync(service->syncNow());
    ASSERT_EQ(read(QStringLiteral(".sync/base_notes/a.json.enc")), "alpha");
    touchAt(QStringLiteral(".sync/base_notes/a.json.enc"), kNow - kDay);
    touchAt(QStringLiteral(".sync/base_notes/b.json.enc"), kNow - kDay);
    const auto inodeOf = [&](const QString& rel) {
        struct stat st {};
        return ::stat(QFile::encodeName(path(rel)).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t unchangedBase = inodeOf(QStringLiteral(".sync/base_notes/a.json.enc"));
    write(QStringLiteral("notes/b.json.enc"), "beta, edited");
    // Started again: nothing is known of the copies but what the disk says.
    service.reset();
    service = make();
    runSync(service->syncNow());
    // The unchanged note's copy is the same file, only given its note's time
    // again, so the next round knows it by two stats.
    EXPECT_EQ(inodeOf(QStringLiteral(".sync/base_notes/a.json.enc")), unchangedBase);
    EXPECT_EQ(read(QStringLiteral(".sync/base_notes/a.json.enc")), "alpha");
    EXPECT_EQ(QFileInfo(path(QStringLiteral(".sync/base_notes/a.json.enc"))).lastModified(),
              QFileInfo(path(QStringLiteral("notes/a.json.enc"))).lastModified());
    EXPECT_EQ(read(QStringLiteral(".sync/base_notes/b.json.enc")), "beta, edited");

    // A copy gone from the folder since the last round is made again by the
    // same service, which otherwise takes its copies as it left them.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral(".sync/base_notes/a.json.enc"))));
    runSync(service->syncNow());
    EXPECT_EQ(read(QStringLiteral(".sync/base_notes/a.json.enc")), "alpha");
    write(QStringLiteral("notes/a.json.enc"), "alpha, edited");
    runSync(service->syncNow());
    EXPECT_EQ(read(QStringLiteral(".sync/base_notes/a.json.enc")), "alpha, edited");
}

TEST_F(ServiceTest, EveryUploadSendsTheVersionTheIndexNames) {
    // Each file is changed on disk once the scan is over, before its upload.
    // A small file goes up as the scan hashed it; any other is read again and
    // the index names what was read. Either way the remote's bytes hash to
    // the index's entry, whether the round readied the notes folder or not.
    struct File {
        const char* what;
        QString path;
        qint64 size;
        bool asScanned;
    };
    const std::vector<File> files = {
        {"a note in the readied folder", QStringLiteral("notes/a.json.enc"), 64, true},
        {"a note too large to keep", QStringLiteral("notes/b.json.enc"), ScannedBytes::kFileLimit + 1, false},
        {"a file below the readied folder", QStringLiteral("notes/attachments/a/p.png"), 64, true},
        {"a file outside it", QStringLiteral("resources/r.bin"), 64, true},
        {"a large file outside it", QStringLiteral("resources/big.bin"), ScannedBytes::kFileLimit + 5, false},
    };
    for (const ReadyingClient::Answer answer : {ReadyingClient::Answer::ready, ReadyingClient::Answer::nothingToReady}) {
        SCOPED_TRACE(answer == ReadyingClient::Answer::ready ? "readied" : "nothing to ready");
        auto readying = std::make_shared<ReadyingClient>();
        readying->answer = answer;
        VaultSyncService::Config cfg = config();
        cfg.vaultId = answer == ReadyingClient::Answer::ready ? QStringLiteral("v-ready") : QStringLiteral("v-plain");
        cfg.client = readying;
        QDir(path(QStringLiteral(".sync"))).removeRecursively();
        write(QStringLiteral("index.json.enc"), "sealed");
        for (const File& f : files) write(f.path, QByteArray(f.size, 's'));
        bool changed = false;
        cfg.callbacks.onProgress = [&](int, int, int, int) {
            if (changed) return;
            changed = true;
            // A longer version, as a save is: its stat differs from the scan's.
            for (const File& f : files) write(f.path, QByteArray(f.size + 1, 'c'));
        };
        auto service = make(std::move(cfg));
        runSync(service->syncNow());
        ASSERT_TRUE(changed);
        MemorySyncClient::Remote& r = readying->remote(service->context().vaultId);
        ASSERT_TRUE(r.index);
        const Json entries = runSync(codec->decodeAsync(*r.index))["files"];
        const Json base = parseJson(read(QStringLiteral(".sync/index.base.json")).toStdString())["files"];
        for (const File& f : files) {
            SCOPED_TRACE(f.what);
            ASSERT_TRUE(r.files.contains(f.path));
            const QByteArray sent = r.files.value(f.path);
            EXPECT_EQ(sent, f.asScanned ? QByteArray(f.size, 's') : QByteArray(f.size + 1, 'c'));
            const Json& e = entries[f.path.toStdString()];
            EXPECT_EQ(e["hash"], sync_test::sha256Hex(sent).toStdString());
            EXPECT_EQ(e["size"], sent.size());
            // The local record agrees with the remote one.
            EXPECT_EQ(base[f.path.toStdString()], e);
        }
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        // The next round sees the saves sent as scanned as changes, and the
        // others as already up: every file ends as saved, named by the index.
        runSync(service->syncNow());
        const Json after = runSync(codec->decodeAsync(*r.index))["files"];
        for (const File& f : files) {
            SCOPED_TRACE(f.what);
            EXPECT_EQ(r.files.value(f.path), QByteArray(f.size + 1, 'c'));
            EXPECT_EQ(after[f.path.toStdString()]["hash"], sync_test::sha256Hex(QByteArray(f.size + 1, 'c')).toStdString());
        }
    }
}
