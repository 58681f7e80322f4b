#include "widgets/dialogs/settings_dialog/migration_pane.h"

#include "utils/bilingual.h"
#include "utils/errors.h"

#include <QtCore/QDateTime>

namespace tessik::detail_migration_pane {
QString t(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

QCoro::Task<MigrationStatus> status() {
    const MigrationStatus s = co_await MigrationService::instance().getStatus();
    co_return s;
}

QCoro::Task<MigrationReport> migrateAll(bool dryRun, MigrationService::Progress progress) {
    MigrationReport r = co_await MigrationService::instance().migrateAll(dryRun, std::move(progress));
    co_return r;
}

QCoro::Task<std::optional<MigrationReport>> latestReport() {
    std::optional<MigrationReport> r = co_await MigrationService::instance().getLatestReport();
    co_return r;
}
}  // namespace tessik::detail_migration_pane

MigrationPaneState::Source MigrationPaneState::serviceSource() {
    namespace d = tessik::detail_migration_pane;
    Source s;
    s.status = [] { return d::status(); };
    s.migrateAll = [](bool dryRun, MigrationService::Progress progress) { return d::migrateAll(dryRun, std::move(progress)); };
    s.latestReport = [] { return d::latestReport(); };
    return s;
}

MigrationPaneState::MigrationPaneState(SettingsPaneContext& context, QObject* parent)
    : QObject(parent), context_(context), source_(serviceSource()) {}

double MigrationPaneState::percent() const {
    if (!status_ || status_->total == 0) return 100;
    return status_->alreadyMigrated * 100.0 / status_->total;
}

QString MigrationPaneState::formatBytes(qint64 bytes) {
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576) return QString::number(bytes / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return QString::number(bytes / 1048576.0, 'f', 2) + QStringLiteral(" MB");
}

QString MigrationPaneState::formatTime(const ReportTime& time) {
    return QDateTime::fromMSecsSinceEpoch(time.usSinceEpoch / 1000).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QVariantMap MigrationPaneState::reportView(const MigrationReport& report) {
    QVariantList rows;
    for (const NoteMigrationResult& r : report.results) {
        QString detail;
        if (r.errorReason) {
            detail = *r.errorReason;
        } else if (r.oldSizeBytes && r.newSizeBytes) {
            detail = formatBytes(*r.oldSizeBytes) + QStringLiteral(" → ") + formatBytes(*r.newSizeBytes);
        }
        const QString state = !r.success ? QStringLiteral("failed") : r.skipped ? QStringLiteral("skipped") : QStringLiteral("ok");
        rows << QVariantMap{{QStringLiteral("title"), r.title},
                            {QStringLiteral("detail"), detail},
                            {QStringLiteral("error"), r.errorReason.has_value()},
                            {QStringLiteral("state"), state}};
    }
    QVariantMap out{{QStringLiteral("started"), QStringLiteral("Started: ") + formatTime(report.startedAt)},
                    {QStringLiteral("dryRun"), report.dryRun},
                    {QStringLiteral("total"), report.total},
                    {QStringLiteral("success"), report.success},
                    {QStringLiteral("failed"), report.failed},
                    {QStringLiteral("skipped"), report.skipped},
                    {QStringLiteral("rows"), rows}};
    if (report.completedAt) out.insert(QStringLiteral("completed"), QStringLiteral("Completed: ") + formatTime(*report.completedAt));
    return out;
}

void MigrationPaneState::refresh() {
    auto loading = refreshStatus();
    Q_UNUSED(loading)
}

QCoro::Task<void> MigrationPaneState::refreshStatus() {
    std::weak_ptr<bool> alive = context_.alive();
    if (!source_.status) co_return;
    std::optional<MigrationStatus> got;
    try {
        got = co_await source_.status();
    } catch (const std::exception& e) {
        // The status stays as it was; the report can still be viewed.
        qWarning("[settings] migration status failed: %s", e.what());
    }
    if (alive.expired() || !got) co_return;
    status_ = got;
    Q_EMIT changed();
}

void MigrationPaneState::run(bool dryRun) {
    auto running = runMigration(dryRun);
    Q_UNUSED(running)
}

QCoro::Task<void> MigrationPaneState::runMigration(bool dryRun) {
    namespace d = tessik::detail_migration_pane;
    if (running_ || !source_.migrateAll) co_return;
    std::weak_ptr<bool> alive = context_.alive();
    running_ = true;
    current_ = 0;
    total_ = 0;
    currentTitle_.clear();
    Q_EMIT changed();
    MigrationService::Progress progress = [this, alive](int position, int total, QString, QString title) {
        if (alive.expired()) return;
        current_ = position;
        total_ = total;
        currentTitle_ = title;
        Q_EMIT changed();
    };
    std::optional<MigrationReport> report;
    QString failure;
    try {
        report = co_await source_.migrateAll(dryRun, std::move(progress));
    } catch (const std::exception& e) {
        failure = failureMessage(e);
    }
    if (alive.expired()) co_return;
    running_ = false;
    Q_EMIT changed();
    if (!report) {
        context_.showSnack(d::t("Migration failed: ", "迁移失败: ") + failure);
        co_return;
    }
    co_await refreshStatus();
    if (alive.expired()) co_return;
    const QString counts = bilingual(QStringLiteral("Success %1, Failed %2, Skipped %3"), QStringLiteral("成功 %1，失败 %2，跳过 %3"))
                               .arg(report->success)
                               .arg(report->failed)
                               .arg(report->skipped);
    context_.showSnack(d::t("Migration Complete", "迁移完成") + QStringLiteral(": ") + counts, 5000);
}

void MigrationPaneState::showReport() {
    auto loading = showLatestReport();
    Q_UNUSED(loading)
}

QCoro::Task<void> MigrationPaneState::showLatestReport() {
    namespace d = tessik::detail_migration_pane;
    std::weak_ptr<bool> alive = context_.alive();
    std::optional<MigrationReport> report;
    try {
        if (source_.latestReport) report = co_await source_.latestReport();
    } catch (const std::exception& e) {
        qWarning("[settings] migration report failed: %s", e.what());
    }
    if (alive.expired()) co_return;
    if (!report) {
        context_.showSnack(d::t("No migration report available", "暂无迁移报告"));
        co_return;
    }
    report_ = reportView(*report);
    Q_EMIT changed();
}

void MigrationPaneState::closeReport() {
    report_.clear();
    Q_EMIT changed();
}
