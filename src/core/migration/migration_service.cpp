#include "core/migration/migration_service.h"

#include "import/markdown_importer.h"
#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_note_keys.h"
#include "services/enc_store/primary_json_write.h"
#include "services/file_service/file_service.h"
#include "utils/bilingual.h"
#include "utils/coro.h"
#include "utils/errors.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QDebug>

#include <chrono>

namespace {

// Clears the run flag however the run ends.
struct RunningMark {
    bool& flag;
    explicit RunningMark(bool& f) : flag(f) { flag = true; }
    ~RunningMark() { flag = false; }
};

}  // namespace

namespace migration_messages {

QString completed(const MigrationReport& report) {
    const QString s = QString::number(report.success);
    const QString f = QString::number(report.failed);
    const QString k = QString::number(report.skipped);
    return bilingual(QStringLiteral("Migration Complete: Success ") + s + QStringLiteral(", Failed ") + f +
                         QStringLiteral(", Skipped ") + k,
                     QStringLiteral("迁移完成: 成功 ") + s + QStringLiteral("，失败 ") + f + QStringLiteral("，跳过 ") + k);
}

QString failed(const QString& error) {
    return bilingual(QStringLiteral("Migration failed: ") + error, QStringLiteral("迁移失败: ") + error);
}

QString noReport() {
    return bilingual(QStringLiteral("No migration report available"), QStringLiteral("暂无迁移报告"));
}

}  // namespace migration_messages

MigrationService& MigrationService::instance() {
    static MigrationService service;
    return service;
}

MigrationService::MigrationService(std::shared_ptr<const Clock> clock, std::chrono::milliseconds pause)
    : clock_(std::move(clock)), pause_(pause) {}

ReportTime MigrationService::now() const {
    // The real clock gives microseconds, so two quick runs never share a report name.
    if (clock_ == Clock::system()) {
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::system_clock::now().time_since_epoch());
        return ReportTime{us.count()};
    }
    return ReportTime::fromMs(clock_->nowMs());
}

QCoro::Task<MigrationStatus> MigrationService::getStatus() {
    std::shared_ptr<EncryptedRepo> repo = EncryptedRepo::to();
    const QList<IndexRecord> records = co_await repo->list();
    MigrationStatus status;
    status.total = static_cast<int>(records.size());
    for (const IndexRecord& record : records) {
        if (repo->primaryJsonExists(record.id)) {
            ++status.alreadyMigrated;
            continue;
        }
        ++status.needsMigration;
        if (record.isProtected()) {
            if (FileService::instance().getCachedNpPassword(record.id)) {
                ++status.npUnlocked;
            } else {
                ++status.requiresNp;
            }
        }
    }
    co_return status;
}

QCoro::Task<MigrationReport> MigrationService::migrateAll(bool dryRun, Progress onProgress) {
    if (running_) {
        throw StateError(QStringLiteral("Migration already in progress"), QStringLiteral("迁移正在进行中"),
                         QStringLiteral("migration_running"));
    }
    RunningMark mark(running_);
    const ReportTime startedAt = now();
    std::shared_ptr<EncryptedRepo> repo = EncryptedRepo::to();
    const QList<IndexRecord> records = co_await repo->list();
    const int total = static_cast<int>(records.size());
    QList<NoteMigrationResult> results;
    for (int i = 0; i < total; ++i) {
        const IndexRecord& record = records[i];
        if (onProgress) onProgress(i + 1, total, record.id, record.title);
        std::optional<QString> password;
        if (record.isProtected()) password = FileService::instance().getCachedNpPassword(record.id);
        auto migrating = migrateRecord(record, dryRun, password);
        results << co_await std::move(migrating);
        if (pause_.count() > 0 && i + 1 < total) {
            auto pausing = QCoro::sleepFor(pause_);
            co_await std::move(pausing);
        }
    }
    MigrationReport report = MigrationReport::fromResults(startedAt, now(), dryRun, std::move(results));
    auto save = [report, root = repo->rootPath()] { return report.save(root); };
    auto saving = coro::inBackground(std::move(save));
    co_await std::move(saving);
    qDebug().noquote() << "[G] Migration report saved";
    co_return report;
}

QCoro::Task<NoteMigrationResult> MigrationService::migrateNote(QString noteId, bool dryRun,
                                                               std::optional<QString> npPassword) {
    std::optional<IndexRecord> record;
    QString failure;
    try {
        std::shared_ptr<EncryptedRepo> repo = EncryptedRepo::to();
        const QList<IndexRecord> records = co_await repo->list();
        for (const IndexRecord& r : records) {
            if (r.id == noteId) record = r;
        }
        if (!record) {
            const QString text = QStringLiteral("Note not found: ") + noteId;
            throw StateError(text, QStringLiteral("未找到笔记: ") + noteId);
        }
    } catch (const std::exception& e) {
        failure = failureMessage(e);
    }
    if (!record) {
        NoteMigrationResult result;
        result.noteId = noteId;
        result.title = bilingual(QStringLiteral("Unknown"), QStringLiteral("未知"));
        result.errorReason = migration_messages::failed(failure);
        result.timestamp = now();
        co_return result;
    }
    auto migrating = migrateRecord(*record, dryRun, std::move(npPassword));
    NoteMigrationResult result = co_await std::move(migrating);
    co_return result;
}

