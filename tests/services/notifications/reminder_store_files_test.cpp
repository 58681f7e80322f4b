// The standalone reminders' files: sealed in an encrypted vault and plain
// JSON otherwise (read back by jq), unreadable or foreign files set aside,
// ids that could name another file refused, and a failed write undone.
#include "reminder_fixture.h"
#include "services/enc_store/vault_sealing.h"
#include "support/json_text.h"
#include "support/program_output.h"
#include "foundation/io/atomic_file.h"

#include <QtCore/QFileInfo>

#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace reminder_store_files_test {

using namespace reminder_test;

class ReminderStoreFilesTest : public ReminderFixture {
protected:
    ReminderStore& store = ReminderStore::instance();
    QString folder() const { return path(QStringLiteral("reminders")); }
    QStringList files(const QString& sub = {}) const {
        return QDir(sub.isEmpty() ? folder() : QDir(folder()).filePath(sub)).entryList(QDir::Files, QDir::Name);
    }
    StandaloneReminder make(const QString& id) const {
        StandaloneReminder r;
        r.id = id;
        r.title = QStringLiteral("Call");
        r.startMs = 1'900'000'000'000;
        r.createdMs = r.updatedMs = 1'800'000'000'000;
        return r;
    }
};

TEST_F(ReminderStoreFilesTest, APlainVaultWritesJsonThatJqReadsAndAnEncryptedOneSealsIt) {
    runSync(store.init(root, false));
    StandaloneReminder r = make(QStringLiteral("r-1"));
    r.recurringPattern = QStringLiteral("weekly");
    r.exceptions << OccurrenceException{r.startMs, QStringLiteral("snoozed"), 5, std::nullopt, r.startMs + 600000};
    runSync(store.create(r));
    const QString file = QDir(folder()).filePath(QStringLiteral("r-1.json"));
    EXPECT_EQ(programOutput(QStringLiteral("jq"), {QStringLiteral("-c"), QStringLiteral("[.id, .recurring_pattern, .exceptions[0].snoozed_until, keys_unsorted[0:3]]"), file}).trimmed(),
              QStringLiteral(R"(["r-1","weekly",1900000600000,["id","title","start_at"]])"));

    runSync(store.init(root, true));
    EXPECT_EQ(store.count(), 0) << "a sealed store ignores plain files";
    runSync(store.create(make(QStringLiteral("s-1"))));
    const QByteArray sealed = read(QStringLiteral("reminders/s-1.json.enc"));
    EXPECT_FALSE(sealed.contains("Call"));
    EXPECT_EQ(json::parse(repo->sealing().decryptWithMk(sealed).value_or(QString())).value_or(Json())["title"], "Call");
    runSync(store.loadAll());
    EXPECT_EQ(store.listAll().size(), 1);
}

TEST_F(ReminderStoreFilesTest, FilesThatDoNotLoadOrDoNotMatchTheirNameAreSetAside) {
    runSync(store.init(root, false));
    const QString dir = folder();
    auto put = [&](const char* name, const QByteArray& text) { vault_test::writeBytes(QDir(dir).filePath(QString::fromLatin1(name)), text); };
    put("ok.json", R"({"id":"ok","start_at":1,"created_at":1,"updated_at":1})");
    put("noupdated.json", R"({"id":"noupdated","start_at":1,"created_at":1})");
    put("broken.json", "{not json");
    put("other.json", R"({"id":"elsewhere","start_at":1,"created_at":1,"updated_at":1})");
    put("dots.json", R"({"id":"../../notes/x","start_at":1,"created_at":1,"updated_at":1})");
    put("ok.json.tmp", "half-written");
    put("sealed.json.enc", "not for a plain store");
    // Numbers no time or count can hold (found by the fuzz target).
    put("huge.json", R"({"id":"huge","start_at":1,"created_at":1,"updated_at":2,"exceptions":[{"occurrence_start":35555555555555900000600000,"action":"skipped","action_at":1}]})");
    put("alerts.json", R"({"id":"alerts","start_at":1,"created_at":1,"updated_at":2,"alerts_before":[1e300]})");
    runSync(store.loadAll());
    ASSERT_EQ(store.count(), 1);
    const StandaloneReminder ok = *store.get(QStringLiteral("ok"));
    EXPECT_EQ(ok.title, QString());
    EXPECT_EQ(ok.alertsBefore, QList<int>{0});
    EXPECT_EQ(ok.status, ReminderStatus::active);
    EXPECT_EQ(files(QStringLiteral("corrupted")),
              (QStringList{QStringLiteral("alerts.json"), QStringLiteral("broken.json"), QStringLiteral("dots.json"),
                           QStringLiteral("huge.json"), QStringLiteral("noupdated.json"), QStringLiteral("other.json")}));
    EXPECT_EQ(files(), (QStringList{QStringLiteral("ok.json"), QStringLiteral("ok.json.tmp"), QStringLiteral("sealed.json.enc")}));
    // Written back, every always-written key is there and "exceptions" still is not.
    runSync(store.update(ok));
    const Json back = parseJson(vault_test::readBytes(QDir(dir).filePath(QStringLiteral("ok.json"))).toStdString());
    EXPECT_TRUE(back.contains("alerts_before") && back.contains("source") && back.contains("status"));
    EXPECT_FALSE(back.contains("exceptions"));
}

TEST_F(ReminderStoreFilesTest, IdsThatCouldNameAnotherFileAreRefusedBeforeAnythingChanges) {
    runSync(store.init(root, false));
    for (const QString& id : {QStringLiteral("../escape"), QStringLiteral("a/b"), QString(), QStringLiteral("x.json"),
                              QStringLiteral("名字"), QString(129, u'a')}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_THROW(runSync(store.create(make(id))), ArgumentError);
        EXPECT_THROW(runSync(store.remove(id)), ArgumentError);
    }
    EXPECT_EQ(store.count(), 0);
    EXPECT_TRUE(isValidReminderId(QString(128, u'a')));
    EXPECT_TRUE(isValidReminderId(QStringLiteral("0f8c-AZ_z")));
    EXPECT_TRUE(files().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("escape.json"))));
}

