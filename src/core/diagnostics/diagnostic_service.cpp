#include "core/diagnostics/diagnostic_service.h"

#include "config/app_config.h"

#include "core/backup/zip_archive.h"
#include "utils/coro.h"
#include "utils/errors.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QSysInfo>
#include <QtCore/QThread>

namespace {

QString isoNoZone(const QDateTime& t) {
    return diagnostic_time::isoLocal(std::chrono::system_clock::time_point(std::chrono::milliseconds(t.toMSecsSinceEpoch())));
}

QString errorText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AppError& e) {
        return e.en();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// A known folder and whatever follows it, when it stands as a whole path.
void maskPath(QString& text, const QString& path) {
    const QString clean = QDir::cleanPath(path);
    if (clean.size() < 2 || clean == QLatin1String("/")) return;
    const QRegularExpression re(QRegularExpression::escape(clean) + QStringLiteral("(?=[/\\s\"']|$)[^\\s\"]*"));
    text.replace(re, QStringLiteral("<path>"));
}

}  // namespace

double MigrationSnapshot::progressPercent() const {
    if (total < 1) return 100.0;
    return static_cast<double>(alreadyMigrated) / static_cast<double>(total) * 100.0;
}

DiagnosticService& DiagnosticService::instance() {
    static DiagnosticService service;
    return service;
}

DiagnosticService::DiagnosticService(DiagnosticLog* log) : log_(log ? log : &DiagnosticLog::instance()) {}

QString DiagnosticService::defaultPackageFileName(std::chrono::system_clock::time_point at) {
    QString stamp = diagnostic_time::isoLocal(at);
    stamp.replace(QLatin1Char(':'), QLatin1Char('-')).replace(QLatin1Char('.'), QLatin1Char('-'));
    return QStringLiteral("diagnostic_") + stamp + QStringLiteral(".zip");
}

QString DiagnosticService::mask(const QString& text) const {
    QString out = text;
    // Longest first, so the vault's own path wins over the home folder above it.
    QStringList known;
    if (!vaultPath_.isEmpty()) {
        known << QFileInfo(vaultPath_).absoluteFilePath() << vaultPath_;
    }
    known << QDir::homePath() << qEnvironmentVariable("HOME");
    known.removeAll(QString());
    std::sort(known.begin(), known.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& path : known) maskPath(out, path);
    return DiagnosticLog::redact(out);
}

QString DiagnosticService::maskedError(std::exception_ptr failure) const { return mask(errorText(failure)); }

Json DiagnosticService::collectSystemInfo() const {
    Json j = Json::object();
    const auto orBuilt = [](const QString& given, QString built) { return given.isEmpty() ? built : given; };
    j["appVersion"] = json::toStd(orBuilt(sources_.appVersion, AppConfig::version()));
    j["buildNumber"] = json::toStd(orBuilt(sources_.buildNumber, AppConfig::buildNumber()));
    j["displayVersion"] = json::toStd(orBuilt(sources_.displayVersion, AppConfig::displayVersion()));
    j["platform"] = json::toStd(QSysInfo::kernelType());
    j["platformVersion"] = json::toStd(QStringLiteral("%1 (%2 %3)").arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(),
                                                                        QSysInfo::kernelVersion()));
    j["qtVersion"] = qVersion();
    j["locale"] = json::toStd(QLocale::system().name());
    j["numberOfProcessors"] = QThread::idealThreadCount();
    j["collectedAt"] = json::toStd(diagnostic_time::isoLocal(std::chrono::system_clock::now()));
    return j;
}

