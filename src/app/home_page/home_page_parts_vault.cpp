// The peers of the vault, the settings, maintenance, sync and the transfer between vaults.
#include "app/home_page/home_page_parts_lookup.h"
#include "core/sticker/material_library_backup.h"
#include "core/sticker/material_library_service.h"
#include "core/sticker/recent_usage_service.h"
#include "app/home_page/import/home_page_import.h"

#include "app/home_page/explorer/explorer_state.h"
#include "app/home_page/home_page_agent_api.h"
#include "app/home_page/home_page_help.h"
#include "app/home_page/home_page_note_passwords.h"
#include "app/home_page/home_page_screens.h"
#include "app/home_page/home_page_state.h"
#include "app/home_page/home_page_settings.h"
#include "app/home_page/home_page_tabs.h"
#include "app/home_page/home_page_vault_transfer_peers.h"
#include "app/home_page/home_page_vault.h"
#include "app/home_page/home_page_vault_session.h"
#include "app/home_page/home_page_windows.h"
#include "app/home_page/layout/home_layout.h"
#include "app/home_page/layout/home_layout_frame.h"
#include "app/home_page/library/home_page_library.h"
#include "app/home_page/library/home_page_tag_tree.h"
#include "app/home_page/maintenance/home_page_maintenance.h"
#include "app/home_page/reminders/home_page_reminders.h"
#include "app/home_page/sync/home_page_sync.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_blob_store.h"
#include "utils/errors.h"
#include "core/library/library_tag_hooks.h"
#include "core/sync/sync_controller.h"
#include "models/note_model.h"
#include "services/save_manager/save_manager.h"
#include "widgets/editor_pane/editor_pane_state.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QPointer>

namespace {

class VaultPeers final : public HomePageVaultPeers, HomePagePartsLookup {
public:
    explicit VaultPeers(HomePageState& page) : HomePagePartsLookup(page) {}

    void setVaultFolder(std::optional<QString> folder) override { page_.setVaultFolder(std::move(folder)); }
    bool isDirty() const override { return page_.isDirty(); }
    QCoro::Task<void> flushSaveScheduler() override { co_await page_.saveMgr().flushAll(); }
    void showWindow() override { page_.showWindow(); }
    QCoro::Task<std::optional<QString>> requestLaunchPassword(LaunchUnlockInputs inputs) override {
        co_return co_await page_.requestLaunchPassword(std::move(inputs));
    }
    void cancelLaunchUnlock() override {
        if (LaunchUnlockRequest* request = page_.launchUnlock()) request->cancel();
    }
    QString snackText() const override { return page_.snack()->text(); }
    void screenMayHaveChanged() override { Q_EMIT page_.screenChanged(); }
    void vaultKeyAhead(const QString& folder) override {
        Q_EMIT page_.mainFrameAhead();
        if (!page_.vaultFolder()) page_.screens()->setMainViewAhead(true);
        if (HomePageLibrary* library = page_.part<HomePageLibrary>()) {
            library->loadTagStylesAhead(folder);
            library->makeEntriesAhead(folder);
        }
    }
    void vaultOpeningRefused() override {
        page_.screens()->setMainViewAhead(false);
        NoteEntry::dropSpares();
    }

