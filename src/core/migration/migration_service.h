#pragma once
// Converts first-generation notes (only a legacy Markdown file, no primary
// document) into primary documents of schema 2, one note at a time, through
// the open vault's repository. The whole text, front matter removed, goes
// into one raw Markdown block, so nothing of it is lost. The legacy file is
// kept. Every run, dry or real, leaves a report in the vault's ".migration".
#include "core/diagnostics/diagnostic_service.h"
#include "core/migration/migration_report.h"
#include "utils/clock.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct IndexRecord;

struct MigrationStatus {
    int total = 0;
    int alreadyMigrated = 0;
    int needsMigration = 0;
    // Of needsMigration: protected notes whose password is not cached, and
    // those whose password is.
    int requiresNp = 0;
    int npUnlocked = 0;

    double progressPercent() const { return total < 1 ? 100.0 : alreadyMigrated * 100.0 / total; }
    int canMigrate() const { return needsMigration - requiresNp; }
    bool isComplete() const { return needsMigration == 0; }
};

// What the settings dialog shows, in the interface's language.
namespace migration_messages {
QString completed(const MigrationReport& report);
QString failed(const QString& error);
QString noReport();
}  // namespace migration_messages

class MigrationService {
public:
    // Position (from 1), number of listed notes, note id and title.
    using Progress = std::function<void(int position, int total, QString noteId, QString title)>;

    static constexpr std::chrono::milliseconds kPauseBetweenNotes{10};

    static MigrationService& instance();
    // Tests pass a manual clock and no pause.
    explicit MigrationService(std::shared_ptr<const Clock> clock = Clock::system(),
                              std::chrono::milliseconds pause = kPauseBetweenNotes);

    QCoro::Task<MigrationStatus> getStatus();
    // StateError "Migration already in progress" while a run is under way;
    // passes on a failure to list the notes or to save the report (notes
    // written by then stay migrated, and a new run skips them).
    QCoro::Task<MigrationReport> migrateAll(bool dryRun, Progress onProgress);
    // Never throws: every failure is a result.
    QCoro::Task<NoteMigrationResult> migrateNote(QString noteId, bool dryRun,
                                                 std::optional<QString> npPassword = std::nullopt);
    QCoro::Task<std::optional<MigrationReport>> getLatestReport();
    bool isRunning() const { return running_; }

    // The primary document that replaces a legacy note.
    static Json buildPrimaryDocument(const IndexRecord& record, const Json& blockDoc, qint64 nowMs);
    // For the diagnostic package.
    std::function<QCoro::Task<MigrationSnapshot>()> diagnosticSource();

private:
    QCoro::Task<NoteMigrationResult> migrateRecord(IndexRecord record, bool dryRun, std::optional<QString> npPassword);
    ReportTime now() const;

    std::shared_ptr<const Clock> clock_;
    std::chrono::milliseconds pause_;
    bool running_ = false;
};
