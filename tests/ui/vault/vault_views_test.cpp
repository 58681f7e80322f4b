#include "core/vault/vault_folder_checks.h"
#include "platform/folder_picker.h"
#include "platform/keychain.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_recovery_key.h"
#include "ui/vault/vault_onboarding.h"
#include "widgets/dialogs/master_password_dialog.h"
#include "widgets/dialogs/recovery_key_setup_dialog.h"
#include "widgets/dialogs/dialog_view_fixture.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QAccessible>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>

namespace {

QString makeVault(const QTemporaryDir& tmp, const QString& rel, const QByteArray& label = {}) {
    const QString root = QDir(tmp.path()).filePath(rel);
    QDir().mkpath(root + QStringLiteral("/notes"));
    if (!label.isEmpty()) {
        QDir().mkpath(root + QStringLiteral("/.sync"));
        QFile f(root + QStringLiteral("/.sync/vault.label"));
        f.open(QIODevice::WriteOnly);
        f.write(label);
    }
    return root;
}

}  // namespace

class VaultViewTest : public DialogViewTest {
protected:
    void SetUp() override {
        DialogViewTest::SetUp();
        auto p = std::make_unique<MemoryFolderPicker>();
        picker = p.get();
        FolderPicker::setInstance(std::move(p));
    }
    void TearDown() override {
        FolderPicker::setInstance(nullptr);
        DialogViewTest::TearDown();
    }

    // The welcome screen as the full-screen gate hosts it: compact, at most
    // 480 wide under the host's own brand header.
    VaultWelcomeScreenState* showWelcome(int width, int height, bool dark, bool compact) {
        openWindow(width, height, dark);
        welcome = new VaultWelcomeScreenState;
        welcome->setCompact(compact);
        QQmlComponent component(&engine_);
        component.setData(QByteArrayLiteral(R"(
import QtQuick
import Tessik
Item {
    anchors.fill: parent
    required property VaultWelcomeScreenState welcomeState
    Flickable {
        anchors.fill: parent
        contentHeight: box.height + 48
        Item {
            id: box
            width: Math.min(480, parent.width - 32)
            height: childrenRect.height
            x: (parent.width - width) / 2
            y: 24
            VaultWelcomeScreen {
                objectName: "welcomeView"
                width: parent.width
                height: parent.parent.parent.height - 48
                welcome: welcomeState
            }
        }
    }
}
)"),
                          QUrl(QStringLiteral("qrc:/test/Welcome.qml")));
        QObject* made = component.createWithInitialProperties({{QStringLiteral("welcomeState"), QVariant::fromValue(welcome)}});
        EXPECT_TRUE(made) << component.errorString().toStdString();
        auto* item = qobject_cast<QQuickItem*>(made);
        item->setParentItem(page());
        item->setParent(page());
        welcome->setParent(item);  // goes with its view
        settle(100);
        return welcome;
    }

    MemoryFolderPicker* picker = nullptr;
    VaultWelcomeScreenState* welcome = nullptr;
};

TEST_F(VaultViewTest, WelcomeLayoutsInBothThemesAndWidths) {
    QTemporaryDir tmp;
    const QString work = makeVault(tmp, QStringLiteral("Work"), "Work Journal");
    const QString diary = makeVault(tmp, QStringLiteral("Diary"));
    for (bool dark : {false, true}) {
        for (int width : {400, 1000}) {
            for (bool firstRun : {true, false}) {
                const QString what = QStringLiteral("%1 %2 %3").arg(dark ? "dark" : "light").arg(width).arg(firstRun ? "first-run" : "recent");
                VaultWelcomeScreenState* s = showWelcome(width, 720, dark, false);
                s->setVaultsRoot(tmp.path());
                s->setRecentVaults(firstRun ? QStringList{QStringLiteral(" ")} : QStringList{work, QStringLiteral(""), diary});
                s->setExampleAvailable(!firstRun);
                settle(60);
                EXPECT_EQ(shownItem(find(QStringLiteral("pillars"))), firstRun) << what.toStdString();
                EXPECT_EQ(shownItem(find(QStringLiteral("getStartedButton"))), firstRun);
                EXPECT_EQ(shownItem(find(QStringLiteral("recentCard"))), !firstRun);
                EXPECT_EQ(shownItem(find(QStringLiteral("exampleButton"))), !firstRun);
                EXPECT_FALSE(shownItem(find(QStringLiteral("cloudButton")))) << "no cloud until sync is built";
                EXPECT_FALSE(shownItem(find(QStringLiteral("sandboxNote"))));
                EXPECT_TRUE(shownItem(find(QStringLiteral("welcomeHeader"))));
                if (!firstRun) {
                    QQuickItem* badge = find(QStringLiteral("recentBadge"));
                    ASSERT_TRUE(badge);
                    EXPECT_EQ(badge->childItems().first()->property("text").toString(), QStringLiteral("2"));
                    QQuickItem* first = find(QStringLiteral("recentVault0"));
                    ASSERT_TRUE(first);
                    EXPECT_EQ(findItem(first, QStringLiteral("recentLabel"))->property("text").toString(),
                              QStringLiteral("Work Journal"));
                }
                keep(grab(), QStringLiteral("welcome_%1_%2_%3").arg(firstRun ? "first_run" : "recent").arg(dark ? "dark" : "light").arg(width));
            }
        }
    }
}

