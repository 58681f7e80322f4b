#include "app/home_page/library/home_page_tag_tree.h"

#include "app/home_page/home_page_context.h"
#include "app/notes_app.h"
#include "core/library/library_entries.h"
#include "core/library/library_tag_hooks.h"
#include "core/library/tag_tree.h"
#include "core/library/tag_tree_edit.h"
#include "markdown/primary_markdown.h"
#include "core/tags/tag_service.h"
#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_note_keys.h"
#include "services/enc_store/vault_note_passwords.h"
#include "services/file_service/file_service.h"
#include "services/signal_service/signal_service.h"
#include "ui/tag_center/dialogs/tag_style_editor.h"
#include "ui/tag_center/tag_center_page.h"
#include "ui/tag_center/widgets/tag_context_menu.h"
#include "ui/tag_center/widgets/tag_drop.h"
#include "ui/tag_center/widgets/tag_palette.h"
#include "ui/tag_ui_helpers/tag_menu_helper.h"
#include "utils/errors.h"


namespace tessik::detail_home_page_tag_tree {

std::shared_ptr<EncryptedRepo> openRepo() {
    FileService& files = FileService::instance();
    return files.hasRepo() ? files.repo() : nullptr;
}

QStringList pathParts(const QString& path) { return path.split(library::tag_tree::kPathSeparator); }

// A note's text as the AI may read it: none for a note with a password of
// its own, whatever copy of it is open, or one that cannot be read.
QCoro::Task<std::optional<QString>> noteTextForAi(std::weak_ptr<EncryptedRepo> weak, QString noteId) {
    std::shared_ptr<EncryptedRepo> repo = weak.lock();
    if (!repo) co_return std::nullopt;
    try {
        auto asking = repo->notePasswords().hasNotePassword(noteId);
        if (co_await std::move(asking)) co_return std::nullopt;
        auto reading = repo->readPrimaryJson(noteId);
        const std::optional<Json> doc = co_await std::move(reading);
        if (doc) co_return renderPrimaryJsonToMarkdown(*doc).value_or(QString());
        auto plain = repo->noteKeys().readPlain(noteId);
        co_return co_await std::move(plain);
    } catch (...) {
        qWarning().noquote() << "[TagCenter] note not read for AI tags:" << noteId << ":"
                             << failureMessage(std::current_exception());
        co_return std::nullopt;
    }
}

// Batches applied while the tag center stays open are taken back as one.
void gatherBatch(std::shared_ptr<KnowledgeApplyTransaction>& into, const std::shared_ptr<KnowledgeApplyTransaction>& batch) {
    if (!into || !into->canUndo()) {
        into = batch;
        return;
    }
    for (const ChangeRecord& r : batch->changes()) into->addChange(r);
    into->markApplied();
}

}  // namespace tessik::detail_home_page_tag_tree

namespace dtt = tessik::detail_home_page_tag_tree;
namespace te = library::tag_tree_edit;

HomePageTagTree::HomePageTagTree(HomePageContext& context, std::unique_ptr<HomePageTagTreePeers> peers)
    : HomePagePart(context, QStringLiteral("tagTree")), peers_(std::move(peers)) {}

HomePageTagTree::~HomePageTagTree() { *alive_ = false; }

bool HomePageTagTree::chinese() const { return context().app().isChinese(); }

std::shared_ptr<NoteEntry> HomePageTagTree::listed(const QString& file) const {
    for (const auto& n : context().listedNotes()) {
        if (n->isFile(file)) return n;
    }
    return nullptr;
}

void HomePageTagTree::setTagsOf(const std::shared_ptr<NoteEntry>& note, const QStringList& tags) {
    note->setTags(tags);
    // The open note is an entry of its own, and its forced save writes its list.
    const std::shared_ptr<NoteEntry> open = context().currentNote();
    if (open && open != note && open->sameFile(*note)) open->setTags(tags);
}

bool HomePageTagTree::acceptsTag(const QString& draggedId, const QString& rowTagId) const {
    return te::acceptsTag(TagServiceV2::instance().graph(), draggedId, rowTagId);
}

