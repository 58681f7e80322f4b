#include "core/sync/sync_activity_log.h"
#include "core/sync/sync_keychain.h"
#include "core/sync/vault_sync_config.h"
#include "support/coro.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

namespace tessik::detail_sync_settings_store_test {

class SyncStoreTest : public ::testing::Test {
protected:
    void put(const QString& rel, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(vault + QLatin1Char('/') + rel).absolutePath());
        QFile f(vault + QLatin1Char('/') + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString& rel) {
        QFile f(vault + QLatin1Char('/') + rel);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir tmp;
    QString vault = tmp.path();
};

}  // namespace tessik::detail_sync_settings_store_test

using tessik::detail_sync_settings_store_test::SyncStoreTest;

TEST_F(SyncStoreTest, ConfigReadsDefaultsForMissingOrUnusableFiles) {
    const VaultSyncConfig fallback;
    EXPECT_EQ(VaultSyncConfig::loadSync(vault), fallback);
    EXPECT_FALSE(fallback.enabled);
    EXPECT_EQ(fallback.intervalSeconds, 900);
    EXPECT_EQ(fallback.conflictPolicy, QStringLiteral("keep_both"));
    EXPECT_FALSE(fallback.syncReminders);

    struct Case {
        const char* text;
        bool defaults;
    } cases[] = {
        {R"({"enabled":"true","intervalSeconds":60})", true},  // a text is not a bool: the whole file is refused
        {R"({"enabled":true,"intervalSeconds":"60"})", true},
        {"[1,2]", true},
        {"not json", true},
        {R"({"enabled":true,"intervalSeconds":120.0,"syncReminders":true})", false},
    };
    for (const Case& c : cases) {
        put(QStringLiteral(".sync/sync_config.json"), c.text);
        const VaultSyncConfig got = VaultSyncConfig::loadSync(vault);
        if (c.defaults) {
            EXPECT_EQ(got, fallback) << c.text;
        } else {
            EXPECT_TRUE(got.enabled);
            EXPECT_EQ(got.intervalSeconds, 120);
            EXPECT_TRUE(got.syncReminders);
        }
    }
}

TEST_F(SyncStoreTest, ConfigSavesInFixedOrderAndCopyKeepsTheRest) {
    VaultSyncConfig c;
    c.intervalSeconds = 300;
    c.remotePath = QStringLiteral("/x");
    c.conflictPolicy = QStringLiteral("newest");
    c.syncReminders = true;
    const VaultSyncConfig on = c.copyWith(true);
    EXPECT_TRUE(on.enabled);
    EXPECT_EQ(on.intervalSeconds, 300);
    EXPECT_EQ(on.remotePath, c.remotePath);
    EXPECT_EQ(on.conflictPolicy, c.conflictPolicy);
    EXPECT_TRUE(on.syncReminders);

    // A vault without ".sync" gets the folder made on save.
    runSync(on.save(vault));
    EXPECT_EQ(read(QStringLiteral(".sync/sync_config.json")),
              QByteArray("{\n  \"enabled\": true,\n  \"intervalSeconds\": 300,\n  \"remotePath\": \"/x\",\n"
                         "  \"conflictPolicy\": \"newest\",\n  \"syncReminders\": true\n}"));
    EXPECT_EQ(VaultSyncConfig::loadSync(vault), on);
    // No remote path: the member is left out.
    EXPECT_EQ(jsonText(VaultSyncConfig().toJson()),
              R"({"enabled":false,"intervalSeconds":900,"conflictPolicy":"keep_both","syncReminders":false})");
}

TEST(SyncActivityTypes, MessagesAreClassifiedByMarkInOrder) {
    struct Case {
        const char* message;
        SyncActivityType type;
    } cases[] = {
        {"↑ notes/a.json.enc", SyncActivityType::upload},
        {"↓ notes/b.json.enc", SyncActivityType::download},
        {"🔀 merged notes/c", SyncActivityType::merge},
        {"⚠ conflict notes/d", SyncActivityType::conflict},
        {"🗑 notes/e", SyncActivityType::delete_},
        {"↑ Sync complete", SyncActivityType::upload},  // the mark is tested first
        {"Sync complete (hash-aware three-way merge / ETag)", SyncActivityType::syncComplete},
        {"同步完成（三方合并）", SyncActivityType::syncComplete},
        {"[Sync] probing", SyncActivityType::info},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sync_activity::classifyMessage(QString::fromUtf8(c.message)), c.type) << c.message;
    }
    EXPECT_EQ(sync_activity::typeName(SyncActivityType::delete_), QStringLiteral("delete"));
    EXPECT_EQ(sync_activity::typeFromName(QStringLiteral("syncComplete")), SyncActivityType::syncComplete);
    EXPECT_EQ(sync_activity::typeFromName(QStringLiteral("bogus")), SyncActivityType::info);
}

