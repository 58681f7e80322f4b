// The standalone reminders of an encrypted vault across a password change:
// their files are sealed with the master key, so the change must re-seal
// them, and one saved while it runs must wait for the key that stays. Before,
// every reminder failed to open after a change and was moved aside.
#include "services/enc_store/attachment_fixture.h"
#include "services/enc_store/rotation.h"
#include "services/notifications/reminder_store.h"
#include "support/qt_printers.h"

#include <QtCore/QDir>

namespace reminder_store_test {

using vault_test::OpenVaultTest;

class ReminderStoreTest : public OpenVaultTest {
protected:
    void SetUp() override {
        OpenVaultTest::SetUp();
        ReminderStore::registerSealedFolder();
        EncryptedRepo::setCurrent(repo);
    }
    void TearDown() override {
        VaultRotation::setRotationStepHook({});
        EncryptedRepo::setCurrent(nullptr);
        OpenVaultTest::TearDown();
    }

    static StandaloneReminder reminder(const QString& id) {
        StandaloneReminder r;
        r.id = id;
        r.title = QStringLiteral("Call ") + id;
        r.startMs = 1'900'000'000'000;
        r.createdMs = r.updatedMs = 1'800'000'000'000;
        return r;
    }

    QStringList loadedIds(const QString& password) {
        repo = open(password);
        EncryptedRepo::setCurrent(repo);
        ReminderStore again;
        runSync(again.init(root, true));
        QStringList ids;
        for (const StandaloneReminder& r : again.listAll()) ids << r.id;
        ids.sort();
        return ids;
    }
};

TEST_F(ReminderStoreTest, RemindersOpenAfterAPasswordChangeAlsoOneSavedWhileItRan) {
    ReminderStore store;
    runSync(store.init(root, true));
    runSync(store.create(reminder(QStringLiteral("before"))));
    std::optional<QCoro::Task<StandaloneReminder>> during;
    // Asked for once the change has listed what it re-seals.
    VaultRotation::setRotationStepHook([&](const QString& step) {
        if (step == QLatin1String("journal_open") && !during) during.emplace(store.create(reminder(QStringLiteral("during"))));
    });
    runSync(repo->rotation().changeMasterPassword(QStringLiteral("pw"), QStringLiteral("new pw")));
    ASSERT_TRUE(during);
    EXPECT_EQ(runSync(std::move(*during)).id, QStringLiteral("during"));

    EXPECT_EQ(loadedIds(QStringLiteral("new pw")), (QStringList{QStringLiteral("before"), QStringLiteral("during")}));
    EXPECT_FALSE(exists(QStringLiteral("reminders/corrupted"))) << "none moved aside";
}

}  // namespace reminder_store_test
