#include "foundation/crypto/recovery_key.h"
#include "services/enc_store/vault_fixture.h"
#include "services/enc_store/vault_recovery_key.h"
#include "support/coro.h"
#include "utils/bilingual.h"
#include "widgets/dialogs/recovery_key_input_dialog.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QPromise>
#include <QtTest/QSignalSpy>

using namespace std::chrono_literals;
using namespace vault_test;

namespace {

// Spins the event loop until `done` holds or a few seconds have passed.
template <typename F>
bool spinUntil(F done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000)) return QStringLiteral("<timeout>");
    if (p.exitCode() != 0) return QStringLiteral("<failed> ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// A vault with a recovery key, a throttle over a file of the test, and a
// dialog whose nested dialogs the test answers.
class RecoveryDialogTest : public VaultTest {
protected:
    void SetUp() override {
        VaultTest::SetUp();
        repo = open(QStringLiteral("old password"));
        key = runSync(repo->recoveryKey().setupRecoveryKey());
        throttleFile = QDir(tmp.path()).filePath(QStringLiteral("unlock_throttle.json"));
        throttle = std::make_unique<UnlockThrottle>(throttleFile, clock);
    }

    std::unique_ptr<RecoveryKeyInputDialogState> makeDialog() {
        RecoveryKeyInputDeps deps;
        deps.repo = [this](QString path) -> QCoro::Task<std::shared_ptr<EncryptedRepo>> {
            openedPaths << path;
            std::shared_ptr<EncryptedRepo> same = repo;  // co_return moves from a member
            co_return same;
        };
        deps.throttle = throttle.get();
        deps.timers = timers;
        deps.askNewPassword = [this]() -> QCoro::Task<MasterPasswordResult> {
            ++passwordPrompts;
            co_return MasterPasswordResult(newPassword);
        };
        deps.showNewKey = [this](QString shown) -> QCoro::Task<bool> {
            shownKeys << shown;
            if (newKeyDialogFails) throw StateError(QStringLiteral("no window to show it in"));
            auto promise = std::make_shared<QPromise<bool>>();
            promise->start();
            newKeyDialog = promise;
            QFuture<bool> f = promise->future();
            const bool ok = co_await f;
            co_return ok;
        };
        auto d = std::make_unique<RecoveryKeyInputDialogState>(root, deps);
        EXPECT_TRUE(spinUntil([&] { return d->throttleLoaded(); }));
        return d;
    }

    int storedFailCount() const {
        if (!QFileInfo::exists(throttleFile)) return 0;
        const QString hash = UnlockThrottle::hashKey(RecoveryKeyInputDialogState::throttleKey(root));
        const QString out = run(QStringLiteral("jq"), {QStringLiteral("-r"),
                                                       QStringLiteral(".[\"%1\"].failCount // 0").arg(hash),
                                                       throttleFile});
        bool ok = false;
        const int n = out.toInt(&ok);
        return ok ? n : -1;
    }

    bool opensWith(const QString& password) {
        try {
            open(password);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    std::shared_ptr<EncryptedRepo> repo;
    QString key;
    QString throttleFile;
    std::unique_ptr<UnlockThrottle> throttle;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>(clock);
    MasterPasswordResult newPassword{QStringLiteral("  new password "), false, QStringLiteral("new hint")};
    int passwordPrompts = 0;
    QStringList shownKeys;
    QStringList openedPaths;
    bool newKeyDialogFails = false;
    std::shared_ptr<QPromise<bool>> newKeyDialog;
};

}  // namespace

TEST(RecoveryKeyInput, ThrottleKeyMatchesHashlib) {
    // Each UTF-16 unit goes into the digest as its low byte.
    const char* script =
        "import hashlib,sys\n"
        "s=('recovery:'+sys.argv[1]).encode('utf-16-le')\n"
        "print(hashlib.sha256(s[0::2]).hexdigest())\n";
    for (const QString& path : {QStringLiteral("/home/me/Notes/Work"), QString::fromUtf8("/home/用户/笔记库 😀/Ärger")}) {
        const QString oracle = run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
        EXPECT_EQ(RecoveryKeyInputDialogState::throttleKey(path), oracle) << path.toStdString();
    }
    EXPECT_NE(RecoveryKeyInputDialogState::throttleKey(QStringLiteral("/a")), RecoveryKeyInputDialogState::throttleKey(QStringLiteral("/b")));
}

TEST_F(RecoveryDialogTest, KeyFormsThatPassAndFail) {
    auto d = makeDialog();
    QString spaced = key;
    spaced.replace(QLatin1Char('-'), QLatin1Char(' '));
    QString broken = key;
    broken.replace(QLatin1Char('-'), QStringLiteral("\n"));
    QString bare = key;
    bare.remove(QLatin1Char('-'));
    struct {
        QString text;
        bool valid;
        bool checksumLine;
    } cases[] = {
        {key, true, true},
        {spaced, true, true},
        {broken, true, true},
        {bare, true, true},
        {QStringLiteral("  ") + key + QStringLiteral("\n"), true, true},
        {key.toLower(), false, true},
        {QString(), false, false},
        {QStringLiteral(" - -\n -"), false, false},
    };
    for (const auto& c : cases) {
        d->setKeyText(c.text);
        EXPECT_EQ(d->isValid(), c.valid) << c.text.toStdString();
        EXPECT_EQ(d->showChecksum(), c.checksumLine) << c.text.toStdString();
        EXPECT_EQ(d->primaryEnabled(), c.valid) << c.text.toStdString();
    }
    d->setKeyText(key.toLower());
    d->verify();
    EXPECT_FALSE(d->verifying()) << "an invalid key is never tried";
}

TEST_F(RecoveryDialogTest, WrongKeysAreCountedPersistedAndRestored) {
    auto d = makeDialog();
    // A key of another vault passes its checksum but opens nothing.
    const QString other = RecoveryKey::encode(RecoveryKey::generate());
    for (int n = 1; n <= 5; ++n) {
        d->setKeyText(other + (n % 2 ? QStringLiteral(" ") : QString()));
        d->verify();
        ASSERT_TRUE(spinUntil([&] { return !d->verifying(); }));
        EXPECT_EQ(d->failedAttempts(), n);
        EXPECT_EQ(d->error(), QStringLiteral("Incorrect password. Please try again."));
        EXPECT_EQ(d->showInputHelp(), n >= 3);
        EXPECT_EQ(d->cooldownSeconds(), n == 5 ? 5 : 0);
        EXPECT_EQ(storedFailCount(), n);
    }
    EXPECT_EQ(d->primaryLabel(), QStringLiteral("Please wait 5 seconds"));
    EXPECT_FALSE(d->primaryEnabled());
    d.reset();

    // Reopened 2.5 s later: the count and the rest of the lockout come back.
    timers->advance(2500ms);
    auto again = makeDialog();
    EXPECT_EQ(again->failedAttempts(), 5);
    EXPECT_TRUE(again->showInputHelp());
    EXPECT_EQ(again->cooldownSeconds(), 2);
    timers->advance(2s);
    EXPECT_EQ(again->cooldownSeconds(), 0);
    again->setKeyText(other);
    again->verify();
    ASSERT_TRUE(spinUntil([&] { return !again->verifying(); }));
    EXPECT_EQ(again->failedAttempts(), 6);
    EXPECT_EQ(again->cooldownSeconds(), 5);
    EXPECT_EQ(storedFailCount(), 6);
    EXPECT_TRUE(opensWith(QStringLiteral("old password"))) << "wrong keys change nothing";
}

TEST_F(RecoveryDialogTest, ACancelledNewPasswordKeepsTheKeyAndTheVault) {
    auto d = makeDialog();
    runSync(throttle->recordFail(RecoveryKeyInputDialogState::throttleKey(root)));
    newPassword = MasterPasswordResult::cancelled();
    d->setKeyText(key);
    d->verify();
    ASSERT_TRUE(spinUntil([&] { return !d->verifying(); }));
    EXPECT_EQ(passwordPrompts, 1);
    EXPECT_TRUE(d->isOpen());
    EXPECT_EQ(d->keyText(), key);
    EXPECT_EQ(d->error(), QString());
    EXPECT_EQ(d->failedAttempts(), 0) << "a right key is no failure";
    EXPECT_EQ(storedFailCount(), 0) << "the stored record is cleared by the right key";
    EXPECT_TRUE(shownKeys.isEmpty());
    EXPECT_TRUE(opensWith(QStringLiteral("old password")));
    d->cancel();
    EXPECT_FALSE(d->result());
}

TEST_F(RecoveryDialogTest, ARightKeyReKeysTheVaultAndAnswersAfterTheNewKeyWasShown) {
    auto d = makeDialog();
    QSignalSpy closed(d.get(), &DialogController::closed);
    d->setKeyText(key);
    d->verify();
    ASSERT_TRUE(spinUntil([&] { return newKeyDialog != nullptr; }));
    ASSERT_EQ(shownKeys.size(), 1);
    EXPECT_TRUE(RecoveryKey::isValid(shownKeys.front()));
    EXPECT_NE(shownKeys.front(), key);
    EXPECT_TRUE(d->isOpen()) << "still open while the new key is shown";
    EXPECT_EQ(closed.count(), 0);

    newKeyDialog->addResult(true);
    newKeyDialog->finish();
    ASSERT_TRUE(spinUntil([&] { return !d->isOpen(); }));
    EXPECT_TRUE(d->result());
    EXPECT_EQ(d->keyText(), QString()) << "the field is cleared on close";
    EXPECT_EQ(openedPaths, QStringList{root}) << "the repository of the vault the dialog names";

    // The typed blanks around the new password are not part of it.
    EXPECT_TRUE(opensWith(QStringLiteral("new password")));
    EXPECT_FALSE(opensWith(QStringLiteral("old password")));
    auto reopened = open(QStringLiteral("new password"));
    EXPECT_EQ(reopened->hint(), QStringLiteral("new hint"));
    EXPECT_EQ(runSync(reopened->recoveryKey().unwrapMkWithRecoveryKey(key)), std::nullopt) << "the old key is gone";
    EXPECT_TRUE(runSync(reopened->recoveryKey().unwrapMkWithRecoveryKey(shownKeys.front())).has_value());
    EXPECT_TRUE(reopened->recoveryKeyConfirmed()) << "its OK keeps the new key";
}

TEST_F(RecoveryDialogTest, AFailureAfterTheReKeySaysSoAndAnswersTrue) {
    newKeyDialogFails = true;
    auto d = makeDialog();
    d->setKeyText(key);
    d->verify();
    ASSERT_TRUE(spinUntil([&] { return !d->verifying(); }));
    EXPECT_TRUE(d->isOpen());
    EXPECT_TRUE(d->passwordChanged());
    EXPECT_EQ(d->error(), QString());
    EXPECT_TRUE(d->changedNotice().contains(QStringLiteral("vault password has been changed"))) << d->changedNotice().toStdString();
    EXPECT_TRUE(d->changedNotice().contains(QStringLiteral("no new recovery key")));
    EXPECT_TRUE(d->changedNotice().contains(QStringLiteral("no window to show it in")));
    EXPECT_TRUE(d->changedNotice().contains(QStringLiteral("settings")));
    EXPECT_EQ(d->primaryLabel(), QStringLiteral("OK"));
    EXPECT_TRUE(d->primaryEnabled());
    EXPECT_TRUE(d->result()) << "even if torn down now, the caller must reopen the vault";
    d->primaryPressed();
    EXPECT_FALSE(d->isOpen());
    EXPECT_TRUE(d->result());
    EXPECT_TRUE(opensWith(QStringLiteral("new password")));
}

TEST_F(RecoveryDialogTest, ARepositoryErrorIsShownAndNotCounted) {
    RecoveryKeyInputDeps deps;
    deps.repo = [](QString) -> QCoro::Task<std::shared_ptr<EncryptedRepo>> {
        throw StateError(QStringLiteral("Repository not initialised"));
        co_return std::shared_ptr<EncryptedRepo>();
    };
    deps.throttle = throttle.get();
    deps.timers = timers;
    RecoveryKeyInputDialogState d(root, deps);
    ASSERT_TRUE(spinUntil([&] { return d.throttleLoaded(); }));
    d.setKeyText(key);
    d.verify();
    ASSERT_TRUE(spinUntil([&] { return !d.verifying(); }));
    EXPECT_EQ(d.error(), QStringLiteral("Repository not initialised"));
    EXPECT_EQ(d.failedAttempts(), 0);
    EXPECT_EQ(storedFailCount(), 0);
}
