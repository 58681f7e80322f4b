#include "core/migration/migration_report.h"

#include "foundation/io/atomic_file.h"
#include "foundation/io/private_files.h"
#include "utils/errors.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace {

TypeError badMember(const char* key) {
    const QString text = QStringLiteral("Migration report: \"%1\" missing or of the wrong type").arg(QLatin1String(key));
    return TypeError(text, QStringLiteral("迁移报告：\"%1\" 缺失或类型错误").arg(QLatin1String(key)));
}

QString requireText(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) throw badMember(key);
    return json::toQ(it->get<std::string>());
}

ReportTime requireTime(const Json& j, const char* key) {
    std::optional<ReportTime> t = ReportTime::parseIso(requireText(j, key));
    if (!t) throw badMember(key);
    return *t;
}

qint64 requireInt(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) throw badMember(key);
    return it->get<qint64>();
}

bool requireBool(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_boolean()) throw badMember(key);
    return it->get<bool>();
}

bool optionalBool(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return false;
    if (!it->is_boolean()) throw badMember(key);
    return it->get<bool>();
}

std::optional<qint64> optionalInt(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    if (!it->is_number_integer()) throw badMember(key);
    return it->get<qint64>();
}

std::optional<QString> optionalText(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw badMember(key);
    return json::toQ(it->get<std::string>());
}

}  // namespace

// ---- Times -------------------------------------------------------------------

QString ReportTime::toIso() const {
    // Floor to the second so the fraction stays positive before the epoch.
    qint64 us = usSinceEpoch % 1000000;
    if (us < 0) us += 1000000;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch((usSinceEpoch - us) / 1000);
    return local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + QLatin1Char('.') +
           QStringLiteral("%1").arg(us, 6, 10, QLatin1Char('0'));
}

std::optional<ReportTime> ReportTime::parseIso(const QString& text) {
    QString whole = text;
    qint64 us = 0;
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        whole = text.left(dot);
        QString fraction = text.mid(dot + 1);
        if (fraction.isEmpty() || fraction.size() > 6) return std::nullopt;
        for (QChar c : fraction) {
            if (!c.isDigit()) return std::nullopt;
        }
        us = fraction.leftJustified(6, QLatin1Char('0')).toLongLong();
    }
    const QDateTime local = QDateTime::fromString(whole, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    if (!local.isValid()) return std::nullopt;
    return ReportTime{local.toMSecsSinceEpoch() * 1000 + us};
}

// ---- One note's result -------------------------------------------------------

Json NoteMigrationResult::toJson() const {
    Json j = Json::object();
    j["note_id"] = json::toStd(noteId);
    j["title"] = json::toStd(title);
    j["success"] = success;
    if (errorReason) j["error_reason"] = json::toStd(*errorReason);
    j["skipped"] = skipped;
    j["requires_np"] = requiresNp;
    if (oldSizeBytes) j["old_size_bytes"] = *oldSizeBytes;
    if (newSizeBytes) j["new_size_bytes"] = *newSizeBytes;
    if (resourceCount) j["resource_count"] = *resourceCount;
    if (docHash) j["doc_hash"] = json::toStd(*docHash);
    j["timestamp"] = json::toStd(timestamp.toIso());
    return j;
}

NoteMigrationResult NoteMigrationResult::fromJson(const Json& j) {
    if (!j.is_object()) throw badMember("results");
    NoteMigrationResult r;
    r.noteId = requireText(j, "note_id");
    r.title = requireText(j, "title");
    r.success = requireBool(j, "success");
    r.errorReason = optionalText(j, "error_reason");
    r.skipped = optionalBool(j, "skipped");
    r.requiresNp = optionalBool(j, "requires_np");
    r.oldSizeBytes = optionalInt(j, "old_size_bytes");
    r.newSizeBytes = optionalInt(j, "new_size_bytes");
    r.resourceCount = optionalInt(j, "resource_count");
    r.docHash = optionalText(j, "doc_hash");
    r.timestamp = requireTime(j, "timestamp");
    return r;
}

// ---- The report --------------------------------------------------------------

