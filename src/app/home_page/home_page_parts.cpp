// The concerns of the home page, in the order they run at each step, and
// the few places where one hands over to another.
#include "app/home_page/home_page_parts_lookup.h"

#include "app/home_page/explorer/explorer_state.h"
#include "app/home_page/graph/home_page_graph.h"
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
#include "app/home_page/home_page_fired_reminders.h"
#include "app/home_page/home_page_state.h"
#include "app/home_page/home_page_tab_bar.h"
#include "app/home_page/home_page_tabs.h"
#include "app/home_page/home_page_toolbox_hand_off.h"
#include "app/home_page/tab_preview.h"
#include "app/home_page/home_page_vault.h"
#include "app/home_page/home_page_vault_idle.h"
#include "app/home_page/home_page_vault_transfer.h"
#include "app/home_page/home_page_windows.h"
#include "app/home_page/import/home_page_import.h"
#include "app/home_page/layout/home_layout.h"
#include "app/home_page/layout/home_layout_frame.h"
#include "app/home_page/library/home_page_library.h"
#include "app/home_page/library/home_page_tag_tree.h"
#include "app/home_page/maintenance/home_page_maintenance.h"
#include "app/home_page/reminders/home_page_reminders.h"
#include "widgets/dialogs/note_reminder_dialog.h"
#include "widgets/dialogs/quick_reminder_dialog.h"
#include "app/home_page/sync/home_page_sync.h"
#include "app/notes_app.h"
#include "utils/errors.h"
#include "core/library/library_tag_hooks.h"
#include "models/note_model.h"
#include "services/note_service/note_service.h"
#include "widgets/editor_pane/editor_pane_state.h"
#include "widgets/editor_pane/editor_pane_properties.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QtCore/QPointer>

namespace {

class LaunchPeers final : public HomePageLaunchPeers, HomePagePartsLookup {
public:
    explicit LaunchPeers(HomePageState& page) : HomePagePartsLookup(page) {}
    QCoro::Task<bool> bootstrapVault() override {
        HomePageVault* vault = page_.part<HomePageVault>();
        if (!vault) co_return false;
        co_await vault->bootstrapOnLaunch();
        co_return true;
    }
    void showWindow() override { page_.showWindow(); }
};

class NotePasswordsPeers final : public HomePageNotePasswordsPeers, HomePagePartsLookup {
public:
    explicit NotePasswordsPeers(HomePageState& page) : HomePagePartsLookup(page) {}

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

class AgentApiPeers final : public HomePageAgentApiPeers, HomePagePartsLookup {
public:
    explicit AgentApiPeers(HomePageState& page) : HomePagePartsLookup(page) {}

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
    QCoro::Task<int> importFile(QString path) override {
        HomePageImport* importer = page_.part<HomePageImport>();
        if (!importer) throw StateError(QStringLiteral("Import not available"), QStringLiteral("导入不可用"));
        auto importing = importer->importNotesFromPath(std::move(path));
        co_return co_await std::move(importing);
    }
};

class ExportPeers final : public HomePageExportPeers, HomePagePartsLookup {
public:
    explicit ExportPeers(HomePageState& page) : HomePagePartsLookup(page) {}
    QQuickItem* dialogHost() const override { return vaultDialogHost(); }
    EditorPaneState* mountedEditor(const QString& noteId) const override {
        HomePageTabs* t = tabs();
        return t ? t->findMountedEditorState(noteId) : nullptr;
    }
};

class LinksPeers final : public HomePageLinksPeers, HomePagePartsLookup {
public:
    explicit LinksPeers(HomePageState& page) : HomePagePartsLookup(page) {}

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

class KeysPeers final : public HomePageKeysPeers, HomePagePartsLookup {
public:
    explicit KeysPeers(HomePageState& page) : HomePagePartsLookup(page) {}

