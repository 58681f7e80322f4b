// The peers of the tabs and of the sub-windows' part: what they ask of the library, the vault and the layout.
#include "app/home_page/home_page_parts_lookup.h"
#include "app/home_page/import/home_page_import.h"

#include "app/home_page/explorer/explorer_state.h"
#include "app/home_page/home_page_export.h"
#include "app/home_page/home_page_help.h"
#include "app/home_page/home_page_kinds.h"
#include "app/home_page/home_page_links.h"
#include "app/home_page/home_page_note_passwords.h"
#include "app/home_page/home_page_settings.h"
#include "app/home_page/home_page_state.h"
#include "app/home_page/home_page_tabs.h"
#include "app/home_page/home_page_decks.h"
#include "app/home_page/home_page_vault.h"
#include "app/home_page/home_page_windows.h"
#include "app/home_page/layout/home_layout.h"
#include "app/home_page/layout/home_layout_prefs.h"
#include "app/home_page/layout/home_layout_frame.h"
#include "app/home_page/library/home_page_library.h"
#include "app/home_page/library/home_page_tag_tree.h"
#include "app/home_page/maintenance/home_page_maintenance.h"
#include "app/home_page/reminders/home_page_reminders.h"
#include "core/library/library_tag_hooks.h"
#include "core/sync/sync_controller.h"
#include "models/note_model.h"
#include "services/save_manager/save_manager.h"
#include "widgets/editor_pane/editor_pane_state.h"

#include <QtCore/QPointer>

namespace {

class WindowsPeers final : public HomePageWindowsPeers, HomePagePartsLookup {
public:
    explicit WindowsPeers(HomePageState& page) : HomePagePartsLookup(page) {}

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

class TabsPeers final : public HomePageTabsPeers, HomePagePartsLookup {
public:
    explicit TabsPeers(HomePageState& page) : HomePagePartsLookup(page) {}

    std::optional<int> restoredToolboxTab() const override {
        const HomeLayout* layout = this->layout();
        return layout ? layout->prefs()->restoredToolboxTab() : std::nullopt;
    }
    void recordToolboxOpen(bool open) override {
        if (HomeLayout* layout = this->layout()) layout->prefs()->recordToolboxOpen(open);
    }
    bool narrowLayout() const override {
        const HomeLayout* layout = this->layout();
        return layout && layout->frame()->narrowLayout();
    }
    void canvasModeEntered(CanvasModeHandle handle) override {
        if (HomeLayout* layout = this->layout()) layout->canvasBar()->enter(std::move(handle));
    }
    void canvasModeLeft() override {
        if (HomeLayout* layout = this->layout()) layout->canvasBar()->leave();
    }
    bool sidebarCollapsed() const override {
        const HomeLayout* layout = this->layout();
        return layout && layout->frame()->sidebarCollapsed();
    }
    void setSidebarCollapsed(bool collapsed) override {
        if (HomeLayout* layout = this->layout()) layout->frame()->setSidebarCollapsed(collapsed);
    }
    bool toolboxSwipeHintPending() const override {
        const HomeLayout* layout = this->layout();
        return layout && layout->prefs()->toolboxSwipeHintPending();
    }
    void markToolboxSwipeHintShown() override {
        if (HomeLayout* layout = this->layout()) layout->prefs()->markToolboxSwipeHintShown();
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
    void showKnowledgeOrganizer() override { page_.showKnowledgeOrganizer(); }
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
    void newNoteWithContent(const QString& markdown) override {
        if (HomePageLibrary* library = page_.part<HomePageLibrary>()) library->newNoteFlow({}, markdown);
    }
    void importDocuments() override {
        if (HomePageImport* importer = page_.part<HomePageImport>()) importer->importDocuments();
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
            if (layout) layout->frame()->toggleFocusMode();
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

}  // namespace

std::unique_ptr<HomePageWindowsPeers> home_page_peers::makeWindowsPeers(HomePageState& page) {
    return std::make_unique<WindowsPeers>(page);
}

std::unique_ptr<HomePageTabsPeers> home_page_peers::makeTabsPeers(HomePageState& page) {
    return std::make_unique<TabsPeers>(page);
}