QCoro::Task<Json> DiagnosticService::collectVaultMeta(QString vaultPath) {
    vaultPath_ = vaultPath;
    Json j = Json::object();
    j["isEncrypted"] = true;
    j["vaultPathHash"] = QCryptographicHash::hash(vaultPath.toUtf8(), QCryptographicHash::Sha256).toHex().toStdString();
    std::exception_ptr failure;
    try {
        if (!sources_.noteCount) {
            throw StateError(QStringLiteral("No vault repository is open"), QStringLiteral("没有打开的笔记库"));
        }
        auto counting = sources_.noteCount();
        j["noteCount"] = co_await std::move(counting);
        auto countResources = [dir = QDir(vaultPath).filePath(QStringLiteral("resources"))]() -> qint64 {
            if (!QFileInfo(dir).isDir()) return 0;
            return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size();
        };
        auto listing = coro::inBackground(std::move(countResources));
        j["resourceCount"] = co_await std::move(listing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) j["error"] = json::toStd(maskedError(failure));
    co_return j;
}

Json DiagnosticService::collectIndexStatus() const {
    try {
        const DerivedIndexSnapshot s = sources_.indexState ? sources_.indexState() : DerivedIndexSnapshot{};
        Json j = Json::object();
        j["isInitialized"] = s.initialized;
        j["isRebuilding"] = s.rebuilding;
        if (s.initialized) j["stats"] = s.stats;
        return j;
    } catch (...) {
        Json j = Json::object();
        j["isInitialized"] = false;
        j["error"] = json::toStd(maskedError(std::current_exception()));
        return j;
    }
}

QCoro::Task<Json> DiagnosticService::collectMigrationInfo() {
    Json j = Json::object();
    std::exception_ptr failure;
    try {
        if (!sources_.migrationStatus) {
            throw StateError(QStringLiteral("The migration status is not available"), QStringLiteral("迁移状态不可用"));
        }
        auto asking = sources_.migrationStatus();
        const MigrationSnapshot m = co_await std::move(asking);
        j["total"] = m.total;
        j["alreadyMigrated"] = m.alreadyMigrated;
        j["needsMigration"] = m.needsMigration;
        j["requiresNp"] = m.requiresNp;
        j["progressPercent"] = m.progressPercent();
        j["isComplete"] = m.isComplete();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        j = Json::object();
        j["error"] = json::toStd(maskedError(failure));
    }
    co_return j;
}

Json DiagnosticService::collectSyncStatus() const {
    try {
        const SyncSnapshot s = sources_.syncState ? sources_.syncState() : SyncSnapshot{};
        Json j = Json::object();
        j["status"] = json::toStd(s.status);
        j["pendingUploads"] = s.pendingUploads;
        j["pendingDownloads"] = s.pendingDownloads;
        j["conflictCount"] = s.conflictCount;
        j["lastSyncAt"] = s.lastSyncAt ? Json(json::toStd(isoNoZone(*s.lastSyncAt))) : Json();
        j["errorMessage"] = s.errorMessage ? Json(json::toStd(mask(*s.errorMessage))) : Json();
        return j;
    } catch (...) {
        Json j = Json::object();
        j["error"] = json::toStd(maskedError(std::current_exception()));
        return j;
    }
}

QCoro::Task<QByteArray> DiagnosticService::buildPackageBytes(QString vaultPath) {
    vaultPath_ = vaultPath;
    const Json system = collectSystemInfo();
    const Json index = collectIndexStatus();
    const Json sync = collectSyncStatus();
    const QStringList recent = log_->entries();

    auto meta = collectVaultMeta(vaultPath);
    const Json vault = co_await std::move(meta);
    auto migrationTask = collectMigrationInfo();
    const Json migration = co_await std::move(migrationTask);

    std::optional<QString> storagePath = log_->logFilePath();
    if (storagePath) {
        auto flushing = log_->flush();
        co_await std::move(flushing);
    }

    QList<zip_archive::MemoryEntry> entries{
        {QStringLiteral("system_info.json"), json::dumpPretty(system, 2)},
        {QStringLiteral("vault_meta.json"), json::dumpPretty(vault, 2)},
        {QStringLiteral("index_status.json"), json::dumpPretty(index, 2)},
        {QStringLiteral("migration_info.json"), json::dumpPretty(migration, 2)},
        {QStringLiteral("sync_status.json"), json::dumpPretty(sync, 2)},
        {QStringLiteral("recent_errors.log"),
         (recent.isEmpty() ? QStringLiteral("(no errors recorded)") : mask(recent.join(QLatin1Char('\n')))).toUtf8()},
    };
    // The storage log as written, but with the same masks: its error details
    // may name paths too.
    auto readStorage = [storagePath]() -> std::optional<QByteArray> {
        if (!storagePath) return std::nullopt;
        QFile f(*storagePath);
        if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
        QByteArray bytes = f.readAll();
        if (f.error() != QFileDevice::NoError) return std::nullopt;
        return bytes;
    };
    auto reading = coro::inBackground(std::move(readStorage));
    const std::optional<QByteArray> storage = co_await std::move(reading);
    if (storage) entries.append({QStringLiteral("storage.log"), mask(QString::fromUtf8(*storage)).toUtf8()});

    auto encode = [entries] { return zip_archive::writeToMemory(entries, 6); };
    auto encoding = coro::inBackground(std::move(encode));
    co_return co_await std::move(encoding);
}