bool HomePageTagTree::acceptsNoteOnTag(const QString& file, const QString& tagName) const {
    const auto n = listed(file);
    return n && te::acceptsNoteOnTag(n->tags(), tagName);
}

bool HomePageTagTree::acceptsPath(const QString& draggedPath, const QString& rowPath) const {
    return te::acceptsPath(draggedPath, rowPath);
}

bool HomePageTagTree::acceptsNoteOnPath(const QString& file, const QString& rowPath) const {
    const auto n = listed(file);
    return n && te::acceptsNoteOnPath(n->tags(), rowPath);
}

// ---- Drops -----------------------------------------------------------------------

void HomePageTagTree::dropTag(const QString& draggedId, const QString& rowTagId, bool above, bool nest) {
    if (!acceptsTag(draggedId, rowTagId)) return;
    if (nest) {
        nestTag(draggedId, rowTagId);
    } else {
        reorderTag(draggedId, rowTagId, above);
    }
}

void HomePageTagTree::dropTagOnRoot(const QString& draggedId) { makeRootTag(draggedId); }

void HomePageTagTree::dropNoteOnTag(const QString& file, const QString& tagName) {
    if (const auto n = listed(file); n && te::acceptsNoteOnTag(n->tags(), tagName)) addTagToNote(n, tagName);
}

void HomePageTagTree::dropPath(const QString& dragged, const QString& target) {
    if (te::acceptsPath(dragged, target)) handleTagDrag(dragged, target);
}

void HomePageTagTree::dropNoteOnPath(const QString& file, const QString& rowPath) {
    if (const auto n = listed(file); n && te::acceptsNoteOnPath(n->tags(), rowPath)) moveNoteToPath(n, rowPath);
    stopAutoScroll();
}

QCoro::Task<void> HomePageTagTree::rescan() {
    auto scanning = peers_->scanLibrary();
    co_await std::move(scanning);
    peers_->refreshLayoutLists();
}

QCoro::Task<void> HomePageTagTree::reorderTag(QString draggedId, QString rowTagId, bool above) {
    std::weak_ptr<bool> alive = alive_;
    TagServiceV2& store = TagServiceV2::instance();
    const te::ReorderOutcome outcome = te::reorder(store.graph(), draggedId, rowTagId, above);
    if (outcome == te::ReorderOutcome::differentParents) {
        context().showSnack(chinese() ? QStringLiteral("按住 ⌘ 拖拽可设为子标签") : QStringLiteral("Hold ⌘ and drag to set as child tag"),
                         kHintDuration);
        co_return;
    }
    if (outcome == te::ReorderOutcome::notFound) co_return;
    auto saving = store.saveStyles();
    co_await std::move(saving);
    if (alive.expired()) co_return;
    // The tree follows the order just made; the file keeps the user's choice
    // until the sort button is used.
    peers_->showCustomTagOrder();
    auto scanning = rescan();
    co_await std::move(scanning);
}

QCoro::Task<void> HomePageTagTree::nestTag(QString draggedId, QString targetId) {
    std::weak_ptr<bool> alive = alive_;
    tag_center::TagActionContext context;
    context.mountedTest = [alive] { return !alive.expired(); };
    context.snack = [this, alive](const QString& text, bool, int ms) {
        if (!alive.expired()) HomePagePart::context().showSnack(text, std::chrono::milliseconds(ms));
    };
    bool changed = false;
    std::function<void()> onDone = [&changed] { changed = true; };
    auto dropping = tag_center::handleTagDrop(context, draggedId, targetId, onDone, false);
    co_await std::move(dropping);
    if (alive.expired() || !changed) co_return;
    auto scanning = rescan();
    co_await std::move(scanning);
}

