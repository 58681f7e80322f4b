#pragma once
// A home page with a real vault open, its vault center's views answered by
// the test: the ground for the tests of the center's actions.
#include "app/home_page/home_page_state.h"
#include "app/home_page/home_page_vault.h"
#include "app/home_page/library/home_page_library.h"
#include "app/home_page/maintenance/home_page_maintenance.h"
#include "app/home_page/sync/home_page_sync.h"
#include "app/notes_app.h"
#include "core/sync/sync_controller.h"
#include "core/sync/sync_keychain.h"
#include "core/sync/sync_status_service.h"
#include "core/sync/vault_sync_config.h"
#include "core/vault/vault_registry.h"
#include "foundation/keychain/vault_keychain.h"
#include "platform/keychain.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/file_service/file_service.h"
#include "support/coro.h"
#include "support/event_wait.h"
#include "support/home_page_fixture.h"
#include "support/shell_doubles.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>

#include <deque>

namespace tessik::detail_home_page_maintenance_test {

using namespace shell_test;

inline const QString kMaintenancePassword = QStringLiteral("maintenance pw");

inline EncryptedRepo::Options maintenanceKeys() {
    EncryptedRepo::Options o;
    o.newVaultIterations = 1000;
    o.recoveryIterations = 1000;
    o.notePasswordIterations = 1000;
    return o;
}

// A keychain that says its secrets outlive the process, as the Secret Service does.
class LastingKeychain : public MemoryKeychain {
public:
    bool persistent() const override { return true; }
};

class MaintenanceWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The vault's backups go to <home>/Documents: a home of the test's own,
        // not the real user's.
        qputenv("HOME", home.path().toLocal8Bit());
        // Its syncs' states stay the test's: one ended while connecting, and
        // the next test's status dot went on pulsing.
        SyncStatusService::setInstanceForTesting(&syncStatus);
        FileService::setInstance(nullptr);
        app = shell_test::loadedApp(file.store, timers);
        page = std::make_unique<HomePageState>(*app, shell_test::pageServices(timers, &window));
        vault = page->part<HomePageVault>();
        maintenance = page->part<HomePageMaintenance>();
        ASSERT_TRUE(vault && maintenance);
        registry = std::make_unique<VaultRegistry>(&file.store);
        HomePageVault::Deps d;
        d.documentsDir = docs.path();
        d.repoOptions = maintenanceKeys();
        d.registry = registry.get();
        d.settings = &file.store;
        d.keychain = &vaultKeys;
        // A copy: QCoro moves from a member handed to co_return, and the next open would get "".
        d.askUnlock = [this](VaultUnlockPrompt) -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(typed); };
        d.askPasswordTwice = [this]() -> QCoro::Task<MasterPasswordResult> { co_return MasterPasswordResult{newVaultAnswer, false, {}}; };
        d.askOpenReadOnly = [this](VaultOpenMarkInfo holder) -> QCoro::Task<bool> {
            holders << holder;
            co_return openReadOnly;
        };
        vault->setDeps(d);
        HomePageMaintenance::Views v;
        v.alert = [this](QString title, QString text) -> QCoro::Task<void> {
            alerts << title + QLatin1Char('|') + text;
            co_return;
        };
        v.askCurrentPassword = [this](std::function<QCoro::Task<bool>(QString)> verify) -> QCoro::Task<std::optional<QString>> {
            // A wrong one first, as a user might; the dialog asks again.
            const bool wrongAccepted = co_await verify(QStringLiteral("not it"));
            EXPECT_FALSE(wrongAccepted);
            co_return currentAnswer;
        };
        v.askNewPassword = [this](std::optional<QString>) -> QCoro::Task<std::pair<QString, std::optional<QString>>> {
            co_return std::make_pair(newAnswer, std::optional<QString>(QStringLiteral("the new hint")));
        };
        v.confirm = [this](ConfirmDialogOptions o) -> QCoro::Task<QString> {
            questions << o;
            if (onQuestion) onQuestion(o);
            if (answers.empty()) co_return o.cancelId;
            const QString next = answers.front();
            answers.pop_front();
            co_return next;
        };
        maintenance->setViews(v);
        maintenanceViews = v;
        QObject::connect(page->snack(), &PageSnack::changed, [this] {
            if (page && page->snack()->shown()) snackLog << page->snack()->text();
        });
        Keychain::setInstance(std::make_unique<MemoryKeychain>());
        page->initState();

        folder = QDir(vaults.path()).filePath(QStringLiteral("Keep"));
        QDir().mkpath(folder);
        auto maker = EncryptedRepo::create([](QString) -> QCoro::Task<std::optional<QString>> { co_return kMaintenancePassword; }, {},
                                           maintenanceKeys());
        runSync(maker->init(folder));
        maker.reset();
        typed = kMaintenancePassword;
        ASSERT_TRUE(runSync(vault->reinitForVault(folder, true)));
    }
    void TearDown() override {
        if (SyncController* sync = maintenance->existingSyncController()) {
            // A round the test did not wait for (one a vault switch started,
            // waiting a second between two reads of the cloud's index) ends
            // first: disposed mid-wait, its frames would outlive the test.
            runSync(sync->waitForActiveSyncToFinish());
            sync->dispose();
        }
        drainPendingWork([this] { file.store.waitForIdle(); });
        page.reset();
        app.reset();
        // The process's services still hold the test's vault, whose folder
        // goes with the test: a later test's save went into it, failed and
        // kept retrying, its warnings drawing in that test's window.
        EncryptedRepo::setCurrent(nullptr);
        FileService::setInstance(nullptr);
        SyncStatusService::setInstanceForTesting(nullptr);
        Keychain::setInstance(std::make_unique<MemoryKeychain>());
        setInterfaceChinese(false);
        qputenv("HOME", realHome);
    }
    // The vault's first configure is deferred past the page's first frame;
    // a Test and Connect that comes while it runs folds into it and returns
    // before that run has built the engine (as calls during a run do). Until
    // the controller has done configuring and the engine's first round ended.
    void settleSync() {
        SyncController* c = maintenance->existingSyncController();
        ASSERT_TRUE(c);
        QElapsedTimer waited;
        waited.start();
        while ((c->configuring() || !c->service() || c->service()->runningRound()) && waited.elapsed() < 60000) {
            processEventsOrSleep(20);
        }
        ASSERT_TRUE(c->service() && !c->configuring()) << "no engine a minute after the configure";
    }
    QString newNote(const QString& title) {
        const IndexRecord r = runSync(vault->repo()->createNote(QStringLiteral("note"), {}, title));
        runSync(page->part<HomePageLibrary>()->scan());
        return r.id;
    }

    const QByteArray realHome = qgetenv("HOME");
    QTemporaryDir home, docs, vaults;
    SyncStatusService syncStatus;
    SettingsFile file;
    FakeWindow window;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<NotesApp> app;
    std::unique_ptr<HomePageState> page;
    std::unique_ptr<VaultRegistry> registry;
    MemoryKeychain plainChain;
    VaultKeychain vaultKeys{&plainChain};
    HomePageVault* vault = nullptr;
    HomePageMaintenance* maintenance = nullptr;
    HomePageMaintenance::Views maintenanceViews;
    QString folder;
    std::optional<QString> typed;
    std::optional<QString> newVaultAnswer;  // the password a new vault is given; none cancels
    // Who had a vault open when it was opened, and the answer given (read-only or not at all).
    QList<VaultOpenMarkInfo> holders;
    bool openReadOnly = false;
    QStringList alerts;
    // The repairs' questions, and the answers given to them in order.
    QList<ConfirmDialogOptions> questions;
    std::deque<QString> answers;
    std::function<void(const ConfirmDialogOptions&)> onQuestion;
    // Every snack bar shown, oldest first.
    QStringList snackLog;
    std::optional<QString> currentAnswer = kMaintenancePassword;
    QString newAnswer = QStringLiteral("brand new pw");
};

}  // namespace tessik::detail_home_page_maintenance_test
