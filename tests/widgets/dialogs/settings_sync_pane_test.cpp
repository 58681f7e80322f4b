// The sync section without a window: the account key, the password saved to
// the keychain exactly as typed (never into the settings), the stored-password
// flag following the account, the checks before a test, a test against
// Apache's WebDAV, and trusting a self-signed server's certificate.
#include "widgets/dialogs/settings_dialog/sync_pane.h"

#include "support/apache_dav_server.h"
#include "core/sync/sync_keychain.h"
#include "platform/keychain.h"
#include "support/coro.h"
#include "utils/bilingual.h"
#include "utils/json.h"
#include "widgets/dialogs/settings_dialog/settings_dialog.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtNetwork/QSslCertificate>

namespace settings_sync_pane_test {

void spinUntil(const std::function<bool()>& done, int maxMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < maxMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class SyncPaneTest : public testing::Test {
protected:
    void SetUp() override {
        auto kc = std::make_unique<MemoryKeychain>();
        keychain = kc.get();
        Keychain::setInstance(std::move(kc));
        setInterfaceChinese(false);
    }
    SyncPaneState& open(AppSettings start) {
        SettingsDialogInputs in;
        in.settings = std::move(start);
        in.onChanged = [this](const AppSettings& s) { changes << s; };
        dialog = std::make_unique<SettingsDialogState>(std::move(in));
        settle();
        return *dialog->sync();
    }
    static void settle() { spinUntil([] { return false; }, 30); }
    const AppSettings& now() const { return dialog->settings(); }
    QString snack() const { return dialog->snackText(); }
    std::optional<QString> stored(const QString& url, const QString& user) {
        return keychain->peek(SyncKeychain::itemName(SyncKeychain::webdavKey(url, user)));
    }

    MemoryKeychain* keychain = nullptr;
    std::unique_ptr<SettingsDialogState> dialog;
    QList<AppSettings> changes;
};

TEST_F(SyncPaneTest, TheAccountKeyFollowsTheProvider) {
    struct Case {
        const char* provider;
        std::optional<QString> url;
        std::optional<QString> user;
        std::optional<QString> jianguoyun;
        const char* want;
    };
    const Case cases[] = {
        {"webdav", QStringLiteral(" https://nas.example/dav/ "), QStringLiteral(" ann "), std::nullopt,
         "https://nas.example/dav/|ann"},
        {"webdav", std::nullopt, std::nullopt, std::nullopt, "|"},
        {"local_folder", QStringLiteral("https://x/"), QStringLiteral("u"), std::nullopt, "https://x/|u"},
        {"jianguoyun", QStringLiteral("https://x/"), QStringLiteral("u"), QStringLiteral(" me@example.com "),
         "jianguoyun|me@example.com"},
        {"dropbox", QStringLiteral("https://x/"), QStringLiteral("u"), std::nullopt, "dropbox_refresh_token"},
    };
    for (const Case& c : cases) {
        AppSettings s;
        s.syncProvider = QString::fromLatin1(c.provider);
        s.webdavUrl = c.url;
        s.webdavUser = c.user;
        s.jianguoyunUser = c.jianguoyun;
        EXPECT_EQ(SyncPaneState::accountKeyFor(s), QString::fromLatin1(c.want)) << c.provider;
    }
}

TEST_F(SyncPaneTest, APasswordIsSavedAsTypedOnlyToTheKeychainAndItsFlagFollowsTheAccount) {
    AppSettings s;
    s.syncProvider = QStringLiteral("webdav");
    s.webdavUrl = QStringLiteral("https://nas.example/dav/");
    SyncPaneState& sync = open(s);
    EXPECT_FALSE(sync.passwordSaved());

    // No user yet: nothing is stored, whatever is typed.
    sync.setPassword(QStringLiteral("  two spaces  "));
    runSync(sync.savePassword());
    EXPECT_EQ(snack(), QStringLiteral("Please fill in URL, username and password first"));
    EXPECT_EQ(keychain->size(), 0);

    sync.editUser(QStringLiteral(" ann "));
    EXPECT_EQ(now().webdavUser, std::optional<QString>(QStringLiteral("ann")));
    runSync(sync.savePassword());
    EXPECT_EQ(snack(), QStringLiteral("Saved to system keychain"));
    EXPECT_EQ(stored(QStringLiteral("https://nas.example/dav/"), QStringLiteral("ann")),
              std::optional<QString>(QStringLiteral("  two spaces  ")))
        << "the spaces at its ends are part of the password";
    EXPECT_TRUE(sync.password().isEmpty()) << "the field empties after a save";
    EXPECT_TRUE(sync.passwordSaved());
    for (const AppSettings& c : changes) {
        EXPECT_FALSE(json::dump(c.toJson()).contains("two spaces")) << "a password reached the settings";
    }

    // Another user has no password until one is saved for it; back again, it has.
    sync.editUser(QStringLiteral("bob"));
    spinUntil([&] { return !sync.passwordSaved(); });
    EXPECT_FALSE(sync.passwordSaved());
    sync.editUser(QStringLiteral("ann"));
    spinUntil([&] { return sync.passwordSaved(); });
    EXPECT_TRUE(sync.passwordSaved());

    runSync(sync.clearPassword());
    EXPECT_EQ(snack(), QStringLiteral("Password removed from system keychain"));
    EXPECT_FALSE(sync.passwordSaved());
    EXPECT_EQ(keychain->size(), 0);

    // A keychain that fails says so and keeps the typed text.
    keychain->setFailing(true);
    sync.setPassword(QStringLiteral("pw"));
    runSync(sync.savePassword());
    EXPECT_TRUE(snack().startsWith(QStringLiteral("Save failed: "))) << snack().toStdString();
    EXPECT_EQ(sync.password(), QStringLiteral("pw"));
    runSync(sync.clearPassword());
    EXPECT_TRUE(snack().startsWith(QStringLiteral("Clear failed: "))) << snack().toStdString();
}

TEST_F(SyncPaneTest, ATestNeedsAnAddressAUserAndAPasswordTypedOrSaved) {
    AppSettings s;
    s.syncProvider = QStringLiteral("webdav");
    SyncPaneState& sync = open(s);
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* want;
    };
    const Step steps[] = {
        {"nothing", [] {}, "Please fill in URL and username first"},
        {"address only", [&] { sync.editUrl(QStringLiteral("http://127.0.0.1:1/dav")); },
         "Please fill in URL and username first"},
        {"no password", [&] { sync.editUser(QStringLiteral("ann")); }, "Please enter or save a password first"},
        {"a saved one", [&] {
             runSync(SyncKeychain::instance().savePassword(sync.accountKey(), QStringLiteral("saved")));
         },
         "Connection failed: "},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        runSync(sync.testConnection());
        EXPECT_TRUE(sync.testResult().startsWith(QString::fromLatin1(step.want))) << sync.testResult().toStdString();
        EXPECT_FALSE(sync.testing());
    }
    // Choosing a provider clears the result; editing the account does not.
    sync.editUser(QStringLiteral("bob"));
    EXPECT_FALSE(sync.testResult().isEmpty());
    sync.chooseProvider(QStringLiteral("local_folder"));
    EXPECT_TRUE(sync.testResult().isEmpty());
    settle();
    EXPECT_FALSE(sync.passwordSaved()) << "the external folder has no password";
    sync.editLocalFolder(QStringLiteral("  /mnt/usb/vaults "));
    EXPECT_EQ(now().localFolderPath, std::optional<QString>(QStringLiteral("/mnt/usb/vaults")));
}

TEST_F(SyncPaneTest, ATrustedCertificateIsPinnedForItsAddressAndCanBeForgotten) {
    AppSettings s;
    s.syncProvider = QStringLiteral("webdav");
    s.webdavUrl = QStringLiteral("https://nas.example/dav");
    s.webdavCertPins.insert(QStringLiteral("https://nas.example/dav/"), QStringLiteral("0a1b"));
    s.webdavCertPins.insert(QStringLiteral("https://other.example/"), QStringLiteral("ffee"));
    SyncPaneState& sync = open(s);
    EXPECT_EQ(sync.pinnedFingerprint(), QStringLiteral("0A:1B"));
    EXPECT_TRUE(sync.untrustedFingerprint().isEmpty());
    sync.editUrl(QStringLiteral("https://elsewhere.example/"));
    EXPECT_TRUE(sync.pinnedFingerprint().isEmpty()) << "a pin belongs to its address only";
    sync.editUrl(QStringLiteral("https://nas.example/dav/"));
    sync.forgetCertificate();
    EXPECT_TRUE(sync.pinnedFingerprint().isEmpty());
    EXPECT_FALSE(changes.last().webdavCertPins.contains(QStringLiteral("https://nas.example/dav/")));
    EXPECT_TRUE(changes.last().webdavCertPins.contains(QStringLiteral("https://other.example/")));
    EXPECT_FALSE(changes.last().webdavSkipCertVerification);
}

TEST_F(SyncPaneTest, AgainstApacheTheTypedPasswordPassesAndASelfSignedServerPassesOnceTrusted) {
    const QString missing = sync_test::ApacheDavServer::missing();
    if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
    sync_test::ApacheDavServer plain(false, QStringLiteral(" padded "));
    sync_test::ApacheDavServer tls(true);
    QString why;
    ASSERT_TRUE(plain.start(&why)) << why.toStdString();
    ASSERT_TRUE(tls.start(&why)) << why.toStdString();

    AppSettings s;
    s.syncProvider = QStringLiteral("webdav");
    s.webdavUrl = plain.baseUrl();
    s.webdavUser = plain.user;
    SyncPaneState& sync = open(s);
    sync.setPassword(plain.password.trimmed());
    runSync(sync.testConnection());
    EXPECT_EQ(sync.testResult(), QStringLiteral("Authentication failed, check username and password"));
    sync.setPassword(plain.password);
    runSync(sync.testConnection());
    EXPECT_EQ(sync.testResult(), QStringLiteral("ok")) << "the typed password, spaces and all";

    sync.editUrl(tls.baseUrl());
    sync.editUser(tls.user);
    sync.setPassword(tls.password);
    runSync(sync.testConnection());
    EXPECT_TRUE(sync.testResult().startsWith(QStringLiteral("Connection failed: "))) << sync.testResult().toStdString();
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(tls.certificateFile());
    ASSERT_EQ(certs.size(), 1);
    const QByteArray real = certs[0].digest(QCryptographicHash::Sha256).toHex();
    EXPECT_EQ(sync.untrustedFingerprint().remove(QLatin1Char(':')).toLower().toLatin1(), real);

    sync.trustCertificate();
    spinUntil([&] { return !sync.testing() && !sync.testResult().isEmpty(); });
    EXPECT_EQ(sync.testResult(), QStringLiteral("ok"));
    EXPECT_EQ(now().webdavPinFor(tls.baseUrl()), real);
    EXPECT_TRUE(sync.untrustedFingerprint().isEmpty());
    EXPECT_FALSE(sync.pinnedFingerprint().isEmpty());
}

}  // namespace settings_sync_pane_test