void HomePageTagTree::showTagMenu(const QString& idOrPath, bool graphForm, QQuickItem* view, QPointF globalPosition,
                                  const QColor& onSurface, const QColor& surface) {
    std::weak_ptr<bool> alive = alive_;
    if (!graphForm) {
        const QStringList parts = dtt::pathParts(idOrPath);
        TagMenuHelper::Callbacks callbacks;
        callbacks.newNote = [this, alive](QStringList tags) {
            if (!alive.expired()) peers_->newNoteWithTags(tags);
        };
        callbacks.rename = [this, alive](QString joined, QString segment) {
            if (alive.expired()) return;
            QStringList parts = dtt::pathParts(joined);
            parts.last() = segment;
            const QString target = parts.join(library::tag_tree::kPathSeparator);
            if (target == joined) return;
            auto renaming = batchRenameTag(joined, target);
            Q_UNUSED(renaming)
        };
        callbacks.editStyle = [this, alive, parts] {
            if (!alive.expired()) openStyleEditor(parts.join(library::tag_tree::kPathSeparator));
        };
        TagMenuHelper::showContextMenu(view, globalPosition, parts, parts.last(), onSurface, surface, callbacks);
        return;
    }
    TagServiceV2& store = TagServiceV2::instance();
    // The untagged entry and orphan names are no tags of the graph.
    if (!store.graph().getNode(idOrPath)) return;
    tag_center::TagMenuFlags flags;
    flags.showCreateNote = true;
    flags.showImportToTag = true;
    QPointer<QQuickItem> host = view;
    tag_center::showTagContextMenu(view, globalPosition, false, idOrPath, flags, onSurface, surface,
                                   [this, alive, host](std::optional<tag_center::TagContextResult> result) {
        if (!result || alive.expired() || !peers_->hasLibrary()) return;
        tag_center::TagActionContext context;
        context.item = host;
        // The tree may be hidden while a dialog is open; the page is what must still be there.
        context.mountedTest = [alive] { return !alive.expired(); };
        if (peers_->hasVault() && peers_->dialogHost()) context.item = peers_->dialogHost();
        tag_center::TagContextCallbacks callbacks;
        callbacks.onRefresh = [this, alive] {
            if (alive.expired()) return;
            auto scanning = rescan();
            Q_UNUSED(scanning)
        };
        callbacks.onCreateNote = [this](QString n) { peers_->newNoteWithTags({n}); };
        callbacks.onImportToTag = [this](QString n) { peers_->importToTag(n); };
        callbacks.onManageTags = [this](QString) { openTagCenter(); };
        callbacks.onEditStyle = [this, alive](QString id) {
            if (!alive.expired()) openStyleEditor(id);
        };
        callbacks.onSelectNotes = [this](QString n) { peers_->selectNotesWithTag(n); };
        callbacks.onDeleteNotes = [this](QString n) -> QCoro::Task<void> {
            QList<std::shared_ptr<NoteEntry>> carriers;
            for (const auto& e : HomePagePart::context().listedNotes()) {
                if (e->tags().contains(n)) carriers << e;
            }
            if (!carriers.isEmpty()) peers_->batchDeleteNotes(carriers);
            co_return;
        };
        auto handling = tag_center::handleTagContextResult(context, *result, callbacks);
        Q_UNUSED(handling)
    });
}

void HomePageTagTree::showEmptyAreaMenu(QQuickItem* view, QPointF globalPosition, const QColor& onSurface,
                                        const QColor& surface) {
    std::weak_ptr<bool> alive = alive_;
    tag_center::TagActionContext context;
    context.item = view;
    if (peers_->hasVault() && peers_->dialogHost()) context.item = peers_->dialogHost();
    context.mountedTest = [alive] { return !alive.expired(); };
    std::function<void()> onRefresh = [this, alive] {
        if (alive.expired()) return;
        auto scanning = rescan();
        Q_UNUSED(scanning)
    };
    auto showing = tag_center::showEmptyAreaContextMenu(context, onRefresh, globalPosition, onSurface, surface);
    Q_UNUSED(showing)
}

void HomePageTagTree::openStyleEditor(const QString& tagId) {
    QQuickItem* context = peers_->dialogHost();
    if (!context || !TagServiceV2::instance().isLoaded()) return;
    // The tree and the chips follow the store's style events; nothing to rescan.
    auto showing = TagStyleEditor::show(context, tagId);
    Q_UNUSED(showing)
}