    QCoro::Task<void> scanLibrary() override {
        if (HomePageLibrary* library = page_.part<HomePageLibrary>()) co_await library->scan();
    }
    QCoro::Task<void> closeDerivedIndex() override {
        if (HomePageLibrary* library = page_.part<HomePageLibrary>()) co_await library->closeDerivedIndex();
    }
    QCoro::Task<void> closeDerivedServices() override {
        if (HomePageLibrary* library = page_.part<HomePageLibrary>()) co_await library->closeDerivedServices();
    }
    QCoro::Task<void> bindReminders(QString folder, bool encrypted, bool switching) override {
        // The vault's recent stickers follow the vault with its reminders.
        RecentUsageService::instance().init(folder);
        QCoro::connect(migrateOldStickerLibrary(folder), &page_, [] {});
        if (HomePageReminders* r = reminders()) co_await r->bindToVault(std::move(folder), encrypted, switching);
    }
    // Older vaults kept the user's stickers inside themselves: copied once
    // into this machine's library.
    static QCoro::Task<void> migrateOldStickerLibrary(QString folder) {
        try {
            // The library opens after the first frame (app_entry); not started earlier here.
            MaterialLibraryService& library = MaterialLibraryService::instance();
            if (!library.initDone()) co_await qCoro(&library, &MaterialLibraryService::initFinished);
            if (!library.isReady()) co_return;
            // The vault may have closed meanwhile: another one's blobs are not read.
            const std::shared_ptr<EncryptedRepo> repo = EncryptedRepo::to();
            if (!repo || !repo->isUnlocked() || QDir(repo->rootPath()).canonicalPath() != QDir(folder).canonicalPath()) co_return;
            MaterialLibraryMigration::ReadLegacyBlob read = [repo](QString key) -> QCoro::Task<std::optional<QByteArray>> {
                VaultBlobStore blobs = repo->blobs();
                std::optional<QByteArray> bytes = co_await blobs.readVaultBlob(std::move(key));
                co_return bytes;
            };
            auto migrating = MaterialLibraryMigration::tryMigrateFromVault(library, std::move(folder), std::move(read));
            const MaterialLibraryMigrationResult r = co_await std::move(migrating);
            if (r.copied > 0 || r.failed > 0) qInfo().noquote() << "[Main] MaterialLibrary migration: " + r.toString();
        } catch (...) {
            qWarning().noquote() << "[Main] MaterialLibrary migration failed: " + failureMessage(std::current_exception());
        }
    }
    QCoro::Task<void> unbindReminders() override {
        RecentUsageService::instance().dispose();
        if (HomePageReminders* r = reminders()) co_await r->unbindFromVault();
    }
    void forgetTabs() override {
        if (HomePageTabs* tabs = page_.part<HomePageTabs>()) tabs->forgetTabs();
    }
    void lockAllNotes() override {
        if (auto* passwords = page_.part<HomePageNotePasswords>()) passwords->lockAllNotes();
    }
    void applyAgentApiSettings() override {
        if (HomePageAgentApi* agentApi = page_.part<HomePageAgentApi>()) {
            auto applying = agentApi->applySettings();
            Q_UNUSED(applying)
        }
    }
    QCoro::Task<void> restoreWindowLayout() override {
        if (HomePageWindows* windows = page_.part<HomePageWindows>()) co_await windows->restoreWindowLayout();
    }
    SyncController* syncController() const override {
        HomePageMaintenance* maintenance = page_.part<HomePageMaintenance>();
        return maintenance ? maintenance->existingSyncController() : nullptr;
    }
    void configureSyncSoon() override {
        if (HomePageMaintenance* maintenance = page_.part<HomePageMaintenance>()) maintenance->configureSyncSoon();
    }
    void syncFromCloud() override {
        if (QObject* sync = page_.part(QStringLiteral("sync"))) QMetaObject::invokeMethod(sync, "syncFromCloud");
    }
};

class SettingsPeers final : public HomePageSettingsPeers, HomePagePartsLookup {
public:
    explicit SettingsPeers(HomePageState& page) : HomePagePartsLookup(page) {}

    QQuickItem* dialogHost() const override { return vaultDialogHost(); }
    bool vaultHasRecoveryKey() const override {
        const HomePageVault* v = vault();
        return v && v->hasRecoveryKey();
    }
    bool vaultRecoveryKeyConfirmed() const override {
        const HomePageVault* v = vault();
        return v && v->recoveryKeyConfirmed();
    }
    QCoro::Task<void> setupRecoveryKey() override {
        if (HomePageVault* v = vault()) co_await v->setupRecoveryKey();
    }
    QString vaultLabel() const override {
        const HomePageVault* v = vault();
        return v ? v->vaultLabel() : QString();
    }

    void lockAllNotes() override {
        if (HomePageNotePasswords* p = page_.part<HomePageNotePasswords>()) p->lockAllNotes();
    }
    bool anyNotePasswordCached() const override {
        const HomePageNotePasswords* p = page_.part<HomePageNotePasswords>();
        return p && p->anyNotePasswordCached();
    }

    void openUserGuide() override {
        if (HomePageHelp* help = page_.part<HomePageHelp>()) help->openUserGuide();
    }
    void openShortcutSheet() override {
        if (HomePageHelp* help = page_.part<HomePageHelp>()) help->openShortcutSheet();
    }
    void openLicenses() override {
        if (HomePageHelp* help = page_.part<HomePageHelp>()) help->openLicenses();
    }
    void openVaultCenter() override {
        if (HomePageMaintenance* center = page_.part<HomePageMaintenance>()) center->openCenter();
    }
    void openTagCenter() override {
        if (HomePageTagTree* tags = page_.part<HomePageTagTree>()) tags->openTagCenter();
    }
    bool narrowLayout() const override {
        const HomeLayout* layout = page_.part<HomeLayout>();
        return layout && layout->frame()->narrowLayout();
    }

    QCoro::Task<int> rebuildSemanticIndex() override {
        ExplorerState* explorer = page_.part<ExplorerState>();
        if (!explorer) co_return 0;
        co_return co_await explorer->rebuildSemanticIndex();
    }
    QCoro::Task<bool> applyAgentApiSettings(AgentApiApply how) override {
        HomePageAgentApi* agentApi = page_.part<HomePageAgentApi>();
        if (!agentApi) co_return false;
        co_await agentApi->applySettings(how);
        co_return true;
    }

};

class MaintenancePeers final : public HomePageMaintenancePeers, HomePagePartsLookup {
public:
    explicit MaintenancePeers(HomePageState& page) : HomePagePartsLookup(page) {}

