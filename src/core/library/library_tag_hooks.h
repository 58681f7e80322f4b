#pragma once
// Binds the tag store to the open library: deleting or renaming a tag
// rewrites the tags of the notes that carry it in the vault index (one batch,
// change times kept), in the listed notes, and in each note's stored
// document, so the next save of a note cannot bring the old tag back. Notes
// protected by a password that is not cached keep the edit pending until
// they are opened with it.
#include "core/library/library_entries.h"
#include "models/note_tags.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QPair>

#include <functional>
#include <memory>
#include <optional>

class EncryptedRepo;
class TagServiceV2;

namespace library {

// A rename (from, to), a removal (from only), an addition (to only), or, with
// `list`, the whole list as the library set it (a drop, a path move).
struct PendingTagEdit {
    QString from;
    QString to;
    std::optional<QStringList> list{};
    bool operator==(const PendingTagEdit&) const = default;
};

class LibraryTagHooks {
public:
    std::function<EntryList()> notes;
    std::function<std::shared_ptr<EncryptedRepo>()> repo;
    std::function<std::optional<QString>(const QString& noteId)> cachedNotePassword;
    std::function<void()> redraw;
    // Stored documents rewritten so far, of how many.
    std::function<void(int done, int total)> progress;
    std::function<qint64()> nowMs;
    // A note's stored document got new tags from a bulk edit (not from its
    // own editor): an open copy of the note takes them from it.
    std::function<void(const QString& noteId, const Json& document)> documentRewritten;

    // Sets the store's two hooks to this object (which must outlive them).
    void install(TagServiceV2& store);

    QCoro::Task<TagRemovalResult> removeTagFromNotes(QString tag);
    QCoro::Task<int> renameTagInNotes(QString from, QString to);
    // Folds `sources` into `target` on the listed notes of `noteIds`: the
    // new lists are computed on copies, the index written once (change
    // times kept), then the listed notes and their stored documents. Throws
    // when the index cannot be written; nothing has changed then. The
    // number of notes changed.
    QCoro::Task<int> mergeTagsInNotes(QStringList noteIds, QStringList sources, QString target);
    // Adds tags to notes (each note's own additions, in order) the same way:
    // index once, then listed notes, then documents. Throws as above.
    QCoro::Task<int> addTagsToNotes(QList<QPair<QString, QStringList>> additions,
                                    std::function<void(int done, int total)> onProgress = {});

    // The library changed these notes' tag lists itself (index and memory
    // already written): their stored documents follow, one edit each. An
    // editor showing one of them takes the stored tags, unless the change
    // came from that editor (`fromOpenEditor`).
    QCoro::Task<void> storeTagLists(QList<QPair<QString, QStringList>> lists,
                                    std::function<void(int done, int total)> onProgress = {},
                                    bool fromOpenEditor = false);

    // Edits waiting for a protected note's password, in order.
    QList<PendingTagEdit> pendingFor(const QString& noteId) const { return pending_.value(noteId); }
    // Applies them to the note's stored document with its password; the
    // edits stay pending when that fails.
    QCoro::Task<bool> applyPending(QString noteId, QString notePassword);

private:
    // Index once, then memory, then documents; the number of notes.
    QCoro::Task<int> storeNewLists(QList<QPair<EntryPtr, QStringList>> changes,
                                   std::function<void(int done, int total)> onProgress = {});
    QCoro::Task<void> rewriteDocuments(QStringList ids, PendingTagEdit edit);
    QCoro::Task<void> rewriteDocumentsEach(QList<QPair<QString, PendingTagEdit>> edits,
                                           std::function<void(int done, int total)> onProgress = {},
                                           bool editorsFollow = true);
    // With `editorsFollow`, open copies of the note are told once it is written.
    QCoro::Task<bool> rewriteOne(std::shared_ptr<EncryptedRepo> repo, QString id, QList<PendingTagEdit> edits,
                                 std::optional<QString> password, bool editorsFollow);

    QHash<QString, QList<PendingTagEdit>> pending_;
};

}  // namespace library
