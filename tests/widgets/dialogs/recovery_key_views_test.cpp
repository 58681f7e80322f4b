#include "foundation/crypto/recovery_key.h"
#include "platform/clipboard.h"
#include "services/enc_store/vault_fixture.h"
#include "services/enc_store/vault_recovery_key.h"
#include "widgets/dialogs/dialog_view_fixture.h"
#include "widgets/dialogs/master_password_dialog.h"
#include "widgets/dialogs/recovery_key_input_dialog.h"
#include "widgets/dialogs/recovery_key_setup_dialog.h"

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtQuick/QQuickWindow>

#include <atomic>

namespace {

// What Python's base58 makes of a shown key: the decoded length, or an error.
QString pythonDecodedLength(const QString& shown) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import base58,sys\nprint(len(base58.b58decode_check(sys.argv[1].replace('-',''))))"),
             shown});
    p.waitForFinished(30000);
    return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()).trimmed()
                             : QString::fromUtf8(p.readAllStandardError());
}

}  // namespace

TEST_F(DialogViewTest, SetupDialogShowsTheKeyThatBase58Decodes) {
    for (bool dark : {false, true}) {
        for (int width : {420, 900}) {
            for (bool mandatory : {false, true}) {
                openWindow(width, 700, dark);
                const QString key = RecoveryKey::encode(RecoveryKey::generate());
                auto task = showRecoveryKeySetupDialog(page(), key, mandatory);
                shown();
                const QString shownText = find(QStringLiteral("recoveryKeyText"))->property("text").toString();
                EXPECT_EQ(shownText, key);
                EXPECT_EQ(pythonDecodedLength(shownText), QStringLiteral("32"));
                EXPECT_EQ(shownItem(find(QStringLiteral("laterButton"))), !mandatory);
                EXPECT_EQ(find(QStringLiteral("dialogFrost"))->isVisible(), width >= 600);
                QQuickItem* panel = find(QStringLiteral("dialogPanel"));
                if (width < 600) {
                    EXPECT_EQ(panel->width(), width) << "fills the narrow window";
                    EXPECT_EQ(panel->height(), 700);
                } else {
                    EXPECT_LE(panel->width(), 480.5);
                }
                QQuickItem* ok = find(QStringLiteral("okButton"));
                EXPECT_FALSE(ok->isEnabled());
                keep(grab(), QStringLiteral("recovery_setup_%1_%2_%3")
                                 .arg(mandatory ? "mandatory" : "optional")
                                 .arg(dark ? "dark" : "light")
                                 .arg(width));
                // A tap outside changes nothing.
                QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
                click(find(QStringLiteral("confirmRow")));
                EXPECT_TRUE(ok->isEnabled());
                click(ok);
                EXPECT_TRUE(runSync(std::move(task)));
            }
        }
    }
}

TEST_F(DialogViewTest, SetupDialogCopyButtonTurnsIntoCopied) {
    Clipboard::setInstance(std::make_unique<MemoryClipboard>());
    openWindow(900, 700);
    const QString key = RecoveryKey::encode(RecoveryKey::generate());
    auto task = showRecoveryKeySetupDialog(page(), key);
    shown();
    QQuickItem* copy = find(QStringLiteral("copyButton"));
    EXPECT_EQ(copy->property("text").toString(), QStringLiteral("Copy to clipboard"));
    click(copy);
    EXPECT_EQ(Clipboard::instance().text(), key);
    EXPECT_EQ(copy->property("text").toString(), QStringLiteral("Copied (clipboard auto-clears in 30s)"));
    click(find(QStringLiteral("laterButton")));
    EXPECT_FALSE(runSync(std::move(task)));
    Clipboard::setInstance(nullptr);
}

TEST_F(DialogViewTest, RecoveryInputViewFollowsTheKey) {
    for (bool dark : {false, true}) {
        for (int width : {420, 900}) {
            openWindow(width, 700, dark);
            QTemporaryDir dir;
            UnlockThrottle throttle(dir.filePath(QStringLiteral("t.json")));
            RecoveryKeyInputDeps deps;
            deps.throttle = &throttle;
            auto task = showRecoveryKeyInputDialog(page(), QStringLiteral("/tmp/vault"), deps);
            shown();
            auto* d = top<RecoveryKeyInputDialogState>();
            ASSERT_TRUE(d);
            QQuickItem* field = find(QStringLiteral("recoveryKeyField"));
            ASSERT_TRUE(field);
            EXPECT_TRUE(field->hasActiveFocus());
            EXPECT_FALSE(shownItem(find(QStringLiteral("checksumLine"))));
            EXPECT_FALSE(find(QStringLiteral("verifyButton"))->isEnabled());
            const QString key = RecoveryKey::encode(RecoveryKey::generate());
            type(key.toLower());
            EXPECT_TRUE(shownItem(find(QStringLiteral("checksumLine"))));
            EXPECT_FALSE(d->isValid());
            EXPECT_FALSE(find(QStringLiteral("verifyButton"))->isEnabled());
            field->setProperty("text", key.left(25) + QStringLiteral("\n") + key.mid(25));
            settle(30);
            EXPECT_TRUE(d->isValid());
            EXPECT_TRUE(find(QStringLiteral("verifyButton"))->isEnabled());
            keep(grab(), QStringLiteral("recovery_input_%1_%2").arg(dark ? "dark" : "light").arg(width));
            if (width < 600) {
                EXPECT_EQ(find(QStringLiteral("dialogPanel"))->width(), width);
            }
            click(find(QStringLiteral("cancelButton")));
            EXPECT_FALSE(runSync(std::move(task)));
        }
    }
}

