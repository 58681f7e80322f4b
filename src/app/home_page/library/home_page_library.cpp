#include "app/home_page/library/home_page_library.h"

#include "import/note_index_json.h"

#include "app/home_page/home_page_context.h"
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
#include "services/enc_store/open_buffers.h"
#include "services/enc_store/vault_layout.h"
#include "services/enc_store/vault_trash.h"
#include "services/file_service/file_service.h"
#include "markdown/markdown_to_blocks.h"
#include "services/note_creation_service/note_creation_service.h"
#include "services/note_resolver/note_resolver.h"
#include "services/note_service/note_service.h"
#include "services/signal_service/signal_service.h"
#include "utils/bilingual.h"
#include "utils/errors.h"
#include "widgets/editor_pane/editor_pane_state.h"
#include "widgets/editor_pane/editor_pane_formatting.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QPromise>
#include <QtCore/QScopeGuard>

namespace tessik::detail_home_page_library {

std::shared_ptr<EncryptedRepo> openRepo() {
    FileService& files = FileService::instance();
    return files.hasRepo() ? files.repo() : nullptr;
}

}  // namespace tessik::detail_home_page_library

namespace dhpl = tessik::detail_home_page_library;

HomePageLibrary::HomePageLibrary(HomePageContext& page, std::unique_ptr<HomePageLibraryPeers> peers)
    : HomePagePart(page, QStringLiteral("library")), peers_(std::move(peers)) {
    menuCallbacks_ = buildMenuCallbacks();
    connect(this, &HomePageLibrary::selectionChanged, this, [this] {
        if (selection_.active() == bool(hint_)) return;
        std::unique_ptr<MultiSelectHint> old = std::move(hint_);
        if (selection_.active()) hint_ = std::make_unique<MultiSelectHint>(*context().services().timers);
        Q_EMIT hintChanged();
        // The view lets go of the old one first.
        if (old) old.release()->deleteLater();
    });
    page.whenVaultFolderChanges(this, [this] {
        // Another vault: its own pin order, read before its first scan.
        const std::optional<QString> root = context().vaultFolder();
        pinOrder_ = root ? PinOrder::load(*root) : PinOrder();
        tagLists_ = {};
        Q_EMIT tagListsChanged();
    });
    connect(&NoteService::instance(), &NoteService::primaryJsonWritten, this, &HomePageLibrary::noteDocumentWritten);
}

HomePageLibrary::~HomePageLibrary() {
    *alive_ = false;
    NoteEntry::dropSpares();
    // The store outlives the page; its hooks must not reach this part.
    if (!tagStoreRoot_.isEmpty()) {
        TagServiceV2& store = TagServiceV2::instance();
        store.removeTagFromNotes = nullptr;
        store.renameTagInNotes = nullptr;
        store.mergeTagsInNotes = nullptr;
        store.addTagsToNotes = nullptr;
    }
}

bool HomePageLibrary::chinese() const { return context().app().isChinese(); }

std::shared_ptr<NoteEntry> HomePageLibrary::listed(const QString& file) const {
    for (const auto& n : context().listedNotes()) {
        if (n->isFile(file)) return n;
    }
    return nullptr;
}

void HomePageLibrary::noteDocumentWritten(const QString& noteId, qint64 updatedMs) {
    if (!context().isMounted()) return;
    std::shared_ptr<NoteEntry> note;
    if (const std::shared_ptr<NoteEntry> current = context().currentNote(); current && current->id() == noteId) {
        note = listed(current->file());
    }
    if (!note) {
        for (const auto& n : context().listedNotes()) {
            if (library::noteIdOf(*n) == noteId) {
                note = n;
                break;
            }
        }
    }
    if (!note) return;
    // The listed entry may be another than the one saved (a masked one, a
    // sub-window's save).
    if (note->updatedMs() < updatedMs) note->meta().updatedMs = updatedMs;
    // Built again, the list takes the new time and its place in the order.
    context().requestRebuild();
}

void HomePageLibrary::showSnack(const QString& text) {
    peers_->showTabsSnack(text, 1500);
}