    void toggleSidebar() override {
        if (HomeLayout* l = layout()) l->frame()->setSidebarCollapsed(!l->frame()->sidebarCollapsed());
    }
    void toggleFocusMode() override {
        if (HomeLayout* l = layout()) l->frame()->toggleFocusMode();
    }
    void openSearchActivity() override {
        if (HomeLayout* l = layout()) l->openSearchActivity();
    }
    void focusSearch() override {
        if (HomeLayout* l = layout()) l->focusSearch();
    }
    void feedAutoLock() override {
        if (HomePageVault* v = vault()) v->idle().feedAutoLock();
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
        if (HomePageTabs* t = tabs()) t->tabBar()->preview()->keyPressed(key);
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
    bool offersQuickReminder() const override {
        const HomePageReminders* r = reminders();
        return r && r->offersQuickReminder();
    }
    void openQuickReminder() override {
        if (HomePageReminders* r = reminders()) r->showQuickReminderDialog(std::nullopt);
    }
    void openCommandPalette() override {
        if (HomePageHelp* help = page_.part<HomePageHelp>()) help->openCommandPalette();
    }

};

class KindsPeers final : public HomePageKindsPeers, HomePagePartsLookup {
public:
    explicit KindsPeers(HomePageState& page) : HomePagePartsLookup(page) {}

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
        if (EditorPaneState* pane = t ? t->activeEditor() : nullptr) pane->part<EditorPaneProperties>()->insertTodoSkeletonIfTask();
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

class SubWindows final : public HomePageSubWindows, HomePagePartsLookup {
public:
    explicit SubWindows(HomePageState& page) : HomePagePartsLookup(page) {}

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
    void whenConnected(int windowId, QObject* context, std::function<void()> done) override {
        HomePageWindows* w = windows();
        WindowHost* host = w && !w->callsThroughHooks() ? w->host() : nullptr;
        const std::shared_ptr<WindowLink> link = host ? host->link(windowId) : nullptr;
        if (!host || (link && link->isConnected())) {
            done();
            return;
        }
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(host, &WindowHost::windowConnected, context, [windowId, done, once](int connected) {
            if (connected != windowId) return;
            QObject::disconnect(*once);
            done();
        });
    }
};

class ExplorerPeersImpl final : public ExplorerPeers, HomePagePartsLookup {
public:
    explicit ExplorerPeersImpl(HomePageState& page) : HomePagePartsLookup(page) {}

    void showTabsSnack(const QString& text, int ms) override {
        if (HomePageTabs* t = tabs()) t->showSnack(text, ms);
    }
};

class RemindersPeers final : public HomePageRemindersPeers, HomePagePartsLookup {
public:
    explicit RemindersPeers(HomePageState& page) : HomePagePartsLookup(page) {}

