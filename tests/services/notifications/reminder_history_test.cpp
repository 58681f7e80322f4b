// The reminder history and the delivery receipts of a vault: defaults of
// missing members, newest first, an unreadable history set aside before the
// next entry is written, and receipts older than 30 days dropped.
#include "reminder_fixture.h"
#include "services/enc_store/rotation.h"
#include "services/enc_store/vault_sealing.h"
#include "services/notifications/delivery_receipt_store.h"
#include "services/notifications/sealed_vault_file.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

namespace reminder_history_test {

using namespace reminder_test;

class ReminderHistoryTest : public ReminderFixture {
protected:
    QString historyFile() const { return path(ReminderHistoryService::fileName()); }
    void writeSealed(const QString& rel, const QByteArray& json) { write(rel, repo->sealing().encryptWithMk(QString::fromUtf8(json))); }
    Json stored() const { return parseJson(repo->sealing().decryptWithMk(read(ReminderHistoryService::fileName())).value_or(QString()).toStdString()); }
};

TEST_F(ReminderHistoryTest, EntriesReadWithDefaultsAndComeBackNewestFirst) {
    writeSealed(ReminderHistoryService::fileName(),
                R"([{"noteId":"a","actionAtMs":300,"remindAtMs":10,"action":"snoozed","newRemindAtMs":20},
                    {"noteId":"b","actionAtMs":100},
                    {"noteId":"a","actionAtMs":200,"action":"auto_advanced","title":null}])");
    runSync(history.init(root, true));
    const QList<ReminderHistoryEntry> all = history.getRecent(10);
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].actionAtMs, 300);
    EXPECT_EQ(all[2].noteId, QStringLiteral("b"));
    EXPECT_EQ(all[2].action, QStringLiteral("dismissed"));
    EXPECT_EQ(all[2].remindAtMs, 0);
    EXPECT_EQ(history.getRecent(1, QStringLiteral("a")).size(), 1);
    EXPECT_TRUE(history.getRecent(10, QStringLiteral("nobody")).isEmpty());
    runSync(history.record(QStringLiteral("dismissed"), QStringLiteral("c"), 5, QStringLiteral("C")));
    const Json back = stored();
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back[3]["actionAtMs"], clock->nowMs());
    EXPECT_FALSE(back[3].contains("newRemindAtMs"));
    EXPECT_FALSE(read(ReminderHistoryService::fileName()).contains("dismissed")) << "sealed";
}

TEST_F(ReminderHistoryTest, AnUnreadableHistoryIsSetAsideBeforeTheNextEntryReplacesIt) {
    for (const QByteArray& bad : {QByteArray("not sealed at all"), repo->sealing().encryptWithMk(QStringLiteral("{\"not\":\"a list\"}")),
                                  repo->sealing().encryptWithMk(QStringLiteral("[{\"noteId\":7}]"))}) {
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        write(ReminderHistoryService::fileName(), bad);
        runSync(history.init(root, true));
        EXPECT_TRUE(history.getRecent(10).isEmpty());
        runSync(history.record(QStringLiteral("snoozed"), QStringLiteral("n"), 1, QStringLiteral("N"), 1));
        QStringList aside = QDir(root).entryList({ReminderHistoryService::fileName() + QStringLiteral(".unreadable-*")},
                                                 QDir::Files | QDir::Hidden);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(vault_test::readBytes(QDir(root).filePath(aside[0])), bad);
        EXPECT_EQ(stored().size(), 1u);
    }
}

TEST_F(ReminderHistoryTest, WithTheVaultLockedTheFileIsNeitherSetAsideNorOverwritten) {
    writeSealed(ReminderHistoryService::fileName(), R"([{"noteId":"a","actionAtMs":1}])");
    const QByteArray before = read(ReminderHistoryService::fileName());
    repo->lock();
    runSync(history.init(root, true));
    runSync(history.record(QStringLiteral("snoozed"), QStringLiteral("n"), 1, QStringLiteral("N"), 1));
    EXPECT_EQ(read(ReminderHistoryService::fileName()), before);
    EXPECT_EQ(QDir(root).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files | QDir::Hidden).size(), 0);
}

TEST_F(ReminderHistoryTest, ReceiptsKeepTheLastThirtyDaysAndAMalformedOneEmptiesThem) {
    DeliveryReceiptStore receipts(clock);
    const qint64 now = clock->nowMs();
    auto receipt = [](const char* id, qint64 at) {
        return QStringLiteral(R"({"reminder_id":"%1","occurrence_start":5,"alert_offset":0,"delivered_at":%2})")
            .arg(QLatin1String(id))
            .arg(at);
    };
    writeSealed(DeliveryReceiptStore::fileName(),
                (u'[' + receipt("old", now - 31 * kDay) + u',' + receipt("new", now - 29 * kDay) + u']').toUtf8());
    runSync(receipts.init(root, true));
    EXPECT_EQ(receipts.count(), 1);
    EXPECT_TRUE(receipts.get(QStringLiteral("new:5:0")));
    EXPECT_EQ((DeliveryKey{QStringLiteral("new"), 5, 0}), (DeliveryKey{QStringLiteral("new"), 5, 0}));

    writeSealed(DeliveryReceiptStore::fileName(),
                (u'[' + receipt("new", now) + QStringLiteral(R"(,{"reminder_id":"x"}])")).toUtf8());
    runSync(receipts.init(root, true));
    EXPECT_EQ(receipts.count(), 0);
    receipts.dispose();
    EXPECT_FALSE(receipts.isBound());
}

TEST_F(ReminderHistoryTest, TheHistoryAndTheReceiptsStillOpenAfterAPasswordChange) {
    sealed_vault_file::registerSealedFiles();
    runSync(history.record(QStringLiteral("snoozed"), QStringLiteral("n"), 1, QStringLiteral("N"), 2));
    writeSealed(DeliveryReceiptStore::fileName(),
                QStringLiteral(R"([{"reminder_id":"r","occurrence_start":5,"alert_offset":0,"delivered_at":%1}])")
                    .arg(clock->nowMs())
                    .toUtf8());
    runSync(repo->rotation().changeMasterPassword(QStringLiteral("reminder-pw"), QStringLiteral("new pw")));
    repo = open(QStringLiteral("new pw"));
    EncryptedRepo::setCurrent(repo);
    ReminderHistoryService again(clock);
    runSync(again.init(root, true));
    ASSERT_EQ(again.getRecent(10).size(), 1);
    EXPECT_EQ(again.getRecent(10)[0].newRemindAtMs, 2);
    DeliveryReceiptStore receipts(clock);
    runSync(receipts.init(root, true));
    EXPECT_EQ(receipts.count(), 1);
    EXPECT_EQ(QDir(root).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files | QDir::Hidden).size(), 0);
}

}  // namespace reminder_history_test
