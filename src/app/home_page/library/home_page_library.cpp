#include "app/home_page/library/home_page_library.h"

#include "import/note_index_json.h"

#include "app/home_page/explorer/explorer_state.h"
#include "app/home_page/home_page_state.h"
#include "app/home_page/home_page_tabs.h"
#include "app/home_page/home_page_vault_transfer.h"
#include "app/home_page/layout/home_layout.h"
#include "app/notes_app.h"
#include "core/ai/embedding/embedding_service.h"
#include "core/derived/derived_service.h"
#include "core/library/library_duplicate.h"
#include "core/library/note_titles.h"
#include "core/library/trash_rules.h"
#include "core/refs/ref_model.h"
#include "core/tags/tag_service.h"
#include "import/note_index_json.h"
#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/index_record.h"
#include "services/file_service/file_service.h"
#include "services/note_creation_service/note_creation_service.h"
#include "services/note_resolver/note_resolver.h"
#include "services/note_service/note_service.h"
#include "services/signal_service/signal_service.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>

namespace tessik::detail_home_page_library {

std::shared_ptr<EncryptedRepo> openRepo() {
    FileService& files = FileService::instance();
    return files.hasRepo() ? files.repo() : nullptr;
}

}  // namespace tessik::detail_home_page_library

namespace dhpl = tessik::detail_home_page_library;

HomePageLibrary::HomePageLibrary(HomePageState& page) : HomePagePart(page, QStringLiteral("library")) {
    menuCallbacks_ = buildMenuCallbacks();
    connect(this, &HomePageLibrary::selectionChanged, this, [this] {
        if (selection_.active() == bool(hint_)) return;
        std::unique_ptr<MultiSelectHint> old = std::move(hint_);
        if (selection_.active()) hint_ = std::make_unique<MultiSelectHint>(*this->page().services().timers);
        Q_EMIT hintChanged();
        // The view lets go of the old one first.
        if (old) old.release()->deleteLater();
    });
    connect(&page, &HomePageState::vaultFolderChanged, this, [this] {
        // Another vault: its own pin order, read before its first scan.
        const std::optional<QString> root = this->page().vaultFolder();
        pinOrder_ = root ? PinOrder::load(*root) : PinOrder();
        tagLists_ = {};
        Q_EMIT tagListsChanged();
    });
}

HomePageLibrary::~HomePageLibrary() {
    *alive_ = false;
    // The store outlives the page; its hooks must not reach this part.
    if (!tagStoreRoot_.isEmpty()) {
        TagServiceV2& store = TagServiceV2::instance();
        store.removeTagFromNotes = nullptr;
        store.renameTagInNotes = nullptr;
        store.mergeTagsInNotes = nullptr;
        store.addTagsToNotes = nullptr;
    }
}

bool HomePageLibrary::chinese() const { return page().app().isChinese(); }

std::shared_ptr<NoteEntry> HomePageLibrary::listed(const QString& file) const {
    for (const auto& n : page().listedNotes()) {
        if (n->file() == file) return n;
    }
    return nullptr;
}

void HomePageLibrary::showSnack(const QString& text) {
    if (HomePageTabs* tabs = page().part<HomePageTabs>()) tabs->showSnack(text, 1500);
}

QCoro::Task<bool> HomePageLibrary::confirm(QString title, QString text) {
    if (hooks_.confirm) {
        auto asking = hooks_.confirm(std::move(title), std::move(text));
        co_return co_await std::move(asking);
    }
    HomePageTabs* tabs = page().part<HomePageTabs>();
    auto* dialog = tabs ? qobject_cast<TabDialogController*>(tabs->dialog()) : nullptr;
    if (!dialog) co_return false;
    QList<std::pair<QString, QString>> buttons;
    buttons.append({chinese() ? QStringLiteral("取消") : QStringLiteral("Cancel"), QStringLiteral("cancel")});
    buttons.append({chinese() ? QStringLiteral("确定") : QStringLiteral("OK"), QStringLiteral("ok")});
    auto asking = dialog->ask(std::move(title), std::move(text), std::move(buttons));
    const std::optional<QString> answer = co_await std::move(asking);
    co_return answer == QStringLiteral("ok");
}

