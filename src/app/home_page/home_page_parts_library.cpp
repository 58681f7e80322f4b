// The peers of the library, its tag tree and the layout.
#include "app/home_page/home_page_parts_lookup.h"
#include "app/home_page/import/home_page_import.h"

#include "app/home_page/explorer/explorer_state.h"
#include "app/home_page/home_page_export.h"
#include "app/home_page/home_page_kinds.h"
#include "app/home_page/home_page_state.h"
#include "app/home_page/home_page_tab_fields.h"
#include "app/home_page/home_page_tab_links.h"
#include "app/home_page/home_page_tab_pane_reports.h"
#include "app/home_page/home_page_tabs.h"
#include "app/home_page/home_page_toolbox_hand_off.h"
#include "app/home_page/home_page_vault.h"
#include "app/home_page/home_page_vault_transfer.h"
#include "app/home_page/home_page_windows.h"
#include "app/home_page/layout/home_layout.h"
#include "app/home_page/layout/home_layout_tag_tree.h"
#include "app/home_page/layout/home_layout_prefs.h"
#include "app/home_page/library/home_page_library.h"
#include "app/home_page/library/home_page_tag_tree.h"
#include "app/home_page/maintenance/home_page_maintenance.h"
#include "app/home_page/reminders/home_page_reminders.h"
#include "utils/bilingual.h"
#include "app/home_page/sync/home_page_sync.h"
#include "core/library/library_tag_hooks.h"
#include "core/sync/sync_controller.h"
#include "models/note_model.h"
#include "widgets/editor_pane/editor_pane_state.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QtCore/QPointer>

namespace {

class LibraryPeers final : public HomePageLibraryPeers, HomePagePartsLookup {
public:
    explicit LibraryPeers(HomePageState& page) : HomePagePartsLookup(page) {}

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
        if (HomePageTabs* t = tabs()) t->fields().setTitleField(title);
    }
    void titleChangedEverywhere(const std::shared_ptr<NoteEntry>& note, const QString& oldTitle,
                                const QString& newTitle) override {
        if (HomePageTabs* t = tabs()) {
            auto renaming = t->links().checkAndTriggerRefactor(note, oldTitle, newTitle);
            Q_UNUSED(renaming)
        }
    }
    void takeStoredTags(const QString& noteId, const Json& document) override {
        if (HomePageTabs* t = tabs()) t->paneReports().takeStoredTags(noteId, document);
    }
    void showToolboxSwipeHintIfNeeded() override {
        if (HomePageTabs* t = tabs()) t->toolbox().showToolboxSwipeHintIfNeeded();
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
        if (HomeLayout* layout = page_.part<HomeLayout>()) layout->prefs()->afterLibraryScan();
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
    bool offersNoteReminder() const override {
        const HomePageReminders* r = reminders();
        return r && r->offersNoteReminder();
    }
    QCoro::Task<void> setReminderForNote(std::shared_ptr<NoteEntry> note) override {
        if (HomePageReminders* r = reminders()) co_await r->setReminderForNote(std::move(note));
    }
    QCoro::Task<void> importDocuments() override {
        HomePageImport* importer = page_.part<HomePageImport>();
        if (!importer) co_return;
        auto importing = importer->importDocumentsFlow();
        co_await std::move(importing);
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
    void showUndoSnack(std::shared_ptr<KnowledgeApplyTransaction> transaction) override {
        page_.showUndoSnack(std::move(transaction));
    }
};

class LayoutPeers final : public HomeLayoutPeers, HomePagePartsLookup {
public:
    explicit LayoutPeers(HomePageState& page) : HomePagePartsLookup(page) {}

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
    bool offersQuickReminder() const override {
        const HomePageReminders* r = reminders();
        return r && r->offersQuickReminder();
    }
    void openQuickReminder(QDateTime initialDate) override {
        if (HomePageReminders* r = reminders()) r->showQuickReminderDialog(std::move(initialDate));
    }
    void calendarReminderAction(const CalReminderItem& item, const QString& action) override {
        HomePageReminders* r = reminders();
        if (!r) return;
        if (action == QStringLiteral("dismiss")) {
            QCoro::connect(r->dismissCalReminder(item), r, [] {});
        } else if (action == QStringLiteral("reschedule")) {
            QCoro::connect(r->rescheduleCalReminder(item), r, [] {});
        } else if (action.startsWith(QStringLiteral("snooze_"))) {
            const std::optional<QDateTime> target =
                HomePageReminders::calSnoozeTarget(action.mid(7), page_.services().clock->nowLocal());
            if (!target) return;
            QCoro::connect(r->snoozeCalReminderTo(item, *target), r, [] {});
        }
    }
    QCoro::Task<int> addTagToNotes(QString tag, QStringList noteIds) override {
        HomePageTagTree* tree = page_.part<HomePageTagTree>();
        if (!tree) co_return 0;
        auto adding = tree->addTagToNotes(tag, noteIds);
        co_return co_await std::move(adding);
    }

};

class TagTreePeers final : public HomePageTagTreePeers, HomePagePartsLookup {
public:
    explicit TagTreePeers(HomePageState& page) : HomePagePartsLookup(page) {}

    bool hasVault() const override { return page_.part<HomePageVault>() != nullptr; }
    QQuickItem* dialogHost() const override { return vaultDialogHost(); }

    bool hasLibrary() const override { return library() != nullptr; }
    QCoro::Task<void> scanLibrary() override {
        HomePageLibrary* l = library();
        if (!l) co_return;
        auto scanning = l->scan();
        co_await std::move(scanning);
    }
    library::LibraryTagHooks* libraryTagHooks() const override { return HomePagePartsLookup::libraryTagHooks(); }
    void newNoteWithTags(QStringList tags) override {
        if (HomePageLibrary* l = library()) l->newNoteFlow(std::move(tags));
    }
    void importToTag(const QString& tag) override {
        if (HomePageImport* importer = page_.part<HomePageImport>()) importer->importToTag(tag);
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
        if (HomeLayout* layout = page_.part<HomeLayout>()) layout->tagTreeView()->showCustomTagOrder();
    }
    void navigateToTagInHierarchy(const QString& tagId) override {
        if (HomeLayout* layout = page_.part<HomeLayout>()) layout->navigateToTagInHierarchy(tagId);
    }

    void showUndoSnack(std::shared_ptr<KnowledgeApplyTransaction> transaction) override {
        page_.showUndoSnack(std::move(transaction));
    }

};

}  // namespace

std::unique_ptr<HomePageLibraryPeers> home_page_peers::makeLibraryPeers(HomePageState& page) {
    return std::make_unique<LibraryPeers>(page);
}

std::unique_ptr<HomeLayoutPeers> home_page_peers::makeLayoutPeers(HomePageState& page) {
    return std::make_unique<LayoutPeers>(page);
}

std::unique_ptr<HomePageTagTreePeers> home_page_peers::makeTagTreePeers(HomePageState& page) {
    return std::make_unique<TagTreePeers>(page);
}