TEST_F(VaultViewTest, CompactWelcomeLeavesTheTitleToTheHost) {
    VaultWelcomeScreenState* s = showWelcome(1000, 720, false, true);
    s->setRecentVaults({});
    settle(60);
    EXPECT_FALSE(shownItem(find(QStringLiteral("welcomeHeader"))));
}

TEST_F(VaultViewTest, WelcomeButtonsAreAnnouncedAsButtons) {
    showWelcome(1000, 720, false, false)->setRecentVaults({});
    settle(60);
    for (const char* name : {"getStartedButton", "openExistingButton", "firstRunCloudButton"}) {
        SCOPED_TRACE(name);
        QQuickItem* button = find(QString::fromLatin1(name));
        ASSERT_TRUE(button);
        QAccessibleInterface* announced = QAccessible::queryAccessibleInterface(button);
        ASSERT_TRUE(announced);
        EXPECT_EQ(announced->role(), QAccessible::Button);
        EXPECT_EQ(announced->text(QAccessible::Name), button->property("text").toString());
    }
}

TEST_F(VaultViewTest, WelcomeButtonsReachTheOwner) {
    QTemporaryDir tmp;
    const QString work = makeVault(tmp, QStringLiteral("Work"));
    VaultWelcomeScreenState* s = showWelcome(1000, 720, false, false);
    s->setVaultsRoot(tmp.path());
    s->setRecentVaults({work});
    settle(60);
    QStringList asked;
    QObject::connect(s, &VaultWelcomeScreenState::openRecentRequested, [&](const QString& p) { asked << p; });
    QObject::connect(s, &VaultWelcomeScreenState::openOtherRequested, [&] { asked << QStringLiteral("other"); });
    QObject::connect(s, &VaultWelcomeScreenState::createRequested,
                     [&](const QString& n, const QString& p) { asked << n + QStringLiteral(" @ ") + p; });
    click(find(QStringLiteral("recentVault0")));
    click(find(QStringLiteral("openOtherButton")));
    EXPECT_EQ(asked, (QStringList{work, QStringLiteral("other")}));

    // The create dialog over the welcome screen, through to its answer.
    click(find(QStringLiteral("createNewButton")));
    shown();
    auto* d = top<CreateVaultDialogState>();
    ASSERT_TRUE(d);
    EXPECT_TRUE(find(QStringLiteral("nameFieldInput"))->hasActiveFocus());
    type(QStringLiteral("a/b:c"));
    EXPECT_EQ(d->path(), tmp.path() + QStringLiteral("/a_b_c"));
    key(Qt::Key_Return);
    EXPECT_TRUE(goneSoon(QStringLiteral("createVaultDialog")));
    EXPECT_EQ(asked.last(), QStringLiteral("a/b:c @ ") + tmp.path() + QStringLiteral("/a_b_c"));
}