// ---- Scan ---------------------------------------------------------------------------

QCoro::Task<void> HomePageLibrary::scan() {
    std::weak_ptr<bool> alive = alive_;
    const std::optional<QString> root = page().vaultFolder();
    std::shared_ptr<EncryptedRepo> repo = dhpl::openRepo();
    if (!root || !repo) co_return;
    const quint64 serial = ++scanSerial_;
    page().flushAllActiveEditorDrafts();
    if (pinOrder_.vaultRoot() != *root) pinOrder_ = PinOrder::load(*root);
    if (tagStoreRoot_ != *root) {
        try {
            auto loading = loadTagStyles();
            co_await std::move(loading);
        } catch (...) {
            qWarning().noquote() << "[Library] tag store not loaded:" << failureMessage(std::current_exception());
        }
        if (alive.expired()) co_return;
    }

    QList<IndexRecord> records = co_await repo->list();
    if (alive.expired()) co_return;
    // The last-started scan decides the list: an earlier one finishing late
    // would list what the vault no longer holds.
    if (serial != scanSerial_ || page().vaultFolder() != root) co_return;
    records.removeIf([](const IndexRecord& r) { return r.trashed; });

    library::EntryList notes = library::entriesFromRecords(records, *root);
    library::keepUnpersisted(notes, NoteCreationService::instance().unpersistedEntries(), *root);
    library::sortLibrary(notes, pinOrder_);
    page().setListedNotes(notes);
    rebuildTagLists();
    NoteResolver::instance().rebuild(notes, [](const QString& path) { return library::noteIdFromPath(path); });
    initDerivedServices();
    Q_EMIT page().rebuildRequested();

    if (HomePageTabs* tabs = page().part<HomePageTabs>()) {
        auto reopening = tabs->reopenAfterScan();
        co_await std::move(reopening);
        if (alive.expired()) co_return;
    }
    if (HomeLayout* layout = page().part<HomeLayout>()) layout->afterLibraryScan();
    if (HomePageTabs* tabs = page().part<HomePageTabs>()) tabs->showToolboxSwipeHintIfNeeded();
}

QCoro::Task<void> HomePageLibrary::loadTagStyles() {
    std::weak_ptr<bool> alive = alive_;
    const std::optional<QString> root = page().vaultFolder();
    if (!root) co_return;
    TagServiceV2& store = TagServiceV2::instance();
    auto loading = store.loadForVault(*root);
    co_await std::move(loading);
    if (alive.expired()) co_return;
    tagStoreRoot_ = *root;
    tagHooks_.notes = [this] { return page().listedNotes(); };
    tagHooks_.repo = [] { return dhpl::openRepo(); };
    tagHooks_.cachedNotePassword = [](const QString& id) { return FileService::instance().getCachedNpPassword(id); };
    tagHooks_.redraw = [this] {
        rebuildTagLists();
        Q_EMIT page().rebuildRequested();
    };
    tagHooks_.nowMs = [this] { return page().services().clock->nowMs(); };
    tagHooks_.documentRewritten = [this](const QString& id, const Json& document) {
        if (HomePageTabs* tabs = page().part<HomePageTabs>()) tabs->takeStoredTags(id, document);
    };
    tagHooks_.install(store);
    if (page().isMounted()) Q_EMIT page().rebuildRequested();
}

void HomePageLibrary::rebuildTagLists() {
    QStringList styleKeys;
    for (const QString& k : TagServiceV2::instance().tagStyles().keys()) styleKeys << k;
    tagLists_ = library::buildTagLists(page().listedNotes(), styleKeys);
    Q_EMIT tagListsChanged();
}

void HomePageLibrary::sortListedNotes() {
    library::EntryList notes = page().listedNotes();
    library::sortLibrary(notes, pinOrder_);
    page().setListedNotes(std::move(notes));
}

// ---- New notes ------------------------------------------------------------------------