    void removeInAppReminder(const QString& key) override { page_.firedReminders()->removeInAppReminder(key); }
    // As a click on its row: its tab when it has one, else a new one.
    QCoro::Task<void> switchToNote(std::shared_ptr<NoteEntry> note) override {
        if (HomePageTabs* t = tabs()) co_await t->openNoteInTab(std::move(note));
    }
    QCoro::Task<void> scanLibrary() override {
        if (HomePageLibrary* l = library()) co_await l->scan();
    }
    std::shared_ptr<NoteEntry> activeNote() const override { return page_.currentNote(); }
    void agendaEditModeChanged(bool editing) override {
        HomeLayout* l = layout();
        if (!l) return;
        if (editing) {
            l->frame()->widenSidebarForEditing();
        } else {
            l->frame()->restoreSidebarAfterEditing();
        }
    }
};

// The reminder dialogs open over the vault's dialog host; none without one.
QCoro::Task<std::optional<StandaloneReminder>> runQuickReminderDialog(QPointer<QQuickItem> host, QuickReminderInputs in,
                                                                      std::shared_ptr<const Clock> clock) {
    if (!host) co_return std::nullopt;
    std::optional<QuickReminderResult> r;
    if (in.existing) {
        r = co_await QuickReminderDialog::edit(host, std::move(*in.existing), std::move(clock));
    } else {
        r = co_await QuickReminderDialog::show(host, std::move(in.initialDate), std::move(in.linkedNoteId),
                                               std::move(in.linkedNoteTitle), std::move(clock));
    }
    if (!r) co_return std::nullopt;
    co_return r->reminder;
}

QCoro::Task<std::optional<NoteReminderResult>> runNoteReminderDialog(QPointer<QQuickItem> host,
                                                                     NoteReminderDialogInputs in,
                                                                     std::shared_ptr<const Clock> clock) {
    if (!host) co_return std::nullopt;
    co_return co_await NoteReminderDialog::show(host, std::move(in), std::move(clock));
}

}  // namespace

namespace tessik::detail_home_page_parts_graph {

// What the graph page's hand-back reaches of the other parts, each looked up
// when it is used.
HomePageGraphPeers peersOf(HomePageState& page) {
    HomePageGraphPeers p;
    p.dialogHost = [&page]() -> QQuickItem* {
        const HomePageVault* vault = page.part<HomePageVault>();
        return vault ? vault->dialogContext() : nullptr;
    };
    p.openNoteInTab = [&page](std::shared_ptr<NoteEntry> entry) {
        if (HomePageTabs* tabs = page.part<HomePageTabs>()) {
            auto opening = tabs->openNoteInTab(std::move(entry));
            Q_UNUSED(opening)
        }
    };
    p.ensureUnlocked = [&page](QString purpose) -> QCoro::Task<bool> {
        if (HomePageNotePasswords* passwords = page.part<HomePageNotePasswords>()) {
            return passwords->ensureUnlockedOrSnack(std::move(purpose));
        }
        return []() -> QCoro::Task<bool> { co_return false; }();
    };
    p.scanLibrary = [&page]() -> QCoro::Task<void> {
        if (HomePageLibrary* library = page.part<HomePageLibrary>()) return library->scan();
        return []() -> QCoro::Task<void> { co_return; }();
    };
    p.filterByTag = [&page](QString tagId) {
        if (HomePageTagTree* tags = page.part<HomePageTagTree>()) tags->revealTag(tagId);
    };
    p.editTagStyle = [&page](QString tagId) {
        if (HomePageTagTree* tags = page.part<HomePageTagTree>()) tags->openStyleEditor(tagId);
    };
    p.createCanvasNote = [](Json canvas, QString title) {
        return NoteService::instance().apiCreateCanvasNote(std::move(canvas), std::move(title));
    };
    return p;
}

}  // namespace tessik::detail_home_page_parts_graph

void HomePageState::createParts() {
    // Each part is added before the next is made: later parts find earlier ones.
    addPart(new HomePageLaunch(*this, std::make_unique<LaunchPeers>(*this)));
    addPart(new HomePageVault(*this, home_page_peers::makeVaultPeers(*this)));
    auto* explorer = new ExplorerState(*this, std::make_unique<ExplorerPeersImpl>(*this));
    addPart(explorer);
    auto* library = new HomePageLibrary(*this, home_page_peers::makeLibraryPeers(*this));
    addPart(library);
    auto* layout = new HomeLayout(*this, *explorer, home_page_peers::makeLayoutPeers(*this));
    addPart(layout);
    addPart(new HomePageTagTree(*this, home_page_peers::makeTagTreePeers(*this)));
    addPart(new HomePageKinds(*this, std::make_unique<KindsPeers>(*this)));
    auto* tabs = new HomePageTabs(*this, home_page_peers::makeTabsPeers(*this));
    addPart(tabs);
    addPart(new HomePageWindows(*this, home_page_peers::makeWindowsPeers(*this)));
    addPart(new HomePageDecks(*this, std::make_unique<SubWindows>(*this), [this](const QString& text) {
        if (HomePageTabs* t = part<HomePageTabs>()) t->showSnack(text);
    }));
    addPart(new HomePageLinks(*this, std::make_unique<LinksPeers>(*this)));
    auto* passwords = new HomePageNotePasswords(*this, std::make_unique<NotePasswordsPeers>(*this));
    addPart(passwords);
    addPart(new HomePageSettings(*this, home_page_peers::makeSettingsPeers(*this)));
    addPart(new HomePageHelp(*this, std::make_unique<SubWindows>(*this), [this]() -> QQuickItem* {
        const HomePageVault* vault = part<HomePageVault>();
        return vault ? vault->dialogContext() : nullptr;
    }));
    addPart(new HomePageAgentApi(*this, std::make_unique<AgentApiPeers>(*this)));
    addPart(new HomePageExport(*this, std::make_unique<ExportPeers>(*this)));
    addPart(new HomePageImport(*this, home_page_peers::makeImportPeers(*this)));
    addPart(new HomePageMaintenance(*this, home_page_peers::makeMaintenancePeers(*this)));
    addPart(new HomePageSync(*this, home_page_peers::makeSyncPeers(*this)));
    auto* reminders = new HomePageReminders(*this, std::make_unique<RemindersPeers>(*this));
    addPart(reminders);
    auto reminderHost = [this]() -> QPointer<QQuickItem> {
        const HomePageVault* vault = part<HomePageVault>();
        return vault ? vault->dialogContext() : nullptr;
    };
    reminders->setQuickReminderDialog([this, reminderHost](QuickReminderInputs in) {
        return runQuickReminderDialog(reminderHost(), std::move(in), services().clock);
    });
    reminders->setNoteReminderDialog([this, reminderHost](NoteReminderDialogInputs in) {
        return runNoteReminderDialog(reminderHost(), std::move(in), services().clock);
    });
    addPart(new HomePageVaultTransfer(*this, home_page_peers::makeVaultTransferPeers(*this)));
    addPart(new HomePageKeys(*this, std::make_unique<KeysPeers>(*this)));

    // The layout places the tabs' editor area; a narrow frame shows one pane.
    connect(layout->frame(), &HomeLayoutFrame::narrowLayoutChanged, tabs, [layout, tabs] { tabs->setNarrow(layout->frame()->narrowLayout()); });
    connect(tabs, &HomePageTabs::rebuilt, layout, &HomeLayout::followCurrentNote);
    connect(passwords, &HomePageNotePasswords::askingChanged, tabs,
            [passwords, tabs] { tabs->setUserAwaited(passwords->askingForPassword()); });
    layout->setOpenNoteFlow([tabs = QPointer<HomePageTabs>(tabs)](std::shared_ptr<NoteEntry> entry) {
        if (tabs) tabs->openNoteInTab(std::move(entry));
    });
    layout->setToggleToolbox([tabs = QPointer<HomePageTabs>(tabs)] {
        if (tabs) tabs->toolbox().toggleToolboxFromNav();
    });
    auto* graph = new HomePageGraph(*this, tessik::detail_home_page_parts_graph::peersOf(*this));
    addPart(graph);
    layout->setOpenGraphView([graph = QPointer<HomePageGraph>(graph)] {
        if (graph) graph->openGraphView();
    });
    explorer->setNewNoteFlow([library = QPointer<HomePageLibrary>(library)] {
        if (library) library->newNoteFlow();
    });
}