TEST_F(VaultViewTest, CreateDialogInBothThemesAndWidths) {
    QTemporaryDir tmp;
    makeVault(tmp, QStringLiteral("Old"), "Old Notes");
    for (bool dark : {false, true}) {
        for (int width : {420, 900}) {
            openWindow(width, 720, dark);
            auto task = showCreateVaultDialog(page(), tmp.path());
            shown();
            auto* d = top<CreateVaultDialogState>();
            ASSERT_TRUE(d);
            EXPECT_EQ(find(QStringLiteral("dialogFrost"))->isVisible(), width >= 600);
            EXPECT_TRUE(insideWindow(find(QStringLiteral("dialogPanel"))));
            // Both messages on one submit, shown under their fields.
            d->typePath(QString());
            click(find(QStringLiteral("createButton")));
            EXPECT_EQ(find(QStringLiteral("nameField"))->property("errorText").toString(),
                      QStringLiteral("Please enter vault name"));
            EXPECT_EQ(find(QStringLiteral("pathField"))->property("errorText").toString(),
                      QStringLiteral("Please enter storage directory"));
            d->typePath(tmp.path() + QStringLiteral("/Old/inside"));
            settle(30);
            EXPECT_EQ(find(QStringLiteral("pathField"))->property("suffixIcon").toString(), QStringLiteral("error"));
            EXPECT_TRUE(find(QStringLiteral("statusText"))->property("text").toString().contains(QStringLiteral("Old Notes")));
            keep(grab(), QStringLiteral("create_vault_%1_%2").arg(dark ? "dark" : "light").arg(width));
            // Typed by hand, then browsed: the field shows the chosen folder itself.
            find(QStringLiteral("pathFieldInput"))->forceActiveFocus();
            type(QStringLiteral("x"));
            EXPECT_TRUE(d->pathEdited());
            picker->answer(tmp.path() + QStringLiteral("/Fresh"));
            click(find(QStringLiteral("browseButton")));
            EXPECT_EQ(d->path(), tmp.path() + QStringLiteral("/Fresh"));
            EXPECT_EQ(find(QStringLiteral("pathFieldInput"))->property("text").toString(), tmp.path() + QStringLiteral("/Fresh"));
            EXPECT_EQ(find(QStringLiteral("pathField"))->property("suffixIcon").toString(), QStringLiteral("check_circle"));
            click(find(QStringLiteral("cancelButton")));
            EXPECT_EQ(runSync(std::move(task)), std::nullopt);
        }
    }
}

TEST_F(VaultViewTest, OpenDialogStatusFollowsEachKeystroke) {
    QTemporaryDir tmp;
    const QString work = makeVault(tmp, QStringLiteral("W"), "Work Journal");
    for (bool dark : {false, true}) {
        for (int width : {420, 900}) {
            openWindow(width, 720, dark);
            bool cloudAsked = false;
            auto task = showOpenVaultDialog(page(), tmp.path(), [&] { cloudAsked = true; }, {work});
            shown();
            QQuickItem* status = find(QStringLiteral("statusText"));
            EXPECT_EQ(status->property("text").toString(), QStringLiteral("This directory is not a vault"));
            EXPECT_TRUE(shownItem(find(QStringLiteral("recentBox"))));
            EXPECT_EQ(shownItem(find(QStringLiteral("cloudButton"))), width >= 600);
            EXPECT_EQ(shownItem(find(QStringLiteral("cloudButtonNarrow"))), width < 600);
            keep(grab(), QStringLiteral("open_vault_%1_%2").arg(dark ? "dark" : "light").arg(width));
            type(QStringLiteral("/W"));
            EXPECT_EQ(status->property("text").toString(), QStringLiteral("Directory exists, will open as vault"));
            type(QStringLiteral("/notes"));
            EXPECT_EQ(status->property("text").toString(),
                      QStringLiteral("This is not a vault root. You may want to open \"Work Journal\""));
            click(find(QStringLiteral("openButton")));
            EXPECT_TRUE(shownItem(find(QStringLiteral("snackBar"))));
            click(find(QString::fromLatin1(width >= 600 ? "cloudButton" : "cloudButtonNarrow")));
            EXPECT_EQ(runSync(std::move(task)), std::nullopt);
            EXPECT_TRUE(cloudAsked);
            ASSERT_TRUE(goneSoon(QStringLiteral("openVaultDialog")));
        }
    }
}

TEST_F(VaultViewTest, OpenDialogRecentRowsAndOutsideTaps) {
    QTemporaryDir tmp;
    const QString work = makeVault(tmp, QStringLiteral("W"));
    openWindow(900, 720);
    auto task = showOpenVaultDialog(page(), tmp.path(), {}, {});
    shown();
    EXPECT_FALSE(shownItem(find(QStringLiteral("recentBox")))) << "no box without recent vaults";
    EXPECT_FALSE(shownItem(find(QStringLiteral("cloudButton"))));
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(runSync(std::move(task)), std::nullopt) << "a tap outside closes it";
    ASSERT_TRUE(goneSoon(QStringLiteral("openVaultDialog")));

    auto again = showOpenVaultDialog(page(), tmp.path(), {}, {work});
    shown();
    QQuickItem* row = find(QStringLiteral("recentRow0"));
    ASSERT_TRUE(row);
    QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier, itemPoint(row, 30, 20));
    EXPECT_EQ(runSync(std::move(again)), work);
}

