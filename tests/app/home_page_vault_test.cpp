#include "app/home_page/home_page_screens.h"
#include "app/home_page/home_page_state.h"
#include "app/home_page/home_page_last_opened.h"
#include "app/home_page/home_page_tabs.h"
#include "app/home_page/home_page_vault.h"
#include "app/home_page/home_page_vault_idle.h"
#include "app/home_page/home_page_vault_session.h"
#include "core/vault/vault_open_mark.h"
#include "app/home_page/sync/home_page_sync.h"
#include "app/home_page/home_page_keys.h"
#include "app/home_page/library/derived_note_loader.h"
#include "app/home_page/library/home_page_library.h"
#include "app/notes_app.h"
#include "core/backup/backup_scheduler.h"
#include "core/backup/backup_service.h"
#include "core/derived/derived_service.h"
#include "core/tags/tag_service.h"
#include "services/diagnostics/diagnostic_log.h"
#include "core/vault/vault_identity.h"
#include "core/vault/vault_registry.h"
#include "foundation/keychain/vault_keychain.h"
#include "platform/app_paths.h"
#include "platform/clipboard.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/rotation.h"
#include "services/enc_store/vault_attachments.h"
#include "services/enc_store/vault_blob_store.h"
#include "services/enc_store/vault_recovery_key.h"
#include "services/enc_store/vault_trash.h"
#include "services/file_service/file_service.h"
#include "services/note_resolver/note_resolver.h"
#include "services/note_service/note_service.h"
#include "services/save_manager/save_manager.h"
#include "support/coro.h"
#include "support/file_modes.h"
#include "support/home_page_fixture.h"
#include "support/json_text.h"
#include "support/qt_printers.h"
#include "support/shell_doubles.h"
#include "utils/bilingual.h"
#include "widgets/editor_pane/editor_pane_state.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroSignal>
#include <QtCore/QCoreApplication>
#include <QtCore/QDirIterator>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <deque>

using namespace shell_test;
using namespace std::chrono_literals;

namespace {

const QString kPassword = QStringLiteral("correct horse");

EncryptedRepo::Options smallKeys(std::shared_ptr<const Clock> clock = Clock::system()) {
    EncryptedRepo::Options o;
    o.newVaultIterations = 1000;
    o.recoveryIterations = 1000;
    o.notePasswordIterations = 1000;
    o.clock = std::move(clock);
    return o;
}

// A vault made outside the page, with the given password as stored.
void makeVault(const QString& folder, const QString& password) {
    QDir().mkpath(folder);
    auto repo = EncryptedRepo::create([password](QString) -> QCoro::Task<std::optional<QString>> { co_return password; },
                                      {}, smallKeys());
    runSync(repo->init(folder));
}

bool waitFlow(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file under `folder` with its bytes.
// The vault's files, leaving out the mark of the app that has it open.
QMap<QString, QByteArray> filesOf(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QString rel = QDir(folder).relativeFilePath(p);
        if (rel == QLatin1String(VaultOpenMark::kFileName)) continue;
        files.insert(rel, readAll(p));
    }
    return files;
}

// A vault made outside the page with its first recovery key, which is returned.
QString makeVaultWithKey(const QString& folder, const QString& password) {
    QDir().mkpath(folder);
    auto repo = EncryptedRepo::create([password](QString) -> QCoro::Task<std::optional<QString>> { co_return password; },
                                      {}, smallKeys());
    runSync(repo->init(folder));
    runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("in ") + QFileInfo(folder).fileName()));
    return runSync(repo->recoveryKey().setupRecoveryKey());
}

class VaultFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileService::setInstance(nullptr);
        app = shell_test::loadedApp(file.store, timers);
        page = std::make_unique<HomePageState>(*app, shell_test::pageServices(timers, &window));
        vault = page->part<HomePageVault>();
        ASSERT_NE(vault, nullptr);
        registry = std::make_unique<VaultRegistry>(&file.store);
        keys = std::make_unique<VaultKeychain>(&Keychain::instance());

        HomePageVault::Deps d;
        d.documentsDir = docs.path();
        d.repoOptions = smallKeys(timers->clock());
        d.registry = registry.get();
        d.settings = &file.store;
        d.keychain = keys.get();
        d.askUnlock = [this](VaultUnlockPrompt p) -> QCoro::Task<std::optional<QString>> {
            prompts << p.vaultName;
            if (onPrompt) onPrompt(p);
            std::optional<QString> answer;
            if (!typed.empty()) {
                answer = typed.front();
                typed.pop_front();
            }
            co_return answer;
        };
        d.askPasswordTwice = [this]() -> QCoro::Task<MasterPasswordResult> {
            ++twicePrompts;
            co_return twice;
        };
        d.showRecoveryKey = [this](QString key) -> QCoro::Task<bool> {
            shownKeys << key;
            co_return keyKept;
        };
        d.askCurrentPassword = [this](QString, MasterPasswordValidate validate) -> QCoro::Task<std::optional<QString>> {
            ++currentPasswordPrompts;
            // The dialog keeps asking while the check refuses; here it gives up with what was typed.
            const std::optional<QString> given = currentPassword;  // co_return moves from a member
            if (given) currentPasswordRefused = (co_await validate(*given)).has_value();
            co_return given;
        };
        vault->setDeps(d);
        baseDeps = d;
        typed.clear();
        prompts.clear();
        onPrompt = {};
        page->initState();
    }
    void TearDown() override {
        page.reset();
        app.reset();
        FileService::setInstance(nullptr);
    }

    QString folder(const QString& name) const { return QDir(vaults.path()).filePath(name); }
    // The doubles of SetUp, for tests that change one of them.
    HomePageVault::Deps vaultDeps() const { return baseDeps; }
    HomePageVault::Deps baseDeps;

    void saveSettings(const std::function<void(AppSettings&)>& change) {
        AppSettings s = runSync(file.store.loadApp());
        change(s);
        runSync(file.store.saveApp(s));
        page->setPageSettings(s);
    }
    void rememberLast(const QString& path) {
        runSync(registry->addRecent(path));
        runSync(registry->setLastUsed(path));
    }
    bool open(const QString& path) { return runSync(vault->reinitForVault(path, true)); }

    QTemporaryDir docs, vaults;
    SettingsFile file;
    FakeWindow window;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<NotesApp> app;
    std::unique_ptr<HomePageState> page;
    std::unique_ptr<VaultRegistry> registry;
    std::unique_ptr<VaultKeychain> keys;
    HomePageVault* vault = nullptr;

    std::deque<std::optional<QString>> typed;
    QStringList prompts;
    std::function<void(const VaultUnlockPrompt&)> onPrompt;
    MasterPasswordResult twice{QStringLiteral("new vault pw"), false, QStringLiteral("the usual")};
    int twicePrompts = 0;
    QStringList shownKeys;
    // The recovery key dialog's answer: OK, or Later.
    bool keyKept = true;
    std::optional<QString> currentPassword;
    int currentPasswordPrompts = 0;
    bool currentPasswordRefused = false;
};

}  // namespace