TEST_F(SyncStoreTest, ActivityLogKeepsTheLastHundredOnDisk) {
    SyncActivityLog log(vault);
    for (int i = 1; i <= 101; ++i) {
        runSync(log.add({QDateTime::fromMSecsSinceEpoch(1000LL * i), SyncActivityType::upload,
                         QStringLiteral("m%1").arg(i), std::nullopt}));
    }
    QByteArray expected = "[";
    for (int i = 2; i <= 101; ++i) {
        if (i > 2) expected += ',';
        expected += QStringLiteral(R"({"ts":%1,"type":"upload","msg":"m%2"})").arg(1000LL * i).arg(i).toUtf8();
    }
    expected += ']';
    EXPECT_EQ(read(QStringLiteral(".sync/activity.json")).toStdString(), expected.toStdString());
    const QList<SyncActivityEntry> kept = log.entries();
    ASSERT_EQ(kept.size(), 100);
    EXPECT_EQ(kept.first().message, QStringLiteral("m2"));
    EXPECT_EQ(kept.last().message, QStringLiteral("m101"));
    // The copy handed out does not follow later additions.
    runSync(log.add({QDateTime::fromMSecsSinceEpoch(1), SyncActivityType::info, QStringLiteral("late"), QStringLiteral("p")}));
    EXPECT_EQ(kept.last().message, QStringLiteral("m101"));

    SyncActivityLog again(vault);
    runSync(again.load());
    ASSERT_EQ(again.entries().size(), 100);
    EXPECT_EQ(again.entries().first().message, QStringLiteral("m3"));
    EXPECT_EQ(again.entries().last().path, QStringLiteral("p"));
}

TEST_F(SyncStoreTest, ActivityLogReadsUnusableFilesAsEmpty) {
    struct Case {
        const char* text;
        int entries;
        SyncActivityType firstType;
    } cases[] = {
        {R"([{"ts":5,"type":"nonsense","msg":"a"},7,{"ts":6,"type":"download"}])", 2, SyncActivityType::info},
        {R"([{"ts":5,"type":"upload","msg":"a"},{"type":"upload","msg":"no ts"}])", 0, SyncActivityType::info},
        {R"({"ts":5})", 0, SyncActivityType::info},
        {R"([{"ts":5,"msg":3}])", 0, SyncActivityType::info},
    };
    for (const Case& c : cases) {
        put(QStringLiteral(".sync/activity.json"), c.text);
        SyncActivityLog log(vault);
        runSync(log.add({QDateTime::currentDateTime(), SyncActivityType::info, QStringLiteral("before"), std::nullopt}));
        put(QStringLiteral(".sync/activity.json"), c.text);
        runSync(log.load());
        ASSERT_EQ(log.entries().size(), c.entries) << c.text;
        if (c.entries > 0) {
            EXPECT_EQ(log.entries().first().type, c.firstType);
            EXPECT_EQ(log.entries().last().message, QString());
        }
    }
    // A missing file leaves what the log holds.
    QFile::remove(vault + QStringLiteral("/.sync/activity.json"));
    SyncActivityLog log(vault);
    runSync(log.add({QDateTime::currentDateTime(), SyncActivityType::info, QStringLiteral("kept"), std::nullopt}));
    QFile::remove(vault + QStringLiteral("/.sync/activity.json"));
    runSync(log.load());
    ASSERT_EQ(log.entries().size(), 1);
}