QCoro::Task<void> HomePageLibrary::newNoteFlow(QStringList inheritTags, std::optional<QString> initialContent) {
    std::weak_ptr<bool> alive = alive_;
    std::shared_ptr<EncryptedRepo> repo = dhpl::openRepo();
    const std::optional<QString> root = page().vaultFolder();
    if (!repo || !root || !repo->isUnlocked()) {
        SignalService::instance().post(SignalType::error, bilingual(QStringLiteral("Vault not unlocked"), QStringLiteral("仓库未解锁")));
        co_return;
    }
    const bool hasContent = initialContent && !initialContent->isEmpty();
    std::optional<QString> title = hasContent ? library::titleFromContent(*initialContent) : std::nullopt;
    if (!title) {
        title = library::defaultNewNoteTitle(page().services().clock->nowLocal(),
                                             chinese() ? QStringLiteral("zh") : QStringLiteral("en"));
    }
    NoteCreationService& creation = NoteCreationService::instance();
    NoteCreationResult made;
    try {
        auto making = creation.createInMemory(QStringLiteral("journal"), inheritTags, *title, repo);
        made = co_await std::move(making);
    } catch (...) {
        SignalService::instance().post(SignalType::error, failureMessage(std::current_exception()));
        co_return;
    }
    if (alive.expired() || !page().isMounted()) co_return;
    std::shared_ptr<NoteEntry> entry = made.entry;
    if (hasContent) entry->setBody(*initialContent);

    library::EntryList notes = page().listedNotes();
    notes.prepend(entry);
    page().setListedNotes(std::move(notes));
    NoteResolver::instance().updateNote(entry, library::noteIdFromPath(entry->file()));
    library::addTagsIncremental(tagLists_, inheritTags);
    Q_EMIT tagListsChanged();

    // The write starts before the tab opens: the note's saves and the exit
    // flush wait for a write in flight, but know nothing of one not yet
    // begun, and opening can take long (settings, the window registry). A
    // failure keeps the entry listed, and its next save retries the write.
    PersistOptions options;
    if (hasContent) options.initialContent = initialContent;
    auto persisting = creation.persistToStorage(std::move(made), std::move(options));
    if (HomePageTabs* tabs = page().part<HomePageTabs>()) {
        auto opening = tabs->openNoteInTab(entry);
        co_await std::move(opening);
    }
    try {
        co_await std::move(persisting);
    } catch (...) {
        // The creation service posted the failure on the status line.
    }
}

// ---- Pins --------------------------------------------------------------------------

QCoro::Task<void> HomePageLibrary::togglePin() {
    std::weak_ptr<bool> alive = alive_;
    const std::shared_ptr<NoteEntry> current = page().currentNote();
    if (!current) co_return;
    current->meta().pinned = !current->meta().pinned;
    Q_EMIT current->changed();
    pinFlagChanged(current);
    // The flag goes to the index even when the note's document is unchanged.
    if (std::shared_ptr<EncryptedRepo> repo = dhpl::openRepo()) {
        const bool pinned = current->meta().pinned;
        try {
            auto updating = repo->batchUpdateMeta({{current->id(), [pinned](IndexRecord& r) { r.pinned = pinned; }}}, true);
            co_await std::move(updating);
        } catch (...) {
            qWarning().noquote() << "[Pin] index not updated:" << failureMessage(std::current_exception());
        }
        if (alive.expired()) co_return;
    }
    auto saving = page().save();
    co_await std::move(saving);
    if (alive.expired()) co_return;
    Q_EMIT page().rebuildRequested();
}

void HomePageLibrary::pinFlagChanged(const std::shared_ptr<NoteEntry>& note) {
    if (!note) return;
    const bool pinned = note->meta().pinned;
    if (const std::shared_ptr<NoteEntry> lib = listed(note->file()); lib && lib != note) {
        lib->meta().pinned = pinned;
        Q_EMIT lib->changed();
    }
    if (pinOrder_.vaultRoot().isEmpty() && page().vaultFolder()) pinOrder_ = PinOrder(*page().vaultFolder());
    if (pinOrder_.applyPinned(note->file(), pinned)) pinOrder_.save();
    sortListedNotes();
}

void HomePageLibrary::titleChanged(const std::shared_ptr<NoteEntry>& note) {
    if (!note) return;
    if (const std::shared_ptr<NoteEntry> lib = listed(note->file()); lib && lib != note) {
        // The listed entry is masked or a copy: it is never saved, only shown.
        lib->meta().title = note->title();
        Q_EMIT lib->changed();
    }
    sortListedNotes();
}