TEST_F(VaultFlowTest, LaunchEndsOnTheWelcomeScreenOrInTheLastVault) {
    const QString a = folder(QStringLiteral("A"));
    makeVault(a, kPassword);
    struct Case {
        const char* name;
        bool openLast;
        bool folderMissing;
        QString mode;
        std::optional<QString> keychainPassword;
        std::optional<QString> typedPassword;
        QString screen;
        int prompts;
        bool entryAfter;
    };
    const std::vector<Case> cases = {
        {"setting off", false, false, "password", std::nullopt, kPassword, "gate", 0, false},
        {"missing folder", true, true, "password", std::nullopt, kPassword, "gate", 0, false},
        {"typed in password mode", true, false, "password", kPassword, kPassword, "main", 1, false},
        {"trust_device without prompt", true, false, "trust_device", kPassword, std::nullopt, "main", 0, true},
        {"typed once, then remembered", true, false, "trust_device", std::nullopt, kPassword, "main", 1, true},
        {"a wrong remembered password is dropped", true, false, "trust_device", QStringLiteral("stale"), std::nullopt,
         "gate", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        file.write(Json::object());  // no vault known from the case before
        SetUp();
        const QString target = c.folderMissing ? folder(QStringLiteral("gone")) : a;
        rememberLast(target);
        saveSettings([&](AppSettings& s) {
            s.openLastVaultOnLaunch = c.openLast;
            s = s.withVaultUnlockMode(target, c.mode);
        });
        runSync(keys->deletePassword(target));
        if (c.keychainPassword) runSync(keys->savePassword(target, *c.keychainPassword));
        if (c.typedPassword) typed.push_back(c.typedPassword);
        window.calls.clear();
        QStringList callsAtPrompt;
        onPrompt = [&](const VaultUnlockPrompt&) { callsAtPrompt = window.calls; };
        runSync(vault->bootstrapOnLaunch());
        EXPECT_FALSE(vault->bootstrapping());
        EXPECT_EQ(page->screen(), c.screen);
        EXPECT_EQ(window.calls, QStringList{"show"}) << "every launch shows the window, once";
        if (c.prompts > 0) {
            EXPECT_EQ(callsAtPrompt, QStringList{"show"}) << "the password is asked in a shown window";
        }
        EXPECT_EQ(prompts.size(), c.prompts);
        EXPECT_EQ(runSync(keys->readPassword(target)).has_value(), c.entryAfter);
        // However the launch ended, the page lists the recent vaults the registry holds.
        EXPECT_EQ(vault->recentVaults(), runSync(registry->listRecent()));
        if (c.screen == QStringLiteral("gate")) {
            EXPECT_FALSE(page->vaultFolder().has_value());
        }
        EXPECT_FALSE(QFileInfo::exists(folder(QStringLiteral("gone")))) << "a missing vault is not made anew";
    }
}

// The main window compiles the main frame's files while a vault's key is
// derived: the page says so once the password is known, before the vault opens.
TEST_F(VaultFlowTest, ThePageSaysTheMainFrameIsAheadBeforeTheKeyIsDerived) {
    const QString a = folder(QStringLiteral("A"));
    makeVault(a, kPassword);
    struct Case {
        const char* name;
        bool openLast;
        QString mode;
        bool stored;
        bool checkOnTheForm;
    };
    for (const Case& c : std::vector<Case>{{"stored password", true, "trust_device", true, false},
                                           {"typed password", true, "password", false, false},
                                           {"checked on the form", true, "password", false, true},
                                           {"no vault to open", false, "password", false, false}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        file.write(Json::object());
        SetUp();
        rememberLast(a);
        saveSettings([&](AppSettings& s) {
            s.openLastVaultOnLaunch = c.openLast;
            s = s.withVaultUnlockMode(a, c.mode);
        });
        runSync(keys->deletePassword(a));
        if (c.stored) runSync(keys->savePassword(a, kPassword));
        else typed.push_back(kPassword);
        int ahead = 0;
        bool openBefore = false;
        QObject::connect(page.get(), &HomePageState::mainFrameAhead, page.get(), [&] {
            ++ahead;
            openBefore = openBefore || page->vaultFolder().has_value();
        });
        int aheadOnTheForm = -1;
        if (c.checkOnTheForm) {
            onPrompt = [&](const VaultUnlockPrompt& p) {
                QCoro::Task<std::optional<QString>> checking = p.validate(kPassword);
                aheadOnTheForm = ahead;  // before the check's derivation ends
                EXPECT_FALSE(runSync(std::move(checking)).has_value());
            };
        }
        runSync(vault->bootstrapOnLaunch());
        EXPECT_EQ(page->screen(), c.openLast ? QStringLiteral("main") : QStringLiteral("gate"));
        EXPECT_EQ(ahead > 0, c.openLast);
        EXPECT_FALSE(openBefore) << "said before the vault opened";
        if (c.checkOnTheForm) {
            EXPECT_EQ(aheadOnTheForm, 1);
        }
    }
}

// The main view is made ahead while a key is derived only with no vault open
// (a switch keeps the open vault's frame as it is), and it ends with the
// opening: shown once the vault is open, dropped when the opening is refused.
TEST_F(VaultFlowTest, TheMainViewIsMadeAheadOnlyWithNoVaultOpenAndEndsWithTheOpening) {
    const QString a = folder(QStringLiteral("A")), b = folder(QStringLiteral("B"));
    makeVault(a, kPassword);
    makeVault(b, QStringLiteral("bee"));
    struct Case {
        const char* name;
        bool launch;     // the launch's opening, else one from the page
        bool openFirst;  // B open before A's opening
        std::vector<std::optional<QString>> typed;
        bool opens;
        bool ahead;
    };
    for (const Case& c : std::vector<Case>{{"no vault open", false, false, {kPassword}, true, true},
                                           {"a wrong password, then none", false, false, {QStringLiteral("wrong")}, false, true},
                                           {"another vault open", false, true, {kPassword}, true, false},
                                           {"the launch's", true, false, {kPassword}, true, true},
                                           {"the launch's, a wrong password, then none", true, false, {QStringLiteral("wrong")}, false, true}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        file.write(Json::object());
        SetUp();
        if (c.openFirst) {
            typed.push_back(QStringLiteral("bee"));
            ASSERT_TRUE(open(b));
        }
        if (c.launch) {
            rememberLast(a);
            saveSettings([&](AppSettings& s) {
                s.openLastVaultOnLaunch = true;
                s = s.withVaultUnlockMode(a, QStringLiteral("password"));
            });
        }
        bool wasAhead = false;
        QString screenAtEnd;
        auto watching = QObject::connect(page->screens(), &HomePageScreens::mainViewAheadChanged, page.get(), [&] {
            if (page->screens()->mainViewAhead()) wasAhead = true;
            else screenAtEnd = page->screen();
        });
        typed.assign(c.typed.begin(), c.typed.end());
        if (c.launch) runSync(vault->bootstrapOnLaunch());
        else EXPECT_EQ(open(a), c.opens);
        QCoreApplication::processEvents();
        EXPECT_EQ(page->screen(), c.opens ? QStringLiteral("main") : QStringLiteral("gate"));
        QObject::disconnect(watching);
        EXPECT_EQ(wasAhead, c.ahead);
        EXPECT_FALSE(page->screens()->mainViewAhead());
        // The screen is the main one before the view made ahead is let go,
        // which would otherwise drop it and make it again.
        if (c.ahead) {
            EXPECT_EQ(screenAtEnd, c.opens ? QStringLiteral("main") : QStringLiteral("gate"));
        }
    }
}

// The tag store is read while a key is derived only when no vault is open;
// an open vault's stays until the next vault is open.
TEST_F(VaultFlowTest, TheTagStoreIsTheOpenVaultsOwnUntilTheNextOneOpens) {
    const QString a = folder(QStringLiteral("A")), b = folder(QStringLiteral("B"));
    makeVault(a, kPassword);
    makeVault(b, QStringLiteral("bee"));
    TagServiceV2& store = TagServiceV2::instance();
    // Each vault's tag files hold a tag of its own.
    typed.push_back(kPassword);
    ASSERT_TRUE(open(a));
    runSync(store.createTag(QStringLiteral("a"), QStringLiteral("a")));
    typed.push_back(QStringLiteral("bee"));
    ASSERT_TRUE(open(b));
    runSync(store.createTag(QStringLiteral("b"), QStringLiteral("b")));
    const auto held = [&store] {
        QStringList ids;
        for (const QString& id : {QStringLiteral("a"), QStringLiteral("b")}) {
            if (store.tagName(id)) ids << id;
        }
        return ids;
    };
    ASSERT_EQ(held(), QStringList{"b"});

    // A switch: while A's key is derived, B is open and keeps its tags.
    std::optional<QStringList> whileDerived;
    onPrompt = [&](const VaultUnlockPrompt& p) {
        EXPECT_FALSE(runSync(p.validate(kPassword)).has_value());
        waitFlow([&] { return held() != QStringList{"b"}; }, 300);
        whileDerived = held();
    };
    typed.push_back(kPassword);
    ASSERT_TRUE(open(a));
    EXPECT_EQ(whileDerived, QStringList{"b"});
    EXPECT_EQ(held(), QStringList{"a"});

    // Launches: the last vault opens with its tags, also after a check of
    // another vault's password was given up.
    struct Case {
        const char* name;
        QString last;
        QString password;
        bool cancelled;
        QStringList after;
    };
    for (const Case& c : std::vector<Case>{{"the last vault", b, QStringLiteral("bee"), false, {"b"}},
                                           {"the last vault given up, then another", a, kPassword, true, {"b"}}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        file.write(Json::object());
        SetUp();
        rememberLast(c.last);
        saveSettings([](AppSettings& s) { s.openLastVaultOnLaunch = true; });
        onPrompt = [&](const VaultUnlockPrompt& p) { EXPECT_FALSE(runSync(p.validate(c.password)).has_value()); };
        if (!c.cancelled) typed.push_back(c.password);
        runSync(vault->bootstrapOnLaunch());
        if (c.cancelled) {
            EXPECT_FALSE(page->vaultFolder().has_value());
            onPrompt = {};
            typed.push_back(QStringLiteral("bee"));
            ASSERT_TRUE(open(b));
        }
        EXPECT_EQ(held(), c.after);
    }
}

TEST_F(VaultFlowTest, ANewVaultIsTypedTwiceWithItsHintAndGetsARecoveryKey) {
    // An empty folder, and one that is not brand new (a stray file) but has
    // no key file yet: both make a vault, so both ask twice.
    for (const bool stray : {false, true}) {
        SCOPED_TRACE(stray ? "stray file" : "empty");
        const QString path = folder(stray ? QStringLiteral("Stray") : QStringLiteral("Diary"));
        QDir().mkpath(path);
        if (stray) {
            QFile f(QDir(path).filePath(QStringLiteral("readme.txt")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        twicePrompts = 0;
        shownKeys.clear();
        twice = {QStringLiteral("  s3cret pw "), false, QStringLiteral("the usual")};
        ASSERT_TRUE(runSync(vault->createVaultIn(QStringLiteral("My Diary"), path)));
        EXPECT_EQ(twicePrompts, 1);
        EXPECT_TRUE(prompts.isEmpty());
        EXPECT_EQ(page->screen(), QStringLiteral("main"));
        EXPECT_TRUE(sameVault(*page->vaultFolder(), path));
        EXPECT_EQ(readVaultPasswordHint(path), QStringLiteral("the usual"));
        EXPECT_TRUE(vaultHasRecoveryKey(path));
        EXPECT_EQ(shownKeys.size(), 1);
        EXPECT_EQ(displayNameFor(path), QStringLiteral("My Diary"));
        EXPECT_TRUE(runSync(registry->listRecent()).contains(QDir::cleanPath(path)));
        // Blanks around the new password are dropped.
        EXPECT_TRUE(runSync(EncryptedRepo::verifyPasswordForVault(path, QStringLiteral("s3cret pw"))));
        EXPECT_FALSE(runSync(EncryptedRepo::verifyPasswordForVault(path, QStringLiteral("  s3cret pw "))));
    }
}

TEST_F(VaultFlowTest, TwoRequestsOpenOnceAndTheSessionPasswordIsReused) {
    const QString a = folder(QStringLiteral("A")), b = folder(QStringLiteral("B"));
    makeVault(a, kPassword);
    makeVault(b, QStringLiteral("bee"));
    typed.push_back(kPassword);
    ASSERT_TRUE(open(a));
    EXPECT_EQ(prompts.size(), 1);

    // The open dialog already took B's password.
    vault->session().setSessionPassword(b, QStringLiteral("bee"));
    QCoro::Task<bool> first = vault->reinitForVault(b, true);
    QCoro::Task<bool> second = vault->reinitForVault(b, true);
    EXPECT_TRUE(runSync(std::move(first)));
    EXPECT_TRUE(runSync(std::move(second)));
    EXPECT_EQ(prompts.size(), 1) << "no prompt for B";
    EXPECT_TRUE(sameVault(*page->vaultFolder(), b));
    EXPECT_EQ(EncryptedRepo::to(), FileService::instance().repo());
}

TEST_F(VaultFlowTest, ARememberedPasswordCountsOnlyForItsFingerprint) {
    const QString a = folder(QStringLiteral("A"));
    makeVault(a, kPassword);
    saveSettings([&](AppSettings& s) { s = s.withVaultUnlockMode(a, QStringLiteral("trust_device")); });
    struct Case {
        const char* name;
        bool matching;
        bool forceReauth;
        int prompts;
    };
    for (const Case& c : std::vector<Case>{{"matching", true, false, 0},
                                           {"another vault's identity", false, false, 1},
                                           {"re-authentication forced", true, true, 1}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        saveSettings([&](AppSettings& s) {
            s = s.withVaultUnlockMode(a, QStringLiteral("trust_device"));
            s.forceReauthOnSwitch = c.forceReauth;
        });
        runSync(keys->savePasswordWithFingerprint(a, c.matching ? fingerprintOf(a) : QStringLiteral("clone-id"), kPassword));
        typed.push_back(kPassword);
        EXPECT_TRUE(open(a));
        EXPECT_EQ(prompts.size(), c.prompts);
        // Stored again under the vault's own identity.
        EXPECT_EQ(runSync(keys->readPasswordIfFingerprintMatches(a, fingerprintOf(a))), kPassword);
    }
}

TEST_F(VaultFlowTest, AFailedUnlockKeepsTheOpenVaultCurrentAndItsWritesWhereTheyBelong) {
    const QString a = folder(QStringLiteral("A")), b = folder(QStringLiteral("B"));
    makeVault(a, kPassword);
    makeVault(b, QStringLiteral("bee"));
    typed.push_back(kPassword);
    ASSERT_TRUE(open(a));
    const std::shared_ptr<EncryptedRepo> repoA = FileService::instance().repo();

    // A write the old vault still owes, due in 800 ms.
    const QString owed = QDir(a).filePath(QStringLiteral("owed.txt"));
    QCoro::Task<bool> queued = page->saveMgr().save(owed, QStringLiteral("late words"));
    QByteArray atPrompt = "not asked";
    onPrompt = [&](const VaultUnlockPrompt&) { atPrompt = readAll(owed); };
    typed.push_back(std::nullopt);  // cancelled
    EXPECT_FALSE(open(b));
    EXPECT_EQ(atPrompt, QByteArray("late words")) << "written before the new vault's repository took over";
    EXPECT_TRUE(runSync(std::move(queued)));
    EXPECT_EQ(EncryptedRepo::to(), repoA);
    EXPECT_EQ(FileService::instance().repo(), repoA);
    EXPECT_TRUE(sameVault(*page->vaultFolder(), a));
    EXPECT_EQ(vault->snackText(), QStringLiteral("Password incorrect or cancelled"));
    // The kept vault still works.
    EXPECT_NO_THROW(runSync(EncryptedRepo::to()->createNote(QStringLiteral("note"), {}, QStringLiteral("after"))));
}

TEST_F(VaultFlowTest, BlanksAroundATypedPasswordNeverLockTheUserOut) {
    struct Case {
        const char* name;
        QString stored;
        QString typedText;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"typed with blanks", QStringLiteral("pw"), QStringLiteral("  pw "), true},
        {"stored with blanks before trimming", QStringLiteral(" old pw "), QStringLiteral(" old pw "), true},
        {"wrong", QStringLiteral("pw"), QStringLiteral(" px "), false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder(QStringLiteral("v%1").arg(++n));
        makeVault(path, c.stored);
        typed.push_back(c.typedText);
        EXPECT_EQ(open(path), c.opens);
    }
}

TEST_F(VaultFlowTest, TrashedNotesAgeFromTheirTrashing) {
    // File times come from the real clock; the page's starts there too.
    timers->clock()->setMs(QDateTime::currentMSecsSinceEpoch());
    const QString a = folder(QStringLiteral("A"));
    makeVault(a, kPassword);
    typed.push_back(kPassword);
    ASSERT_TRUE(open(a));
    std::shared_ptr<EncryptedRepo> repo = vault->repo();
    const auto clock = timers->clock();
    const qint64 day = 24LL * 3600 * 1000;
    const qint64 now = clock->nowMs();

    const IndexRecord old = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("old")));
    const IndexRecord recent = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("recent")));
    const IndexRecord kept = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("kept")));
    clock->setMs(now - 31 * day);
    runSync(repo->trash().moveToTrash(old.id));
    clock->setMs(now - 29 * day);
    runSync(repo->trash().moveToTrash(kept.id));
    clock->setMs(now);
    runSync(repo->trash().moveToTrash(recent.id));
    // Written a month ago and trashed today: the move keeps the file's time.
    const QDir trash(QDir(a).filePath(QStringLiteral(".trash")));
    for (const QString& f : trash.entryList({recent.id + QStringLiteral("*")}, QDir::Files)) {
        ASSERT_EQ(QProcess::execute(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("40 days ago"), trash.filePath(f)}), 0);
    }
    // A file no record owns ages by its own time.
    QFile stray(trash.filePath(QStringLiteral("stray.bin")));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    ASSERT_EQ(QProcess::execute(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("31 days ago"), stray.fileName()}), 0);

    runSync(vault->cleanupTrashOlderThanDays());
    QStringList left;
    for (const IndexRecord& r : runSync(repo->trash().listTrash())) left << r.title;
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("kept"), QStringLiteral("recent")}));
    EXPECT_FALSE(repo->recordCopy(old.id).has_value()) << "deleted with its record";
    EXPECT_TRUE(trash.entryList({old.id + QStringLiteral("*")}, QDir::Files).isEmpty());
    EXPECT_FALSE(trash.entryList({recent.id + QStringLiteral("*")}, QDir::Files).isEmpty());
    EXPECT_FALSE(stray.exists());
}

