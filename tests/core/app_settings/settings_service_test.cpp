#include "core/app_settings/settings_service.h"
#include "platform/keychain.h"
#include "support/coro.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

namespace {

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto kc = std::make_unique<MemoryKeychain>();
        keychain = kc.get();
        Keychain::setInstance(std::move(kc));
        path = dir.filePath("app_settings.json");
        service = std::make_unique<SettingsService>(path);
    }
    // A test may leave the keychain failing; later tests in the process get a working one.
    void TearDown() override { Keychain::setInstance(std::make_unique<MemoryKeychain>()); }

    void writeRaw(const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readRaw() const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    Json readJson() const { return json::parse(readRaw()).value_or(Json()); }
    QStringList asideCopies() const {
        return QDir(dir.path()).entryList({"app_settings.json.damaged-*"}, QDir::Files);
    }

    QTemporaryDir dir;
    QString path;
    MemoryKeychain* keychain = nullptr;
    std::unique_ptr<SettingsService> service;
};

Json obj(std::initializer_list<std::pair<const char*, Json>> items) {
    Json j = Json::object();
    for (const auto& [k, v] : items) j[k] = v;
    return j;
}

}  // namespace

TEST_F(SettingsFileTest, MissingFileLoadsDefaultsAndEmptySections) {
    const AppSettings s = runSync(service->loadApp());
    EXPECT_EQ(s.themeMode, "system");
    EXPECT_TRUE(runSync(service->loadUiAndEditor()).empty());
    EXPECT_TRUE(runSync(service->loadTemplates()).empty());
    EXPECT_TRUE(runSync(service->loadVaultRegistry()).empty());
    EXPECT_FALSE(QFileInfo::exists(path)) << "loading must not create the file";
}

TEST_F(SettingsFileTest, FileIsCompactAndKeepsTopLevelOrderAndUnknownKeys) {
    writeRaw(R"({"zzz_future":{"x":1},"ui_editor":{"mode":"dark"}})");
    runSync(service->saveVaultRegistry(obj({{"recent", Json::array()}})));
    runSync(service->saveApp(AppSettings()));
    const QByteArray raw = readRaw();
    EXPECT_FALSE(raw.contains(' ')) << raw.toStdString();
    EXPECT_FALSE(raw.contains('\n'));
    const Json all = readJson();
    std::vector<std::string> keys;
    for (auto& [k, v] : all.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"zzz_future", "ui_editor", "vault_registry", "app"}));
    EXPECT_EQ(all["zzz_future"], obj({{"x", 1}}));
}

TEST_F(SettingsFileTest, UiEditorMergesByKeyAndAGivenKeyReplacesWhole) {
    writeRaw(R"({"ui_editor":{"mode":"dark","navPrefs":{"sidebarWidth":300}}})");
    runSync(service->saveUiAndEditor(obj({{"navPrefs", obj({{"toolboxOpen", true}})}})));
    const Json ui = runSync(service->loadUiAndEditor());
    EXPECT_EQ(ui["mode"], "dark");
    EXPECT_EQ(ui["navPrefs"], obj({{"toolboxOpen", true}}));
}

TEST_F(SettingsFileTest, VaultRegistryIsReplacedWholeAndAppUnknownKeysDropped) {
    writeRaw(R"({"vault_registry":{"a":1,"b":2},"app":{"themeMode":"dark","noSuchKey":5}})");
    runSync(service->saveVaultRegistry(obj({{"c", 3}})));
    EXPECT_EQ(runSync(service->loadVaultRegistry()), obj({{"c", 3}}));
    AppSettings s = runSync(service->loadApp());
    EXPECT_EQ(s.themeMode, "dark");
    runSync(service->saveApp(s));
    EXPECT_FALSE(readJson()["app"].contains("noSuchKey"));
}

TEST_F(SettingsFileTest, EmptyMapSavesDoNotTouchTheFile) {
    writeRaw(R"({"ui_editor":{"mode":"light"}})");
    const QDateTime before = QFileInfo(path).lastModified();
    QThread::msleep(20);
    runSync(service->saveUiAndEditor(Json::object()));
    runSync(service->saveTemplates(Json::object()));
    runSync(service->saveVaultRegistry(Json::object()));
    EXPECT_EQ(QFileInfo(path).lastModified(), before);
}