QCoro::Task<bool> HomePageLibrary::confirm(QString title, QString text) {
    if (hooks_.confirm) {
        auto asking = hooks_.confirm(std::move(title), std::move(text));
        co_return co_await std::move(asking);
    }
    QList<std::pair<QString, QString>> buttons;
    buttons.append({chinese() ? QStringLiteral("取消") : QStringLiteral("Cancel"), QStringLiteral("cancel")});
    buttons.append({chinese() ? QStringLiteral("确定") : QStringLiteral("OK"), QStringLiteral("ok")});
    auto asking = peers_->askInTabDialog(std::move(title), std::move(text), std::move(buttons));
    const std::optional<QString> answer = co_await std::move(asking);
    co_return answer == QStringLiteral("ok");
}

// ---- Scan ---------------------------------------------------------------------------

QCoro::Task<void> HomePageLibrary::scan() {
    std::weak_ptr<bool> alive = alive_;
    const std::optional<QString> root = context().vaultFolder();
    std::shared_ptr<EncryptedRepo> repo = dhpl::openRepo();
    if (!root || !repo) co_return;
    const quint64 serial = ++scanSerial_;
    entriesAhead_ = 0;
    context().flushAllActiveEditorDrafts();
    if (pinOrder_.vaultRoot() != *root) pinOrder_ = PinOrder::load(*root);
    // A load begun ahead ends first, whichever vault it was for: one of
    // this vault is then all this scan needs, and two never run at once.
    if (tagStoreRoot_ != *root && tagsAhead_.isValid() && !tagsAhead_.isFinished()) {
        QFuture<void> ahead = tagsAhead_;
        co_await ahead;
        if (alive.expired()) co_return;
    }
    if (tagStoreRoot_ != *root) {
        try {
            auto loading = loadTagStyles(*root);
            co_await std::move(loading);
        } catch (...) {
            qWarning().noquote() << "[Library] tag store not loaded:" << failureMessage(std::current_exception());
        }
        if (alive.expired()) co_return;
    }

    // Entries straight from the index's records: a copy of every record
    // first (and its freeing) cost a large vault's launch milliseconds. The
    // records stay in the store, unchanged, until the entries are made
    // below with no wait in between.
    std::vector<const IndexRecord*> listed;
    listed.reserve(static_cast<std::size_t>(repo->recordCount()));
    auto addRecord = [&listed](const IndexRecord& r) { listed.push_back(&r); };
    QCoro::Task<void> visiting = repo->visitListed(addRecord);
    co_await std::move(visiting);
    if (alive.expired()) co_return;
    library::EntryList notes = library::entriesFromListed(listed, *root);
    // The ones left go after what the list's change queues (the view's
    // refresh), not before it, and whatever becomes of this page.
    const auto dropSpares = qScopeGuard([] {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { NoteEntry::dropSpares(); }, Qt::QueuedConnection);
    });
    listed.clear();
    // The last-started scan decides the list: an earlier one finishing late
    // would list what the vault no longer holds.
    if (serial != scanSerial_ || context().vaultFolder() != root) co_return;
    library::keepUnpersisted(notes, NoteCreationService::instance().unpersistedEntries(), *root);
    library::sortLibrary(notes, pinOrder_);
    context().setListedNotes(notes);
    // After what the list's change queued (its first frame), whatever becomes of this page.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { open_buffers::release(); }, Qt::QueuedConnection);
    rebuildTagLists();
    NoteResolver::instance().rebuild(notes, [](const QString& path) { return library::noteIdFromPath(path); });
    initDerivedServices();
    context().requestRebuild();

    if (peers_->hasTabs()) {
        auto reopening = peers_->reopenAfterScan();
        co_await std::move(reopening);
        if (alive.expired()) co_return;
    }
    peers_->afterLibraryScan();
    peers_->showToolboxSwipeHintIfNeeded();
    // Only once the list is set: the index's next save is prepared on a
    // worker beside what follows, not ahead of the list.
    repo->prepareIndexSave();
}

QCoro::Task<void> HomePageLibrary::loadTagStyles() {
    const std::optional<QString> root = context().vaultFolder();
    if (!root) co_return;
    auto loading = loadTagStyles(*root);
    co_await std::move(loading);
}