// The resolver indexes the links after the library is shown: a link typed or
// followed at the first turn of the event loop after the list is set must
// find its note all the same.
TEST_F(VaultFlowTest, ALinkResolvesAsSoonAsTheOpeningListsTheNotes) {
    const QString a = folder(QStringLiteral("A"));
    makeVault(a, kPassword);
    typed.push_back(kPassword);
    ASSERT_TRUE(open(a));
    runSync(vault->repo()->createNote(QStringLiteral("note"), {}, QStringLiteral("hello")));
    const auto rescan = [this] {
        runSync([](HomePageVault* v) -> QCoro::Task<void> {
            co_await v->reinitForVault(v->context().vaultFolder().value(), true);
        }(vault));
    };
    rescan();
    ASSERT_EQ(page->listedNotes().size(), 1);
    const QString title = page->listedNotes().first()->title();
    const QString id = page->listedNotes().first()->id();

    // As at a launch, the resolver knows no note when the opening begins.
    NoteResolver::instance().rebuild({}, {});
    std::optional<QString> resolved;
    std::shared_ptr<NoteEntry> followed;
    int looked = 0;
    QObject watch;
    QObject::connect(page.get(), &HomePageState::listedNotesChanged, &watch, [&] {
        if (page->listedNotes().isEmpty()) return;
        QMetaObject::invokeMethod(
            &watch,
            [&] {
                if (looked++) return;
                resolved = NoteResolver::instance().resolveToId(title);
                if (resolved) followed = NoteResolver::instance().entry(*resolved);
            },
            Qt::QueuedConnection);
    });
    rescan();
    ASSERT_GE(looked, 1);
    EXPECT_EQ(resolved, id);
    ASSERT_NE(followed, nullptr);
    EXPECT_EQ(followed->id(), id);
}

TEST_F(VaultFlowTest, LockingForgetsKeysAndPasswordsUntilTheVaultPasswordIsTyped) {
    const QString a = folder(QStringLiteral("A"));
    makeVault(a, kPassword);
    typed.push_back(kPassword);
    ASSERT_TRUE(open(a));
    runSync(vault->repo()->createNote(QStringLiteral("note"), {}, QStringLiteral("hello")));
    FileService::instance().cacheNpPassword(QStringLiteral("n1"), QStringLiteral("note pw"));
    QCoro::Task<void> rescan = [](HomePageVault* v) -> QCoro::Task<void> {
        // The list is filled the way an opening fills it.
        co_await v->reinitForVault(v->context().vaultFolder().value(), true);
    }(vault);
    runSync(std::move(rescan));
    ASSERT_EQ(page->listedNotes().size(), 1);
    const QString title = page->listedNotes().first()->title();
    const QString id = page->listedNotes().first()->id();
    ASSERT_EQ(NoteResolver::instance().resolveToId(title), id);

    bool keysGoneAtPrompt = false;
    bool resolverEmptyAtPrompt = false;
    onPrompt = [&](const VaultUnlockPrompt&) {
        keysGoneAtPrompt = !vault->repo()->isUnlocked() && !vault->repo()->hasVaultDek() && vault->locked() &&
                           !vault->session().hasSessionPassword() && page->listedNotes().isEmpty() &&
                           !FileService::instance().getCachedNpPassword(QStringLiteral("n1")).has_value();
        // The note's entry (title, text) is gone from the link resolver too.
        resolverEmptyAtPrompt = !NoteResolver::instance().entry(id) && !NoteResolver::instance().resolveToId(title);
    };
    typed.push_back(QStringLiteral(" correct horse "));
    runSync(vault->lockVault());
    EXPECT_TRUE(keysGoneAtPrompt);
    EXPECT_TRUE(resolverEmptyAtPrompt);
    EXPECT_EQ(NoteResolver::instance().resolveToId(title), id) << "listed again after the unlock";
    EXPECT_FALSE(vault->locked());
    EXPECT_TRUE(vault->repo()->isUnlocked());
    EXPECT_EQ(page->listedNotes().size(), 1);
    EXPECT_EQ(page->screen(), QStringLiteral("main"));

    // Leaving the unlock form closes the vault.
    typed.push_back(std::nullopt);
    runSync(vault->lockVault());
    EXPECT_EQ(page->screen(), QStringLiteral("gate"));
}

TEST_F(VaultFlowTest, IdleTimeLocksOnlyAfterTheSetMinutes) {
    const QString a = folder(QStringLiteral("A"));
    makeVault(a, kPassword);
    saveSettings([](AppSettings& s) { s.autoLockMinutes = 5; });
    typed.push_back(kPassword);
    ASSERT_TRUE(open(a));
    bool asked = false;
    onPrompt = [&](const VaultUnlockPrompt&) { asked = true; };
    typed.push_back(kPassword);
    timers->advance(4min);
    vault->idle().feedAutoLock();  // input resets the idle time
    timers->advance(4min);
    QCoreApplication::processEvents();
    EXPECT_FALSE(asked);
    timers->advance(90s);
    EXPECT_TRUE(waitFlow([&] { return asked; }));
    EXPECT_TRUE(waitFlow([&] { return !vault->locked() && vault->repo()->isUnlocked(); }));
}