TEST_F(VaultViewTest, EscapeMeantForAChooserOverTheDialogLeavesItOpen) {
    QTemporaryDir tmp;
    openWindow(900, 720);
    auto task = showCreateVaultDialog(page(), tmp.path());
    shown();
    // A folder chooser opened from the dialog has the keyboard.
    page()->forceActiveFocus();
    key(Qt::Key_Escape);
    ASSERT_TRUE(top<CreateVaultDialogState>());
    EXPECT_TRUE(top<CreateVaultDialogState>()->isOpen());
    find(QStringLiteral("nameFieldInput"))->forceActiveFocus();
    key(Qt::Key_Escape);
    EXPECT_EQ(runSync(std::move(task)), std::nullopt);
}

// A new user's first minutes: the welcome screen, a vault named and placed,
// its password typed twice with a hint, the first recovery key kept. The
// vault then opens with that password and carries its name.
TEST_F(VaultViewTest, ANewUserCreatesAVaultFromTheWelcomeScreen) {
    Keychain::setInstance(std::make_unique<MemoryKeychain>());
    QTemporaryDir tmp;
    VaultWelcomeScreenState* s = showWelcome(1000, 720, false, true);
    s->setVaultsRoot(tmp.path());
    settle(60);
    std::optional<CreateVaultResult> chosen;
    QObject::connect(s, &VaultWelcomeScreenState::createRequested,
                     [&](const QString& n, const QString& p) { chosen = CreateVaultResult{n, p}; });
    click(find(QStringLiteral("getStartedButton")));
    shown();
    type(QStringLiteral("Journal"));
    keep(grab(), QStringLiteral("first_run_create_vault"));
    key(Qt::Key_Return);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->path, tmp.path() + QStringLiteral("/Journal"));
    ASSERT_TRUE(goneSoon(QStringLiteral("createVaultDialog")));

    // What the home page does with it.
    ASSERT_TRUE(QDir().mkpath(chosen->path));
    auto ask = showMasterPasswordDialog(page(), MasterPasswordMode::create);
    shown();
    type(QStringLiteral("Blue Sky 42"));
    key(Qt::Key_Return);
    type(QStringLiteral("Blue Sky 42"));
    key(Qt::Key_Tab);
    type(QStringLiteral("the sky"));
    key(Qt::Key_Return);
    const MasterPasswordResult password = runSync(std::move(ask));
    ASSERT_TRUE(password.isSuccess());
    EncryptedRepo::Options options;
    options.newVaultIterations = 1000;
    options.recoveryIterations = 1000;
    options.notePasswordIterations = 1000;
    const QString typed = *password.password;
    auto repo = EncryptedRepo::create(
        [typed](QString) -> QCoro::Task<std::optional<QString>> { co_return QString(typed); }, {}, options);
    runSync(repo->init(chosen->path));
    runSync(repo->setVaultPasswordHint(password.hint));
    QDir().mkpath(chosen->path + QStringLiteral("/.sync"));
    QFile label(chosen->path + QStringLiteral("/.sync/vault.label"));
    ASSERT_TRUE(label.open(QIODevice::WriteOnly));
    label.write(chosen->name.toUtf8());
    label.close();
    const QString key = runSync(repo->recoveryKey().setupRecoveryKey());
    auto keep = showRecoveryKeySetupDialog(page(), key);
    shown();
    click(find(QStringLiteral("confirmRow")));
    click(find(QStringLiteral("okButton")));
    EXPECT_TRUE(runSync(std::move(keep)));
    repo.reset();

    auto reopened = EncryptedRepo::create(
        [](QString) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("Blue Sky 42"); }, {}, options);
    runSync(reopened->init(chosen->path));
    EXPECT_TRUE(reopened->isUnlocked());
    EXPECT_EQ(reopened->hint(), QStringLiteral("the sky"));
    EXPECT_EQ(readVaultLabel(chosen->path), QStringLiteral("Journal"));
    EXPECT_TRUE(isVaultRoot(chosen->path));
    // The welcome screen of the next start lists it under its name.
    s->setRecentVaults({chosen->path});
    EXPECT_EQ(s->entries().first().toMap().value(QStringLiteral("label")).toString(), QStringLiteral("Journal"));
}
