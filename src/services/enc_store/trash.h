#pragma once
// The trash: a deleted note's files move from "notes" to ".trash" and its
// record is marked trashed; it can be restored or deleted for good. It keeps
// no state of its own: the files and the records are the truth.
//
// Threading: the UI thread; file moves run on the vault's workers.
#include "services/enc_store/index_access.h"
#include "services/enc_store/index_record.h"
#include "services/enc_store/vault_context.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

struct TrashItem {
    QString id;
    QString title;
    qint64 trashedAtMs = 0;
    QStringList tags;
    static TrashItem fromRecord(const IndexRecord& record);
};

struct TrashBatchResult {
    QStringList failedIds;
    int moved = 0;
};

class TrashBin {
public:
    TrashBin(std::shared_ptr<VaultContext> ctx, IndexAccess index) : ctx_(std::move(ctx)), index_(std::move(index)) {}

    QCoro::Task<void> move(QString noteId);
    QCoro::Task<TrashBatchResult> moveBatch(QStringList noteIds);
    // Brings the files back; a copy in "notes" that is newer than the
    // trashed one is kept.
    QCoro::Task<void> restore(QString noteId);
    // Removes a trashed note's files (wherever they are), its editor drafts,
    // its history folder and its record. A note that is not in the trash is
    // refused (code "not_trashed").
    QCoro::Task<void> deleteForever(QString noteId);
    // Deletes every trashed note as deleteForever does; a note whose files
    // could not be removed keeps its record. The number deleted.
    QCoro::Task<int> deleteAll();
    // The trashed records (copies).
    QList<IndexRecord> list() const;

private:
    // Moves one note's files and marks its record (no save).
    QCoro::Task<void> trashOne(QString id, qint64 now);
    // A record for an id the index does not know.
    void appendPlaceholder(const QString& id, qint64 now, bool titled);
    // IoError when a note file or draft stays.
    QCoro::Task<void> deleteNoteFiles(QString id);

    std::shared_ptr<VaultContext> ctx_;
    IndexAccess index_;
};