TEST_F(VaultFlowTest, APasswordChangeMovesTheKeychainEntryAndTheSessionPassword) {
    const QString a = folder(QStringLiteral("A"));
    makeVault(a, kPassword);
    saveSettings([&](AppSettings& s) { s = s.withVaultUnlockMode(a, QStringLiteral("trust_device")); });
    typed.push_back(kPassword);
    ASSERT_TRUE(open(a));
    runSync(vault->changeMasterPassword(kPassword, QStringLiteral(" new horse ")));
    EXPECT_EQ(runSync(keys->readPasswordIfFingerprintMatches(a, fingerprintOf(a))), QStringLiteral("new horse"));
    EXPECT_EQ(vault->session().takeSessionPasswordFor(a), QStringLiteral("new horse"));
    EXPECT_TRUE(runSync(EncryptedRepo::verifyPasswordForVault(a, QStringLiteral("new horse"))));
}

TEST_F(VaultFlowTest, TheSessionPasswordIsHandedOnOnceWithinFiveMinutesForItsVault) {
    const QString a = folder(QStringLiteral("A"));
    struct Case {
        const char* name;
        QString asked;
        std::chrono::milliseconds after;
        bool takenBefore;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases = {
        {"same vault", a, 0ms, false, QStringLiteral("pw")},
        {"same vault, other spelling", a + QStringLiteral("/./"), 4min, false, QStringLiteral("pw")},
        {"another vault", folder(QStringLiteral("B")), 0ms, false, std::nullopt},
        {"five minutes on", a, 5min, false, std::nullopt},
        {"already taken", a, 0ms, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vault->session().setSessionPassword(a, QStringLiteral("pw"));
        if (c.takenBefore) (void)vault->session().takeSessionPasswordFor(a);
        timers->advance(c.after);
        EXPECT_EQ(vault->session().takeSessionPasswordFor(c.asked), c.expected);
    }
}

TEST_F(VaultFlowTest, CopyingEmptiesTheClipboardAfterTheSetSeconds) {
    Clipboard::setInstance(std::make_unique<MemoryClipboard>());
    saveSettings([](AppSettings& s) { s.clearClipboardAfterSeconds = 30; });
    HomePageKeys* keys = page->part<HomePageKeys>();
    ASSERT_NE(keys, nullptr);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool repeat;
        bool clears;
    };
    for (const Case& c : std::vector<Case>{{Qt::Key_C, Qt::ControlModifier, false, true},
                                           {Qt::Key_X, Qt::ControlModifier, false, true},
                                           {Qt::Key_C, Qt::MetaModifier, false, true},
                                           // A held copy arms on its first press only.
                                           {Qt::Key_C, Qt::ControlModifier, true, false},
                                           {Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, false, false},
                                           {Qt::Key_V, Qt::ControlModifier, false, false}}) {
        Clipboard::instance().setText(QStringLiteral("secret"));
        QKeyEvent press(QEvent::KeyPress, c.key, c.mods, QString(), c.repeat);
        EXPECT_FALSE(keys->globalKeyHandler(press)) << "the copy itself goes on";
        timers->advance(29s);
        EXPECT_EQ(Clipboard::instance().text(), QStringLiteral("secret"));
        timers->advance(1s);
        EXPECT_EQ(Clipboard::instance().text().isEmpty(), c.clears) << c.key << " repeat " << c.repeat;
    }
    Clipboard::setInstance(nullptr);
}

TEST_F(VaultFlowTest, TheSwitcherListsTheOtherVaultsAndActsOnTheChoiceOnceClosed) {
    const QString a = folder(QStringLiteral("A")), b = folder(QStringLiteral("B")), c = folder(QStringLiteral("C"));
    makeVault(a, kPassword);
    makeVault(b, QStringLiteral("bee"));
    makeVault(c, QStringLiteral("sea"));
    writeVaultLabel(b, QStringLiteral("Work"));
    runSync(registry->addRecent(c));
    runSync(registry->addRecent(b));
    typed.push_back(kPassword);
    ASSERT_TRUE(open(a));
    saveSettings([&](AppSettings& s) { s = s.withVaultUnlockMode(c, QStringLiteral("biometric")); });

    std::deque<VaultSwitchChoice> choices;
    QList<VaultSwitcherInputs> shown;
    HomePageVault::Deps d = vaultDeps();
    d.switcherDialog = [&](VaultSwitcherInputs in) -> QCoro::Task<VaultSwitchChoice> {
        shown << in;
        VaultSwitchChoice next;
        if (!choices.empty()) {
            next = choices.front();
            choices.pop_front();
        }
        co_return next;
    };
    vault->setDeps(d);

    // The open vault is the card, not a row; the others in recent order.
    runSync(vault->showExplorerVaultSwitcherSheet());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].currentLabel, QStringLiteral("A"));
    ASSERT_EQ(shown[0].rows.size(), 2);
    EXPECT_EQ(shown[0].rows[0].label, QStringLiteral("Work"));
    EXPECT_FALSE(shown[0].rows[0].biometric);
    EXPECT_EQ(shown[0].rows[1].label, QStringLiteral("C"));
    EXPECT_TRUE(shown[0].rows[1].biometric);

    // A row: the vault opens with its own password.
    choices.push_back({VaultSwitchAction::open, shown[0].rows[0].path});
    typed.push_back(QStringLiteral("bee"));
    runSync(vault->showExplorerVaultSwitcherSheet());
    EXPECT_TRUE(sameVault(*page->vaultFolder(), b));

    // Remove from List: the registry forgets C (also as last used), and the
    // switcher shows again without it; the folder stays.
    runSync(registry->setLastUsed(c));
    shown.clear();
    choices.push_back({VaultSwitchAction::remove, QDir::cleanPath(c)});
    runSync(vault->showExplorerVaultSwitcherSheet());
    ASSERT_EQ(shown.size(), 2);
    for (const VaultSwitchRow& r : shown[1].rows) EXPECT_NE(r.label, QStringLiteral("C"));
    EXPECT_FALSE(runSync(registry->listRecent()).contains(QDir::cleanPath(c)));
    EXPECT_NE(runSync(registry->lastUsedOrNull()).value_or(QString()), QDir::cleanPath(c));
    EXPECT_TRUE(QFileInfo(c).isDir());

    // A vault that is gone: said so, nothing else changes.
    QDir(a).removeRecursively();
    choices.push_back({VaultSwitchAction::open, a});
    runSync(vault->showExplorerVaultSwitcherSheet());
    EXPECT_EQ(vault->snackText(), QStringLiteral("Vault directory does not exist"));
    EXPECT_TRUE(sameVault(*page->vaultFolder(), b));
}

TEST_F(VaultFlowTest, RenamingStoresTheCleanNameAndItsTimeAndQuotesWhatWasTyped) {
    const QString a = folder(QStringLiteral("A"));
    makeVault(a, kPassword);
    struct Case {
        std::optional<QString> typed;
        QString stored;
        QString snack;
    };
    const Case cases[] = {
        {QStringLiteral(" a/b:c "), QStringLiteral("abc"), QStringLiteral("Renamed to \"a/b:c\"")},
        {QStringLiteral("???"), QStringLiteral("Untitled"), QStringLiteral("Renamed to \"???\"")},
        {QStringLiteral("   "), QStringLiteral("Untitled"), QString()},  // blank: nothing written
        {std::nullopt, QStringLiteral("Untitled"), QString()},          // cancelled
    };
    std::optional<QString> answer;
    QStringList offered;
    HomePageVault::Deps d = vaultDeps();
    d.renameDialog = [&](QString, QString current) -> QCoro::Task<std::optional<QString>> {
        offered << current;
        co_return answer;
    };
    vault->setDeps(d);
    timers->clock()->setMs(QDateTime(QDate(2025, 3, 1), QTime(8, 15, 30, 250), Qt::UTC).toMSecsSinceEpoch());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.value_or("cancel").toStdString());
        answer = c.typed;
        runSync(vault->promptRenameVaultLabel(a));
        EXPECT_EQ(displayNameFor(a), c.stored);
        if (!c.snack.isEmpty()) {
            EXPECT_EQ(vault->snackText(), c.snack);
        }
    }
    EXPECT_EQ(offered.first(), QStringLiteral("A")) << "the folder name until a label exists";
    const std::optional<Json> meta = json::parse(readAll(QDir(a).filePath(QStringLiteral(".sync/vault.label.meta"))));
    ASSERT_TRUE(meta.has_value());
    EXPECT_EQ(meta->size(), 1u);
    EXPECT_EQ(json::str(*meta, "displayNameUpdatedAt"), QStringLiteral("2025-03-01T08:15:30.250Z"));
}

// A name the cloud holds for the open vault is written by the sync; the
// header reads the label from the vault part, which must say it changed.
TEST_F(VaultFlowTest, ANamePulledFromTheCloudReachesTheShownLabel) {
    const QString a = folder(QStringLiteral("A"));
    makeVault(a, kPassword);
    typed = {kPassword};
    ASSERT_TRUE(open(a));
    HomePageSync* sync = page->part<HomePageSync>();
    ASSERT_TRUE(sync);
    QSignalSpy told(vault, &HomePageVault::changed);
    runSync(sync->onCloudNamePulled(QStringLiteral("Field notes"), QDateTime()));
    EXPECT_EQ(vault->vaultLabel(), QStringLiteral("Field notes"));
    EXPECT_GE(told.count(), 1) << "the header keeps the old name";
}