    bool hasVault() const override { return vault() != nullptr; }
    QQuickItem* dialogHost() const override { return vaultDialogHost(); }
    std::shared_ptr<EncryptedRepo> repo() const override {
        const HomePageVault* v = vault();
        return v ? v->repo() : nullptr;
    }
    QString vaultsRoot() const override {
        const HomePageVault* v = vault();
        return v ? v->vaultsRoot() : QString();
    }
    QStringList recentVaults() const override {
        const HomePageVault* v = vault();
        return v ? v->recentVaults() : QStringList();
    }
    void openVaultSwitcher() override {
        if (HomePageVault* v = vault()) v->openSwitcher();
    }
    QCoro::Task<void> promptRenameVaultLabel(QString vaultPath) override {
        if (HomePageVault* v = vault()) co_await v->promptRenameVaultLabel(std::move(vaultPath));
    }
    QCoro::Task<bool> openVaultAt(QString path) override {
        HomePageVault* v = vault();
        if (!v) co_return false;
        co_return co_await v->openVaultAt(std::move(path));
    }
    bool vaultHasRecoveryKey() const override {
        const HomePageVault* v = vault();
        return v && v->hasRecoveryKey();
    }
    QCoro::Task<void> changeMasterPassword(QString current, QString next) override {
        return vault()->changeMasterPassword(std::move(current), std::move(next));
    }
    VaultKeychain& vaultKeychain() override { return vault()->vaultKeychain(); }
    std::optional<QString> heldPasswordFor(const QString& folder) const override {
        const HomePageVault* v = vault();
        return v ? v->session().heldPasswordFor(folder) : std::nullopt;
    }
    std::optional<QString> takeSessionPasswordFor(const QString& folder) override {
        HomePageVault* v = vault();
        return v ? v->session().takeSessionPasswordFor(folder) : std::nullopt;
    }

    bool hasSync() const override { return sync() != nullptr; }
    void wireSync(SyncController& controller) override {
        if (HomePageSync* s = sync()) s->wire(controller);
    }
    QCoro::Task<void> openCloudSyncWizard(QString parentDir, bool skipCredentials) override {
        return sync()->openCloudSyncWizard(std::move(parentDir), skipCredentials);
    }
    QCoro::Task<void> openConflictManagerFromSignalsBar() override { return sync()->openConflictManagerFromSignalsBar(); }
    QCoro::Task<void> afterSync() override { return sync()->afterSync(); }
    QCoro::Task<std::optional<BlockMergeOutcome>> handleBlockLevelMerge(QString relativePath, QString localFile,
                                                                        QString remoteFile,
                                                                        std::optional<QString> baseFile) override {
        return sync()->handleBlockLevelMerge(std::move(relativePath), std::move(localFile), std::move(remoteFile),
                                             std::move(baseFile));
    }
    QCoro::Task<void> beforeNoteReplaced(QString relativePath) override {
        return sync()->beforeNoteReplaced(std::move(relativePath));
    }
    QCoro::Task<void> afterNoteReplaced(QString relativePath) override {
        return sync()->afterNoteReplaced(std::move(relativePath));
    }
    void noteSyncMessage(const QString& message) override { sync()->noteSyncMessage(message); }
    QCoro::Task<void> refreshConflictPaths() override { return sync()->refreshConflictPaths(); }

    QCoro::Task<void> scanLibrary() override {
        HomePageLibrary* library = page_.part<HomePageLibrary>();
        if (!library) co_return;
        co_await library->scan();
    }
    bool canImportNotesPackage() const override { return page_.part<HomePageImport>() != nullptr; }
    QCoro::Task<void> importNotesPackage() override {
        HomePageImport* importer = page_.part<HomePageImport>();
        if (!importer) co_return;
        auto importing = importer->importNotesPackage();
        co_await std::move(importing);
    }
    QCoro::Task<void> flushAllPanes() override {
        HomePageTabs* t = tabs();
        if (!t) co_return;
        co_await t->flushAllPanes();
    }
    QCoro::Task<std::optional<QString>> readPlainWithMkOrNp(QString noteId) override {
        HomePageNotePasswords* passwords = page_.part<HomePageNotePasswords>();
        if (!passwords) co_return std::nullopt;
        co_return co_await passwords->readPlainWithMkOrNp(std::move(noteId));
    }
    void openSettings(const QString& section) override {
        if (QObject* settings = page_.part(QStringLiteral("settings"))) {
            QMetaObject::invokeMethod(settings, "openSettingsAt", Q_ARG(QString, section));
        }
    }

};

class SyncPeers final : public HomePageSyncPeers, HomePagePartsLookup {
public:
    explicit SyncPeers(HomePageState& page) : HomePagePartsLookup(page) {}

