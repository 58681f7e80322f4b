#pragma once
// The report of one run of the format migration, saved as JSON in the vault's
// ".migration" folder ("migration_report_" or "migration_report_dry_" + the
// start time + ".json"). Times are local ISO-8601 text with microseconds.
#include "utils/json.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

// A local time with the microseconds the report's text carries.
struct ReportTime {
    qint64 usSinceEpoch = 0;

    static ReportTime fromMs(qint64 ms) { return {ms * 1000}; }
    // "2026-12-15T16:34:26.123456" in local time.
    QString toIso() const;
    // Accepts 0 to 6 fraction digits; none when the text is not a date-time.
    static std::optional<ReportTime> parseIso(const QString& text);
    auto operator<=>(const ReportTime&) const = default;
};

struct NoteMigrationResult {
    QString noteId;
    QString title;
    bool success = false;
    std::optional<QString> errorReason{};
    bool skipped = false;
    bool requiresNp = false;
    std::optional<qint64> oldSizeBytes{};
    std::optional<qint64> newSizeBytes{};
    std::optional<qint64> resourceCount{};
    std::optional<QString> docHash{};
    ReportTime timestamp{};

    Json toJson() const;
    // TypeError when a required key is missing or of the wrong type.
    static NoteMigrationResult fromJson(const Json& j);
    bool operator==(const NoteMigrationResult&) const = default;
};

struct MigrationReport {
    static inline const QString kFolder = QStringLiteral(".migration");

    ReportTime startedAt;
    std::optional<ReportTime> completedAt;
    int total = 0;
    int success = 0;
    int failed = 0;
    int skipped = 0;
    int requiresNp = 0;
    bool dryRun = false;
    QList<NoteMigrationResult> results;

    // The counts computed from `results`.
    static MigrationReport fromResults(ReportTime startedAt, std::optional<ReportTime> completedAt, bool dryRun,
                                       QList<NoteMigrationResult> results);

    Json toJson() const;
    static MigrationReport fromJson(const Json& j);

    QString fileName() const;
    // Writes the report below <root>/.migration/ and returns its path. IoError on failure.
    QString save(const QString& rootFolder) const;
    // The report that started last (by its "started_at", not its file name);
    // none when the folder holds no readable report. Blocking: call it from
    // a worker.
    static std::optional<MigrationReport> loadLatest(const QString& rootFolder);

    bool operator==(const MigrationReport&) const = default;
};
