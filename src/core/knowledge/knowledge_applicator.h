#pragma once
// Carries organizer changes back out of the vault. Only the undo is here so
// far: each recorded change is reverted by its kind, newest first.
#include "core/knowledge/knowledge_transaction.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class EncryptedRepo;
class NoteEntry;
class TagServiceV2;

class KnowledgeApplicator {
public:
    using FindNote = std::function<std::shared_ptr<NoteEntry>(const QString& noteId)>;
    using RepoSource = std::function<std::shared_ptr<EncryptedRepo>()>;

    KnowledgeApplicator(FindNote findNote, RepoSource repo, TagServiceV2& tags);
    // Told of each note document an undo wrote, for open copies of the note.
    std::function<void(const QString& noteId, const Json& document)> noteRewritten;

    struct UndoOutcome {
        bool undone = false;
        // Records that stay as applied: their undo failed or lacked the id it needs.
        int failed = 0;
    };
    // Nothing happens when the transaction cannot be undone (window over,
    // never applied, already undone). A failing record is logged and
    // skipped; the window closes after the walk.
    QCoro::Task<UndoOutcome> undoTransaction(std::shared_ptr<KnowledgeApplyTransaction> transaction);

private:
    QCoro::Task<void> undoChange(ChangeRecord change);
    QCoro::Task<void> restoreNoteTags(QString noteId, Json oldValue);
    QCoro::Task<void> removeWikiSpan(QString noteId, Json newValue);
    QCoro::Task<void> recreateTag(QString tagId, Json oldValue);
    std::shared_ptr<EncryptedRepo> openRepo() const;
    void noteWritten(const QString& noteId);

    FindNote findNote_;
    RepoSource repo_;
    TagServiceV2& tags_;
};
