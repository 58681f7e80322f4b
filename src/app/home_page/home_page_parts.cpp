// The concerns of the home page, in the order they run at each step, and
// the few places where one hands over to another.
#include "app/home_page/explorer/explorer_state.h"
#include "app/home_page/home_page_agent_api.h"
#include "app/home_page/home_page_decks.h"
#include "app/home_page/home_page_export.h"
#include "app/home_page/home_page_help.h"
#include "app/home_page/home_page_keys.h"
#include "app/home_page/home_page_kinds.h"
#include "app/home_page/home_page_links.h"
#include "app/home_page/home_page_launch.h"
#include "app/home_page/home_page_note_passwords.h"
#include "app/home_page/home_page_settings.h"
#include "app/home_page/home_page_state.h"
#include "app/home_page/home_page_tabs.h"
#include "app/home_page/home_page_vault.h"
#include "app/home_page/home_page_vault_transfer.h"
#include "app/home_page/home_page_windows.h"
#include "app/home_page/layout/home_layout.h"
#include "app/home_page/library/home_page_library.h"
#include "app/home_page/library/home_page_tag_tree.h"
#include "app/home_page/maintenance/home_page_maintenance.h"
#include "app/home_page/reminders/home_page_reminders.h"
#include "app/home_page/sync/home_page_sync.h"
#include "app/notes_app.h"
#include "utils/errors.h"
#include "core/library/library_tag_hooks.h"
#include "core/sync/sync_controller.h"
#include "models/note_model.h"
#include "services/save_manager/save_manager.h"
#include "widgets/editor_pane/editor_pane_state.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QtCore/QPointer>

#include <algorithm>

namespace {

// What every peers class looks up: the parts the page has at the time of
// the call, so a part missing in a test is a no-op.
class PartsLookup {
protected:
    explicit PartsLookup(HomePageState& page) : page_(page) {}
    HomePageTabs* tabs() const { return page_.part<HomePageTabs>(); }
    HomePageVault* vault() const { return page_.part<HomePageVault>(); }
    HomePageLibrary* library() const { return page_.part<HomePageLibrary>(); }
    HomeLayout* layout() const { return page_.part<HomeLayout>(); }
    HomePageWindows* windows() const { return page_.part<HomePageWindows>(); }
    HomePageSync* sync() const { return page_.part<HomePageSync>(); }
    HomePageReminders* reminders() const { return page_.part<HomePageReminders>(); }
    QQuickItem* vaultDialogHost() const {
        const HomePageVault* vault = page_.part<HomePageVault>();
        return vault ? vault->dialogContext() : nullptr;
    }
    library::LibraryTagHooks* libraryTagHooks() const {
        HomePageLibrary* library = page_.part<HomePageLibrary>();
        return library ? &library->tagHooks() : nullptr;
    }
    HomePageState& page_;
};

class WindowsPeers final : public HomePageWindowsPeers, PartsLookup {
public:
    explicit WindowsPeers(HomePageState& page) : PartsLookup(page) {}

    bool hasTabs() const override { return tabs() != nullptr; }
    QList<std::shared_ptr<NoteEntry>> openTabs() const override {
        HomePageTabs* t = tabs();
        return t ? t->tabs() : QList<std::shared_ptr<NoteEntry>>{};
    }
    int tabIndexOfNoteId(const QString& noteId) const override {
        HomePageTabs* t = tabs();
        return t ? t->tabIndexOfNoteId(noteId) : -1;
    }
    EditorPaneState* mountedPaneOf(const QString& noteId) const override {
        HomePageTabs* t = tabs();
        return t ? t->findMountedEditorState(noteId) : nullptr;
    }
    EditorPaneState* singlePane() const override {
        HomePageTabs* t = tabs();
        return t ? t->singleEditorKey()->currentState() : nullptr;
    }
    QCoro::Task<void> openNoteInTab(std::shared_ptr<NoteEntry> entry) override {
        if (HomePageTabs* t = tabs()) co_await t->openNoteInTab(std::move(entry));
    }
    QCoro::Task<void> loadAndOpenNoteTab(std::shared_ptr<NoteEntry> entry) override {
        if (HomePageTabs* t = tabs()) co_await t->loadAndOpenNoteTab(std::move(entry));
    }
    QCoro::Task<void> closeTabQuietly(int index) override {
        if (HomePageTabs* t = tabs()) co_await t->closeTab(index, true, true);
    }
    void removeTabsOfMovedNotes(const QSet<QString>& files) override {
        if (HomePageTabs* t = tabs()) t->removeTabsOfMovedNotes(files);
    }
    QCoro::Task<bool> activateOrOpenPath(QString path) override {
        HomePageTabs* t = tabs();
        if (!t) co_return false;
        co_return co_await t->activateOrOpenPath(std::move(path));
    }
    void reloadNote(int index) override {
        if (HomePageTabs* t = tabs()) t->reloadNote(index);
    }
    void showTabsSnack(const QString& text) override {
        if (HomePageTabs* t = tabs()) t->showSnack(text);
    }
    void giveTabsWindowAccess(TabWindowAccess access) override {
        HomePageTabs* t = tabs();
        if (!t) return;
        HomePageTabs::Hooks hooks;
        hooks.registry = access.registry;
        hooks.subWindowIds = std::move(access.subWindowIds);
        hooks.invokeWindow = std::move(access.invokeWindow);
        hooks.openLink = std::move(access.openLink);
        t->setHooks(std::move(hooks));
    }
    void openAttachmentLink(const QString& url) override {
        if (auto* links = page_.part<HomePageLinks>()) links->openAttachmentLink(url);
    }
    void openWikiLink(const QString& target) override {
        if (auto* links = page_.part<HomePageLinks>()) links->onWikiLinkTap(target);
    }
    void applyConsoleIndexFromWindow(const QString& noteId, int index) override {
        if (auto* decks = page_.part<HomePageDecks>()) decks->applyConsoleIndexFromWindow(noteId, index);
    }
    void clearDeckConsole(const QString& noteId) override {
        if (auto* decks = page_.part<HomePageDecks>()) decks->clearDeckConsole(noteId);
    }
};

class LaunchPeers final : public HomePageLaunchPeers, PartsLookup {
public:
    explicit LaunchPeers(HomePageState& page) : PartsLookup(page) {}
    QCoro::Task<bool> bootstrapVault() override {
        HomePageVault* vault = page_.part<HomePageVault>();
        if (!vault) co_return false;
        co_await vault->bootstrapOnLaunch();
        co_return true;
    }
    void showWindow() override { page_.showWindow(); }
};

class NotePasswordsPeers final : public HomePageNotePasswordsPeers, PartsLookup {
public:
    explicit NotePasswordsPeers(HomePageState& page) : PartsLookup(page) {}