TEST_F(VaultFlowTest, TheRecoveryKeyOnTheLaunchFormResetsThePasswordAndOpensTheVault) {
    const QString a = folder(QStringLiteral("A"));
    makeVault(a, kPassword);
    // The vault's recovery key, as its owner wrote it down.
    QString key;
    {
        auto repo = EncryptedRepo::create(
            [](QString) -> QCoro::Task<std::optional<QString>> { co_return kPassword; }, {}, smallKeys());
        runSync(repo->init(a));
        key = runSync(repo->recoveryKey().setupRecoveryKey());
    }
    rememberLast(a);
    saveSettings([](AppSettings& s) { s.openLastVaultOnLaunch = true; });

    // The launch form, not a dialog double, asks at launch.
    HomePageVault::Deps d = vaultDeps();
    d.askUnlock = nullptr;
    int recoveryShown = 0;
    bool reset = false;
    d.recoveryKeyInput = [&](QString path, RecoveryKeyInputDeps in) -> QCoro::Task<bool> {
        ++recoveryShown;
        EXPECT_TRUE(vault->recoveryInProgress());
        if (!reset) co_return false;  // closed without success first
        // What the recovery dialog does with the repository the page gives it.
        QCoro::Task<std::shared_ptr<EncryptedRepo>> opening = in.repo(path);
        std::shared_ptr<EncryptedRepo> repo = co_await std::move(opening);
        std::optional<SecureBytes> mk = co_await repo->recoveryKey().unwrapMkWithRecoveryKey(key);
        EXPECT_TRUE(mk.has_value());
        if (!mk) co_return false;
        co_await repo->rotation().changeMasterPasswordWithMk(std::move(*mk), QStringLiteral("brand new pw"));
        co_return true;
    };
    vault->setDeps(d);

    QCoro::Task<void> launch = vault->bootstrapOnLaunch();
    ASSERT_TRUE(waitFlow([&] { return page->launchUnlock() != nullptr; }));
    LaunchUnlockRequest* form = page->launchUnlock();
    EXPECT_TRUE(form->canUseRecoveryKey());

    // Closed without success: the form stays as it was.
    form->useRecoveryKey();
    ASSERT_TRUE(waitFlow([&] { return recoveryShown == 1 && !vault->recoveryInProgress(); }));
    EXPECT_EQ(page->launchUnlock(), form);
    EXPECT_FALSE(form->answered());

    // Success: the launch ends without an error, and the vault opens anew
    // with the new password.
    reset = true;
    HomePageVault::Deps after = d;
    after.askUnlock = [this](VaultUnlockPrompt p) -> QCoro::Task<std::optional<QString>> {
        prompts << p.vaultName;
        co_return QStringLiteral("brand new pw");
    };
    vault->setDeps(after);
    form->useRecoveryKey();
    runSync(std::move(launch));
    EXPECT_NE(vault->snackText(), QStringLiteral("Password incorrect or cancelled"));
    ASSERT_TRUE(waitFlow([&] { return page->vaultFolder().has_value() && !vault->vaultSwitching(); }));
    timers->advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitFlow([&] { return !vault->recoveryInProgress(); }));
    EXPECT_TRUE(sameVault(*page->vaultFolder(), a));
    EXPECT_EQ(page->screen(), QStringLiteral("main"));
    EXPECT_TRUE(runSync(EncryptedRepo::verifyPasswordForVault(a, QStringLiteral("brand new pw"))));
    EXPECT_FALSE(runSync(EncryptedRepo::verifyPasswordForVault(a, kPassword)));
}

// With Work open, the switcher's unlock prompt for My Journal leads to My
// Journal's recovery: only My Journal's key is taken, only My Journal is
// re-keyed, and Work's files stay as they were, byte for byte.
TEST_F(VaultFlowTest, RecoveryFromTheSwitcherResetsTheVaultItNamesAndNoOther) {
    const QString work = folder(QStringLiteral("Work")), journal = folder(QStringLiteral("My Journal"));
    const QString workKey = makeVaultWithKey(work, kPassword);
    const QString journalKey = makeVaultWithKey(journal, QStringLiteral("journal pw"));
    runSync(registry->addRecent(journal));
    typed.push_back(kPassword);
    ASSERT_TRUE(open(work));

    QTemporaryDir throttleDir;
    UnlockThrottle throttle(throttleDir.filePath(QStringLiteral("unlock_throttle.json")), timers->clock());
    std::function<void()> useRecoveryKey;
    std::unique_ptr<RecoveryKeyInputDialogState> dialog;
    QStringList dialogPaths, newKeys;
    HomePageVault::Deps d = vaultDeps();
    d.switcherDialog = [&](VaultSwitcherInputs in) -> QCoro::Task<VaultSwitchChoice> {
        co_return VaultSwitchChoice{VaultSwitchAction::open, in.rows.value(0).path};
    };
    d.recoveryKeyInput = [&](QString path, RecoveryKeyInputDeps in) -> QCoro::Task<bool> {
        // The real dialog over what the page hands it; only its own dialogs are doubles.
        dialogPaths << path;
        in.throttle = &throttle;
        in.timers = timers;
        in.askNewPassword = []() -> QCoro::Task<MasterPasswordResult> {
            co_return MasterPasswordResult{QStringLiteral("journal anew")};
        };
        in.showNewKey = [&](QString shown) -> QCoro::Task<bool> {
            newKeys << shown;
            co_return true;
        };
        dialog = std::make_unique<RecoveryKeyInputDialogState>(path, in);
        co_await qCoro(dialog.get(), &DialogController::closed);
        co_return dialog->result();
    };
    vault->setDeps(d);
    onPrompt = [&](const VaultUnlockPrompt& p) {
        if (sameVault(p.vaultPath, journal)) useRecoveryKey = p.useRecoveryKey;
    };

    // "Enter Recovery Key" closes the unlock prompt unanswered; the switch
    // keeps Work open.
    typed.push_back(std::nullopt);
    runSync(vault->showExplorerVaultSwitcherSheet());
    ASSERT_TRUE(sameVault(*page->vaultFolder(), work));
    ASSERT_TRUE(useRecoveryKey);
    // The old password of My Journal, remembered on this device.
    saveSettings([&](AppSettings& s) { s = s.withVaultUnlockMode(journal, unlock_mode::trustDevice); });
    runSync(keys->savePasswordWithFingerprint(journal, fingerprintOf(journal), QStringLiteral("journal pw")));
    // Work's index is built and saved in the background once Work opens:
    // its files are taken after that save has landed.
    DerivedService& derived = DerivedService::instance();
    ASSERT_EQ(page->listedNotes().size(), 1);
    const QString workNote = page->listedNotes().first()->id();
    ASSERT_TRUE(waitFlow([&] { return derived.isInitialized() && derived.getSearchEntry(workNote) && !derived.isRebuilding(); }));
    const QMap<QString, QByteArray> workBefore = filesOf(work);
    const QByteArray journalMkBefore = readAll(QDir(journal).filePath(QStringLiteral("mk.json")));

    useRecoveryKey();
    ASSERT_TRUE(waitFlow([&] { return dialog && dialog->throttleLoaded(); }));
    ASSERT_EQ(dialogPaths, QStringList{journal});

    // Work's key is a well-formed key of another vault: refused.
    dialog->setKeyText(workKey);
    dialog->verify();
    ASSERT_TRUE(waitFlow([&] { return !dialog->verifying(); }));
    EXPECT_EQ(dialog->error(), QStringLiteral("Incorrect password. Please try again."));
    EXPECT_EQ(readAll(QDir(journal).filePath(QStringLiteral("mk.json"))), journalMkBefore);

    // My Journal's own key re-keys My Journal, which then opens with the new
    // password without asking for it (the remembered old one is not tried).
    const qsizetype promptsBefore = prompts.size();
    dialog->setKeyText(journalKey);
    dialog->verify();
    ASSERT_TRUE(waitFlow([&] { return !dialog->isOpen(); }));
    EXPECT_TRUE(dialog->result());
    ASSERT_TRUE(waitFlow([&] {
        return page->vaultFolder() && sameVault(*page->vaultFolder(), journal) && !vault->vaultSwitching();
    }));
    timers->advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitFlow([&] { return !vault->recoveryInProgress(); }));
    EXPECT_EQ(newKeys.size(), 1);
    EXPECT_EQ(prompts.size(), promptsBefore) << "the new password was asked for again";
    EXPECT_TRUE(runSync(EncryptedRepo::verifyPasswordForVault(journal, QStringLiteral("journal anew"))));
    EXPECT_FALSE(runSync(EncryptedRepo::verifyPasswordForVault(journal, QStringLiteral("journal pw"))));
    EXPECT_EQ(runSync(keys->readPasswordIfFingerprintMatches(journal, fingerprintOf(journal))),
              QStringLiteral("journal anew"));

    EXPECT_EQ(filesOf(work), workBefore) << "Work's files are untouched";
    EXPECT_TRUE(runSync(EncryptedRepo::verifyPasswordForVault(work, kPassword)));
}

// A vault made, written to and backed up under a common desktop's umask:
// every file it left in the vault, its backups and the support folder is
// 0600, every folder 0700.
TEST_F(VaultFlowTest, WhatAVaultRunWritesIsItsOwnersAlone) {
    const file_modes::Umask desktop(022);
    QTemporaryDir support, backups;
    const QString previousSupport = AppPaths::supportDir();
    AppPaths::setSupportDirOverride(support.path());
    const QString backupDir = QDir(backups.path()).filePath(QStringLiteral("Tessik Backups"));
    saveSettings([&](AppSettings& s) {
        s.storageLogEnabled = true;
        s.autoBackupEnabled = false;
        s.backupDir = backupDir;
    });
    const QString work = QDir(docs.path()).filePath(QStringLiteral("TesVaults/Work"));
    ASSERT_TRUE(runSync(vault->createVaultIn(QStringLiteral("Work"), work)));

    std::shared_ptr<EncryptedRepo> repo = FileService::instance().repo();
    const IndexRecord note = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("First")));
    Json doc = *runSync(repo->readPrimaryJson(note.id));
    doc["title"] = "First, edited";
    runSync(repo->writePrimaryJson(note.id, doc));
    runSync(repo->attachments().saveAttachment(QByteArray("PNGBYTES"), note.id, QStringLiteral("cover.png")));
    runSync(page->part<HomePageTabs>()->lastOpened().saveLastOpenedNote(note.id));
    DiagnosticLog::instance().recordStorage(QStringLiteral("save"), QStringLiteral("ok"), {});
    ASSERT_TRUE(DiagnosticLog::instance().flushBlocking(5000));
    runSync(UnlockThrottle::instance().recordFail(work));
    runSync(UnlockThrottle::instance().recordSuccess(work));
    const QString archive = runSync(BackupService(work, BackupOptions{backupDir}).createBackup());
    DiagnosticLog::instance().disposeFileLog();
    AppPaths::setSupportDirOverride(previousSupport);

    // What the run made, so that the walk below is known to look at it.
    for (const QString& made : {QDir(work).filePath(QStringLiteral("mk.json")),
                                QDir(work).filePath(QStringLiteral("last_opened_note.txt")),
                                QDir(work).filePath(QStringLiteral(".sync/vault.label")),
                                QDir(work).filePath(QStringLiteral("logs/storage.log")), archive,
                                QDir(support.path()).filePath(QStringLiteral("unlock_throttle.json")),
                                file.store.filePath()}) {
        EXPECT_TRUE(QFileInfo::exists(made)) << made.toStdString();
    }
    for (const QString& root : {QDir(docs.path()).filePath(QStringLiteral("TesVaults")), backupDir, support.path(),
                                QFileInfo(file.store.filePath()).path()}) {
        EXPECT_EQ(file_modes::of(root), 0700u) << root.toStdString();
        const QStringList open = file_modes::notPrivate(root);
        EXPECT_TRUE(open.isEmpty()) << open.join(QLatin1Char('\n')).toStdString();
    }
}