void HomePageTagTree::openTagPalette() {
    QQuickItem* context = peers_->dialogHost();
    if (!context || !TagServiceV2::instance().isLoaded() || tagCenterOpen_) return;
    std::weak_ptr<bool> alive = alive_;
    std::function<QCoro::Task<void>()> openCenter = [this, alive]() -> QCoro::Task<void> {
        if (alive.expired()) co_return;
        auto running = runTagCenter();
        co_await std::move(running);
    };
    auto showing = TagPalette::show(context, openCenter);
    Q_UNUSED(showing)
}

void HomePageTagTree::openTagCenter() {
    auto running = runTagCenter();
    Q_UNUSED(running)
}

QList<TaggedNote> HomePageTagTree::taggedNotes() const {
    QList<TaggedNote> notes;
    const std::weak_ptr<EncryptedRepo> repo = dtt::openRepo();
    for (const std::shared_ptr<NoteEntry>& n : context().listedNotes()) {
        const QString id = n->id();
        notes << TaggedNote{n->file(), [n] { return n->tags(); }, [n] { return n->title(); },
                            [repo, id] { return dtt::noteTextForAi(repo, id); }};
    }
    return notes;
}

QCoro::Task<void> HomePageTagTree::runTagCenter() {
    if (tagCenterOpen_) co_return;
    QQuickItem* context = peers_->dialogHost();
    if (!context || !TagServiceV2::instance().isLoaded()) co_return;
    std::weak_ptr<bool> alive = alive_;
    const QList<TaggedNote> notes = taggedNotes();
    tagCenterOpen_ = true;
    auto batch = std::make_shared<std::shared_ptr<KnowledgeApplyTransaction>>();
    auto showing = TagCenterPage::showAsDialog(context, notes, [batch](std::shared_ptr<KnowledgeApplyTransaction> t) {
        dtt::gatherBatch(*batch, t);
    });
    const std::optional<QString> tagId = co_await std::move(showing);
    if (alive.expired()) co_return;
    tagCenterOpen_ = false;
    // The center's renames and deletes changed the notes' lists: list them afresh.
    auto scanning = rescan();
    co_await std::move(scanning);
    if (alive.expired()) co_return;
    if (*batch && !(*batch)->changes().isEmpty()) peers_->showUndoSnack(*batch);
    if (!tagId) co_return;
    revealTag(*tagId);
}

void HomePageTagTree::revealTag(const QString& tagId) {
    peers_->navigateToTagInHierarchy(tagId);
}

QCoro::Task<void> HomePageTagTree::makeRootTag(QString tagId) {
    std::weak_ptr<bool> alive = alive_;
    TagServiceV2& store = TagServiceV2::instance();
    if (te::makeRoot(store.graph(), tagId)) {
        store.graph().rebuildEffectiveChildrenIndex();
        auto saving = store.saveStyles();
        co_await std::move(saving);
        if (alive.expired()) co_return;
    }
    auto scanning = rescan();
    co_await std::move(scanning);
    if (alive.expired()) co_return;
    SignalService::instance().post(SignalType::saved, chinese() ? QStringLiteral("已将 \"%1\" 设为顶级标签").arg(tagId)
                                                                : QStringLiteral("Set \"%1\" as root tag").arg(tagId));
}

QCoro::Task<void> HomePageTagTree::addTagToNote(std::shared_ptr<NoteEntry> note, QString tag) {
    std::weak_ptr<bool> alive = alive_;
    auto storing = storeNoteTags(note, note->tags() + QStringList{tag});
    if (!co_await std::move(storing) || alive.expired()) co_return;
    SignalService::instance().post(SignalType::saved, chinese() ? QStringLiteral("已添加标签 %1").arg(tag)
                                                                : QStringLiteral("Tag %1 added").arg(tag));
}

QCoro::Task<void> HomePageTagTree::moveNoteToPath(std::shared_ptr<NoteEntry> note, QString rowPath) {
    std::weak_ptr<bool> alive = alive_;
    const QStringList tags = dtt::pathParts(rowPath);
    auto storing = storeNoteTags(note, tags);
    if (!co_await std::move(storing) || alive.expired()) co_return;
    SignalService::instance().post(SignalType::saved, chinese() ? QStringLiteral("笔记已移至 %1").arg(tags.last())
                                                                : QStringLiteral("Note moved to %1").arg(tags.last()));
}