// A new user creates a vault: the password typed twice with a hint, then the
// first recovery key is shown. The vault then opens with that password.
TEST_F(DialogViewTest, CreatingAVaultPasswordAndItsRecoveryKey) {
    Keychain::setInstance(std::make_unique<MemoryKeychain>());
    openWindow(1000, 700);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("My Notes"));

    auto ask = showMasterPasswordDialog(page(), MasterPasswordMode::create);
    shown();
    type(QStringLiteral("correct horse 42"));
    key(Qt::Key_Return);
    type(QStringLiteral("correct horse 42"));
    key(Qt::Key_Tab);
    type(QStringLiteral("the stable"));
    click(find(QStringLiteral("confirmButton")));
    const MasterPasswordResult chosen = runSync(std::move(ask));
    ASSERT_TRUE(chosen.isSuccess());
    EXPECT_EQ(chosen.hint, QStringLiteral("the stable"));

    EncryptedRepo::Options options;
    options.newVaultIterations = 1000;
    options.recoveryIterations = 1000;
    options.notePasswordIterations = 1000;
    const QString password = *chosen.password;
    auto repo = EncryptedRepo::create([password](QString) -> QCoro::Task<std::optional<QString>> { co_return password; },
                                      {}, options);
    runSync(repo->init(folder));
    runSync(repo->setVaultPasswordHint(chosen.hint));
    const QString key = runSync(repo->recoveryKey().setupRecoveryKey());

    auto show = showRecoveryKeySetupDialog(page(), key);
    shown();
    EXPECT_EQ(find(QStringLiteral("recoveryKeyText"))->property("text").toString(), key);
    keep(grab(), QStringLiteral("first_run_recovery_key"));
    click(find(QStringLiteral("confirmRow")));
    click(find(QStringLiteral("okButton")));
    EXPECT_TRUE(runSync(std::move(show)));

    auto reopened = EncryptedRepo::create(
        [](QString) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("correct horse 42"); }, {}, options);
    runSync(reopened->init(folder));
    EXPECT_TRUE(reopened->isUnlocked());
    EXPECT_EQ(reopened->hint(), QStringLiteral("the stable"));
    EXPECT_TRUE(runSync(reopened->recoveryKey().unwrapMkWithRecoveryKey(key)).has_value());
}

// A right key asks for the new password in a dialog over the first one: the
// first one's button keeps its ring, drawn still while the user is awaited.
TEST_F(DialogViewTest, TheVerifyRingStandsWhileTheNewPasswordIsAsked) {
    openWindow(1000, 700);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Vault"));
    EncryptedRepo::Options options;
    options.newVaultIterations = 1000;
    options.recoveryIterations = 1000;
    options.notePasswordIterations = 1000;
    auto repo = EncryptedRepo::create([](QString) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("old one"); },
                                      {}, options);
    runSync(repo->init(folder));
    const QString recovery = runSync(repo->recoveryKey().setupRecoveryKey());
    UnlockThrottle throttle(dir.filePath(QStringLiteral("t.json")));
    RecoveryKeyInputDeps deps;
    deps.throttle = &throttle;
    deps.repo = [repo](QString) -> QCoro::Task<std::shared_ptr<EncryptedRepo>> {
        std::shared_ptr<EncryptedRepo> same = repo;
        co_return same;
    };
    auto task = showRecoveryKeyInputDialog(page(), folder, deps);
    shown();
    auto* recoveryDialog = top<RecoveryKeyInputDialogState>();
    ASSERT_TRUE(recoveryDialog);
    find(QStringLiteral("recoveryKeyField"))->setProperty("text", recovery);
    settle(30);
    click(find(QStringLiteral("verifyButton")));
    QElapsedTimer t;
    t.start();
    while (!top<MasterPasswordDialogState>() && t.elapsed() < 10000) settle(20);
    ASSERT_TRUE(top<MasterPasswordDialogState>()) << "the new password is asked";
    shown();
    keep(grab(), QStringLiteral("recovery_new_password_asked"));
    EXPECT_TRUE(recoveryDialog->verifying());
    EXPECT_TRUE(recoveryDialog->awaitingUser());

    auto frames = std::make_shared<std::atomic<int>>(0);
    QObject::connect(window(), &QQuickWindow::frameSwapped, window(), [frames] { ++*frames; }, Qt::DirectConnection);
    settle(1000);
    EXPECT_EQ(frames->load(), 0) << "nothing turns while the user is asked";

    key(Qt::Key_Escape);
    t.restart();
    while (recoveryDialog->verifying() && t.elapsed() < 5000) settle(20);
    EXPECT_FALSE(recoveryDialog->verifying()) << "a cancelled new password goes back to editing";
    EXPECT_FALSE(recoveryDialog->awaitingUser());
    click(find(QStringLiteral("cancelButton")));
    EXPECT_FALSE(runSync(std::move(task)));
}