// With the storage log on, the open vault gets its log however it opened:
// at the launch (the last vault, its password typed) or from the switcher.
TEST_F(VaultFlowTest, TheStorageLogFollowsEveryWayAVaultOpens) {
    const QString a = folder(QStringLiteral("A"));
    makeVault(a, kPassword);
    for (const bool atLaunch : {true, false}) {
        SCOPED_TRACE(atLaunch ? "at the launch" : "from the switcher");
        TearDown();
        file.write(Json::object());
        SetUp();
        QFile::remove(QDir(a).filePath(QStringLiteral("logs/storage.log")));
        rememberLast(a);
        saveSettings([&](AppSettings& s) {
            s.openLastVaultOnLaunch = true;
            s.storageLogEnabled = true;
        });
        typed.push_back(kPassword);
        // The log is the process's: no later test may write into this vault's.
        const auto closeLog = qScopeGuard([] { DiagnosticLog::instance().disposeFileLog(); });
        if (atLaunch) {
            runSync(vault->bootstrapOnLaunch());
        } else {
            ASSERT_TRUE(open(a));
        }
        ASSERT_EQ(page->vaultFolder(), a);
        EXPECT_TRUE(QTest::qWaitFor([] { return DiagnosticLog::instance().fileLogEnabled(); }, 5000));
        DiagnosticLog::instance().recordStorage(QStringLiteral("probe"), QStringLiteral("ok"), {});
        ASSERT_TRUE(DiagnosticLog::instance().flushBlocking(5000));
        QFile log(QDir(a).filePath(QStringLiteral("logs/storage.log")));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(log.readAll().contains("action=probe")) << "the vault's own log";
    }
}

// A create or an open that does not end in an open vault says why, in the
// interface's language, and leaves nothing of itself on disk; the vault that
// was open stays open.
TEST_F(VaultFlowTest, AFailedCreateOrOpenSaysWhyAndLeavesNothingBehind) {
    const QString kept = folder(QStringLiteral("Kept"));
    makeVault(kept, kPassword);
    typed.push_back(kPassword);
    ASSERT_TRUE(open(kept));
    const QStringList recentBefore = runSync(registry->listRecent());
    const QString empty = folder(QStringLiteral("Empty"));
    QDir().mkpath(empty);

    struct Case {
        const char* what;
        bool create;     // the create dialog's way, else the open dialog's
        QString path;
        bool cancelled;  // the new vault's password prompt is left
        QString snackEn, snackZh;  // what the message starts with
    };
    const QString unmakeable = QStringLiteral("/proc/tessik-test-nowhere/Work");
    const Case cases[] = {
        {"create where no folder can be made", true, unmakeable, false,
         QStringLiteral("Failed to create directory: /proc/tessik-test-nowhere/Work: No such file or directory"),
         QStringLiteral("创建目录失败：/proc/tessik-test-nowhere/Work: 文件或文件夹不存在")},
        {"open where no folder can be made", false, unmakeable, false,
         QStringLiteral("Failed to create directory: /proc/tessik-test-nowhere/Work: "),
         QStringLiteral("创建目录失败：")},
        {"create in a folder whose files cannot be written", true, QStringLiteral("/proc"), false,
         QStringLiteral("Failed to open vault, keeping current: Cannot create the folder /proc/notes"),
         QStringLiteral("打开库失败，保留当前库: 无法创建文件夹 /proc/notes")},
        {"create, the password prompt left", true, folder(QStringLiteral("New/Deep/Vault")), true,
         QStringLiteral("Password incorrect or cancelled"), QStringLiteral("口令错误或已取消")},
        {"open an empty folder, the password prompt left", false, empty, true,
         QStringLiteral("Not switched (cancelled or password incorrect)"), QStringLiteral("未切换（已取消或密码错误）")},
    };
    for (bool chinese : {false, true}) {
        setInterfaceChinese(chinese);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (chinese ? " (zh)" : ""));
            twice = c.cancelled ? MasterPasswordResult::cancelled()
                                : MasterPasswordResult{QStringLiteral("new vault pw"), false, std::nullopt};
            const bool ok = c.create ? runSync(vault->createVaultIn(QStringLiteral("Work"), c.path))
                                     : runSync(vault->openVaultAt(c.path));
            EXPECT_FALSE(ok);
            EXPECT_TRUE(vault->snackText().startsWith(chinese ? c.snackZh : c.snackEn)) << vault->snackText().toStdString();
            EXPECT_TRUE(sameVault(*page->vaultFolder(), kept));
        }
    }
    setInterfaceChinese(false);
    EXPECT_FALSE(QFileInfo::exists(folder(QStringLiteral("New")))) << "the folders the create made are gone";
    EXPECT_TRUE(QDir(empty).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        << "the chosen folder holds again what it held";
    EXPECT_EQ(runSync(registry->listRecent()), recentBefore);
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/notes")));
}

TEST_F(VaultFlowTest, NotePasswordsAreForgottenOnlyAfterTheSetIdleMinutes) {
    const QString a = folder(QStringLiteral("A"));
    makeVault(a, kPassword);
    typed.push_back(kPassword);
    ASSERT_TRUE(open(a));
    auto idle = [this](int seconds) {
        for (int s = 0; s < seconds; s += 20) timers->advance(std::chrono::seconds(20));
    };
    struct Case {
        int minutes;
        int quietSeconds;
        bool forgotten;
    };
    for (const Case& c : {Case{0, 600, false}, Case{1, 40, false}, Case{1, 80, true}, Case{2, 100, false}}) {
        SCOPED_TRACE(QStringLiteral("%1 min, %2 s quiet").arg(c.minutes).arg(c.quietSeconds).toStdString());
        saveSettings([&](AppSettings& s) { s.npIdleTimeoutMinutes = c.minutes; });
        vault->idle().startNpIdleTimer();
        FileService::instance().cacheNpPassword(QStringLiteral("n1"), QStringLiteral("secret"));
        vault->idle().feedAutoLock();
        idle(c.quietSeconds);
        EXPECT_EQ(FileService::instance().sessionCacheEmpty(), c.forgotten);
        FileService::instance().clearAllSessionCache();
    }
    // Activity in between keeps them.
    saveSettings([&](AppSettings& s) { s.npIdleTimeoutMinutes = 1; });
    vault->idle().startNpIdleTimer();
    FileService::instance().cacheNpPassword(QStringLiteral("n1"), QStringLiteral("secret"));
    vault->idle().feedAutoLock();
    idle(40);
    vault->idle().feedAutoLock();
    idle(40);
    EXPECT_FALSE(FileService::instance().sessionCacheEmpty());
}

namespace vault_switch_writes {

// Warnings of our own while it lives: a write aimed at the wrong vault shows
// only there when the words still reach their own vault.
struct OwnWarnings {
    static inline QStringList* seen = nullptr;
    static inline QtMessageHandler previous = nullptr;
    QStringList lines;
    OwnWarnings() {
        seen = &lines;
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& ctx, const QString& text) {
            if (type != QtDebugMsg && type != QtInfoMsg && seen && text.startsWith(QLatin1Char('['))) *seen << text;
            if (previous) previous(type, ctx, text);
        });
    }
    ~OwnWarnings() {
        qInstallMessageHandler(previous);
        seen = nullptr;
    }
};

QString storedText(const QString& folder, const QString& password, const QString& noteId) {
    auto repo = EncryptedRepo::create([password](QString) -> QCoro::Task<std::optional<QString>> { co_return password; },
                                      {}, smallKeys());
    runSync(repo->init(folder));
    const std::optional<Json> doc = runSync(repo->readPrimaryJson(noteId));
    return doc ? json::dumpString(*doc) : QString();
}

}  // namespace vault_switch_writes

// Words typed into a note and, at once, another vault opened or made, or the
// vault locked: every write the note owes lands in its own vault before that
// closes, words typed while the other vault asks for its password included,
// and nothing of it is tried against the other vault.
TEST_F(VaultFlowTest, WordsTypedJustBeforeTheVaultChangesLandInTheirOwnVault) {
    enum class Then { newVault, otherVault, lock };
    struct Case {
        const char* name;
        Then then;
    };
    for (const Case& c : {Case{"a new vault", Then::newVault}, Case{"another vault", Then::otherVault},
                          Case{"lock", Then::lock}}) {
        SCOPED_TRACE(c.name);
        const QString a = folder(QStringLiteral("A-%1").arg(int(c.then)));
        const QString b = folder(QStringLiteral("B-%1").arg(int(c.then)));
        makeVault(a, kPassword);
        if (c.then == Then::otherVault) makeVault(b, QStringLiteral("bee"));
        typed.clear();
        typed.push_back(kPassword);
        ASSERT_TRUE(open(a));

        runSync(page->part<HomePageLibrary>()->newNoteFlow());
        EditorPaneState* pane = page->part<HomePageTabs>()->activeEditor();
        ASSERT_NE(pane, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return pane->isLoaded(); }));
        const QString noteId = page->currentNote()->id();
        pane->setParagraph(0, QStringLiteral("written before the switch"));

        // The other vault's password prompt: the editor takes more words.
        auto typeMore = [&] {
            if (EditorPaneState* p = page->part<HomePageTabs>()->activeEditor()) p->setParagraph(1, QStringLiteral("and during it"));
        };
        onPrompt = [&](const VaultUnlockPrompt&) { typeMore(); };
        HomePageVault::Deps d = vaultDeps();
        d.askPasswordTwice = [&]() -> QCoro::Task<MasterPasswordResult> {
            typeMore();
            co_return twice;
        };
        vault->setDeps(d);

        vault_switch_writes::OwnWarnings warnings;
        switch (c.then) {
        case Then::newVault:
            ASSERT_TRUE(runSync(vault->createVaultIn(QStringLiteral("B"), b)));
            break;
        case Then::otherVault:
            typed.push_back(QStringLiteral("bee"));
            ASSERT_TRUE(open(b));
            break;
        case Then::lock:
            typed.push_back(std::nullopt);  // the unlock form left: the vault closes
            runSync(vault->lockVault());
            break;
        }
        // Retries of a failed write come later.
        for (int i = 0; i < 10; ++i) timers->advance(10s);
        pumpUntil([] { return false; }, 200);
        runSync(NoteService::instance().flushAllPrimaryJson());
        EXPECT_TRUE(warnings.lines.isEmpty()) << warnings.lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(NoteService::instance().hasPendingPrimaryJson(noteId));

        const QString stored = vault_switch_writes::storedText(a, kPassword, noteId);
        EXPECT_NE(stored.indexOf(QStringLiteral("written before the switch")), -1) << stored.toStdString();
        if (c.then != Then::lock) {
            // A lock closes the note before it asks.
            EXPECT_NE(stored.indexOf(QStringLiteral("and during it")), -1) << stored.toStdString();
            EXPECT_FALSE(QFileInfo::exists(QDir(b).filePath(QStringLiteral("notes/") + noteId + QStringLiteral(".json.enc"))));
            EXPECT_TRUE(runSync(FileService::instance().repo()->list()).isEmpty());
        }
        vault->setDeps(baseDeps);
        onPrompt = {};
    }
}