TEST_F(SettingsFileTest, StaleTemporaryIsRemovedByTheNextWrite) {
    QFile tmp(path + ".tmp");
    ASSERT_TRUE(tmp.open(QIODevice::WriteOnly));
    tmp.write("{half");
    tmp.close();
    runSync(service->saveTemplates(obj({{"t", 1}})));
    EXPECT_FALSE(QFileInfo::exists(path + ".tmp"));
    EXPECT_EQ(readJson()["templates"], obj({{"t", 1}}));
}

TEST_F(SettingsFileTest, TwoStoresOfOneFileNeverMixTheirWrites) {
    // Every window is a process with a store of its own over this file.
    SettingsService other(path);
    std::vector<QCoro::Task<void>> saves;
    for (int i = 0; i < 40; ++i) {
        saves.push_back(service->saveTemplates(obj({{"a", i}})));
        saves.push_back(other.saveTemplates(obj({{"b", i}})));
    }
    QStringList failures;
    for (QCoro::Task<void>& save : saves) {
        try {
            runSync(std::move(save));
        } catch (const std::exception& e) {
            failures << QString::fromUtf8(e.what());
        }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    const std::optional<Json> last = json::parseObject(readRaw());
    ASSERT_TRUE(last.has_value()) << readRaw().toStdString();
    EXPECT_TRUE((*last)["templates"].is_object());
    EXPECT_EQ(QDir(dir.path()).entryList({"*tmp*"}, QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(SettingsFileTest, SectionOfWrongTypeFailsItsLoadAndMergingSaves) {
    writeRaw(R"({"app":"oops","ui_editor":[1,2]})");
    EXPECT_THROW(runSync(service->loadApp()), TypeError);
    EXPECT_THROW(runSync(service->loadUiAndEditor()), TypeError);
    EXPECT_THROW(runSync(service->saveUiAndEditor(obj({{"mode", "dark"}}))), TypeError);
    // The failed step does not stop the chain.
    runSync(service->saveTemplates(obj({{"x", 1}})));
    EXPECT_EQ(readJson()["templates"], obj({{"x", 1}}));
}

// A damaged file is set aside before the first overwrite, not silently lost.
TEST_F(SettingsFileTest, DamagedFileIsKeptAsideBeforeTheFirstOverwrite) {
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {{"not json", "{\"app\": {\"themeMode\": \"da"}, {"array", "[1,2,3]"}, {"binary", "\xff\xfe\x00x"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& f : asideCopies()) QFile::remove(dir.filePath(f));
        writeRaw(c.content);
        EXPECT_TRUE(runSync(service->loadUiAndEditor()).empty());
        runSync(service->saveUiAndEditor(obj({{"mode", "dark"}})));
        EXPECT_EQ(readJson(), obj({{"ui_editor", obj({{"mode", "dark"}})}}));
        const QStringList aside = asideCopies();
        ASSERT_EQ(aside.size(), 1);
        QFile copy(dir.filePath(aside.first()));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), c.content);
        // Once the file is healthy again, no more copies are made.
        runSync(service->saveUiAndEditor(obj({{"mode", "light"}})));
        EXPECT_EQ(asideCopies().size(), 1);
    }
}

TEST_F(SettingsFileTest, OneWronglyTypedKeyDoesNotResetTheOtherSettings) {
    writeRaw(R"({"app":{"themeMode":42,"locale":"zh"}})");
    AppSettings s = runSync(service->loadApp());
    EXPECT_EQ(s.locale, "zh");
    EXPECT_EQ(s.themeMode, "system");
    runSync(service->saveApp(s));
    EXPECT_EQ(readJson()["app"]["locale"], "zh");
    EXPECT_EQ(asideCopies().size(), 1) << "the original file is kept before the first overwrite";
}

TEST_F(SettingsFileTest, BackToBackSavesOfDifferentSectionsBothLand) {
    AppSettings s;
    s.themeMode = "dark";
    auto a = service->saveApp(s);
    auto b = service->saveUiAndEditor(obj({{"seed", "#112233"}}));
    auto c = service->saveTemplates(obj({{"user", Json::array()}}));
    runSync(std::move(a));
    runSync(std::move(b));
    runSync(std::move(c));
    const Json all = readJson();
    EXPECT_EQ(all["app"]["themeMode"], "dark");
    EXPECT_EQ(all["ui_editor"]["seed"], "#112233");
    EXPECT_TRUE(all["templates"].contains("user"));
}

TEST_F(SettingsFileTest, ManyConcurrentSavesNeverTearAndTheLastWins) {
    std::vector<QCoro::Task<void>> pending;
    for (int i = 0; i < 60; ++i) {
        pending.push_back(service->saveUiAndEditor(obj({{"counter", i}, {"pad", std::string(4000, 'x')}})));
    }
    for (auto& t : pending) runSync(std::move(t));
    const Json all = readJson();
    ASSERT_TRUE(all.is_object());
    EXPECT_EQ(all["ui_editor"]["counter"], 59);
}

TEST_F(SettingsFileTest, ALoadAskedAfterASaveSeesThatSave) {
    for (int i = 0; i < 30; ++i) {
        auto save = service->saveUiAndEditor(obj({{"counter", i}, {"pad", std::string(200000, 'x')}}));
        auto load = service->loadUiAndEditor();
        const Json loaded = runSync(std::move(load));
        runSync(std::move(save));
        ASSERT_EQ(loaded.value("counter", -1), i) << "round " << i;
    }
}

TEST_F(SettingsFileTest, SecretKeysLiveInTheKeychainNeverInTheFile) {
    // A key left in the file by an older version moves into the keychain.
    writeRaw(R"({"app":{"themeMode":"light"}})");
    AppSettings s = runSync(service->loadApp());
    s.aiApiKey = "sk-test-123";
    runSync(service->saveApp(s));
    EXPECT_FALSE(readRaw().contains("sk-test-123"));
    const QString entry = SettingsService::apiKeyEntryFor(s.aiProviderType);
    EXPECT_EQ(keychain->peek(entry), std::optional<QString>("sk-test-123"));
    EXPECT_EQ(runSync(service->loadApp()).aiApiKey, "sk-test-123");

    s.aiApiKey.clear();
    runSync(service->saveApp(s));
    EXPECT_FALSE(keychain->peek(entry).has_value());
}

TEST_F(SettingsFileTest, EachChatAndBackupPresetKeepsItsOwnKeyAndTheSingleOldEntryMovesOnce) {
    // An earlier version's one entry belongs to the preset active now.
    writeRaw(R"({"app":{"ai":{"providerType":"deepseek","backupProviderType":"qwen"}}})");
    runSync(keychain->write(SettingsService::kApiKeyEntry, "sk-legacy"));
    runSync(keychain->write(SettingsService::kBackupApiKeyEntry, "sk-legacy-backup"));
    AppSettings s = runSync(service->loadApp());
    EXPECT_EQ(s.aiApiKey, "sk-legacy");
    EXPECT_EQ(s.aiBackupApiKey, "sk-legacy-backup");
    EXPECT_EQ(keychain->peek(SettingsService::apiKeyEntryFor("deepseek")), std::optional<QString>("sk-legacy"));
    EXPECT_EQ(keychain->peek(SettingsService::backupApiKeyEntryFor("qwen")), std::optional<QString>("sk-legacy-backup"));
    EXPECT_FALSE(keychain->peek(SettingsService::kApiKeyEntry).has_value()) << "moved, not copied";
    EXPECT_FALSE(keychain->peek(SettingsService::kBackupApiKeyEntry).has_value());

    // Another preset with its own key leaves the first preset's key alone.
    s.aiProviderType = "openai";
    s.aiApiKey = "sk-openai";
    runSync(service->saveApp(s));
    EXPECT_EQ(keychain->peek(SettingsService::apiKeyEntryFor("deepseek")), std::optional<QString>("sk-legacy"));
    EXPECT_EQ(keychain->peek(SettingsService::apiKeyEntryFor("openai")), std::optional<QString>("sk-openai"));
    EXPECT_EQ(runSync(SettingsService::storedApiKey("deepseek")), "sk-legacy");
    EXPECT_EQ(runSync(SettingsService::storedApiKey("anthropic")), "") << "a preset without a key has none";
    EXPECT_EQ(runSync(service->loadApp()).aiApiKey, "sk-openai");

    // Moved once: a later old-style entry (another version writing) is not taken again.
    runSync(keychain->write(SettingsService::kApiKeyEntry, "sk-stale"));
    EXPECT_EQ(runSync(service->loadApp()).aiApiKey, "sk-openai");
    for (const char* secret : {"sk-legacy", "sk-openai", "sk-stale"}) EXPECT_FALSE(readRaw().contains(secret)) << secret;
}

TEST_F(SettingsFileTest, KeychainFailureIsReportedButTheFileIsWritten) {
    AppSettings s;
    s.themeMode = "dark";
    s.aiApiKey = "k";
    keychain->setFailing(true);
    EXPECT_ANY_THROW(runSync(service->saveApp(s)));
    EXPECT_EQ(readJson()["app"]["themeMode"], "dark");
    EXPECT_FALSE(readRaw().contains("\"k\""));
}

TEST_F(SettingsFileTest, SmartGuidesMirrorFollowsLoadsAndSaves) {
    AppSettings s;
    s.canvasSmartGuides = false;
    runSync(service->saveApp(s));
    EXPECT_FALSE(SettingsService::smartGuidesEnabled.load());
    writeRaw(R"({"app":{}})");
    runSync(service->loadApp());
    EXPECT_TRUE(SettingsService::smartGuidesEnabled.load());
}

TEST_F(SettingsFileTest, AiKeysFromAnOlderFileMoveToTheKeychain) {
    writeRaw(R"({"app":{"ai":{"apiKey":"sk-old","backupApiKey":"sk-file","model":"m","agentApiToken":"tok"}}})");
    runSync(keychain->write(SettingsService::backupApiKeyEntryFor(AppSettings().aiBackupProviderType), "sk-keychain"));

    AppSettings s = runSync(service->loadApp());
    EXPECT_EQ(s.aiApiKey, "sk-old");
    EXPECT_EQ(keychain->peek(SettingsService::apiKeyEntryFor(s.aiProviderType)), std::optional<QString>("sk-old"));
    EXPECT_EQ(s.aiBackupApiKey, "sk-keychain") << "the keychain wins over the file";
    EXPECT_EQ(s.aiAgentApiToken, "tok");

    runSync(service->saveApp(s));
    const QByteArray raw = readRaw();
    for (const char* gone : {"apiKey", "backupApiKey", "agentApiToken", "sk-", "tok"}) {
        EXPECT_FALSE(raw.contains(gone)) << gone;
    }
    EXPECT_EQ(readJson()["app"]["ai"]["model"], "m");
}

// The save after a partly unreadable load keeps every setting that was readable.
TEST_F(SettingsFileTest, NestedBadKeysDoNotCostTheRestOfTheSection) {
    writeRaw(R"({"app":{"locale":"zh","editor":{"size":"big","lineHeight":2.0},"aiMaxToolRounds":12.0,)"
             R"("vaultUnlockModes":{"/v/a":"biometric"},"kindThemes":{"task":{"font_size":"x"},"note":{"lined":true}},)"
             R"("weights":{"tag":2}}})");
    AppSettings s = runSync(service->loadApp());
    runSync(service->saveApp(s));
    const Json app = readJson()["app"];
    EXPECT_EQ(app["locale"], "zh");
    EXPECT_EQ(app["editor"]["lineHeight"], 2.0);
    EXPECT_EQ(app["editor"]["size"], 16.0);
    EXPECT_EQ(app["aiMaxToolRounds"], 10);
    EXPECT_EQ(app["vaultUnlockModes"], (Json{{"/v/a", "biometric"}}));
    EXPECT_EQ(app["kindThemes"], (Json{{"note", {{"lined", true}}}}));
    EXPECT_EQ(app["weights"]["tag"], 2.0);
    EXPECT_EQ(asideCopies().size(), 1);
}

namespace settings_service_ink_colours_test {

// The colour popover's recent colours against a whole "app" save that a
// window asked for with settings it loaded before: neither is lost, in
// either order of asking.
TEST_F(SettingsFileTest, RecentInkColoursSurviveAConcurrentWholeSave) {
    for (bool coloursFirst : {true, false}) {
        runSync(service->saveApp(AppSettings{}));
        const AppSettings held = runSync(service->loadApp());
        AppSettings changed = held;
        changed.locale = coloursFirst ? QStringLiteral("zh") : QStringLiteral("en");
        auto colours = [&] { return service->saveInkCanvasRecentColors({0xFFE53935, 0xFF3478F6}); };
        auto whole = [&] { return service->saveApp(changed); };
        // Both asked for before either runs, as two views of one window do.
        auto first = coloursFirst ? colours() : whole();
        auto second = coloursFirst ? whole() : colours();
        runSync(std::move(first));
        runSync(std::move(second));
        const AppSettings after = runSync(service->loadApp());
        EXPECT_EQ(after.inkCanvasRecentColors, (QList<qint64>{0xFFE53935, 0xFF3478F6})) << coloursFirst;
        EXPECT_EQ(after.locale, changed.locale) << coloursFirst;
    }
}

}  // namespace settings_service_ink_colours_test