QCoro::Task<bool> HomePageTagTree::storeNoteTags(std::shared_ptr<NoteEntry> note, QStringList tags, bool keepUpdatedTime) {
    std::weak_ptr<bool> alive = alive_;
    std::shared_ptr<EncryptedRepo> repo = dtt::openRepo();
    if (!repo) co_return false;
    const QStringList before = note->tags();
    const QString id = library::noteIdOf(*note);
    setTagsOf(note, tags);
    try {
        QList<QPair<QString, EncryptedRepo::Updater>> updates;
        updates.append({id, [tags](IndexRecord& r) { r.tags = tags; }});
        auto updating = repo->batchUpdateMeta(std::move(updates), keepUpdatedTime);
        co_await std::move(updating);
    } catch (...) {
        setTagsOf(note, before);
        if (!alive.expired()) SignalService::instance().post(SignalType::error, failureMessage(std::current_exception()));
        co_return false;
    }
    if (alive.expired()) co_return false;
    if (library::LibraryTagHooks* hooks = peers_->libraryTagHooks()) {
        QList<QPair<QString, QStringList>> lists;
        lists.append({id, tags});
        auto storing = hooks->storeTagLists(std::move(lists));
        co_await std::move(storing);
        if (alive.expired()) co_return false;
    }
    auto saving = context().save(true);
    co_await std::move(saving);
    if (alive.expired()) co_return false;
    auto scanning = rescan();
    co_await std::move(scanning);
    co_return !alive.expired();
}

QCoro::Task<int> HomePageTagTree::addTagToNotes(QString tag, QStringList noteIds) {
    std::weak_ptr<bool> alive = alive_;
    struct Change {
        std::shared_ptr<NoteEntry> note;
        QStringList before;
        QStringList after;
    };
    QList<Change> changes;
    QSet<QString> seen;
    for (const QString& id : noteIds) {
        if (seen.contains(id)) continue;
        seen.insert(id);
        std::shared_ptr<NoteEntry> note;
        for (const auto& n : context().listedNotes()) {
            if (n->id() == id) {
                note = n;
                break;
            }
        }
        if (!note || note->tags().contains(tag)) continue;
        changes.append({note, note->tags(), note->tags() + QStringList{tag}});
    }
    if (changes.isEmpty()) co_return 0;
    std::shared_ptr<EncryptedRepo> repo = dtt::openRepo();
    if (!repo) co_return 0;
    QList<QPair<QString, EncryptedRepo::Updater>> updates;
    QList<QPair<QString, QStringList>> lists;
    for (const Change& c : changes) {
        setTagsOf(c.note, c.after);
        const QString id = c.note->id();
        updates.append({id, [tags = c.after](IndexRecord& r) { r.tags = tags; }});
        lists.append({id, c.after});
    }
    try {
        auto updating = repo->batchUpdateMeta(std::move(updates));
        co_await std::move(updating);
    } catch (...) {
        for (const Change& c : changes) setTagsOf(c.note, c.before);
        if (!alive.expired()) SignalService::instance().post(SignalType::error, failureMessage(std::current_exception()));
        co_return 0;
    }
    if (alive.expired()) co_return 0;
    if (library::LibraryTagHooks* hooks = peers_->libraryTagHooks()) {
        auto storing = hooks->storeTagLists(std::move(lists));
        co_await std::move(storing);
        if (alive.expired()) co_return 0;
    }
    auto saving = context().save(true);
    co_await std::move(saving);
    if (alive.expired()) co_return 0;
    auto scanning = rescan();
    co_await std::move(scanning);
    co_return int(changes.size());
}

QCoro::Task<void> HomePageTagTree::handleTagDrag(QString dragged, QString target) {
    const te::PathMove move = te::pathMove(dragged, target);
    if (move.kind == te::PathMove::Kind::nothing) co_return;
    if (move.kind == te::PathMove::Kind::intoOwnSubtree) {
        SignalService::instance().post(SignalType::error, chinese() ? QStringLiteral("无法移动到子文件夹")
                                                                    : QStringLiteral("Cannot move to subfolder"));
        co_return;
    }
    auto renaming = batchRenameTag(dragged, move.newPath);
    co_await std::move(renaming);
}