void HomePageLibrary::togglePinOf(const QString& file) {
    const std::shared_ptr<NoteEntry> note = listed(file);
    if (!note) return;
    QPointer<HomePageLibrary> self = this;
    [](QPointer<HomePageLibrary> self, std::shared_ptr<NoteEntry> note) -> QCoro::Task<void> {
        auto switching = self->makeCurrent(note);
        if (!co_await std::move(switching) || !self) co_return;
        auto toggling = self->togglePin();
        co_await std::move(toggling);
    }(self, note);
}

QCoro::Task<bool> HomePageLibrary::makeCurrent(std::shared_ptr<NoteEntry> note) {
    std::weak_ptr<bool> alive = alive_;
    if (const auto current = page().currentNote(); current && current->file() == note->file()) co_return true;
    HomePageTabs* tabs = page().part<HomePageTabs>();
    if (!tabs) co_return false;
    // With tabs, the note's tab (or a new one) shows it, so the editor and
    // the list agree on which note the action works on.
    if (tabs->tabsInUse()) {
        auto opening = tabs->openNoteInTab(note);
        co_await std::move(opening);
    } else {
        auto switching = tabs->switchToNote(note);
        co_await std::move(switching);
    }
    if (alive.expired()) co_return false;
    const auto current = page().currentNote();
    co_return current && current->file() == note->file();
}

// ---- Duplicate ---------------------------------------------------------------------

QCoro::Task<void> HomePageLibrary::duplicateNote(std::shared_ptr<NoteEntry> source) {
    std::weak_ptr<bool> alive = alive_;
    std::shared_ptr<EncryptedRepo> repo = dhpl::openRepo();
    const bool zh = chinese();
    if (!repo || !repo->isUnlocked()) {
        showSnack(bilingual(QStringLiteral("Vault password required to Duplicating note..."),
                            QStringLiteral("需要库密码才能正在复制笔记...")));
        co_return;
    }
    library::DuplicateRequest request;
    request.sourceId = library::noteIdFromPath(source->file());
    request.kindName = noteKindName(source->meta().kind);
    request.tags = source->tags();
    request.newTitle = library::duplicateTitle(source->meta().title.trimmed(), zh);
    request.notePassword = FileService::instance().getCachedNpPassword(request.sourceId);
    request.nowMs = page().services().clock->nowMs();
    std::optional<QString> newId;
    try {
        auto writing = library::writeDuplicate(repo, request);
        newId = co_await std::move(writing);
    } catch (...) {
        const QString error = failureMessage(std::current_exception());
        qDebug().noquote() << "[DuplicateNote] Error:" << error;
        if (!alive.expired()) showSnack((zh ? QStringLiteral("复制笔记失败: ") : QStringLiteral("Failed to duplicate note: ")) + error);
        co_return;
    }
    if (alive.expired()) co_return;
    if (!newId) {
        showSnack(zh ? QStringLiteral("文件未找到") : QStringLiteral("File not found"));
        co_return;
    }
    auto scanning = scan();
    co_await std::move(scanning);
    if (alive.expired()) co_return;
    std::shared_ptr<NoteEntry> copy;
    for (const auto& n : page().listedNotes()) {
        if (library::noteIdFromPath(n->file()) == *newId) copy = n;
    }
    if (HomePageTabs* tabs = page().part<HomePageTabs>()) {
        auto opening = tabs->openNoteInTab(copy ? copy : source);
        co_await std::move(opening);
        if (alive.expired()) co_return;
    }
    showSnack(zh ? QStringLiteral("笔记已复制") : QStringLiteral("Note duplicated"));
}

void HomePageLibrary::duplicate(const QString& file) {
    if (const std::shared_ptr<NoteEntry> note = listed(file)) duplicateNote(note);
}

// ---- Trash -------------------------------------------------------------------------