TEST_F(ReminderStoreFilesTest, AFailedWriteLeavesMemoryAndTheFileAsTheyWere) {
    runSync(store.init(root, true));
    runSync(store.create(make(QStringLiteral("kept"))));
    const QByteArray before = read(QStringLiteral("reminders/kept.json.enc"));
    repo->lock();
    StandaloneReminder changed = make(QStringLiteral("kept"));
    changed.title = QStringLiteral("Changed");
    EXPECT_ANY_THROW(runSync(store.update(changed)));
    EXPECT_EQ(store.get(QStringLiteral("kept"))->title, QStringLiteral("Call"));
    EXPECT_ANY_THROW(runSync(store.create(make(QStringLiteral("fresh")))));
    EXPECT_FALSE(store.get(QStringLiteral("fresh")));
    EXPECT_EQ(store.listAll().size(), 1);
    EXPECT_EQ(read(QStringLiteral("reminders/kept.json.enc")), before);
    EXPECT_EQ(files(), QStringList{QStringLiteral("kept.json.enc")});
    EXPECT_THROW(runSync(store.update(make(QStringLiteral("nobody")))), StateError);
}

TEST_F(ReminderStoreFilesTest, OccurrenceExceptionsAnswerForExactlyTheirStart) {
    StandaloneReminder r = make(QStringLiteral("x"));
    const qint64 t = r.startMs;
    r.exceptions << OccurrenceException{t, QStringLiteral("skipped"), 1, {}, {}}
                 << OccurrenceException{t + 1, QStringLiteral("snoozed"), 100, {}, 5000}
                 << OccurrenceException{t + 1, QStringLiteral("snoozed"), 200, {}, 7000}
                 << OccurrenceException{t + 1, QStringLiteral("snoozed"), 200, {}, 9000};
    EXPECT_TRUE(r.isOccurrenceHandled(t));
    EXPECT_FALSE(r.isOccurrenceHandled(t + 1));
    EXPECT_EQ(r.getOccurrenceSnoozedUntil(t + 1), 7000) << "acted on last, the earlier on a tie";
    EXPECT_EQ(r.getOccurrenceSnoozedUntil(t), std::nullopt);
}

}  // namespace reminder_store_files_test

namespace reminder_store_files_test {

// Two writes of one reminder started before the first ends (an undo pressed
// while the dismissal is still being written): both land, in order, and the
// file and the copy in memory end as the second.
TEST_F(ReminderStoreFilesTest, TwoWritesOfOneReminderInFlightLandInTheOrderGiven) {
    for (const bool sealed : {false, true}) {
        SCOPED_TRACE(sealed ? "sealed" : "plain");
        runSync(store.init(root, sealed));
        const StandaloneReminder before = runSync(store.create(make(QStringLiteral("twice"))));
        for (int round = 0; round < 20; ++round) {
            StandaloneReminder dismissed = before;
            dismissed.status = ReminderStatus::dismissed;
            dismissed.dismissedMs = 1'800'000'000'100 + round;
            std::optional<QString> failure;
            int finished = 0;
            auto track = [&](QCoro::Task<void> task) {
                QCoro::connect(std::move(task), QCoreApplication::instance(), [&] { ++finished; });
            };
            auto catching = [&failure](QCoro::Task<void> t) -> QCoro::Task<void> {
                try {
                    co_await std::move(t);
                } catch (const std::exception& e) {
                    failure = QString::fromUtf8(e.what());
                }
            };
            track(catching(store.update(dismissed)));
            track(catching(store.update(before)));
            ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 2; }, 10000));
            ASSERT_FALSE(failure) << failure->toStdString();
            EXPECT_EQ(store.get(QStringLiteral("twice"))->status, ReminderStatus::active);
            runSync(store.loadAll());
            ASSERT_TRUE(store.get(QStringLiteral("twice")));
            EXPECT_EQ(store.get(QStringLiteral("twice"))->status, ReminderStatus::active) << "round " << round;
        }
    }
}

// A reminder deleted while its last write is still on its way (a dismissal
// then Delete at once) stays deleted: the write no longer puts the file back.
TEST_F(ReminderStoreFilesTest, AReminderDeletedWhileItsWriteIsInFlightStaysDeleted) {
    for (const bool sealed : {false, true}) {
        SCOPED_TRACE(sealed ? "sealed" : "plain");
        runSync(store.init(root, sealed));
        const QString file = QDir(folder()).filePath(sealed ? QStringLiteral("gone.json.enc") : QStringLiteral("gone.json"));
        for (int round = 0; round < 10; ++round) {
            StandaloneReminder r = runSync(store.create(make(QStringLiteral("gone"))));
            r.status = ReminderStatus::dismissed;
            int finished = 0;
            QCoro::connect(store.update(r), QCoreApplication::instance(), [&] { ++finished; });
            QCoro::connect(store.remove(QStringLiteral("gone")), QCoreApplication::instance(), [&] { ++finished; });
            ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 2; }, 10000));
            AtomicWriter::waitForQueuedWrites();
            EXPECT_FALSE(QFileInfo::exists(file)) << "round " << round;
            EXPECT_FALSE(store.get(QStringLiteral("gone")));
            runSync(store.loadAll());
            EXPECT_FALSE(store.get(QStringLiteral("gone"))) << "round " << round;
        }
    }
}

}  // namespace reminder_store_files_test