MigrationReport MigrationReport::fromResults(ReportTime startedAt, std::optional<ReportTime> completedAt, bool dryRun,
                                             QList<NoteMigrationResult> results) {
    MigrationReport report;
    report.startedAt = startedAt;
    report.completedAt = completedAt;
    report.dryRun = dryRun;
    for (const NoteMigrationResult& r : results) {
        report.success += r.success && !r.skipped ? 1 : 0;
        report.failed += !r.success && !r.requiresNp ? 1 : 0;
        report.skipped += r.skipped ? 1 : 0;
        report.requiresNp += r.requiresNp ? 1 : 0;
    }
    report.total = static_cast<int>(results.size());
    report.results = std::move(results);
    return report;
}

Json MigrationReport::toJson() const {
    Json j = Json::object();
    j["schema"] = "migration_report_v1";
    j["started_at"] = json::toStd(startedAt.toIso());
    if (completedAt) j["completed_at"] = json::toStd(completedAt->toIso());
    Json summary = Json::object();
    summary["total"] = total;
    summary["success"] = success;
    summary["failed"] = failed;
    summary["skipped"] = skipped;
    summary["requires_np"] = requiresNp;
    j["summary"] = std::move(summary);
    j["dry_run"] = dryRun;
    Json list = Json::array();
    for (const NoteMigrationResult& r : results) list.push_back(r.toJson());
    j["results"] = std::move(list);
    return j;
}

MigrationReport MigrationReport::fromJson(const Json& j) {
    if (!j.is_object()) throw badMember("report");
    MigrationReport report;
    report.startedAt = requireTime(j, "started_at");
    if (auto c = optionalText(j, "completed_at")) {
        std::optional<ReportTime> t = ReportTime::parseIso(*c);
        if (!t) throw badMember("completed_at");
        report.completedAt = t;
    }
    auto summary = j.find("summary");
    if (summary == j.end() || !summary->is_object()) throw badMember("summary");
    report.total = static_cast<int>(requireInt(*summary, "total"));
    report.success = static_cast<int>(requireInt(*summary, "success"));
    report.failed = static_cast<int>(requireInt(*summary, "failed"));
    report.skipped = static_cast<int>(requireInt(*summary, "skipped"));
    report.requiresNp = static_cast<int>(requireInt(*summary, "requires_np"));
    report.dryRun = requireBool(j, "dry_run");
    auto results = j.find("results");
    if (results == j.end() || !results->is_array()) throw badMember("results");
    for (const Json& r : *results) report.results << NoteMigrationResult::fromJson(r);
    return report;
}

QString MigrationReport::fileName() const {
    QString stamp = startedAt.toIso();
    stamp.replace(QLatin1Char(':'), QLatin1Char('-'));
    return (dryRun ? QStringLiteral("migration_report_dry_") : QStringLiteral("migration_report_")) + stamp +
           QStringLiteral(".json");
}

QString MigrationReport::save(const QString& rootFolder) const {
    const QString folder = QDir(rootFolder).filePath(kFolder);
    if (!private_files::makeFolders(folder)) {
        throw IoError(QStringLiteral("Cannot create folder %1").arg(folder), QStringLiteral("无法创建文件夹 %1").arg(folder));
    }
    const QString path = QDir(folder).filePath(fileName());
    atomic_file::replaceFile(path, json::dumpPretty(toJson(), 2), AtomicWriter::tmpSiblingOf(path));
    return path;
}

std::optional<MigrationReport> MigrationReport::loadLatest(const QString& rootFolder) {
    const QDir folder(QDir(rootFolder).filePath(kFolder));
    if (!folder.exists()) return std::nullopt;
    std::optional<MigrationReport> latest;
    QString latestPath;
    const QFileInfoList files = folder.entryInfoList({QStringLiteral("*.json")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& info : files) {
        QFile f(info.absoluteFilePath());
        if (!f.open(QIODevice::ReadOnly)) continue;
        const std::optional<Json> doc = json::parse(f.readAll());
        if (!doc) continue;
        try {
            MigrationReport report = fromJson(*doc);
            // Ties (one start time in two files) go to the later name, as before.
            const bool newer = !latest || report.startedAt > latest->startedAt ||
                               (report.startedAt == latest->startedAt && info.absoluteFilePath() > latestPath);
            if (newer) {
                latest = std::move(report);
                latestPath = info.absoluteFilePath();
            }
        } catch (const std::exception& e) {
            qDebug().noquote() << "[Migration] Skipped unreadable report" << info.fileName() << e.what();
        }
    }
    return latest;
}