QCoro::Task<void> HomePageLibrary::deleteCurrentToTrash() {
    std::weak_ptr<bool> alive = alive_;
    const std::shared_ptr<NoteEntry> current = page().currentNote();
    if (!current) co_return;
    const bool zh = chinese();
    const QString id = library::noteIdFromPath(current->file());
    try {
        auto saving = page().maybeSaveBeforeSwitch();
        co_await std::move(saving);
        if (alive.expired()) co_return;
        HomePageTabs* tabs = page().part<HomePageTabs>();
        // The tab closes before the move: closing flushes its pane, which
        // must not write a note that is already in the trash.
        if (tabs && tabs->tabsEnabled()) {
            for (int i = 0; i < tabs->tabs().size(); ++i) {
                if (library::noteIdFromPath(tabs->tabs()[i]->file()) != id) continue;
                auto closing = tabs->closeTab(i, true);
                co_await std::move(closing);
                break;
            }
            if (alive.expired()) co_return;
        }
        // A note shown without a tab of its own must not stay current either:
        // the editor would keep writing a note that is in the trash.
        if (const auto still = page().currentNote(); still && library::noteIdFromPath(still->file()) == id) {
            page().flushCurrentEditorIfDirty();
            page().setCurrentNote(nullptr);
            if (tabs) tabs->rebuild();
        }
        std::shared_ptr<EncryptedRepo> repo = dhpl::openRepo();
        if (!repo) throw StateError(QStringLiteral("FileService not initialized"));
        auto moving = repo->moveToTrash(id);
        co_await std::move(moving);
        EmbeddingService::instance().removeForNote(id);
        if (alive.expired()) co_return;
        auto scanning = scan();
        co_await std::move(scanning);
        if (alive.expired()) co_return;
        if (!page().currentNote() && !page().listedNotes().isEmpty()) {
            if (HomePageTabs* t = page().part<HomePageTabs>()) {
                auto switching = t->switchToNote(page().listedNotes().first());
                co_await std::move(switching);
                if (alive.expired()) co_return;
            }
        }
        if (page().isMounted()) showSnack(library::trashMessage(1, 0, zh));
    } catch (...) {
        if (alive.expired() || !page().isMounted()) co_return;
        showSnack((zh ? QStringLiteral("移动到回收站失败：") : QStringLiteral("Failed to move to trash: ")) +
                  failureMessage(std::current_exception()));
    }
}

QCoro::Task<void> HomePageLibrary::deleteNote(std::shared_ptr<NoteEntry> note) {
    std::weak_ptr<bool> alive = alive_;
    if (!note) co_return;
    const bool zh = chinese();
    const QString title = zh ? QStringLiteral("移到回收站") : QStringLiteral("Move to Trash");
    const QString text = zh ? QStringLiteral("确认要把当前笔记移到回收站吗？") : QStringLiteral("Confirm moving current note to trash?");
    const QString id = library::noteIdFromPath(note->file());
    const std::optional<QString> root = page().vaultFolder();
    const bool hasFile = root && (QFileInfo::exists(*root + QStringLiteral("/notes/") + id + QStringLiteral(".json.enc")) ||
                                  QFileInfo::exists(*root + QStringLiteral("/notes/") + id + QStringLiteral(".md.enc")));
    if (!hasFile) {
        // An index record without a note file: nothing to open first.
        auto asking = confirm(title, text);
        if (!co_await std::move(asking) || alive.expired()) co_return;
        std::shared_ptr<EncryptedRepo> repo = dhpl::openRepo();
        if (!repo) co_return;
        bool moved = false;
        try {
            auto moving = repo->moveToTrash(id);
            co_await std::move(moving);
            moved = true;
        } catch (...) {
            qDebug().noquote() << "[Delete] moveToTrash failed for orphan" << id << ":" << failureMessage(std::current_exception());
        }
        if (!moved) {
            // Flagged instead, so the record leaves the list all the same.
            try {
                auto flagging = repo->batchUpdateMeta({{id, [](IndexRecord& r) { r.trashed = true; }}}, true);
                co_await std::move(flagging);
            } catch (...) {
            }
        }
        if (alive.expired()) co_return;
        auto scanning = scan();
        co_await std::move(scanning);
        co_return;
    }
    auto switching = makeCurrent(note);
    co_await std::move(switching);
    if (alive.expired()) co_return;
    auto asking = confirm(title, text);
    if (!co_await std::move(asking) || alive.expired()) co_return;
    auto trashing = deleteCurrentToTrash();
    co_await std::move(trashing);
}