    QQuickItem* dialogHost() const override {
        return vaultDialogHost();
    }
    library::LibraryTagHooks* tagHooks() const override {
        return libraryTagHooks();
    }
    void showTabsSnack(const QString& text) override {
        if (HomePageTabs* t = tabs()) t->showSnack(text);
    }
    void flushProtectedPanes() override {
        if (HomePageTabs* t = tabs()) t->flushProtectedPanes();
    }
    void closeProtectedTabs() override {
        if (HomePageTabs* t = tabs()) t->closeProtectedTabs();
    }
    void saveSessionState() override {
        if (HomePageTabs* t = tabs()) t->saveSessionState();
    }
    void reloadMaskedCurrent(std::shared_ptr<NoteEntry> current) override {
        HomePageTabs* t = tabs();
        if (!t) return;
        QPointer<HomePageTabs> guard = t;
        QCoro::connect(t->ensureNoteContentLoaded(std::move(current)), t, [guard](bool) {
            if (guard) guard->rebuild();
        });
    }
};

class AgentApiPeers final : public HomePageAgentApiPeers, PartsLookup {
public:
    explicit AgentApiPeers(HomePageState& page) : PartsLookup(page) {}

    bool isNoteEditing(const QString& noteId) const override { return page_.isNoteEditing(noteId); }
    std::optional<QString> liveNoteContent(const QString& noteId) const override {
        HomePageTabs* t = tabs();
        EditorPaneState* pane = t ? t->findMountedEditorState(noteId) : nullptr;
        if (!pane || !pane->controller()) return std::nullopt;
        return pane->controller()->exportMarkdownNow(true);
    }
    QCoro::Task<void> scanLibrary() override {
        if (HomePageLibrary* library = page_.part<HomePageLibrary>()) {
            auto scanning = library->scan();
            co_await std::move(scanning);
        }
    }
    void refreshLists() override {
        if (HomeLayout* layout = page_.part<HomeLayout>()) layout->refreshLists();
    }
    QCoro::Task<std::optional<QString>> headlessExport(QString noteId, QString format) override {
        HomePageExport* exporter = page_.part<HomePageExport>();
        if (!exporter) co_return std::nullopt;
        auto exporting = exporter->headlessExportNote(std::move(noteId), std::move(format));
        co_return co_await std::move(exporting);
    }
};

class ExportPeers final : public HomePageExportPeers, PartsLookup {
public:
    explicit ExportPeers(HomePageState& page) : PartsLookup(page) {}
    QQuickItem* dialogHost() const override { return vaultDialogHost(); }
    EditorPaneState* mountedEditor(const QString& noteId) const override {
        HomePageTabs* t = tabs();
        return t ? t->findMountedEditorState(noteId) : nullptr;
    }
};

class LinksPeers final : public HomePageLinksPeers, PartsLookup {
public:
    explicit LinksPeers(HomePageState& page) : PartsLookup(page) {}

    QList<std::shared_ptr<NoteEntry>> explorerNotes() const override {
        const ExplorerState* explorer = page_.part<ExplorerState>();
        return explorer ? explorer->filtered() : QList<std::shared_ptr<NoteEntry>>{};
    }
    QCoro::Task<void> scanLibrary() override {
        if (HomePageLibrary* library = page_.part<HomePageLibrary>()) co_await library->scan();
    }
    bool hasTabs() const override { return tabs() != nullptr; }
    void showTabsSnack(const QString& text) override {
        if (HomePageTabs* t = tabs()) t->showSnack(text);
    }
    QCoro::Task<std::optional<QString>> ask(QString title, QString text,
                                            QList<std::pair<QString, QString>> buttons) override {
        HomePageTabs* t = tabs();
        if (!t) co_return std::nullopt;
        auto asking = t->ask(std::move(title), std::move(text), std::move(buttons));
        co_return co_await std::move(asking);
    }
    QCoro::Task<void> openNoteInTab(std::shared_ptr<NoteEntry> entry) override {
        if (HomePageTabs* t = tabs()) co_await t->openNoteInTab(std::move(entry));
    }
    void setPendingScrollBlockId(std::optional<QString> blockId) override {
        if (HomePageTabs* t = tabs()) t->setPendingScrollBlockId(std::move(blockId));
    }
    void scrollToBlockId(const QString& blockId) override {
        if (HomePageTabs* t = tabs()) t->scrollToBlockId(blockId);
    }
};

class KeysPeers final : public HomePageKeysPeers, PartsLookup {
public:
    explicit KeysPeers(HomePageState& page) : PartsLookup(page) {}