    SyncController* syncController() const override {
        const HomePageMaintenance* maintenance = page_.part<HomePageMaintenance>();
        return maintenance ? maintenance->existingSyncController() : nullptr;
    }

    bool hasVault() const override { return vault() != nullptr; }
    std::shared_ptr<EncryptedRepo> repo() const override {
        const HomePageVault* v = vault();
        return v ? v->repo() : nullptr;
    }
    QQuickItem* dialogHost() const override { return vaultDialogHost(); }
    QString vaultsRoot() const override {
        const HomePageVault* v = vault();
        return v ? v->vaultsRoot() : QString();
    }
    void setSessionPassword(const QString& vaultPath, const QString& password) override {
        vault()->session().setSessionPassword(vaultPath, password);
    }
    QCoro::Task<bool> reinitForVault(QString folder, bool silent) override {
        return vault()->reinitForVault(std::move(folder), silent);
    }
    void clearSessionPasswordFor(const QString& vaultPath) override { vault()->session().clearSessionPasswordFor(vaultPath); }
    void vaultLabelWritten() override {
        if (HomePageVault* v = vault()) v->labelWrittenElsewhere();
    }
    QCoro::Task<std::optional<QString>> notePassword(QString noteId, bool askAgain) override {
        HomePageNotePasswords* passwords = page_.part<HomePageNotePasswords>();
        if (!passwords) co_return std::nullopt;
        co_return co_await passwords->notePasswordFor(std::move(noteId), askAgain);
    }

    QCoro::Task<void> scanLibrary() override {
        HomePageLibrary* library = page_.part<HomePageLibrary>();
        if (!library) co_return;
        co_await library->scan();
    }
    EditorPaneState* findMountedEditorState(const QString& noteId) const override {
        const HomePageTabs* t = tabs();
        return t ? t->findMountedEditorState(noteId) : nullptr;
    }
    void refreshLayoutTiles() override {
        if (HomeLayout* layout = page_.part<HomeLayout>()) layout->refreshTiles();
    }

};

class VaultTransferPeers final : public HomePageVaultTransferPeers, HomePagePartsLookup {
public:
    explicit VaultTransferPeers(HomePageState& page) : HomePagePartsLookup(page) {}

    QQuickItem* dialogHost() const override { return vaultDialogHost(); }
    std::shared_ptr<EncryptedRepo> repo() const override {
        const HomePageVault* v = page_.part<HomePageVault>();
        return v ? v->repo() : nullptr;
    }
    VaultRegistry* vaultRegistry() override {
        HomePageVault* v = page_.part<HomePageVault>();
        return v ? &v->registry() : nullptr;
    }

    bool hasTabs() const override { return tabs() != nullptr; }
    EditorPaneState* findMountedEditorState(const QString& noteId) const override {
        const HomePageTabs* t = tabs();
        return t ? t->findMountedEditorState(noteId) : nullptr;
    }
    bool tabsEnabled() const override { return tabs()->tabsEnabled(); }
    QList<std::shared_ptr<NoteEntry>> openTabs() const override { return tabs()->tabs(); }
    void removeTabsOfMovedNotes(const QSet<QString>& files) override { tabs()->removeTabsOfMovedNotes(files); }
    QCoro::Task<void> saveTabsSession() override { return tabs()->saveSessionState(); }

    bool hasNotePasswords() const override { return page_.part<HomePageNotePasswords>() != nullptr; }
    QCoro::Task<bool> ensureUnlockedOrSnack(QString purpose) override {
        return page_.part<HomePageNotePasswords>()->ensureUnlockedOrSnack(std::move(purpose));
    }
    QCoro::Task<void> scanLibrary() override {
        HomePageLibrary* library = page_.part<HomePageLibrary>();
        if (!library) co_return;
        co_await library->scan();
    }
};

}  // namespace

std::unique_ptr<HomePageVaultPeers> home_page_peers::makeVaultPeers(HomePageState& page) {
    return std::make_unique<VaultPeers>(page);
}

std::unique_ptr<HomePageSettingsPeers> home_page_peers::makeSettingsPeers(HomePageState& page) {
    return std::make_unique<SettingsPeers>(page);
}

std::unique_ptr<HomePageMaintenancePeers> home_page_peers::makeMaintenancePeers(HomePageState& page) {
    return std::make_unique<MaintenancePeers>(page);
}

std::unique_ptr<HomePageSyncPeers> home_page_peers::makeSyncPeers(HomePageState& page) {
    return std::make_unique<SyncPeers>(page);
}

std::unique_ptr<HomePageVaultTransferPeers> home_page_peers::makeVaultTransferPeers(HomePageState& page) {
    return std::make_unique<VaultTransferPeers>(page);
}