void HomePageLibrary::trashNote(const QString& file) {
    if (const std::shared_ptr<NoteEntry> note = listed(file)) deleteNote(note);
}

QCoro::Task<void> HomePageLibrary::batchDelete(QList<std::shared_ptr<NoteEntry>> notes) {
    std::weak_ptr<bool> alive = alive_;
    if (notes.isEmpty()) co_return;
    const bool zh = chinese();
    const int n = int(notes.size());
    const QString title = zh ? QStringLiteral("批量移到回收站") : QStringLiteral("Batch Move to Trash");
    const QString text = zh ? QStringLiteral("确认要把选中的 %1 个笔记移到回收站吗？").arg(n)
                            : QStringLiteral("Confirm moving %1 selected notes to trash?").arg(n);
    auto asking = confirm(title, text);
    if (!co_await std::move(asking) || alive.expired()) co_return;
    QStringList ids;
    QSet<QString> paths;
    for (const auto& e : notes) {
        ids << library::noteIdFromPath(e->file());
        paths.insert(e->file());
    }
    auto saving = page().maybeSaveBeforeSwitch();
    co_await std::move(saving);
    if (alive.expired()) co_return;
    HomePageTabs* tabs = page().part<HomePageTabs>();
    // Tabs close first, for the reason deleteCurrentToTrash gives.
    if (tabs && tabs->tabsEnabled()) {
        for (int i = int(tabs->tabs().size()) - 1; i >= 0; --i) {
            if (i >= tabs->tabs().size() || !paths.contains(tabs->tabs()[i]->file())) continue;
            auto closing = tabs->closeTab(i, true);
            co_await std::move(closing);
            if (alive.expired()) co_return;
        }
    } else if (const auto current = page().currentNote(); current && paths.contains(current->file())) {
        page().setCurrentNote(nullptr);
        if (tabs) tabs->rebuild();
    }
    std::shared_ptr<EncryptedRepo> repo = dhpl::openRepo();
    if (!repo) co_return;
    TrashBatchResult result;
    try {
        auto moving = repo->batchMoveToTrash(ids);
        result = co_await std::move(moving);
    } catch (...) {
        if (!alive.expired()) showSnack((zh ? QStringLiteral("移动到回收站失败：") : QStringLiteral("Failed to move to trash: ")) +
                                        failureMessage(std::current_exception()));
        co_return;
    }
    for (const QString& id : ids) EmbeddingService::instance().removeForNote(id);
    if (alive.expired()) co_return;
    auto scanning = scan();
    co_await std::move(scanning);
    if (alive.expired()) co_return;
    if (!page().currentNote() && !page().listedNotes().isEmpty()) {
        if (HomePageTabs* t = page().part<HomePageTabs>()) {
            auto switching = t->switchToNote(page().listedNotes().first());
            co_await std::move(switching);
            if (alive.expired()) co_return;
        }
    }
    if (page().isMounted()) showSnack(library::trashMessage(result.moved, int(result.failedIds.size()), zh));
    exitMultiSelect();
}

// ---- Multi-selection -------------------------------------------------------------------

void HomePageLibrary::tapNote(const QString& file, int modifiers) {
    // The tap's own keys, not the keyboard's state now: a busy application
    // handles a quick Control-click after Control is up.
    const Qt::KeyboardModifiers keys(modifiers);
    switch (selection_.tap(file, keys.testFlag(Qt::ShiftModifier), keys.testFlag(Qt::ControlModifier))) {
    case NoteMultiSelect::TapResult::range:
        selectNoteRange(*selection_.anchor(), file);
        return;
    case NoteMultiSelect::TapResult::changed:
        Q_EMIT selectionChanged();
        return;
    case NoteMultiSelect::TapResult::open:
        if (HomeLayout* layout = page().part<HomeLayout>()) layout->openNote(file);
        return;
    }
}