    void toggleSidebar() override {
        if (HomeLayout* l = layout()) l->setSidebarCollapsed(!l->sidebarCollapsed());
    }
    void toggleFocusMode() override {
        if (HomeLayout* l = layout()) l->toggleFocusMode();
    }
    void openSearchActivity() override {
        if (HomeLayout* l = layout()) l->openSearchActivity();
    }
    void focusSearch() override {
        if (HomeLayout* l = layout()) l->focusSearch();
    }
    void feedAutoLock() override {
        if (HomePageVault* v = vault()) v->feedAutoLock();
    }
    void armClipClearTimer() override {
        if (HomePageVault* v = vault()) v->armClipClearTimer();
    }
    void switchOrCreateVault() override {
        if (HomePageVault* v = vault()) {
            auto switching = v->switchOrCreateVault(false);
            Q_UNUSED(switching)
        }
    }
    bool tabKeysActive() const override {
        HomePageTabs* t = tabs();
        return t && t->tabsEnabled() && !t->tabs().isEmpty();
    }
    void handleTabKey(int key, Qt::KeyboardModifiers modifiers) override {
        if (HomePageTabs* t = tabs()) t->handleKey(key, int(modifiers));
    }
    void saveNote() override {
        if (HomePageTabs* t = tabs()) {
            auto saving = t->flushAndSave();
            Q_UNUSED(saving)
        }
    }
    void tabPreviewKeyPressed(int key) override {
        if (HomePageTabs* t = tabs()) t->preview()->keyPressed(key);
    }
    bool isEditorSurface(QQuickItem* item) const override { return HomePageTabs::isEditorSurface(item); }
    bool launchPending() const override {
        const HomePageVault* v = vault();
        const HomePageTabs* t = tabs();
        return (v && v->bootstrapping()) || (t && t->showingNoteOpenedByStart());
    }
    bool pageQuestionOpen() const override {
        if (page_.quitDialog() && page_.quitDialog()->isOpen()) return true;
        const HomePageTabs* t = tabs();
        const auto* question = t ? qobject_cast<const TabDialogController*>(t->dialog()) : nullptr;
        return question && question->isOpen();
    }
    void openTagPalette() override {
        if (HomePageTagTree* tags = page_.part<HomePageTagTree>()) tags->openTagPalette();
    }
    void openCommandPalette() override {
        if (HomePageHelp* help = page_.part<HomePageHelp>()) help->openCommandPalette();
    }

};

class KindsPeers final : public HomePageKindsPeers, PartsLookup {
public:
    explicit KindsPeers(HomePageState& page) : PartsLookup(page) {}

    QQuickItem* dialogHost() const override { return vaultDialogHost(); }
    void refreshTiles() override {
        if (HomeLayout* layout = page_.part<HomeLayout>()) layout->refreshTiles();
    }
    bool hasTabs() const override { return tabs() != nullptr; }
    QCoro::Task<std::optional<QString>> ask(QString title, QString text,
                                            QList<std::pair<QString, QString>> buttons) override {
        HomePageTabs* t = tabs();
        if (!t) co_return std::nullopt;
        auto asking = t->ask(std::move(title), std::move(text), std::move(buttons));
        co_return co_await std::move(asking);
    }
    void restylePaneOf(const std::shared_ptr<NoteEntry>& note) override {
        if (HomePageTabs* t = tabs()) t->restylePaneOf(note);
    }
    void insertTodoSkeletonIfTask() override {
        HomePageTabs* t = tabs();
        if (EditorPaneState* pane = t ? t->activeEditor() : nullptr) pane->insertTodoSkeletonIfTask();
    }
    void flushCurrentEditorMetaChange() override {
        if (HomePageTabs* t = tabs()) t->flushCurrentEditorMetaChange();
    }
    std::shared_ptr<NoteEntry> activeTabNote() const override {
        const HomePageTabs* t = tabs();
        if (!t || t->tabs().isEmpty()) return nullptr;
        const int i = std::clamp(t->activeTabIndex(), 0, int(t->tabs().size()) - 1);
        return t->tabs()[i];
    }
};

class LibraryPeers final : public HomePageLibraryPeers, PartsLookup {
public:
    explicit LibraryPeers(HomePageState& page) : PartsLookup(page) {}

