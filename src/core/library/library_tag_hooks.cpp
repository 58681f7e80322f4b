#include "core/library/library_tag_hooks.h"

#include "core/library/tag_lists.h"
#include "core/tags/tag_merge.h"
#include "core/tags/tag_service.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/primary_json_write.h"
#include "services/note_service/note_service.h"
#include "utils/errors.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>

namespace library {

namespace {

// An editor showing one of these notes writes what it holds before the
// index changes: a save of its older copy afterwards would put the old tags
// back in the index.
QCoro::Task<void> editorsYield(QStringList ids) {
    NoteService& store = NoteService::instance();
    for (const QString& id : ids) {
        try {
            co_await store.yieldNoteToOutsideWriter(id);
        } catch (const std::exception& e) {
            qDebug().noquote() << "[TagEdit] Open editor of" << id << "not written first:" << e.what();
        }
    }
}

}  // namespace

void LibraryTagHooks::install(TagServiceV2& store) {
    store.removeTagFromNotes = [this](QString tag) { return removeTagFromNotes(std::move(tag)); };
    store.renameTagInNotes = [this](QString from, QString to) { return renameTagInNotes(std::move(from), std::move(to)); };
    store.mergeTagsInNotes = [this](QStringList ids, QStringList sources, QString target) {
        return mergeTagsInNotes(std::move(ids), std::move(sources), std::move(target));
    };
    store.addTagsToNotes = [this](QList<QPair<QString, QStringList>> additions, std::function<void(int, int)> onProgress) {
        return addTagsToNotes(std::move(additions), std::move(onProgress));
    };
}

QCoro::Task<int> LibraryTagHooks::storeNewLists(QList<QPair<EntryPtr, QStringList>> changes,
                                                std::function<void(int, int)> onProgress) {
    if (changes.isEmpty()) co_return 0;
    std::shared_ptr<EncryptedRepo> r = repo ? repo() : nullptr;
    if (!r) throw StateError(QStringLiteral("FileService not initialized"), QStringLiteral("文件服务未初始化"));
    QList<QPair<QString, EncryptedRepo::Updater>> updates;
    QList<QPair<QString, QStringList>> lists;
    for (const auto& change : changes) {
        const QString id = noteIdOf(*change.first);
        updates.push_back({id, [tags = change.second](IndexRecord& rec) { rec.tags = tags; }});
        lists.push_back({id, change.second});
    }
    QStringList ids;
    for (const auto& [id, tags] : lists) ids << id;
    co_await editorsYield(std::move(ids));
    // Memory follows only a written index: a refusal leaves every note as it was.
    auto updating = r->batchUpdateMeta(updates, true);
    co_await std::move(updating);
    for (const auto& [n, tags] : changes) {
        n->meta().setTags(tags);
        Q_EMIT n->changed();
    }
    auto rewriting = storeTagLists(std::move(lists), std::move(onProgress));
    co_await std::move(rewriting);
    if (redraw) redraw();
    co_return static_cast<int>(changes.size());
}

QCoro::Task<int> LibraryTagHooks::mergeTagsInNotes(QStringList noteIds, QStringList sources, QString target) {
    const QSet<QString> wanted(noteIds.begin(), noteIds.end());
    QList<QPair<EntryPtr, QStringList>> changes;
    for (const EntryPtr& n : notes ? notes() : EntryList()) {
        if (!wanted.isEmpty() && !wanted.contains(noteIdOf(*n))) continue;
        if (std::optional<QStringList> next = tag_merge::mergedTags(n->tags(), sources, target)) changes.push_back({n, *next});
    }
    co_return co_await storeNewLists(std::move(changes));
}

QCoro::Task<int> LibraryTagHooks::addTagsToNotes(QList<QPair<QString, QStringList>> additions,
                                                 std::function<void(int, int)> onProgress) {
    QHash<QString, EntryPtr> byId;
    for (const EntryPtr& n : notes ? notes() : EntryList()) byId.insert(noteIdOf(*n), n);
    QList<QPair<EntryPtr, QStringList>> changes;
    for (const auto& [id, add] : additions) {
        const EntryPtr n = byId.value(id);
        if (!n) continue;
        QStringList tags = n->tags();
        bool changed = false;
        for (const QString& t : add) {
            if (t.isEmpty() || tags.contains(t)) continue;
            tags << t;
            changed = true;
        }
        if (changed) changes.push_back({n, tags});
    }
    co_return co_await storeNewLists(std::move(changes), std::move(onProgress));
}

QCoro::Task<TagRemovalResult> LibraryTagHooks::removeTagFromNotes(QString tag) {
    EntryList affected;
    for (const EntryPtr& n : notes ? notes() : EntryList()) {
        bool carries = n->tags().contains(tag);
        if (n->meta().tagsV2) {
            for (const TagAssignment& a : n->meta().tagsV2->assignments) carries = carries || a.tagId == tag;
        }
        if (carries) affected.push_back(n);
    }
    if (affected.isEmpty()) co_return TagRemovalResult{0, 0};
    QList<QPair<QString, EncryptedRepo::Updater>> updates;
    QStringList ids;
    for (const EntryPtr& n : affected) {
        const QString id = noteIdOf(*n);
        ids.push_back(id);
        updates.push_back({id, [tag](IndexRecord& r) { r.tags = withoutTag(r.tags, tag); }});
    }
    std::shared_ptr<EncryptedRepo> r = repo ? repo() : nullptr;
    try {
        if (!r) throw StateError(QStringLiteral("FileService not initialized"), QStringLiteral("文件服务未初始化"));
        co_await editorsYield(ids);
        co_await r->batchUpdateMeta(updates, true);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[TagDelete] Failed to remove tag from notes:" << e.what();
        if (redraw) redraw();
        co_return TagRemovalResult{0, static_cast<int>(affected.size())};
    }
    for (const EntryPtr& n : affected) removeTagFromEntry(*n, tag);
    // Named: g++ 12 destroys an aggregate made inside a co_await expression twice.
    const PendingTagEdit removal{tag, QString()};
    co_await rewriteDocuments(ids, removal);
    if (redraw) redraw();
    co_return TagRemovalResult{static_cast<int>(affected.size()), 0};
}

QCoro::Task<int> LibraryTagHooks::renameTagInNotes(QString from, QString to) {
    EntryList affected;
    for (const EntryPtr& n : notes ? notes() : EntryList()) {
        const NoteMeta& m = n->meta();
        bool carries = m.legacyTags().contains(from) || n->tags().contains(from);
        if (m.tagsV2) {
            for (const TagAssignment& a : m.tagsV2->assignments) carries = carries || a.tagId == from;
        }
        if (carries) affected.push_back(n);
    }
    if (affected.isEmpty()) co_return 0;
    QList<QPair<QString, EncryptedRepo::Updater>> updates;
    QStringList ids;
    for (const EntryPtr& n : affected) {
        const QString id = noteIdOf(*n);
        ids.push_back(id);
        updates.push_back({id, [from, to](IndexRecord& r) { r.tags = withTagRenamed(r.tags, from, to); }});
    }
    try {
        std::shared_ptr<EncryptedRepo> r = repo ? repo() : nullptr;
        if (!r) throw StateError(QStringLiteral("FileService not initialized"), QStringLiteral("文件服务未初始化"));
        co_await editorsYield(ids);
        co_await r->batchUpdateMeta(updates, true);
        const qint64 now = nowMs ? nowMs() : QDateTime::currentMSecsSinceEpoch();
        for (const EntryPtr& n : affected) renameTagInEntry(*n, from, to, now);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[TagRename] Failed to rename tag in notes:" << e.what();
        co_return 0;
    }
    const PendingTagEdit rename{from, to};
    co_await rewriteDocuments(ids, rename);
    if (redraw) redraw();
    co_return static_cast<int>(affected.size());
}

QCoro::Task<void> LibraryTagHooks::storeTagLists(QList<QPair<QString, QStringList>> lists,
                                                 std::function<void(int, int)> onProgress, bool fromOpenEditor) {
    QList<QPair<QString, PendingTagEdit>> edits;
    for (const auto& [id, tags] : lists) edits.append({id, PendingTagEdit{QString(), QString(), tags}});
    co_await rewriteDocumentsEach(std::move(edits), std::move(onProgress), !fromOpenEditor);
}

QCoro::Task<void> LibraryTagHooks::rewriteDocuments(QStringList ids, PendingTagEdit edit) {
    QList<QPair<QString, PendingTagEdit>> edits;
    for (const QString& id : ids) edits.append({id, edit});
    co_await rewriteDocumentsEach(std::move(edits));
}

QCoro::Task<void> LibraryTagHooks::rewriteDocumentsEach(QList<QPair<QString, PendingTagEdit>> all,
                                                        std::function<void(int, int)> onProgress, bool editorsFollow) {
    std::shared_ptr<EncryptedRepo> r = repo ? repo() : nullptr;
    if (!r) co_return;
    int done = 0;
    for (const auto& [id, edit] : all) {
        const std::optional<IndexRecord> record = r->recordCopy(id);
        const bool isProtected = record && record->isProtected();
        const std::optional<QString> password =
            isProtected && cachedNotePassword ? cachedNotePassword(id) : std::optional<QString>();
        QList<PendingTagEdit> edits = pending_.value(id);
        edits.push_back(edit);
        bool ok = false;
        if (!isProtected || password) ok = co_await rewriteOne(r, id, edits, password, editorsFollow);
        if (ok) {
            pending_.remove(id);
        } else if (isProtected) {
            pending_.insert(id, edits);
        }
        ++done;
        if (progress) progress(done, static_cast<int>(all.size()));
        if (onProgress) onProgress(done, static_cast<int>(all.size()));
    }
}

QCoro::Task<bool> LibraryTagHooks::rewriteOne(std::shared_ptr<EncryptedRepo> r, QString id,
                                              QList<PendingTagEdit> edits, std::optional<QString> password,
                                              bool editorsFollow) {
    try {
        std::optional<Json> doc = co_await r->readPrimaryJson(id, std::nullopt, password);
        if (!doc) co_return true;  // nothing stored to bring a tag back
        const qint64 now = nowMs ? nowMs() : QDateTime::currentMSecsSinceEpoch();
        bool changed = false;
        for (const PendingTagEdit& e : edits) {
            bool one = false;
            if (e.list) {
                one = setTagsInDocument(*doc, *e.list, now);
            } else if (e.from.isEmpty()) {
                one = addTagToDocument(*doc, e.to, now);
            } else if (e.to.isEmpty()) {
                one = removeTagFromDocument(*doc, e.from);
            } else {
                one = renameTagInDocument(*doc, e.from, e.to, now);
            }
            changed = one || changed;
        }
        if (changed) {
            EncryptedRepo::PrimaryWrite options;
            options.silent = true;
            co_await r->writePrimaryJson(id, *doc, options);
            NoteService::instance().clearPrimaryJsonCache(id);
            // An open editor's entry goes into its next save: its tags must be the stored ones.
            if (editorsFollow && documentRewritten) documentRewritten(id, *doc);
        }
        co_return true;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[TagEdit] Stored document of" << id << "not rewritten:" << e.what();
        co_return false;
    }
}

QCoro::Task<bool> LibraryTagHooks::applyPending(QString noteId, QString notePassword) {
    const QList<PendingTagEdit> edits = pending_.value(noteId);
    if (edits.isEmpty()) co_return true;
    std::shared_ptr<EncryptedRepo> r = repo ? repo() : nullptr;
    if (!r) co_return false;
    // Before the note's pane reads it: nothing open to follow.
    const bool ok = co_await rewriteOne(r, noteId, edits, notePassword, false);
    if (ok) pending_.remove(noteId);
    co_return ok;
}

}  // namespace library
