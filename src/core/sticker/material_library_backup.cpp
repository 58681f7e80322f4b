#include "core/sticker/material_library_backup.h"

#include "core/backup/zip_archive.h"
#include "core/sticker/material_library_service.h"
#include "utils/coro.h"
#include "utils/errors.h"
#include "utils/json.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QRegularExpression>

#include <memory>

namespace tessik::detail_material_library_backup {

QString orNull(const std::optional<QString>& text) { return text.value_or(QStringLiteral("null")); }

bool isJpeg(const QByteArray& b) {
    return b.size() >= 3 && uchar(b[0]) == 255 && uchar(b[1]) == 216 && uchar(b[2]) == 255;
}

// An entry's bytes, refused past `limit` whatever its header declares: a
// small declared size may still inflate to gigabytes.
QByteArray readCapped(const zip_archive::Reader& reader, const zip_archive::EntryInfo& entry, qint64 limit) {
    if (qint64(entry.size) > limit) throw IoError(QStringLiteral("entry too large"));
    QByteArray out;
    reader.read(entry, [&out, limit](const char* data, qint64 n) {
        if (out.size() + n > limit) throw IoError(QStringLiteral("entry too large"));
        out.append(data, n);
    });
    return out;
}

void writeMarker(const QString& path, int copied, int failed, qint64 nowMs) {
    Json j = Json::object();
    j["version"] = 1;
    j["migratedAtMs"] = nowMs;
    j["copied"] = copied;
    j["failed"] = failed;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(json::dump(j)) < 0 || !f.flush()) {
        qWarning().noquote() << "[MaterialLibraryMigration] failed to write marker: " + f.errorString();
        return;
    }
    f.close();
}

}  // namespace tessik::detail_material_library_backup

namespace dmlb = tessik::detail_material_library_backup;

QString MaterialLibraryBackupReport::toString() const {
    return QStringLiteral("BackupReport(imported=%1, skipped=%2, failed=%3, error=%4)")
        .arg(imported)
        .arg(skipped)
        .arg(failed)
        .arg(dmlb::orNull(error));
}