    bool hasTabs() const override { return tabs() != nullptr; }
    bool tabsEnabled() const override {
        HomePageTabs* t = tabs();
        return t && t->tabsEnabled();
    }
    bool tabsInUse() const override {
        HomePageTabs* t = tabs();
        return t && t->tabsInUse();
    }
    QList<std::shared_ptr<NoteEntry>> openTabs() const override {
        HomePageTabs* t = tabs();
        return t ? t->tabs() : QList<std::shared_ptr<NoteEntry>>{};
    }
    QCoro::Task<void> openNoteInTab(std::shared_ptr<NoteEntry> entry) override {
        if (HomePageTabs* t = tabs()) co_await t->openNoteInTab(std::move(entry));
    }
    QCoro::Task<void> switchToNote(std::shared_ptr<NoteEntry> entry) override {
        if (HomePageTabs* t = tabs()) co_await t->switchToNote(std::move(entry));
    }
    QCoro::Task<void> closeTabUnasked(int index) override {
        if (HomePageTabs* t = tabs()) co_await t->closeTab(index, true);
    }
    QCoro::Task<void> reopenAfterScan() override {
        if (HomePageTabs* t = tabs()) co_await t->reopenAfterScan();
    }
    void rebuildPanes() override {
        if (HomePageTabs* t = tabs()) t->rebuild();
    }
    EditorPaneState* mountedPaneOf(const QString& noteId) const override {
        HomePageTabs* t = tabs();
        return t ? t->findMountedEditorState(noteId) : nullptr;
    }
    void setTitleField(const QString& title) override {
        if (HomePageTabs* t = tabs()) t->setTitleField(title);
    }
    void titleChangedEverywhere(const std::shared_ptr<NoteEntry>& note, const QString& oldTitle,
                                const QString& newTitle) override {
        if (HomePageTabs* t = tabs()) t->checkAndTriggerRefactor(note, oldTitle, newTitle);
    }
    void takeStoredTags(const QString& noteId, const Json& document) override {
        if (HomePageTabs* t = tabs()) t->takeStoredTags(noteId, document);
    }
    void showToolboxSwipeHintIfNeeded() override {
        if (HomePageTabs* t = tabs()) t->showToolboxSwipeHintIfNeeded();
    }
    void showTabsSnack(const QString& text, int ms) override {
        if (HomePageTabs* t = tabs()) t->showSnack(text, ms);
    }
    QCoro::Task<std::optional<QString>> askInTabDialog(QString title, QString text,
                                                       QList<std::pair<QString, QString>> buttons) override {
        HomePageTabs* t = tabs();
        auto* dialog = t ? qobject_cast<TabDialogController*>(t->dialog()) : nullptr;
        if (!dialog) co_return std::nullopt;
        co_return co_await dialog->ask(std::move(title), std::move(text), std::move(buttons));
    }

    void afterLibraryScan() override {
        if (HomeLayout* layout = page_.part<HomeLayout>()) layout->afterLibraryScan();
        if (HomePageReminders* reminders = page_.part<HomePageReminders>()) reminders->scheduleTaskReminders();
    }
    void openFromList(const QString& file) override {
        if (HomeLayout* layout = page_.part<HomeLayout>()) layout->openNote(file);
    }
    QStringList shownNoteFiles() const override {
        QStringList shown;
        if (const HomeLayout* layout = page_.part<HomeLayout>()) {
            shown = layout->shownNoteFiles();
        } else if (const ExplorerState* explorer = page_.part<ExplorerState>()) {
            for (const auto& n : explorer->displayedNotes()) shown << n->file();
        }
        return shown;
    }
    QList<std::shared_ptr<NoteEntry>> displayedNotes() const override {
        const ExplorerState* explorer = page_.part<ExplorerState>();
        return explorer ? explorer->displayedNotes() : page_.listedNotes();
    }
    void forgetSearchHits() override {
        if (ExplorerState* explorer = page_.part<ExplorerState>()) explorer->forgetSearchHits();
    }

    QCoro::Task<void> openNoteInNewWindow(std::shared_ptr<NoteEntry> entry) override {
        if (HomePageWindows* windows = page_.part<HomePageWindows>()) co_await windows->openNoteInNewWindow(std::move(entry));
    }
    QCoro::Task<bool> moveOrCopyToVault(QList<std::shared_ptr<NoteEntry>> notes, VaultTransferMode mode, bool batch) override {
        HomePageVaultTransfer* transfer = page_.part<HomePageVaultTransfer>();
        if (!transfer) co_return false;
        if (batch) {
            co_await transfer->batchMoveOrCopyToVault(std::move(notes), mode);
        } else if (!notes.isEmpty()) {
            co_await transfer->moveOrCopyToVault(notes.first(), mode);
        }
        co_return true;
    }
    void openTagCenter() override {
        if (HomePageTagTree* tree = page_.part<HomePageTagTree>()) tree->openTagCenter();
    }
    QCoro::Task<bool> exportNotes(QList<std::shared_ptr<NoteEntry>> notes) override {
        HomePageExport* exporter = page_.part<HomePageExport>();
        if (!exporter || notes.isEmpty()) co_return false;
        if (notes.size() == 1) {
            auto showing = exporter->showExportForListedNote(notes.first());
            co_await std::move(showing);
            co_return true;
        }
        QStringList ids;
        for (const std::shared_ptr<NoteEntry>& n : notes) {
            if (n) ids << n->id();
        }
        auto showing = exporter->showExportPanelForSelection(std::move(ids));
        co_await std::move(showing);
        co_return true;
    }
    void storeNoteTags(std::shared_ptr<NoteEntry> note, QStringList tags) override {
        HomePageTagTree* tree = page_.part<HomePageTagTree>();
        if (!tree) return;
        auto storing = tree->storeNoteTags(std::move(note), std::move(tags), true);
        Q_UNUSED(storing)
    }
    void armClipClearTimer() override {
        if (HomePageVault* vault = page_.part<HomePageVault>()) vault->armClipClearTimer();
    }
    QQuickItem* dialogHost() const override {
        return vaultDialogHost();
    }
};

class VaultPeers final : public HomePageVaultPeers, PartsLookup {
public:
    explicit VaultPeers(HomePageState& page) : PartsLookup(page) {}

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
        if (!page_.vaultFolder()) page_.setMainViewAhead(true);
        if (HomePageLibrary* library = page_.part<HomePageLibrary>()) {
            library->loadTagStylesAhead(folder);
            library->makeEntriesAhead(folder);
        }
    }
    void vaultOpeningRefused() override {
        page_.setMainViewAhead(false);
        NoteEntry::dropSpares();
    }

