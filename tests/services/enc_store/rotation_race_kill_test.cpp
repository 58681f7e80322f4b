// A password change and index saves running at once, the process killed at
// random moments: afterwards the vault opens with one of the two passwords,
// not with the other, and every note still reads.
#include "services/enc_store/rotation_fixture.h"
#include "support/helpers.h"

#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QThread>

using namespace vault_test;

class RotationRaceKillTest : public VaultTest {};

TEST_F(RotationRaceKillTest, KilledWhileChangingAndSavingTheVaultOpensWithOnePassword) {
    QStringList ids;
    {
        auto repo = open(kOldPassword);
        for (const char* title : {"alpha", "beta", "gamma"}) {
            ids << runSync(repo->createNote(QStringLiteral("note"), {}, QString::fromLatin1(title))).id;
        }
    }
    QRandomGenerator rng(4321);
    QString current = kOldPassword;
    int changesSeen = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        QProcess child;
        const QString other = current == kOldPassword ? kNewPassword : kOldPassword;
        child.start(helperPath(QStringLiteral("rotation_race_helper")),
                    {root, current, other, QString::number(kTestIterations)});
        ASSERT_TRUE(child.waitForStarted(5000));
        ASSERT_TRUE(child.waitForReadyRead(20000)) << child.readAllStandardError().constData();
        QThread::msleep(rng.bounded(400));
        child.kill();
        child.waitForFinished(5000);
        const QByteArray out = child.readAllStandardOutput();
        changesSeen += static_cast<int>(out.count("changed"));
        const QByteArray err = child.readAllStandardError();
        ASSERT_FALSE(err.contains("failed")) << out.constData() << err.constData();

        // A fresh device: the child's keychain is gone.
        auto fresh = std::make_unique<MemoryKeychain>();
        keychain = fresh.get();
        Keychain::setInstance(std::move(fresh));
        vaultKeychain = std::make_unique<VaultKeychain>(keychain);

        std::shared_ptr<EncryptedRepo> repo;
        QString opened;
        for (const QString& candidate : {kOldPassword, kNewPassword}) {
            answerNext(candidate);
            auto attempt = makeRepo();
            try {
                runSync(attempt->init(root));
                ASSERT_TRUE(opened.isEmpty()) << "both passwords open the vault";
                opened = candidate;
                repo = attempt;
            } catch (const StateError&) {
            }
        }
        ASSERT_FALSE(opened.isEmpty()) << "neither password opens the vault";
        EXPECT_FALSE(runSync(repo->verifyVaultPassword(opened == kOldPassword ? kNewPassword : kOldPassword)));
        EXPECT_EQ(repo->recordCount(), 3);
        for (const QString& id : ids) EXPECT_TRUE(runSync(repo->readPrimaryJson(id)).has_value());
        repo.reset();
        current = opened;
    }
    EXPECT_GT(changesSeen, 0) << "no change ever completed: the kills came too early to race";
}
