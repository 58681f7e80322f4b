#pragma once
// The sync conflicts of a vault, kept in ".sync/conflicts.json": a conflict
// left the local version as a copy in "conflicts" and the cloud version in
// the file's place, until the user keeps one of them. Every read-modify-write
// of the file takes the vault's turn, so a round recording a conflict and a
// dialog resolving another never lose each other's change.
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

struct ConflictRecord {
    QString originalPath;  // vault-relative; holds the cloud version after the conflict
    QString conflictPath;  // absolute path of the copy of the local version
    qint64 timestamp = 0;  // ms since the epoch, as in the copy's name
    bool resolved = false;

    // {"originalPath","conflictPath","timestamp","resolved"}.
    Json toJson() const;
    // TypeError when a required member is missing or of the wrong type.
    static ConflictRecord fromJson(const Json& j);
    ConflictRecord copyWith(bool resolvedNow) const;
    QString toString() const;
    bool operator==(const ConflictRecord&) const = default;
};

class ConflictStore {
public:
    explicit ConflictStore(QString vaultDir);

    QString file() const;

    // Every record in file order; empty when the file is missing or damaged.
    QCoro::Task<QList<ConflictRecord>> loadConflicts() const;
    QCoro::Task<int> getUnresolvedConflictCount() const;
    // Appends an unresolved record; never fails (the copy is already on disk).
    QCoro::Task<void> recordConflict(QString originalPath, QString conflictPath, qint64 timestamp);
    // Replaces the file with these records; never fails.
    QCoro::Task<void> saveConflicts(QList<ConflictRecord> records);
    // Keeps the version at the original path: the record is marked resolved,
    // the copy deleted, and the sync status says how many are left. Unknown
    // paths do nothing.
    QCoro::Task<void> resolveConflict(QString conflictPath);
    // Puts the copy back in place of the file (which is kept beside it with
    // ".before_conflict_resolve"), then resolves. StateError "Conflict not
    // found" for an unknown path; nothing happens when the copy is gone.
    QCoro::Task<void> useConflictVersion(QString conflictPath);

private:
    QCoro::Task<void> resolveHoldingTurn(QString conflictPath);
    QCoro::Task<void> writeRecords(QList<ConflictRecord> records) const;

    QString vaultDir_;
};