// The index's update for words typed just before a lock is held until the
// unlock form shows (it then finds the vault locked): it must have run while
// the key was there, so the note stays in the index through the lock, and
// nothing is written to the locked vault. A lock whose words cannot be
// written leaves the vault open and says so.
TEST_F(VaultFlowTest, ALockLandsTheWordsAndTheirIndexBeforeTheKeyGoes) {
    DerivedService derived(timers->clock(), timers);
    DerivedService::setInstance(&derived);
    const auto restore = qScopeGuard([this] {
        page.reset();
        DerivedService::setInstance(nullptr);
    });
    const QString a = folder(QStringLiteral("A"));
    makeVault(a, kPassword);
    typed.push_back(kPassword);
    ASSERT_TRUE(open(a));
    runSync(page->part<HomePageLibrary>()->newNoteFlow({}, QStringLiteral("Marigolds")));
    const QString noteId = page->currentNote()->id();
    runSync(NoteService::instance().flushAllPrimaryJson());
    ASSERT_TRUE(waitFlow([&] { return derived.isInitialized(); }));
    runSync(derived.rebuildAll());
    ASSERT_EQ(derived.searchNotes(QStringLiteral("marigolds")).size(), 1);

    EditorPaneState* pane = page->part<HomePageTabs>()->activeEditor();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return pane->isLoaded(); }));

    // The note's file made unwritable: the lock keeps the vault open, the
    // words and their tab with it.
    const QString file = QDir(a).filePath(QStringLiteral("notes/") + noteId + QStringLiteral(".json.enc"));
    const QByteArray written = readAll(file);
    ASSERT_FALSE(written.isEmpty());
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file + QStringLiteral("/blocked")));
    for (const bool chinese : {false, true}) {
        SCOPED_TRACE(chinese ? "zh" : "en");
        setInterfaceChinese(chinese);
        pane->setParagraph(0, QStringLiteral("Sunflowers in the rain"));
        runSync(vault->lockVault());
        EXPECT_FALSE(vault->locked());
        ASSERT_NE(vault->repo(), nullptr);
        EXPECT_TRUE(vault->repo()->isUnlocked());
        EXPECT_TRUE(vault->snackText().startsWith(chinese ? QStringLiteral("未锁定，更改尚未保存：")
                                                          : QStringLiteral("Not locked, changes are not saved yet: ")))
            << vault->snackText().toStdString();
        EXPECT_TRUE(NoteService::instance().hasPendingPrimaryJson(noteId));
        ASSERT_EQ(page->part<HomePageTabs>()->activeEditor(), pane);
    }
    setInterfaceChinese(false);
    ASSERT_TRUE(QDir(file).removeRecursively());
    {
        QFile back(file);
        ASSERT_TRUE(back.open(QIODevice::WriteOnly));
        back.write(written);
    }

    // Locked with the index's update for the words still waiting; it comes
    // due while the unlock form shows.
    vault_switch_writes::OwnWarnings warnings;
    pane->setParagraph(0, QStringLiteral("Sunflowers in the rain"));
    onPrompt = [&](const VaultUnlockPrompt&) {
        EXPECT_FALSE(vault->repo()->isUnlocked());
        EXPECT_EQ(derived.pendingUpdateCount(), 0) << "nothing of the index waits for the locked vault";
        EXPECT_FALSE(derived.hasPendingSave());
        timers->advance(10s);
        pumpUntil([] { return false; }, 200);
    };
    typed.push_back(kPassword);
    runSync(vault->lockVault());
    onPrompt = {};
    ASSERT_TRUE(vault->repo()->isUnlocked());
    EXPECT_FALSE(NoteService::instance().hasPendingPrimaryJson(noteId));
    EXPECT_NE(vault_switch_writes::storedText(a, kPassword, noteId).indexOf(QStringLiteral("Sunflowers in the rain")), -1);
    ASSERT_TRUE(waitFlow([&] { return derived.isInitialized(); }));
    for (int i = 0; i < 3; ++i) timers->advance(10s);
    pumpUntil([] { return false; }, 200);
    EXPECT_EQ(derived.searchNotes(QStringLiteral("sunflowers")).size(), 1) << "the note is still in the index";
    EXPECT_TRUE(warnings.lines.isEmpty()) << warnings.lines.join(QLatin1Char('\n')).toStdString();
}

// A locked vault tells the index's loader nothing of a note: the update
// keeps the note's entries rather than dropping it as gone, and asks for no
// password; unlocked, the note is read again.
TEST(DerivedNoteLoader, ALockedVaultKeepsTheNotesEntries) {
    QTemporaryDir dir;
    int asked = 0;
    auto repo = EncryptedRepo::create(
        [&asked](QString) -> QCoro::Task<std::optional<QString>> {
            ++asked;
            co_return QStringLiteral("pw");
        },
        {}, smallKeys());
    runSync(repo->init(dir.path()));
    const QString id = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Poppies"),
                                                QStringLiteral("poppies in the field"))).id;
    derived_note_loader::Sources sources;
    sources.repo = repo;
    sources.resolve = [](const QString&) { return std::optional<QString>(); };
    auto timers = std::make_shared<ManualTimerSource>();
    DerivedService derived(timers->clock(), timers);
    runSync(derived.init({}, [id]() -> QCoro::Task<QStringList> { co_return QStringList{id}; },
                         [sources](QString noteId) { return derived_note_loader::load(sources, std::move(noteId)); },
                         [](QString, DerivedService::PartSource) -> QCoro::Task<void> { co_return; }));
    runSync(derived.updateNote(id));
    ASSERT_EQ(derived.searchNotes(QStringLiteral("poppies")).size(), 1);

    repo->lock();
    asked = 0;
    EXPECT_THROW(runSync(derived_note_loader::load(sources, id)), StateError);
    EXPECT_THROW(runSync(derived.updateNote(id)), StateError);
    EXPECT_EQ(derived.searchNotes(QStringLiteral("poppies")).size(), 1);
    EXPECT_EQ(asked, 0);

    runSync(repo->ensureUnlocked(QStringLiteral("test")));
    EXPECT_TRUE(runSync(derived_note_loader::load(sources, id)).has_value());
    EXPECT_FALSE(runSync(derived_note_loader::load(sources, QStringLiteral("no-such-note"))).has_value());
}

// From the settings center: a new key replaces the old one only with the
// vault's password, and is shown once; put off ("Later"), it opens the vault
// but stands as not kept until a key is confirmed. With the vault closed there
// is none to make.
TEST_F(VaultFlowTest, ASecondRecoveryKeyReplacesTheFirstAndAClosedVaultMakesNone) {
    const QString path = folder(QStringLiteral("Keys"));
    QDir().mkpath(path);
    keyKept = false;
    const QString vaultPassword = *twice.password;  // the create flow's co_return moves it out
    ASSERT_TRUE(runSync(vault->createVaultIn(QStringLiteral("Keys"), path)));
    ASSERT_EQ(shownKeys.size(), 1);
    const QString first = shownKeys.first();
    EXPECT_TRUE(vault->hasRecoveryKey());
    EXPECT_FALSE(vault->recoveryKeyConfirmed()) << "the new vault's key was put off";

    // No password, or a wrong one: no new key.
    for (const std::optional<QString>& given : {std::optional<QString>(), std::optional<QString>(QStringLiteral("guess"))}) {
        currentPassword = given;
        runSync(vault->setupRecoveryKey());
        EXPECT_EQ(shownKeys.size(), 1);
    }
    EXPECT_TRUE(currentPasswordRefused);
    EXPECT_EQ(currentPasswordPrompts, 2);
    EXPECT_TRUE(runSync(vault->repo()->recoveryKey().unwrapMkWithRecoveryKey(first)).has_value());

    currentPassword = vaultPassword;
    keyKept = true;
    runSync(vault->setupRecoveryKey());
    EXPECT_FALSE(currentPasswordRefused);
    ASSERT_EQ(shownKeys.size(), 2);
    const QString second = shownKeys.last();
    EXPECT_NE(second, first);
    EXPECT_TRUE(vault->hasRecoveryKey());
    EXPECT_TRUE(vault->recoveryKeyConfirmed()) << "OK keeps it";
    EXPECT_FALSE(runSync(vault->repo()->recoveryKey().unwrapMkWithRecoveryKey(first)).has_value()) << "the old key no longer opens";
    EXPECT_TRUE(runSync(vault->repo()->recoveryKey().unwrapMkWithRecoveryKey(second)).has_value());

    keyKept = false;
    runSync(vault->setupRecoveryKey());
    ASSERT_EQ(shownKeys.size(), 3);
    EXPECT_FALSE(vault->recoveryKeyConfirmed()) << "Later is not kept";
    EXPECT_TRUE(runSync(vault->repo()->recoveryKey().unwrapMkWithRecoveryKey(shownKeys.last())).has_value());

    // A key that cannot be made is said so, in the interface's language.
    vault->repo()->lock();
    for (const bool chinese : {false, true}) {
        setInterfaceChinese(chinese);
        runSync(vault->setupRecoveryKey());
        EXPECT_EQ(shownKeys.size(), 3);
        EXPECT_TRUE(vault->snackText().startsWith(chinese ? QStringLiteral("恢复密钥设置失败：") : QStringLiteral("Recovery key setup failed: ")))
            << vault->snackText().toStdString();
    }
    setInterfaceChinese(false);

    // Locked, and the unlock form left: the vault is closed.
    runSync(vault->lockVault());
    ASSERT_EQ(vault->repo(), nullptr);
    runSync(vault->setupRecoveryKey());
    EXPECT_EQ(shownKeys.size(), 3);
    EXPECT_FALSE(vault->hasRecoveryKey());
}

