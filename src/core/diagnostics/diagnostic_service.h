#pragma once
// The diagnostic package: one ZIP a user can send for support with the app's
// version and platform facts, a summary of the open vault without its content
// or path, the state of the derived index, the format migration and sync,
// the recent error lines and the storage log. Every text that could carry a
// path, an e-mail address or a secret is masked first.
#include "services/diagnostics/diagnostic_log.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <chrono>
#include <functional>
#include <optional>

// What the package reads of the derived index service.
struct DerivedIndexSnapshot {
    bool initialized = false;
    bool rebuilding = false;
    Json stats = Json::object();  // the index's counts, in their own order
};

// What the package reads of the format migration's status.
struct MigrationSnapshot {
    qint64 total = 0;
    qint64 alreadyMigrated = 0;
    qint64 needsMigration = 0;
    qint64 requiresNp = 0;

    double progressPercent() const;
    bool isComplete() const { return needsMigration == 0; }
};

// What the package reads of the sync status.
struct SyncSnapshot {
    QString status = QStringLiteral("notConfigured");  // the status value's name
    qint64 pendingUploads = 0;
    qint64 pendingDownloads = 0;
    qint64 conflictCount = 0;
    std::optional<QDateTime> lastSyncAt;
    std::optional<QString> errorMessage;
};

// The services the package asks. Each is installed by its owner once it
// exists; a missing one reads as that service's idle state (index not
// initialised, sync not configured) or, for the vault and the migration,
// as an "error" entry.
struct DiagnosticSources {
    // Empty: what the running build says (AppConfig).
    QString appVersion;
    QString buildNumber;
    QString displayVersion;
    // Notes in the vault index that are not in the trash.
    std::function<QCoro::Task<qint64>()> noteCount;
    std::function<DerivedIndexSnapshot()> indexState;
    std::function<QCoro::Task<MigrationSnapshot>()> migrationStatus;
    std::function<SyncSnapshot()> syncState;
};

class DiagnosticService {
public:
    static DiagnosticService& instance();

    explicit DiagnosticService(DiagnosticLog* log = &DiagnosticLog::instance());

    void setSources(DiagnosticSources sources) { sources_ = std::move(sources); }
    const DiagnosticSources& sources() const { return sources_; }

    // "diagnostic_2025-03-01T14-05-09-123.zip" for the local time `at`.
    static QString defaultPackageFileName(std::chrono::system_clock::time_point at = std::chrono::system_clock::now());

    // The archive: system_info.json, vault_meta.json, index_status.json,
    // migration_info.json, sync_status.json, recent_errors.log and, when a
    // storage log is open and exists, storage.log. Throws IoError only when
    // the archive itself cannot be encoded.
    QCoro::Task<QByteArray> buildPackageBytes(QString vaultPath);

    Json collectSystemInfo() const;
    QCoro::Task<Json> collectVaultMeta(QString vaultPath);
    Json collectIndexStatus() const;
    QCoro::Task<Json> collectMigrationInfo();
    Json collectSyncStatus() const;

    // The log's masks plus the open vault's folder and the home folder
    // wherever they stand, so a vault outside the usual roots is hidden too.
    QString mask(const QString& text) const;

private:
    QString maskedError(std::exception_ptr failure) const;

    DiagnosticLog* log_;
    DiagnosticSources sources_;
    QString vaultPath_;  // of the package being built
};