QString MaterialLibraryMigrationResult::toString() const {
    return QStringLiteral("MigrationResult(alreadyMigrated=%1, noLegacyData=%2, copied=%3, failed=%4, error=%5)")
        .arg(alreadyMigrated ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(noLegacyData ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(copied)
        .arg(failed)
        .arg(dmlb::orNull(error));
}

QCoro::Task<std::optional<QByteArray>> MaterialLibraryBackup::exportZip() {
    if (!library_.isReady()) co_return std::nullopt;
    const QList<MaterialLibraryItem> items = co_await library_.listItems();
    QList<zip_archive::MemoryEntry> entries;
    Json manifestItems = Json::array();
    for (const MaterialLibraryItem& item : items) {
        auto reading = library_.readBytes(item.resourceId);
        const std::optional<QByteArray> bytes = co_await std::move(reading);
        if (!bytes) {
            qWarning().noquote() << "[MaterialLibraryBackup] skipping " + item.resourceId + " — no blob";
            continue;
        }
        const QString name =
            QStringLiteral("blobs/") + item.resourceId + (dmlb::isJpeg(*bytes) ? QStringLiteral(".jpg") : QStringLiteral(".png"));
        entries << zip_archive::MemoryEntry{name, *bytes};
        Json o = Json::object();
        o["resourceId"] = json::toStd(item.resourceId);
        o["displayName"] = json::toStd(item.displayName);
        o["addedAtMs"] = item.addedAtMs;
        o["sha256"] = json::toStd(item.sha256);
        o["filename"] = json::toStd(name);
        manifestItems.push_back(std::move(o));
    }
    Json manifest = Json::object();
    manifest["version"] = 1;
    manifest["exportedAtMs"] = QDateTime::currentMSecsSinceEpoch();
    manifest["items"] = std::move(manifestItems);
    entries << zip_archive::MemoryEntry{QStringLiteral("manifest.json"), json::dump(manifest)};
    auto job = [entries = std::move(entries)] { return zip_archive::writeToMemory(entries, 1); };
    auto writing = coro::inBackground(std::move(job));
    QByteArray zip = co_await std::move(writing);
    co_return zip;
}

QCoro::Task<MaterialLibraryBackupReport> MaterialLibraryBackup::importZip(QByteArray zip) {
    MaterialLibraryBackupReport report;
    if (!library_.isReady()) {
        report.error = QStringLiteral("not_available");
        co_return report;
    }
    std::shared_ptr<zip_archive::Reader> reader;
    try {
        auto open = [zip = std::move(zip)] { return std::make_shared<zip_archive::Reader>(zip); };
        auto opening = coro::inBackground(std::move(open));
        reader = co_await std::move(opening);
    } catch (...) {
        report.error = QStringLiteral("invalid_zip: ") + failureMessage(std::current_exception());
        co_return report;
    }
    // A backup holds at most the library's items: a flood of entries is refused whole.
    if (reader->entries().size() > kMaxEntries) {
        report.error = QStringLiteral("invalid_zip: too many entries (%1)").arg(reader->entries().size());
        co_return report;
    }
    QHash<QString, Json> described;
    for (const zip_archive::EntryInfo& e : reader->entries()) {
        if (e.name != u"manifest.json" || e.isDirectory) continue;
        try {
            auto read = [reader, e] { return dmlb::readCapped(*reader, e, kMaxManifestBytes); };
            auto reading = coro::inBackground(std::move(read));
            const QByteArray text = co_await std::move(reading);
            const std::optional<Json> m = json::parse(text);
            if (!m) throw TypeError(QStringLiteral("manifest.json is not JSON"));
            if (m->is_object() && m->contains("items") && (*m)["items"].is_array()) {
                for (const Json& o : (*m)["items"]) {
                    if (!o.is_object() || !o.contains("filename") || !o["filename"].is_string()) continue;
                    const QString f = json::toQ(o["filename"].get<std::string>());
                    if (f.startsWith(QLatin1String("blobs/"))) described.insert(f, o);
                }
            }
        } catch (...) {
            described.clear();
            qWarning().noquote() << "[MaterialLibraryBackup] manifest parse failed: " + failureMessage(std::current_exception());
        }
        break;
    }
    for (const zip_archive::EntryInfo& e : reader->entries()) {
        if (e.isDirectory || e.isSymlink || !e.name.startsWith(QLatin1String("blobs/"))) continue;
        QByteArray bytes;
        try {
            auto read = [reader, e] { return dmlb::readCapped(*reader, e, kMaxEntryBytes); };
            auto reading = coro::inBackground(std::move(read));
            bytes = co_await std::move(reading);
        } catch (...) {
            qWarning().noquote() << "[MaterialLibraryBackup] entry refused " + e.name + ": " + failureMessage(std::current_exception());
            ++report.failed;
            continue;
        }
        if (bytes.isEmpty()) {
            ++report.failed;
            continue;
        }
        std::optional<QString> name;
        if (const auto it = described.constFind(e.name); it != described.constEnd() && it->contains("displayName")) {
            const Json& n = (*it)["displayName"];
            if (!n.is_string()) throw TypeError(QStringLiteral("displayName of %1 is not text").arg(e.name));
            name = json::toQ(n.get<std::string>());
        }
        auto adding = library_.addPng(std::move(bytes), name);
        const AddPngResult added = co_await std::move(adding);
        if (added.item) {
            ++report.imported;
        } else if (added.error == u"full") {
            ++report.skipped;
        } else {
            qWarning().noquote() << "[MaterialLibraryBackup] addPng rejected " + e.name + ": " + added.error.value_or(QString());
            ++report.failed;
        }
    }
    co_return report;
}

QCoro::Task<MaterialLibraryMigrationResult> MaterialLibraryMigration::tryMigrateFromVault(MaterialLibraryService& library,
                                                                                         QString vaultFolder,
                                                                                         ReadLegacyBlob readLegacyBlob) {
    MaterialLibraryMigrationResult result;
    if (!library.isReady()) {
        result.error = QStringLiteral("not_available");
        co_return result;
    }
    const QDir vault(vaultFolder);
    const QString marker = vault.filePath(kMarkerName);
    if (QFileInfo::exists(marker)) {
        result.alreadyMigrated = true;
        co_return result;
    }
    const QString index = vault.filePath(kLegacyIndexName);
    if (!QFileInfo::exists(index)) {
        dmlb::writeMarker(marker, 0, 0, QDateTime::currentMSecsSinceEpoch());
        result.noLegacyData = true;
        co_return result;
    }
    library.setMigrating(true);
    try {
        QFile f(index);
        std::optional<Json> parsed;
        if (!f.open(QIODevice::ReadOnly)) {
            result.error = QStringLiteral("parse_failed: ") + f.errorString();
        } else {
            parsed = json::parse(f.readAll());
            if (!parsed) result.error = QStringLiteral("parse_failed: not JSON");
        }
        if (result.error) {
            qWarning().noquote() << "[MaterialLibraryMigration] failed to parse legacy index: " + result.error->mid(14);
            library.setMigrating(false);
            co_return result;
        }
        if (!parsed->is_array()) {
            qWarning().noquote() << "[MaterialLibraryMigration] legacy index is not a JSON array — skipping";
            dmlb::writeMarker(marker, 0, 0, QDateTime::currentMSecsSinceEpoch());
            library.setMigrating(false);
            result.noLegacyData = true;
            co_return result;
        }
        for (const Json& e : *parsed) {
            const QString id = e.is_object() && e.contains("resourceId") && e["resourceId"].is_string()
                                   ? json::toQ(e["resourceId"].get<std::string>())
                                   : QString();
            // The rest names a vault blob: only a UUID, never a path.
            static const QRegularExpression uuid(QStringLiteral("^[0-9a-fA-F]{8}(-[0-9a-fA-F]{4}){3}-[0-9a-fA-F]{12}$"));
            if (!id.startsWith(QLatin1String("user-")) || !uuid.match(id.mid(5)).hasMatch()) {
                ++result.failed;
                continue;
            }
            std::optional<QByteArray> bytes;
            try {
                auto reading = readLegacyBlob(QStringLiteral("my_library/") + id.mid(5));
                bytes = co_await std::move(reading);
            } catch (...) {
                qWarning().noquote() << "[MaterialLibraryMigration] readLegacyBlob threw for " + id + ": " +
                                            failureMessage(std::current_exception());
            }
            if (!bytes) {
                ++result.failed;
                continue;
            }
            std::optional<QString> name;
            if (e.contains("displayName") && e["displayName"].is_string()) name = json::toQ(e["displayName"].get<std::string>());
            auto adding = library.addPng(std::move(*bytes), name);
            const AddPngResult added = co_await std::move(adding);
            if (added.item) {
                ++result.copied;
            } else {
                qWarning().noquote() << "[MaterialLibraryMigration] addPng rejected " + id + ": " + added.error.value_or(QString());
                ++result.failed;
            }
        }
    } catch (...) {
        library.setMigrating(false);
        throw;
    }
    dmlb::writeMarker(marker, result.copied, result.failed, QDateTime::currentMSecsSinceEpoch());
    qInfo().noquote() << QStringLiteral("[MaterialLibraryMigration] vault=%1 copied=%2 failed=%3")
                             .arg(vaultFolder)
                             .arg(result.copied)
                             .arg(result.failed);
    library.setMigrating(false);
    co_return result;
}