void HomePageLibrary::loadTagStylesAhead(const QString& folder) {
    // An open vault's store stays its own until the next one is open.
    if (folder.isEmpty() || context().vaultFolder() || tagStoreRoot_ == folder) return;
    if (tagsAhead_.isValid() && !tagsAhead_.isFinished()) return;
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    tagsAhead_ = done->future();
    [](QPointer<HomePageLibrary> self, QString folder, std::shared_ptr<QPromise<void>> done) -> QCoro::Task<void> {
        try {
            auto loading = self->loadTagStyles(folder);
            co_await std::move(loading);
        } catch (...) {
            // The scan loads it again and reports a failure then.
        }
        done->finish();
    }(this, folder, std::move(done));
}

void HomePageLibrary::makeEntriesAhead(const QString& folder) {
    if (folder.isEmpty() || entriesAhead_ > 0) return;
    // A record's plain text takes at least about 300 bytes, and a sealed
    // index holds a little more than four bytes for every three of it.
    constexpr qint64 kLeastFileBytes = 400;
    // Below this the entries cost too little to be worth making ahead; above
    // it the ones a guess too high leaves would hold tens of megabytes.
    constexpr std::size_t kLeast = 512;
    constexpr std::size_t kMost = 65536;
    const qint64 bytes = QFileInfo(VaultLayout::forRoot(folder).indexEnc).size();
    const auto wanted = std::min(kMost, static_cast<std::size_t>(std::max<qint64>(bytes, 0) / kLeastFileBytes));
    if (wanted < kLeast) return;
    entriesAhead_ = wanted;
    QMetaObject::invokeMethod(this, &HomePageLibrary::makeEntriesAheadSlice, Qt::QueuedConnection);
}

void HomePageLibrary::makeEntriesAheadSlice() {
    // A slice is a fraction of a millisecond: the unlock's next step, once
    // its key is there, waits for one at most.
    constexpr std::size_t kSlice = 256;
    const std::size_t have = NoteEntry::spareCount();
    if (entriesAhead_ == 0 || have >= entriesAhead_) {
        entriesAhead_ = 0;
        return;
    }
    NoteEntry::makeSpares(std::min(entriesAhead_, have + kSlice));
    QMetaObject::invokeMethod(this, &HomePageLibrary::makeEntriesAheadSlice, Qt::QueuedConnection);
}

QCoro::Task<void> HomePageLibrary::loadTagStyles(QString root) {
    std::weak_ptr<bool> alive = alive_;
    TagServiceV2& store = TagServiceV2::instance();
    auto loading = store.loadForVault(root);
    co_await std::move(loading);
    if (alive.expired()) co_return;
    tagStoreRoot_ = root;
    tagHooks_.notes = [this] { return context().listedNotes(); };
    tagHooks_.repo = [] { return dhpl::openRepo(); };
    tagHooks_.cachedNotePassword = [](const QString& id) { return FileService::instance().getCachedNpPassword(id); };
    tagHooks_.redraw = [this] {
        rebuildTagLists();
        context().requestRebuild();
    };
    tagHooks_.nowMs = [this] { return context().services().clock->nowMs(); };
    tagHooks_.documentRewritten = [this](const QString& id, const Json& document) {
        peers_->takeStoredTags(id, document);
    };
    tagHooks_.install(store);
    // Loaded ahead of its vault, the store has nothing listed to redraw yet.
    if (context().isMounted() && context().vaultFolder() == root) context().requestRebuild();
}

void HomePageLibrary::rebuildTagLists() {
    QStringList styleKeys;
    for (const QString& k : TagServiceV2::instance().tagStyles().keys()) styleKeys << k;
    tagLists_ = library::buildTagLists(context().listedNotes(), styleKeys);
    Q_EMIT tagListsChanged();
}

void HomePageLibrary::sortListedNotes() {
    library::EntryList notes = context().listedNotes();
    library::sortLibrary(notes, pinOrder_);
    context().setListedNotes(std::move(notes));
}

// ---- New notes ------------------------------------------------------------------------

QCoro::Task<void> HomePageLibrary::newNoteFlow(QStringList inheritTags, std::optional<QString> initialContent) {
    auto creating = createNote(std::move(inheritTags), std::move(initialContent));
    co_await std::move(creating);
}

QCoro::Task<void> HomePageLibrary::newCanvasNoteFlow() {
    std::weak_ptr<bool> alive = alive_;
    auto creating = createNote({}, std::nullopt);
    const std::shared_ptr<NoteEntry> made = co_await std::move(creating);
    if (!made || alive.expired()) co_return;
    tryInsertCanvas(made->id(), 0);
}