    QCoro::Task<void> scanLibrary() override {
        if (HomePageLibrary* library = page_.part<HomePageLibrary>()) co_await library->scan();
    }
    QCoro::Task<void> closeDerivedServices() override {
        if (HomePageLibrary* library = page_.part<HomePageLibrary>()) co_await library->closeDerivedServices();
    }
    QCoro::Task<void> bindReminders(QString folder, bool encrypted, bool switching) override {
        if (HomePageReminders* r = reminders()) co_await r->bindToVault(std::move(folder), encrypted, switching);
    }
    QCoro::Task<void> unbindReminders() override {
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

class TabsPeers final : public HomePageTabsPeers, PartsLookup {
public:
    explicit TabsPeers(HomePageState& page) : PartsLookup(page) {}

    std::optional<int> restoredToolboxTab() const override {
        const HomeLayout* layout = this->layout();
        return layout ? layout->restoredToolboxTab() : std::nullopt;
    }
    void recordToolboxOpen(bool open) override {
        if (HomeLayout* layout = this->layout()) layout->recordToolboxOpen(open);
    }
    bool narrowLayout() const override {
        const HomeLayout* layout = this->layout();
        return layout && layout->narrowLayout();
    }
    bool sidebarCollapsed() const override {
        const HomeLayout* layout = this->layout();
        return layout && layout->sidebarCollapsed();
    }
    void setSidebarCollapsed(bool collapsed) override {
        if (HomeLayout* layout = this->layout()) layout->setSidebarCollapsed(collapsed);
    }
    bool toolboxSwipeHintPending() const override {
        const HomeLayout* layout = this->layout();
        return layout && layout->toolboxSwipeHintPending();
    }
    void markToolboxSwipeHintShown() override {
        if (HomeLayout* layout = this->layout()) layout->markToolboxSwipeHintShown();
    }

    QCoro::Task<std::optional<QString>> unlockMaskedNote(std::shared_ptr<NoteEntry> entry) override {
        HomePageNotePasswords* passwords = page_.part<HomePageNotePasswords>();
        if (!passwords) co_return std::nullopt;
        co_return co_await passwords->unlockMaskedNote(std::move(entry));
    }
    void setCurrentNoteHasNp(bool locked) override {
        if (auto* passwords = page_.part<HomePageNotePasswords>()) passwords->setCurrentNoteHasNp(locked);
    }
    void reloadCurrentNoteStyleOverride() override {
        if (HomePageKinds* kinds = page_.part<HomePageKinds>()) {
            auto reloading = kinds->reloadCurrentNoteStyleOverride();
            Q_UNUSED(reloading)
        }
    }
    void kindChangedInHeader(std::shared_ptr<NoteEntry> note, NoteKind kind) override {
        if (HomePageKinds* kinds = page_.part<HomePageKinds>()) kinds->handleHeaderKindChanged(std::move(note), kind);
    }
    std::optional<QColor> paperColorFor(const NoteEntry& note) const override {
        const HomePageKinds* kinds = page_.part<HomePageKinds>();
        if (!kinds) return std::nullopt;
        return kinds->resolvedPaperColorForNote(note);
    }
    void endDeckPresentation(const QString& noteId) override {
        if (HomePageDecks* decks = page_.part<HomePageDecks>()) decks->endDeckPresentation(noteId);
    }
    bool openLink(const QString& text) override {
        HomePageLinks* links = page_.part<HomePageLinks>();
        if (!links) return false;
        links->openLink(text);
        return true;
    }
    void openTagCenter() override {
        if (HomePageTagTree* tags = page_.part<HomePageTagTree>()) tags->openTagCenter();
    }
    QQuickItem* dialogHost() const override {
        return vaultDialogHost();
    }
    void armClipClearTimer() override {
        if (HomePageVault* vault = page_.part<HomePageVault>()) vault->armClipClearTimer();
    }
    QString reminderContextForAi() const override {
        const HomePageReminders* r = reminders();
        return r ? r->buildReminderContextForAi() : QString();
    }
    void aiCreateReminder(const QString& title) override {
        if (HomePageReminders* r = reminders()) r->aiCreateReminder(title);
    }

    void titleChangedInLibrary(const std::shared_ptr<NoteEntry>& note) override {
        if (HomePageLibrary* library = page_.part<HomePageLibrary>()) library->titleChanged(note);
    }
    void pinFlagChanged(const std::shared_ptr<NoteEntry>& note) override {
        if (HomePageLibrary* library = page_.part<HomePageLibrary>()) library->pinFlagChanged(note);
    }
    void tagsChangedInLibrary(const std::shared_ptr<NoteEntry>& note) override {
        if (HomePageLibrary* library = page_.part<HomePageLibrary>()) library->tagsChanged(note);
    }
    library::LibraryTagHooks* tagHooks() const override {
        return libraryTagHooks();
    }
    void newNote() override {
        if (HomePageLibrary* library = page_.part<HomePageLibrary>()) library->newNoteFlow();
    }
    void duplicateNote(std::shared_ptr<NoteEntry> note) override {
        if (HomePageLibrary* library = page_.part<HomePageLibrary>()) library->duplicateNote(std::move(note));
    }
    void deleteCurrentToTrash() override {
        if (HomePageLibrary* library = page_.part<HomePageLibrary>()) library->deleteCurrentToTrash();
    }
    void popoutTab(int index) override {
        if (HomePageWindows* windows = page_.part<HomePageWindows>()) windows->popoutTab(index);
    }
    void mergeAllWindows() override {
        if (HomePageWindows* windows = page_.part<HomePageWindows>()) windows->mergeAllWindows();
    }
    void performPageOperation(PageOperation operation) override {
        HomePageState& page = page_;
        HomePageLibrary* library = page.part<HomePageLibrary>();
        HomeLayout* layout = page.part<HomeLayout>();
        using P = PageOperation;
        switch (operation) {
        case P::newNote:
            if (library) {
                auto creating = library->newNoteFlow();
                Q_UNUSED(creating)
            }
            break;
        // The tabs save on their own.
        case P::save: break;
        case P::duplicateNote:
            if (library && page.currentNote()) {
                auto duplicating = library->duplicateNote(page.currentNote());
                Q_UNUSED(duplicating)
            }
            break;
        case P::toggleFocusMode:
            if (layout) layout->toggleFocusMode();
            break;
        case P::toggleFilterPanel:
            if (layout) layout->toggleFilterView();
            break;
        // The activity bar's graph button: the graph page hooks in there.
        case P::openGraphView:
            if (layout) layout->selectActivity(ActivityItem::graph);
            break;
        case P::lockAllNotes:
            if (auto* passwords = page.part<HomePageNotePasswords>()) passwords->lockAllNotes();
            break;
        case P::openSettingsCenter:
            if (auto* settings = page.part<HomePageSettings>()) settings->openSettings();
            break;
        case P::openTagCenter:
            if (auto* tags = page.part<HomePageTagTree>()) tags->openTagCenter();
            break;
        case P::showAboutDialog:
            if (auto* settings = page.part<HomePageSettings>()) settings->openAbout();
            break;
        case P::showCommandPalette:
            if (auto* help = page.part<HomePageHelp>()) help->openCommandPalette();
            break;
        case P::showShortcutCheatsheet:
            if (auto* help = page.part<HomePageHelp>()) help->openShortcutSheet();
            break;
        case P::openHelpPage:
            if (auto* help = page.part<HomePageHelp>()) help->openUserGuide();
            break;
        case P::showTagPalette:
            if (auto* tags = page.part<HomePageTagTree>()) tags->openTagPalette();
            break;
        case P::startInlineRename:
            if (library && page.currentNote()) library->startInlineRename(page.currentNote()->file());
            break;
        case P::copyNoteWikiLink:
            if (library && page.currentNote()) library->copyNoteWikiLink(page.currentNote());
            break;
        case P::showKindPicker:
            if (auto* kinds = page.part<HomePageKinds>()) kinds->showKindPicker();
            break;
        case P::openSearchWeightedDialog:
            if (auto* explorer = page.part<ExplorerState>()) {
                if (QQuickItem* host = vaultDialogHost()) explorer->openSearchWeightedDialog(host);
            }
            break;
        case P::syncNow:
            if (auto* maintenance = page.part<HomePageMaintenance>()) {
                auto syncing = maintenance->syncCommand();
                Q_UNUSED(syncing)
            }
            break;
        case P::showExportForCurrentNote:
            if (auto* exporter = page.part<HomePageExport>()) exporter->openExportForCurrentNote();
            break;
        }
    }

};

class SubWindows final : public HomePageSubWindows, PartsLookup {
public:
    explicit SubWindows(HomePageState& page) : PartsLookup(page) {}

    bool available() const override { return windows() != nullptr; }
    int createWindow(const Json& arguments, std::optional<QRect> frame, const QString& title) override {
        HomePageWindows* w = windows();
        if (!w) throw StateError(QStringLiteral("no windows part"), QStringLiteral("窗口不可用"), QStringLiteral("no_channel"));
        return w->createWindow(arguments, frame, title);
    }
    int nextWindowId() const override {
        HomePageWindows* w = windows();
        return w ? w->nextWindowId() : 1;
    }
    std::optional<QPoint> mainCorner() const override {
        HomePageWindows* w = windows();
        return w ? w->mainCorner() : std::nullopt;
    }
    QCoro::Task<Json> invokeWindow(int windowId, QString method, Json args) override {
        HomePageWindows* w = windows();
        if (!w) throw WindowCallError(QStringLiteral("no windows part"), QStringLiteral("窗口不可用"), QStringLiteral("no_channel"));
        co_return co_await w->invokeWindow(windowId, std::move(method), std::move(args));
    }

};

class ExplorerPeersImpl final : public ExplorerPeers, PartsLookup {
public:
    explicit ExplorerPeersImpl(HomePageState& page) : PartsLookup(page) {}

    void showTabsSnack(const QString& text, int ms) override {
        if (HomePageTabs* t = tabs()) t->showSnack(text, ms);
    }
};

class LayoutPeers final : public HomeLayoutPeers, PartsLookup {
public:
    explicit LayoutPeers(HomePageState& page) : PartsLookup(page) {}

    EditorPaneState* activeEditor() const override {
        const HomePageTabs* t = tabs();
        return t ? t->activeEditor() : nullptr;
    }

    const library::TagLists* libraryTagLists() const override {
        const HomePageLibrary* l = library();
        return l ? &l->tagLists() : nullptr;
    }
    bool libraryMultiSelect() const override {
        const HomePageLibrary* l = library();
        return l && l->multiSelect();
    }
    QSet<QString> librarySelectedFiles() const override {
        const HomePageLibrary* l = library();
        return l ? l->selection().paths() : QSet<QString>{};
    }
    QSet<QString> libraryFlashFiles() const override {
        const HomePageLibrary* l = library();
        return l ? l->rangeFlashPaths() : QSet<QString>{};
    }
    void whenLibrarySelectionChanges(QObject* receiver, std::function<void()> onChange) override {
        if (HomePageLibrary* l = library()) QObject::connect(l, &HomePageLibrary::selectionChanged, receiver, std::move(onChange));
    }
    void whenLibraryTagListsChange(QObject* receiver, std::function<void()> onChange) override {
        if (HomePageLibrary* l = library()) QObject::connect(l, &HomePageLibrary::tagListsChanged, receiver, std::move(onChange));
    }

    bool hasSyncConflict(const QString& file) const override {
        const HomePageSync* sync = page_.part<HomePageSync>();
        return sync && sync->hasConflict(file);
    }
    bool openSyncConflictManager() override {
        HomePageSync* sync = page_.part<HomePageSync>();
        if (!sync) return false;
        sync->openConflictManager();
        return true;
    }
    void openVaultCenter(const QString& section) override {
        if (HomePageMaintenance* maintenance = page_.part<HomePageMaintenance>()) maintenance->openCenter(section);
    }
    std::optional<QString> notePaperHex(const NoteEntry& note) const override {
        const HomePageKinds* kinds = page_.part<HomePageKinds>();
        if (!kinds) return std::nullopt;
        return kinds->resolveNotePaperHex(note);
    }
    QCoro::Task<int> addTagToNotes(QString tag, QStringList noteIds) override {
        HomePageTagTree* tree = page_.part<HomePageTagTree>();
        if (!tree) co_return 0;
        auto adding = tree->addTagToNotes(tag, noteIds);
        co_return co_await std::move(adding);
    }

};

class TagTreePeers final : public HomePageTagTreePeers, PartsLookup {
public:
    explicit TagTreePeers(HomePageState& page) : PartsLookup(page) {}

    bool hasVault() const override { return page_.part<HomePageVault>() != nullptr; }
    QQuickItem* dialogHost() const override { return vaultDialogHost(); }

    bool hasLibrary() const override { return library() != nullptr; }
    QCoro::Task<void> scanLibrary() override {
        HomePageLibrary* l = library();
        if (!l) co_return;
        auto scanning = l->scan();
        co_await std::move(scanning);
    }
    library::LibraryTagHooks* libraryTagHooks() const override { return PartsLookup::libraryTagHooks(); }
    void newNoteWithTags(QStringList tags) override {
        if (HomePageLibrary* l = library()) l->newNoteFlow(std::move(tags));
    }
    void selectNotesWithTag(const QString& tag) override {
        if (HomePageLibrary* l = library()) l->selectNotesWithTag(tag);
    }
    void batchDeleteNotes(QList<std::shared_ptr<NoteEntry>> notes) override {
        HomePageLibrary* l = library();
        if (l && l->menuCallbacks().onBatchDelete) l->menuCallbacks().onBatchDelete(notes);
    }

    void refreshLayoutLists() override {
        if (HomeLayout* layout = page_.part<HomeLayout>()) layout->refreshLists();
    }
    void showCustomTagOrder() override {
        if (HomeLayout* layout = page_.part<HomeLayout>()) layout->showCustomTagOrder();
    }
    void navigateToTagInHierarchy(const QString& tagId) override {
        if (HomeLayout* layout = page_.part<HomeLayout>()) layout->navigateToTagInHierarchy(tagId);
    }

    void showUndoSnack(std::shared_ptr<KnowledgeApplyTransaction> transaction) override {
        page_.showUndoSnack(std::move(transaction));
    }

};

class SettingsPeers final : public HomePageSettingsPeers, PartsLookup {
public:
    explicit SettingsPeers(HomePageState& page) : PartsLookup(page) {}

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
        return layout && layout->narrowLayout();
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

class MaintenancePeers final : public HomePageMaintenancePeers, PartsLookup {
public:
    explicit MaintenancePeers(HomePageState& page) : PartsLookup(page) {}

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
        return v ? v->heldPasswordFor(folder) : std::nullopt;
    }
    std::optional<QString> takeSessionPasswordFor(const QString& folder) override {
        HomePageVault* v = vault();
        return v ? v->takeSessionPasswordFor(folder) : std::nullopt;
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

class SyncPeers final : public HomePageSyncPeers, PartsLookup {
public:
    explicit SyncPeers(HomePageState& page) : PartsLookup(page) {}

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
        vault()->setSessionPassword(vaultPath, password);
    }
    QCoro::Task<bool> reinitForVault(QString folder, bool silent) override {
        return vault()->reinitForVault(std::move(folder), silent);
    }
    void clearSessionPasswordFor(const QString& vaultPath) override { vault()->clearSessionPasswordFor(vaultPath); }
    void vaultLabelWritten() override {
        if (HomePageVault* v = vault()) v->labelWrittenElsewhere();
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

class VaultTransferPeers final : public HomePageVaultTransferPeers, PartsLookup {
public:
    explicit VaultTransferPeers(HomePageState& page) : PartsLookup(page) {}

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

class RemindersPeers final : public HomePageRemindersPeers, PartsLookup {
public:
    explicit RemindersPeers(HomePageState& page) : PartsLookup(page) {}

    void removeInAppReminder(const QString& key) override { page_.removeInAppReminder(key); }
    // As a click on its row: its tab when it has one, else a new one.
    QCoro::Task<void> switchToNote(std::shared_ptr<NoteEntry> note) override {
        if (HomePageTabs* t = tabs()) co_await t->openNoteInTab(std::move(note));
    }
    QCoro::Task<void> scanLibrary() override {
        if (HomePageLibrary* l = library()) co_await l->scan();
    }
    std::shared_ptr<NoteEntry> activeNote() const override { return page_.currentNote(); }
};

}  // namespace

void HomePageState::createParts() {
    // Each part is added before the next is made: later parts find earlier ones.
    addPart(new HomePageLaunch(*this, std::make_unique<LaunchPeers>(*this)));
    addPart(new HomePageVault(*this, std::make_unique<VaultPeers>(*this)));
    auto* explorer = new ExplorerState(*this, std::make_unique<ExplorerPeersImpl>(*this));
    addPart(explorer);
    auto* library = new HomePageLibrary(*this, std::make_unique<LibraryPeers>(*this));
    addPart(library);
    auto* layout = new HomeLayout(*this, *explorer, std::make_unique<LayoutPeers>(*this));
    addPart(layout);
    addPart(new HomePageTagTree(*this, std::make_unique<TagTreePeers>(*this)));
    addPart(new HomePageKinds(*this, std::make_unique<KindsPeers>(*this)));
    auto* tabs = new HomePageTabs(*this, std::make_unique<TabsPeers>(*this));
    addPart(tabs);
    addPart(new HomePageWindows(*this, std::make_unique<WindowsPeers>(*this)));
    addPart(new HomePageDecks(*this, std::make_unique<SubWindows>(*this), [this](const QString& text) {
        if (HomePageTabs* t = part<HomePageTabs>()) t->showSnack(text);
    }));
    addPart(new HomePageLinks(*this, std::make_unique<LinksPeers>(*this)));
    auto* passwords = new HomePageNotePasswords(*this, std::make_unique<NotePasswordsPeers>(*this));
    addPart(passwords);
    addPart(new HomePageSettings(*this, std::make_unique<SettingsPeers>(*this)));
    addPart(new HomePageHelp(*this, std::make_unique<SubWindows>(*this), [this]() -> QQuickItem* {
        const HomePageVault* vault = part<HomePageVault>();
        return vault ? vault->dialogContext() : nullptr;
    }));
    addPart(new HomePageAgentApi(*this, std::make_unique<AgentApiPeers>(*this)));
    addPart(new HomePageExport(*this, std::make_unique<ExportPeers>(*this)));
    addPart(new HomePageMaintenance(*this, std::make_unique<MaintenancePeers>(*this)));
    addPart(new HomePageSync(*this, std::make_unique<SyncPeers>(*this)));
    addPart(new HomePageReminders(*this, std::make_unique<RemindersPeers>(*this)));
    addPart(new HomePageVaultTransfer(*this, std::make_unique<VaultTransferPeers>(*this)));
    addPart(new HomePageKeys(*this, std::make_unique<KeysPeers>(*this)));

    // The layout places the tabs' editor area; a narrow frame shows one pane.
    connect(layout, &HomeLayout::narrowLayoutChanged, tabs, [layout, tabs] { tabs->setNarrow(layout->narrowLayout()); });
    connect(tabs, &HomePageTabs::rebuilt, layout, &HomeLayout::followCurrentNote);
    connect(passwords, &HomePageNotePasswords::askingChanged, tabs,
            [passwords, tabs] { tabs->setUserAwaited(passwords->askingForPassword()); });
    layout->setOpenNoteFlow([tabs = QPointer<HomePageTabs>(tabs)](std::shared_ptr<NoteEntry> entry) {
        if (tabs) tabs->openNoteInTab(std::move(entry));
    });
    layout->setToggleToolbox([tabs = QPointer<HomePageTabs>(tabs)] {
        if (tabs) tabs->toggleToolboxFromNav();
    });
    explorer->setNewNoteFlow([library = QPointer<HomePageLibrary>(library)] {
        if (library) library->newNoteFlow();
    });
}