void HomePageTagTree::setRenaming(bool on) {
    if (on == renaming_) return;
    renaming_ = on;
    Q_EMIT renamingChanged();
}

QCoro::Task<void> HomePageTagTree::batchRenameTag(QString oldPath, QString newPath) {
    std::weak_ptr<bool> alive = alive_;
    const bool zh = chinese();
    setRenaming(true);
    const te::RenamePlan plan = te::planPathRename(context().listedNotes(), oldPath, newPath);
    QList<QPair<std::shared_ptr<NoteEntry>, QStringList>> before;
    for (const auto& [n, tags] : plan.changed) {
        before.append({n, n->tags()});
        setTagsOf(n, tags);
    }
    if (plan.matched == 0) {
        setRenaming(false);
        co_return;
    }
    QString error;
    try {
        std::shared_ptr<EncryptedRepo> repo = dtt::openRepo();
        if (!repo) throw StateError(QStringLiteral("No vault is open"), QStringLiteral("没有打开的保险库"));
        QList<QPair<QString, EncryptedRepo::Updater>> updates;
        for (const auto& change : plan.changed) {
            const auto& tags = change.second;
            updates.append({library::noteIdOf(*change.first), [tags](IndexRecord& r) { r.tags = tags; }});
        }
        auto updating = repo->batchUpdateMeta(std::move(updates));
        co_await std::move(updating);
    } catch (...) {
        error = failureMessage(std::current_exception());
    }
    if (alive.expired()) co_return;
    if (!error.isNull()) {
        setRenaming(false);
        // The index refused the lists: memory goes back to what it holds, so
        // the open note's next save cannot write them.
        for (const auto& [n, tags] : before) setTagsOf(n, tags);
        SignalService::instance().post(SignalType::error, (zh ? QStringLiteral("重命名失败: ") : QStringLiteral("Rename failed: ")) + error);
        auto scanning = rescan();
        co_await std::move(scanning);
        co_return;
    }
    setRenaming(false);
    if (library::LibraryTagHooks* hooks = peers_->libraryTagHooks()) {
        QList<QPair<QString, QStringList>> lists;
        for (const auto& [n, tags] : plan.changed) lists.append({library::noteIdOf(*n), tags});
        auto storing = hooks->storeTagLists(std::move(lists));
        co_await std::move(storing);
        if (alive.expired()) co_return;
    }
    auto saving = context().save(true);
    co_await std::move(saving);
    if (alive.expired()) co_return;
    auto scanning = rescan();
    co_await std::move(scanning);
    if (alive.expired()) co_return;
    SignalService::instance().post(SignalType::saved, zh ? QStringLiteral("成功重命名 %1 处").arg(plan.matched)
                                                         : QStringLiteral("Successfully renamed %1 occurrence(s)").arg(plan.matched));
}

// ---- Auto-scroll -----------------------------------------------------------------

void HomePageTagTree::pointerMoved(double y, double windowHeight) {
    const double step = te::autoScrollStep(y, windowHeight);
    if (step == 0) {
        stopAutoScroll();
        return;
    }
    // A running timer keeps the step it started with.
    if (autoScroll_) return;
    autoScrollStep_ = step;
    armAutoScroll();
}

void HomePageTagTree::armAutoScroll() {
    std::weak_ptr<bool> alive = alive_;
    autoScroll_ = context().services().timers->startSingleShot(kAutoScrollTick, [this, alive] {
        if (alive.expired() || !autoScroll_) return;
        auto keep = std::move(autoScroll_);
        armAutoScroll();
        Q_EMIT autoScrollTick(autoScrollStep_);
    });
}

void HomePageTagTree::stopAutoScroll() {
    autoScroll_.reset();
    autoScrollStep_ = 0;
}

QVariant HomePageTagTree::autoScrollTarget(double offset, double step, double minExtent, double maxExtent) const {
    const std::optional<double> next = te::autoScrollTarget(offset, step, minExtent, maxExtent);
    return next ? QVariant(*next) : QVariant();
}

void HomePageTagTree::disposeStep(HomeDisposeStep step) {
    if (step == HomeDisposeStep::timers) stopAutoScroll();
}