TEST(SyncKeychainTest, SecretsLiveUnderHashedNamesAndAreKeptExactly) {
    MemoryKeychain chain;
    SyncKeychain keys(&chain);
    const QString key = SyncKeychain::webdavKey(QStringLiteral("  https://dav.example/ "), QStringLiteral(" ann "));
    EXPECT_EQ(key, QStringLiteral("https://dav.example/|ann"));
    const QString item = SyncKeychain::itemName(key);
    EXPECT_EQ(item, SyncKeychain::itemName(key));
    EXPECT_TRUE(item.startsWith(QStringLiteral("sync_pwd_")));
    EXPECT_EQ(item.size(), 9 + 64);
    EXPECT_EQ(item.mid(9).toLower(), item.mid(9));
    EXPECT_NE(item, SyncKeychain::itemName(QStringLiteral("jianguoyun|ann")));

    // The same names another implementation of the rule computes.
    QProcess python;
    const QStringList keysToHash{key, QStringLiteral("jianguoyun|李雷"), QStringLiteral("dropbox_refresh_token")};
    python.start(QStringLiteral("python3"),
                 QStringList{QStringLiteral("-c"),
                             QStringLiteral("import hashlib,sys\n"
                                            "for k in sys.argv[1:]: print('sync_pwd_'+hashlib.sha256(('sync:'+k).encode()).hexdigest())")} +
                     keysToHash);
    if (python.waitForFinished(10000) && python.exitCode() == 0) {
        const QStringList names = QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(names.size(), keysToHash.size());
        for (int i = 0; i < names.size(); ++i) EXPECT_EQ(SyncKeychain::itemName(keysToHash[i]), names[i]) << i;
    } else {
        ADD_FAILURE() << "python3 did not run: " << python.errorString().toStdString();
    }

    runSync(keys.savePassword(key, QStringLiteral(" pass word ")));
    EXPECT_EQ(chain.peek(item), QStringLiteral(" pass word "));
    EXPECT_EQ(runSync(keys.readPassword(key)), QStringLiteral(" pass word "));
    runSync(keys.deletePassword(key));
    EXPECT_EQ(runSync(keys.readPassword(key)), std::nullopt);

    chain.setFailing(true);
    EXPECT_ANY_THROW(runSync(keys.readPassword(key)));
}

TEST(SyncSecretsTest, PasswordFallbackAndWizardSkip) {
    using sync_secrets::resolveEffectiveSyncPassword;
    using sync_secrets::shouldSkipSyncCredentialStep;
    EXPECT_EQ(resolveEffectiveSyncPassword(QStringLiteral("typed"), QStringLiteral("stored")), QStringLiteral("typed"));
    EXPECT_EQ(resolveEffectiveSyncPassword(QString(), QStringLiteral("stored")), QStringLiteral("stored"));
    EXPECT_EQ(resolveEffectiveSyncPassword(QString(), QString()), std::nullopt);
    EXPECT_EQ(resolveEffectiveSyncPassword(QString(), std::nullopt), std::nullopt);

    EXPECT_FALSE(shouldSkipSyncCredentialStep(std::nullopt, QStringLiteral("p")));
    EXPECT_FALSE(shouldSkipSyncCredentialStep(false, QStringLiteral("p")));
    EXPECT_FALSE(shouldSkipSyncCredentialStep(true, QString()));
    EXPECT_FALSE(shouldSkipSyncCredentialStep(true, std::nullopt));
    EXPECT_TRUE(shouldSkipSyncCredentialStep(true, QStringLiteral("p")));
}