void HomePageLibrary::tryInsertCanvas(QString noteId, int attempt) {
    // About one frame.
    constexpr std::chrono::milliseconds kFrame{16};
    // Tries while no pane of the note is there, and (about ten seconds)
    // while its pane loads the note and shows its editor, which a loaded
    // machine takes far more than a few frames for.
    constexpr int kTriesWithoutPane = 31;
    constexpr int kTriesWhileLoading = 600;
    canvasTry_ = context().services().timers->startSingleShot(kFrame, [this, noteId, attempt] {
        if (!context().isMounted()) return;
        EditorPaneState* pane = peers_->mountedPaneOf(noteId);
        if (pane && pane->isLoaded() && !pane->isWysiwyg()) return;  // the source editor holds no blocks
        if (pane && pane->isLoaded() && pane->controller() && pane->controller()->mountedEditor()) {
            pane->part<EditorPaneFormatting>()->insertCanvasBlock();
            return;
        }
        if (attempt + 1 >= (pane ? kTriesWhileLoading : kTriesWithoutPane)) return;
        tryInsertCanvas(noteId, attempt + 1);
    });
}

QCoro::Task<std::shared_ptr<NoteEntry>> HomePageLibrary::createNote(QStringList inheritTags,
                                                                   std::optional<QString> initialContent) {
    std::weak_ptr<bool> alive = alive_;
    std::shared_ptr<EncryptedRepo> repo = dhpl::openRepo();
    const std::optional<QString> root = context().vaultFolder();
    if (!repo || !root || !repo->isUnlocked()) {
        SignalService::instance().post(SignalType::error, bilingual(QStringLiteral("Vault not unlocked"), QStringLiteral("仓库未解锁")));
        co_return std::shared_ptr<NoteEntry>();
    }
    const bool hasContent = initialContent && !initialContent->isEmpty();
    std::optional<QString> title = hasContent ? library::titleFromContent(*initialContent) : std::nullopt;
    if (!title) {
        title = library::defaultNewNoteTitle(context().services().clock->nowLocal(),
                                             chinese() ? QStringLiteral("zh") : QStringLiteral("en"));
    }
    NoteCreationService& creation = NoteCreationService::instance();
    NoteCreationResult made;
    try {
        auto making = creation.createInMemory(QStringLiteral("journal"), inheritTags, *title, repo);
        made = co_await std::move(making);
    } catch (...) {
        SignalService::instance().post(SignalType::error, failureMessage(std::current_exception()));
        co_return std::shared_ptr<NoteEntry>();
    }
    if (alive.expired() || !context().isMounted()) co_return std::shared_ptr<NoteEntry>();
    std::shared_ptr<NoteEntry> entry = made.entry;
    if (hasContent) entry->setBody(*initialContent);

    library::EntryList notes = context().listedNotes();
    notes.prepend(entry);
    context().setListedNotes(std::move(notes));
    NoteResolver::instance().updateNote(entry, library::noteIdOf(*entry));
    library::addTagsIncremental(tagLists_, inheritTags);
    Q_EMIT tagListsChanged();

    // The write starts before the tab opens: the note's saves and the exit
    // flush wait for a write in flight, but know nothing of one not yet
    // begun, and opening can take long (settings, the window registry). A
    // failure keeps the entry listed, and its next save retries the write.
    // The content is Markdown (an AI answer or template): read as the editor
    // reads it, so its code, tables and links are blocks, not lines of marks.
    PersistOptions options;
    if (hasContent) {
        MarkdownBlocksResult blocks = MarkdownToBlocks::convert(*initialContent);
        options.initialDoc = InitialDoc{std::move(blocks.blocks), std::move(blocks.root)};
    }
    auto persisting = creation.persistToStorage(std::move(made), std::move(options));
    if (peers_->hasTabs()) {
        auto opening = peers_->openNoteInTab(entry);
        co_await std::move(opening);
    }
    try {
        co_await std::move(persisting);
    } catch (...) {
        // The creation service posted the failure on the status line.
        co_return std::shared_ptr<NoteEntry>();
    }
    co_return entry;
}

// ---- Pins --------------------------------------------------------------------------

