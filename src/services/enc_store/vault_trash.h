#pragma once
// Moving notes to and from the trash, and emptying it. Reached with
// EncryptedRepo::trash(); each operation keeps the repository alive until it
// ends, so the handle itself may go at once.
#include "services/enc_store/index_record.h"
#include "services/enc_store/trash.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

class EncryptedRepo;

class VaultTrash {
public:
    explicit VaultTrash(std::shared_ptr<EncryptedRepo> repo) : repo_(std::move(repo)) {}

    QCoro::Task<void> moveToTrash(QString noteId);
    QCoro::Task<TrashBatchResult> batchMoveToTrash(QStringList noteIds);
    // Brings the files back; a copy in "notes" that is newer than the
    // trashed one is kept.
    QCoro::Task<void> restoreFromTrash(QString noteId);
    // Removes a trashed note's files (wherever they are), its editor drafts,
    // its history folder and its record. A note that is not in the trash is
    // refused (code "not_trashed").
    QCoro::Task<void> deleteForever(QString noteId);
    // Deletes every trashed note as deleteForever does; a note whose files
    // could not be removed keeps its record. The number deleted.
    QCoro::Task<int> deleteAllTrashed();
    // Asks for the password first when the vault is locked; empty when that
    // does not unlock it.
    QCoro::Task<QList<IndexRecord>> listTrash();

private:
    // The coroutine holds the repository, never the handle.
    static QCoro::Task<QList<IndexRecord>> list(std::shared_ptr<EncryptedRepo> repo);

    std::shared_ptr<EncryptedRepo> repo_;
};