QCoro::Task<NoteMigrationResult> MigrationService::migrateRecord(IndexRecord record, bool dryRun,
                                                                 std::optional<QString> npPassword) {
    NoteMigrationResult result;
    result.noteId = record.id;
    result.title = record.title;
    try {
        std::shared_ptr<EncryptedRepo> repo = EncryptedRepo::to();
        if (repo->primaryJsonExists(record.id)) {
            result.success = true;
            result.skipped = true;
            result.timestamp = now();
            co_return result;
        }
        if (record.isProtected() && !npPassword) {
            result.requiresNp = true;
            result.errorReason = QStringLiteral("Requires secondary password");
            result.timestamp = now();
            co_return result;
        }

        // Only a protected note is opened with a password.
        if (!record.isProtected()) npPassword.reset();
        QString text;
        std::optional<QString> readFailure;
        try {
            auto reading = repo->noteKeys().readPlain(record.id, npPassword);
            text = co_await std::move(reading);
        } catch (const std::exception& e) {
            readFailure = failureMessage(e);
        }
        if (readFailure) {
            result.errorReason = QStringLiteral("Read failed: ") + *readFailure;
            result.timestamp = now();
            co_return result;
        }
        result.oldSizeBytes = text.toUtf8().size();

        const Json blockDoc = MarkdownImporter::instance().markdownToBlocks(text);
        const QByteArray blockBytes = json::dump(blockDoc);
        result.docHash = crypto_core::sha256Hex(blockBytes);
        if (dryRun) {
            result.success = true;
            result.newSizeBytes = blockBytes.size();
            result.timestamp = now();
            co_return result;
        }

        const qint64 nowMs = clock_->nowMs();
        Json primary = buildPrimaryDocument(record, blockDoc, nowMs);
        const QByteArray encoded = json::dump(primary);
        EncryptedRepo::PrimaryWrite write;
        write.mutateMeta = [nowMs](IndexRecord& r) { r.updated = nowMs; };
        write.preEncodedJson = encoded;
        // The record's time is ours, not the repository's clock.
        write.silent = true;
        auto writing = repo->writePrimaryJson(record.id, std::move(primary), std::move(write));
        co_await std::move(writing);
        qDebug().noquote() << "[G] Migrated note: " + record.id + " (" + record.title + ")";
        result.success = true;
        result.newSizeBytes = encoded.size();
        result.timestamp = now();
    } catch (const std::exception& e) {
        result = NoteMigrationResult{};
        result.noteId = record.id;
        result.title = bilingual(QStringLiteral("Unknown"), QStringLiteral("未知"));
        result.errorReason = migration_messages::failed(failureMessage(e));
        result.timestamp = now();
    }
    co_return result;
}

Json MigrationService::buildPrimaryDocument(const IndexRecord& record, const Json& blockDoc, qint64 nowMs) {
    Json meta = Json::object();
    meta["title"] = json::toStd(record.title);
    meta["created_at"] = record.created;
    meta["updated_at"] = nowMs;
    meta["status"] = record.hidden ? "hidden" : "active";
    meta["pinned"] = record.pinned;
    meta["kind"] = json::toStd(record.kind);
    meta["sort_hints"] = Json::object();
    meta["flags"] = Json::object();

    Json doc = Json::object();
    doc["payload_kind"] = "blocks_v2_primary";
    for (auto it = blockDoc.begin(); it != blockDoc.end(); ++it) doc[it.key()] = it.value();

    Json lock = Json::object();
    lock["required"] = record.isProtected();
    lock["title_visible"] = true;
    lock["cache_policy"] = "session";
    Json security = Json::object();
    security["secondary_lock"] = std::move(lock);
    security["access"] = Json::object();
    security["rules_version"] = 1;

    Json resources = Json::object();
    resources["registry_version"] = 1;
    resources["items"] = Json::object();
    resources["inline_refs"] = Json::array();
    resources["attachments"] = Json::array();

    Json refs = Json::object();
    refs["declared"] = Json::object();

    Json assignments = Json::array();
    for (const QString& tag : record.tags) {
        Json a = Json::object();
        a["tag_id"] = json::toStd(tag);
        a["kind"] = "static";
        a["source"] = "user";
        a["confirmed"] = true;
        a["created_at"] = nowMs;
        assignments.push_back(std::move(a));
    }
    Json policy = Json::object();
    policy["dynamic_enabled"] = true;
    policy["allow_multi_parent"] = false;
    Json tags = Json::object();
    tags["assignments"] = std::move(assignments);
    tags["policy"] = std::move(policy);
    tags["styles"] = Json::object();

    Json primary = Json::object();
    primary["format"] = "qvnote.primary";
    primary["schema_version"] = 2;
    primary["note_id"] = json::toStd(record.id);
    primary["meta"] = std::move(meta);
    primary["doc"] = std::move(doc);
    primary["security"] = std::move(security);
    primary["resources"] = std::move(resources);
    primary["refs"] = std::move(refs);
    primary["tags"] = std::move(tags);
    return primary;
}

QCoro::Task<std::optional<MigrationReport>> MigrationService::getLatestReport() {
    const QString root = EncryptedRepo::to()->rootPath();
    auto load = [root] { return MigrationReport::loadLatest(root); };
    auto loading = coro::inBackground(std::move(load));
    std::optional<MigrationReport> latest = co_await std::move(loading);
    co_return latest;
}

std::function<QCoro::Task<MigrationSnapshot>()> MigrationService::diagnosticSource() {
    return [this]() -> QCoro::Task<MigrationSnapshot> {
        auto reading = getStatus();
        const MigrationStatus status = co_await std::move(reading);
        MigrationSnapshot snapshot;
        snapshot.total = status.total;
        snapshot.alreadyMigrated = status.alreadyMigrated;
        snapshot.needsMigration = status.needsMigration;
        snapshot.requiresNp = status.requiresNp;
        co_return snapshot;
    };
}