bool HomePageLibrary::longPressNote(const QString& file, double windowWidth) {
    if (!selection_.longPress(file, windowWidth)) return false;
    Q_EMIT selectionChanged();
    return true;
}

void HomePageLibrary::toggleSelected(const QString& file) {
    selection_.toggleNoteSelection(file);
    selection_.setAnchor(file);
    Q_EMIT selectionChanged();
}

void HomePageLibrary::pressOnNote(const QString& file) { selection_.pointerDown(file); }

void HomePageLibrary::enteredNote(const QString& file) {
    if (selection_.pointerEntered(file)) Q_EMIT selectionChanged();
}

void HomePageLibrary::releasedNote() {
    if (selection_.pointerUp()) Q_EMIT selectionChanged();
}

void HomePageLibrary::selectNoteRange(const QString& anchorFile, const QString& clickedFile) {
    QStringList shown;
    if (const HomeLayout* layout = page().part<HomeLayout>()) {
        shown = layout->shownNoteFiles();
    } else if (const ExplorerState* explorer = page().part<ExplorerState>()) {
        for (const auto& n : explorer->displayedNotes()) shown << n->file();
    }
    const qsizetype from = shown.indexOf(anchorFile);
    const qsizetype to = shown.indexOf(clickedFile);
    if (from < 0 || to < 0) return;
    const QStringList files = shown.mid(std::min(from, to), std::abs(to - from) + 1);
    selection_.addPaths(files);
    rangeFlash_ = QSet<QString>(files.begin(), files.end());
    Q_EMIT selectionChanged();
    std::weak_ptr<bool> alive = alive_;
    rangeFlashTimer_ = page().services().timers->startSingleShot(std::chrono::milliseconds(150), [this, alive] {
        if (alive.expired()) return;
        auto keep = std::move(rangeFlashTimer_);
        rangeFlash_.clear();
        if (page().isMounted()) Q_EMIT selectionChanged();
    });
    selection_.setAnchor(clickedFile);
}

void HomePageLibrary::selectAll() {
    selection_.selectAllNotes(page().listedNotes());
    Q_EMIT selectionChanged();
}

void HomePageLibrary::selectNotesWithTag(const QString& tag) {
    selection_.selectNotesByTag(tag, page().listedNotes());
    Q_EMIT selectionChanged();
}

void HomePageLibrary::invertSelection() {
    ExplorerState* explorer = page().part<ExplorerState>();
    selection_.invertSelection(explorer ? explorer->displayedNotes() : page().listedNotes());
    Q_EMIT selectionChanged();
}

void HomePageLibrary::exitMultiSelect() {
    if (!selection_.active() && selection_.paths().isEmpty()) return;
    selection_.exitMultiSelectMode();
    Q_EMIT selectionChanged();
}

void HomePageLibrary::showNoteContextMenu(const QString& file, QQuickItem* view, QPointF globalPosition,
                                          const QColor& onSurface, const QColor& surface) {
    const std::shared_ptr<NoteEntry> note = listed(file);
    if (!note) return;
    noteContextMenu(note, NoteContextMenu::Context{view, onSurface, surface}, globalPosition);
}

QCoro::Task<void> HomePageLibrary::noteContextMenu(std::shared_ptr<NoteEntry> note, NoteContextMenu::Context context,
                                                   QPointF globalPosition) {
    // A copy: the menu may still wait for its choice when this part goes.
    const NoteMenuCallbacks callbacks = menuCallbacks_;
    if (selection_.active() && selection_.isNoteSelected(note->file())) {
        auto showing = NoteContextMenu::showMultiSelect(callbacks, context, globalPosition,
                                                        selection_.getSelectedNotes(page().listedNotes()));
        co_await std::move(showing);
        co_return;
    }
    exitMultiSelect();
    const HomePageTabs* tabs = page().part<HomePageTabs>();
    const bool multiTab = tabs && tabs->tabsEnabled();
    auto showing = NoteContextMenu::showSingleSelect(callbacks, context, !multiTab, note, globalPosition);
    co_await std::move(showing);
}

void HomePageLibrary::disposeStep(HomeDisposeStep step) {
    if (step == HomeDisposeStep::explorerAndEmbeddings) ++scanSerial_;
}