// The index follows the open vault: a relock reopens it on the new keys, and
// another vault's searches and saved index never hold the first vault's notes.
TEST_F(VaultFlowTest, SearchesAndTheSavedIndexHoldOnlyTheOpenVaultsNotes) {
    DerivedService& derived = DerivedService::instance();
    const QString a = folder(QStringLiteral("A"));
    const QString b = folder(QStringLiteral("B"));
    makeVault(a, kPassword);
    makeVault(b, QStringLiteral("bee"));
    typed.push_back(kPassword);
    ASSERT_TRUE(open(a));
    runSync(page->part<HomePageLibrary>()->newNoteFlow({}, QStringLiteral("Roses bloom in June")));
    const QString rose = page->currentNote()->id();
    runSync(NoteService::instance().flushAllPrimaryJson());
    ASSERT_TRUE(waitFlow([&] { return derived.isInitialized(); }));
    runSync(derived.rebuildAll());
    ASSERT_EQ(derived.searchNotes(QStringLiteral("roses")).size(), 1);

    // Locked and unlocked again: the note is read through the reopened vault.
    typed.push_back(kPassword);
    runSync(vault->lockVault());
    ASSERT_TRUE(waitFlow([&] { return derived.isInitialized(); }));
    runSync(derived.updateNote(rose));
    EXPECT_EQ(derived.searchNotes(QStringLiteral("roses")).size(), 1);

    // A change still waiting for the index when the vault changes reaches the
    // first vault's saved index, and the second vault never answers with it.
    std::optional<Json> doc = runSync(vault->repo()->readPrimaryJson(rose));
    ASSERT_TRUE(doc.has_value());
    (*doc)["doc"] = parseJson(R"({"root":["b1"],"blocks":{"b1":{"id":"b1","type":"paragraph",
        "content":{"text":"Lilies after all","spans":[]}}}})");
    runSync(vault->repo()->writePrimaryJson(rose, *doc));
    // Written behind the note service's back, past the copy its open tab cached.
    NoteService::instance().clearPrimaryJsonCache(rose);
    derived.updateNoteDebounced(rose);
    std::optional<int> foundWhenCurrent;
    QObject::connect(page.get(), &HomePageState::vaultFolderChanged, page.get(), [&] {
        if (page->vaultFolder() == b) foundWhenCurrent = int(derived.searchNotes(QStringLiteral("lilies")).size() +
                                                             derived.searchNotes(QStringLiteral("roses")).size());
    });
    typed.push_back(QStringLiteral("bee"));
    ASSERT_TRUE(open(b));
    EXPECT_EQ(foundWhenCurrent, 0);
    EXPECT_TRUE(derived.searchNotes(QStringLiteral("roses")).isEmpty());
    ASSERT_TRUE(waitFlow([&] { return derived.isInitialized(); }));
    runSync(page->part<HomePageLibrary>()->newNoteFlow({}, QStringLiteral("Tulips in April")));
    runSync(NoteService::instance().flushAllPrimaryJson());
    runSync(derived.rebuildAll());
    EXPECT_EQ(derived.searchNotes(QStringLiteral("tulips")).size(), 1);
    EXPECT_TRUE(derived.searchNotes(QStringLiteral("roses")).isEmpty());
    const std::optional<QByteArray> saved = runSync(vault->repo()->blobs().readVaultBlob(DerivedService::persistKey()));
    ASSERT_TRUE(saved.has_value());
    EXPECT_FALSE(saved->contains(rose.toUtf8()));

    typed.push_back(kPassword);
    ASSERT_TRUE(open(a));
    ASSERT_TRUE(waitFlow([&] { return derived.isInitialized(); }));
    EXPECT_EQ(derived.searchNotes(QStringLiteral("lilies")).size(), 1);
    EXPECT_TRUE(derived.searchNotes(QStringLiteral("tulips")).isEmpty());
}

// The index service outlives the page: once the page goes, the update and
// the save still waiting for its vault are dropped and the vault let go, so
// nothing reads that vault after it (a later page's views saw its updates).
TEST_F(VaultFlowTest, ThePageGoingLetsTheIndexOfItsVaultGo) {
    DerivedService& derived = DerivedService::instance();
    const QString a = folder(QStringLiteral("A"));
    makeVault(a, kPassword);
    typed.push_back(kPassword);
    ASSERT_TRUE(open(a));
    runSync(page->part<HomePageLibrary>()->newNoteFlow({}, QStringLiteral("Roses bloom in June")));
    const QString rose = page->currentNote()->id();
    runSync(NoteService::instance().flushAllPrimaryJson());
    ASSERT_TRUE(waitFlow([&] { return derived.isInitialized() && !derived.isRebuilding(); }));
    derived.updateNoteDebounced(rose);
    ASSERT_EQ(derived.pendingUpdateCount(), 1);
    int events = 0;
    QObject watcher;
    QObject::connect(&derived, &DerivedService::updates, &watcher, [&events](const DerivedIndexEvent&) { ++events; });

    page.reset();
    EXPECT_FALSE(derived.isInitialized());
    EXPECT_EQ(derived.pendingUpdateCount(), 0);
    EXPECT_FALSE(derived.hasPendingSave());
    EXPECT_TRUE(derived.searchNotes(QStringLiteral("roses")).isEmpty());
    QTest::qWait(int(DerivedService::kUpdateDelay.count()) + 200);
    EXPECT_EQ(events, 0);
}

// Changed backup settings re-create the scheduler; one that cannot be made
// keeps the running one and says why.
TEST_F(VaultFlowTest, ChangedBackupSettingsReplaceTheSchedulerOnlyWhenTheNewOneIsMade) {
    const QString a = folder(QStringLiteral("A"));
    makeVault(a, kPassword);
    typed.push_back(kPassword);
    ASSERT_TRUE(open(a));
    // As the settings center applies a change: through the root.
    QObject::connect(app.get(), &NotesApp::settingsChanged, page.get(),
                     [this](const AppSettings& previous) { page->didUpdateWidget(previous); });
    auto change = [&](const std::function<void(AppSettings&)>& edit) {
        AppSettings s = app->settings();
        edit(s);
        app->updateFullSettings(s);
    };
    ASSERT_NE(vault->backupScheduler(), nullptr);
    EXPECT_EQ(vault->backupScheduler()->state(), BackupScheduler::State::armed);

    change([](AppSettings& s) { s.autoBackupHour = 5; });
    ASSERT_NE(vault->backupScheduler(), nullptr);
    ASSERT_TRUE(vault->backupScheduler()->nextRunAt().has_value());
    EXPECT_EQ(vault->backupScheduler()->nextRunAt()->time().hour(), 5);

    HomePageVault::Deps d = vaultDeps();
    d.makeBackupScheduler = [](QString, const AppSettings&, bool, std::function<void(const QString&)>)
        -> std::unique_ptr<BackupScheduler> {
        throw IoError(QStringLiteral("no room for backups"), QStringLiteral("备份空间不足"));
    };
    vault->setDeps(d);
    BackupScheduler* running = vault->backupScheduler();
    change([](AppSettings& s) { s.autoBackupHour = 7; });
    EXPECT_EQ(vault->backupScheduler(), running);
    EXPECT_EQ(running->state(), BackupScheduler::State::armed);
    EXPECT_EQ(running->nextRunAt()->time().hour(), 5);
    EXPECT_EQ(vault->snackText(), QStringLiteral("Backup failed: no room for backups"));
    setInterfaceChinese(true);
    change([](AppSettings& s) { s.autoBackupHour = 8; });
    EXPECT_EQ(vault->snackText(), QStringLiteral("备份失败：备份空间不足"));
    setInterfaceChinese(false);
    EXPECT_EQ(vault->backupScheduler(), running);

    // Turned off, the next scheduler arms no daily run; other settings leave it alone.
    vault->setDeps(baseDeps);
    change([](AppSettings& s) { s.autoBackupEnabled = false; });
    ASSERT_NE(vault->backupScheduler(), nullptr);
    EXPECT_EQ(vault->backupScheduler()->state(), BackupScheduler::State::idle);
    BackupScheduler* idle = vault->backupScheduler();
    change([](AppSettings& s) { s.clearClipboardAfterSeconds = 30; });
    EXPECT_EQ(vault->backupScheduler(), idle);
}

// The welcome screen's recent vault opens without the switch's own wording,
// and says so once, for the page's default time.
TEST_F(VaultFlowTest, ARecentVaultOpensWithOneSnackThatNamesIt) {
    const QString a = folder(QStringLiteral("Garden"));
    makeVault(a, kPassword);
    typed.push_back(kPassword);
    QStringList shown;
    QObject::connect(page->snack(), &PageSnack::changed, page.get(), [&] {
        if (page->snack()->shown() && (shown.isEmpty() || shown.last() != page->snack()->text())) {
            shown << page->snack()->text();
        }
    });
    ASSERT_TRUE(runSync(vault->openRecent(a)));
    EXPECT_TRUE(sameVault(*page->vaultFolder(), a));
    EXPECT_EQ(shown, QStringList({"Opened vault: Garden"}));
    timers->advance(1499ms);
    EXPECT_EQ(vault->snackText(), "Opened vault: Garden");
    timers->advance(1ms);
    EXPECT_FALSE(page->snack()->shown());

    const QString b = folder(QStringLiteral("Orchard"));
    makeVault(b, kPassword);
    typed.push_back(kPassword);
    setInterfaceChinese(true);
    const bool opened = runSync(vault->openRecent(b));
    setInterfaceChinese(false);
    ASSERT_TRUE(opened);
    EXPECT_EQ(shown.last(), "已打开笔记库：Orchard");
}