QCoro::Task<void> HomePageLibrary::togglePin() {
    std::weak_ptr<bool> alive = alive_;
    const std::shared_ptr<NoteEntry> current = context().currentNote();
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
    auto saving = context().save();
    co_await std::move(saving);
    if (alive.expired()) co_return;
    context().requestRebuild();
}

void HomePageLibrary::pinFlagChanged(const std::shared_ptr<NoteEntry>& note) {
    if (!note) return;
    const bool pinned = note->meta().pinned;
    if (const std::shared_ptr<NoteEntry> lib = listed(note->file()); lib && lib != note) {
        lib->meta().pinned = pinned;
        Q_EMIT lib->changed();
    }
    if (pinOrder_.vaultRoot().isEmpty() && context().vaultFolder()) pinOrder_ = PinOrder(*context().vaultFolder());
    if (pinOrder_.applyPinned(note->file(), pinned)) pinOrder_.save();
    sortListedNotes();
}

void HomePageLibrary::tagsChanged(const std::shared_ptr<NoteEntry>& note) {
    if (!note) return;
    if (const std::shared_ptr<NoteEntry> lib = listed(note->file()); lib && lib != note) lib->setTags(note->tags());
    // The list itself is unchanged, so nothing else tells the tag views.
    rebuildTagLists();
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
    if (const auto current = context().currentNote(); current && current->sameFile(*note)) co_return true;
    if (!peers_->hasTabs()) co_return false;
    // With tabs, the note's tab (or a new one) shows it, so the editor and
    // the list agree on which note the action works on.
    if (peers_->tabsInUse()) {
        auto opening = peers_->openNoteInTab(note);
        co_await std::move(opening);
    } else {
        auto switching = peers_->switchToNote(note);
        co_await std::move(switching);
    }
    if (alive.expired()) co_return false;
    const auto current = context().currentNote();
    co_return current && current->sameFile(*note);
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
    request.sourceId = library::noteIdOf(*source);
    request.kindName = noteKindName(source->meta().kind);
    request.tags = source->tags();
    request.newTitle = library::duplicateTitle(source->meta().title.trimmed(), zh);
    request.notePassword = FileService::instance().getCachedNpPassword(request.sourceId);
    request.nowMs = context().services().clock->nowMs();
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
    for (const auto& n : context().listedNotes()) {
        if (library::noteIdOf(*n) == *newId) copy = n;
    }
    if (peers_->hasTabs()) {
        auto opening = peers_->openNoteInTab(copy ? copy : source);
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
    const std::shared_ptr<NoteEntry> current = context().currentNote();
    if (!current) co_return;
    const bool zh = chinese();
    const QString id = library::noteIdOf(*current);
    try {
        auto saving = context().maybeSaveBeforeSwitch();
        co_await std::move(saving);
        if (alive.expired()) co_return;
        // The tab closes before the move: closing flushes its pane, which
        // must not write a note that is already in the trash.
        if (peers_->hasTabs() && peers_->tabsEnabled()) {
            const QList<std::shared_ptr<NoteEntry>> open = peers_->openTabs();
            for (int i = 0; i < open.size(); ++i) {
                if (library::noteIdFromPath(open[i]->file()) != id) continue;
                auto closing = peers_->closeTabUnasked(i);
                co_await std::move(closing);
                break;
            }
            if (alive.expired()) co_return;
        }
        // A note shown without a tab of its own must not stay current either:
        // the editor would keep writing a note that is in the trash.
        if (const auto still = context().currentNote(); still && library::noteIdOf(*still) == id) {
            context().flushCurrentEditorIfDirty();
            context().setCurrentNote(nullptr);
            peers_->rebuildPanes();
        }
        std::shared_ptr<EncryptedRepo> repo = dhpl::openRepo();
        if (!repo) throw StateError(QStringLiteral("FileService not initialized"));
        auto moving = repo->trash().moveToTrash(id);
        co_await std::move(moving);
        NoteService::instance().noteChangedHere(id);
        EmbeddingService::instance().removeForNote(id);
        if (alive.expired()) co_return;
        auto scanning = scan();
        co_await std::move(scanning);
        if (alive.expired()) co_return;
        if (!context().currentNote() && !context().listedNotes().isEmpty()) {
            if (peers_->hasTabs()) {
                auto switching = peers_->switchToNote(context().listedNotes().first());
                co_await std::move(switching);
                if (alive.expired()) co_return;
            }
        }
        if (context().isMounted()) showSnack(library::trashMessage(1, 0, zh));
    } catch (...) {
        if (alive.expired() || !context().isMounted()) co_return;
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
    const QString id = library::noteIdOf(*note);
    const std::optional<QString> root = context().vaultFolder();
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
            auto moving = repo->trash().moveToTrash(id);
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
        ids << library::noteIdOf(*e);
        paths.insert(e->file());
    }
    auto saving = context().maybeSaveBeforeSwitch();
    co_await std::move(saving);
    if (alive.expired()) co_return;
    // Tabs close first, for the reason deleteCurrentToTrash gives.
    if (peers_->hasTabs() && peers_->tabsEnabled()) {
        for (int i = int(peers_->openTabs().size()) - 1; i >= 0; --i) {
            const QList<std::shared_ptr<NoteEntry>> open = peers_->openTabs();
            if (i >= open.size() || !paths.contains(open[i]->file())) continue;
            auto closing = peers_->closeTabUnasked(i);
            co_await std::move(closing);
            if (alive.expired()) co_return;
        }
    } else if (const auto current = context().currentNote(); current && paths.contains(current->file())) {
        context().setCurrentNote(nullptr);
        peers_->rebuildPanes();
    }
    std::shared_ptr<EncryptedRepo> repo = dhpl::openRepo();
    if (!repo) co_return;
    TrashBatchResult result;
    try {
        auto moving = repo->trash().batchMoveToTrash(ids);
        result = co_await std::move(moving);
        for (const QString& id : ids) NoteService::instance().noteChangedHere(id);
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
    if (!context().currentNote() && !context().listedNotes().isEmpty()) {
        if (peers_->hasTabs()) {
            auto switching = peers_->switchToNote(context().listedNotes().first());
            co_await std::move(switching);
            if (alive.expired()) co_return;
        }
    }
    if (context().isMounted()) showSnack(library::trashMessage(result.moved, int(result.failedIds.size()), zh));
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
        peers_->openFromList(file);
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
    const QStringList shown = peers_->shownNoteFiles();
    const qsizetype from = shown.indexOf(anchorFile);
    const qsizetype to = shown.indexOf(clickedFile);
    if (from < 0 || to < 0) return;
    const QStringList files = shown.mid(std::min(from, to), std::abs(to - from) + 1);
    selection_.addPaths(files);
    rangeFlash_ = QSet<QString>(files.begin(), files.end());
    Q_EMIT selectionChanged();
    std::weak_ptr<bool> alive = alive_;
    rangeFlashTimer_ = context().services().timers->startSingleShot(std::chrono::milliseconds(150), [this, alive] {
        if (alive.expired()) return;
        auto keep = std::move(rangeFlashTimer_);
        rangeFlash_.clear();
        if (context().isMounted()) Q_EMIT selectionChanged();
    });
    selection_.setAnchor(clickedFile);
}

void HomePageLibrary::selectAll() {
    selection_.selectAllNotes(context().listedNotes());
    Q_EMIT selectionChanged();
}

void HomePageLibrary::selectNotesWithTag(const QString& tag) {
    selection_.selectNotesByTag(tag, context().listedNotes());
    Q_EMIT selectionChanged();
}

void HomePageLibrary::invertSelection() {
    selection_.invertSelection(peers_->displayedNotes());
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
                                                        selection_.getSelectedNotes(this->context().listedNotes()));
        co_await std::move(showing);
        co_return;
    }
    exitMultiSelect();
    const bool multiTab = peers_->hasTabs() && peers_->tabsEnabled();
    auto showing = NoteContextMenu::showSingleSelect(callbacks, context, !multiTab, note, globalPosition);
    co_await std::move(showing);
}

void HomePageLibrary::disposeStep(HomeDisposeStep step) {
    if (step != HomeDisposeStep::explorerAndEmbeddings) return;
    ++scanSerial_;
    // The process's index service outlives the page: bound to this page's
    // vault, its pending updates would read that vault after it is gone.
    if (!derivedRoot_.isEmpty()) {
        derivedRoot_.clear();
        disconnect(derivedEvents_);
        disconnect(tagEvents_);
        tagTimer_.reset();
        DerivedService::instance().release();
    }
}
