#pragma once
// The data migration block of the extensions pane: how far the open vault
// is in the primary note format, a dry run or a real run with its progress,
// and the latest report.
#include "core/migration/migration_report.h"
#include "core/migration/migration_service.h"
#include "widgets/dialogs/settings_dialog/settings_pane_context.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class MigrationPaneState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the settings center")
    Q_PROPERTY(bool statusLoaded READ statusLoaded NOTIFY changed)
    Q_PROPERTY(bool complete READ complete NOTIFY changed)
    Q_PROPERTY(int migrated READ migrated NOTIFY changed)
    Q_PROPERTY(int pending READ pending NOTIFY changed)
    Q_PROPERTY(int unlocked READ unlocked NOTIFY changed)
    Q_PROPERTY(int requiresNp READ requiresNp NOTIFY changed)
    Q_PROPERTY(double percent READ percent NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(int current READ current NOTIFY changed)
    Q_PROPERTY(int total READ total NOTIFY changed)
    Q_PROPERTY(QString currentTitle READ currentTitle NOTIFY changed)
    // The report shown, empty while none is.
    Q_PROPERTY(QVariantMap report READ report NOTIFY changed)

public:
    // What the block asks of the migration; the vault's service by default.
    struct Source {
        std::function<QCoro::Task<MigrationStatus>()> status;
        std::function<QCoro::Task<MigrationReport>(bool dryRun, MigrationService::Progress progress)> migrateAll;
        std::function<QCoro::Task<std::optional<MigrationReport>>()> latestReport;
    };
    static Source serviceSource();

    MigrationPaneState(SettingsPaneContext& context, QObject* parent = nullptr);
    void setSource(Source source) { source_ = std::move(source); }

    bool statusLoaded() const { return status_.has_value(); }
    bool complete() const { return status_ && status_->isComplete(); }
    int migrated() const { return status_ ? status_->alreadyMigrated : 0; }
    // The plain notes still to migrate.
    int pending() const { return status_ ? status_->canMigrate() - status_->npUnlocked : 0; }
    int unlocked() const { return status_ ? status_->npUnlocked : 0; }
    int requiresNp() const { return status_ ? status_->requiresNp : 0; }
    double percent() const;
    bool running() const { return running_; }
    int current() const { return current_; }
    int total() const { return total_; }
    QString currentTitle() const { return currentTitle_; }
    QVariantMap report() const { return report_; }

    // "512 B", "1.5 KB", "2.00 MB".
    static QString formatBytes(qint64 bytes);
    // "2026-12-19 21:05" in local time.
    static QString formatTime(const ReportTime& time);
    // The report as the dialog shows it.
    static QVariantMap reportView(const MigrationReport& report);

    QCoro::Task<void> refreshStatus();
    QCoro::Task<void> runMigration(bool dryRun);
    QCoro::Task<void> showLatestReport();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void run(bool dryRun);
    Q_INVOKABLE void showReport();
    Q_INVOKABLE void closeReport();

Q_SIGNALS:
    void changed();

private:
    SettingsPaneContext& context_;
    Source source_;
    std::optional<MigrationStatus> status_;
    bool running_ = false;
    int current_ = 0;
    int total_ = 0;
    QString currentTitle_;
    QVariantMap report_;
};
