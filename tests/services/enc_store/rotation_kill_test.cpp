// A password change killed at each of its steps: afterwards the vault opens
// with exactly one of the two passwords and everything in it still reads.
#include "services/enc_store/rotation_fixture.h"
#include "services/enc_store/vault_recovery_key.h"
#include "support/helpers.h"

#include <QtCore/QProcess>

using namespace vault_test;

namespace {

struct KillCase {
    const char* step;  // empty: the change is left to finish
    bool newPasswordWins;
};

void copyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        writeBytes(QDir(to).filePath(QDir(from).relativeFilePath(p)), readBytes(p));
    }
}

}  // namespace

class RotationKillTest : public VaultTest {};

TEST_F(RotationKillTest, EveryStepOfTheJournalLeavesOneWorkingPassword) {
    ScopedMkSealedLocation reminders(kReminderLocation);
    VaultContent content;
    {
        auto repo = open(kOldPassword);
        content = populate(*repo, root);
    }
    const QString templ = root;
    const KillCase cases[] = {
        {"prepared", false},     {"journal_copies", false}, {"journal_open", false},
        {"vault_dek", false},    {"decoration_blob", false}, {"sealed_value", false},
        {"mk_written", false},   {"index_saved", false},    {"journal_closed", true},
        {"", true},
    };
    for (const KillCase& c : cases) {
        SCOPED_TRACE(c.step);
        root = QDir(tmp.path()).filePath(QStringLiteral("case_") + QString::fromLatin1(c.step));
        copyTree(templ, root);

        QProcess child;
        child.start(helperPath(QStringLiteral("rotation_kill_helper")),
                    {root, kOldPassword, kNewPassword, QString::number(kTestIterations), QString::fromLatin1(c.step)});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QByteArray out = child.readAllStandardOutput();
        if (*c.step) {
            // Killed at the step, so the step was reached.
            EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << out.constData();
            EXPECT_TRUE(out.contains(QByteArray("step ") + c.step)) << out.constData();
        } else {
            EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().constData();
        }

        // A fresh device state: the keychain of the child is gone.
        auto fresh = std::make_unique<MemoryKeychain>();
        keychain = fresh.get();
        Keychain::setInstance(std::move(fresh));
        vaultKeychain = std::make_unique<VaultKeychain>(keychain);

        const QString winner = c.newPasswordWins ? kNewPassword : kOldPassword;
        const QString loser = c.newPasswordWins ? kOldPassword : kNewPassword;
        answerNext(loser);
        auto refused = makeRepo();
        EXPECT_THROW(runSync(refused->init(root)), StateError);
        refused.reset();

        auto repo = open(winner);
        EXPECT_TRUE(runSync(repo->verifyVaultPassword(winner)));
        EXPECT_FALSE(runSync(repo->verifyVaultPassword(loser)));
        expectContent(*repo, content, root);
        if (c.newPasswordWins) {
            EXPECT_FALSE(repo->hasRecoveryKey()) << "the recovery key sealed the old master key";
        } else {
            const std::optional<SecureBytes> mk = runSync(repo->recoveryKey().unwrapMkWithRecoveryKey(content.recoveryKey));
            ASSERT_TRUE(mk.has_value());
            EXPECT_NO_THROW(crypto_core::decryptBytesWithDek(*mk, read(QStringLiteral("index.json.enc"))));
        }
    }
}
