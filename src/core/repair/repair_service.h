#pragma once
// Maintenance of the open vault: a scan that reads and classifies every
// listed note, a quarantine that moves broken notes (and files that belong to
// no note) out of the way, a rebuild of the derived index and a recovery of
// the note index from the repository's snapshots. Holds no state between
// calls; the caller passes the scan's report back to the quarantine.
#include "utils/clock.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

class DerivedService;

enum class NoteCheckStatus { valid, invalid, legacyOnly, skippedNp, unreadable };

struct NoteCheckResult {
    QString noteId;
    QString title;
    NoteCheckStatus status = NoteCheckStatus::valid;
    // Empty for valid, legacy-only and skipped notes.
    QStringList issues;

    bool operator==(const NoteCheckResult&) const = default;
};

struct RepairNoteReport {
    // One per listed note, in index order.
    QList<NoteCheckResult> results;
    // Notes whose files were really moved; 0 from a scan.
    int quarantinedCount = 0;
    // Files in the notes folder that belong to no note of the index, and
    // temporaries a killed write left behind (paths relative to the vault).
    QStringList strayFiles;
    // Stray files moved by the quarantine.
    int quarantinedStrayCount = 0;
    // Why the safety backup before the quarantine failed; it went on without one.
    std::optional<QString> backupFailure;

    int countOf(NoteCheckStatus status) const;
    int validCount() const { return countOf(NoteCheckStatus::valid); }
    int invalidCount() const { return countOf(NoteCheckStatus::invalid); }
    int unreadableCount() const { return countOf(NoteCheckStatus::unreadable); }
    int skippedNpCount() const { return countOf(NoteCheckStatus::skippedNp); }
    int legacyCount() const { return countOf(NoteCheckStatus::legacyOnly); }
    int problemCount() const { return invalidCount() + unreadableCount(); }
    // Whether a quarantine has anything to move.
    bool hasProblems() const { return problemCount() > 0 || !strayFiles.isEmpty(); }
};

struct RepairIndexReport {
    static inline const QString kNoValidSnapshot = QStringLiteral("no_valid_snapshot");

    int count = 0;
    // None on success, kNoValidSnapshot, or the text of the failure.
    std::optional<QString> error;
    // Why the safety backup before the repair failed; it went on without one.
    std::optional<QString> backupFailure;
};

// What the maintenance centre shows, in the interface's language.
namespace repair_messages {
QString quarantined(const RepairNoteReport& report);
QString indexRebuilt(const RepairIndexReport& report);
QString registryRecovered(const RepairIndexReport& report);
// "Checking 3/10..."
QString checking(int done, int total);
// An action that failed as a whole (no report came back), with what the
// user can do about it; `error` is the failure's text.
QString scanFailed(const QString& error);
QString indexRebuildFailed(const QString& error);
QString registryRecoveryFailed(const QString& error);
}  // namespace repair_messages

class RepairService {
public:
    // (done, total); done counts from 1 for notes.
    using Progress = std::function<void(int done, int total)>;

    static inline const QString kQuarantineDir = QStringLiteral(".quarantine");
    // Inside a stamp folder; cannot be a note id, which is a UUID.
    static inline const QString kStrayDir = QStringLiteral("_stray");
    // Temporaries of another process count as stray only once this old, so
    // a write still running elsewhere is never taken.
    static constexpr qint64 kStaleTmpAgeMs = 6LL * 3600 * 1000;
    // Files of unknown notes are listed as stray only while there are at most
    // this many, or fewer than the notes the index knows.
    static constexpr int kMaxUnknownNotes = 3;

    static RepairService& instance();
    // Tests replace the clock (quarantine stamps) and the derived index service.
    explicit RepairService(std::shared_ptr<const Clock> clock = Clock::system(), DerivedService* derived = nullptr);

    // Reads every listed note, many at once, and reports them in list order. A failure of one note makes
    // it unreadable; only a failure to list the notes is passed on.
    QCoro::Task<RepairNoteReport> scanNotes(Progress onProgress = {});
    // Moves the files of every invalid or unreadable note, and the report's
    // stray files, below <vault>/.quarantine/<local stamp>/. The index is left
    // as it is. Throws only when the stamp folder cannot be made.
    QCoro::Task<RepairNoteReport> quarantineInvalid(QString vaultPath, RepairNoteReport report);
    // Deletes the derived index files and rebuilds the index. Never throws.
    QCoro::Task<RepairIndexReport> repairIndex(QString vaultPath, Progress onProgress = {});
    // Restores the note index from the newest snapshot that opens. Never throws.
    QCoro::Task<RepairIndexReport> recoverRegistry(Progress onProgress = {});

    // "20261215T163426" for that local time.
    static QString quarantineStamp(const QDateTime& local);
    // The newest quarantine run that holds the note's files ("20261215T163426"),
    // or empty. Blocking (a listing of the quarantine folder).
    static QString quarantineOf(const QString& vaultPath, const QString& noteId);
    // The ids of every note a quarantine run of the vault holds. Blocking.
    static QSet<QString> quarantinedNoteIds(const QString& vaultPath);

private:
    std::shared_ptr<const Clock> clock_;
    DerivedService* derived_;
};
