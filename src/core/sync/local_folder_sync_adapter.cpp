#include "core/sync/local_folder_sync_adapter.h"

#include "core/sync/encrypted_index_codec.h"
#include "core/sync/sync_files.h"
#include "core/sync/sync_index.h"
#include "foundation/crypto/crypto_core.h"
#include "foundation/io/atomic_file.h"
#include "foundation/io/private_files.h"
#include "utils/bilingual.h"
#include "utils/json.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace tessik::detail_local_folder_sync_adapter {

IoError ioFailure(const QString& what, const QString& path, int err) {
    return IoError(QStringLiteral("%1 %2: %3").arg(what, path, systemErrorText(err)),
                   QStringLiteral("%1 %2：%3").arg(what, path, systemErrorText(err)), QStringLiteral("io_error"));
}

// A temporary sibling no other write shares, this process's or another's.
QString tempSiblingOf(const QString& target) {
    static std::atomic<quint64> counter{0};
    return QStringLiteral("%1.%2-%3%4")
        .arg(target, AtomicWriter::writeToken())
        .arg(++counter)
        .arg(QLatin1String(LocalFolderSyncAdapter::kTempSuffix));
}

// Temp sibling, fsync, rename, folder fsync: a reader sees the old bytes or
// the new ones.
void atomicWriteBytes(const QString& target, const QByteArray& bytes) {
    const QString dir = QFileInfo(target).absolutePath();
    if (!private_files::makeFolders(dir)) throw ioFailure(QStringLiteral("Cannot create folder"), dir, errno);
    const QString tmp = tempSiblingOf(target);
    {
        QFile f(tmp);
        if (!private_files::openForWriting(f, QIODevice::WriteOnly | QIODevice::Truncate)) {
            throw ioFailure(QStringLiteral("Cannot write"), tmp, errno);
        }
        const bool written = f.write(bytes) == bytes.size() && f.flush() && ::fsync(f.handle()) == 0;
        const int err = errno;
        f.close();
        if (!written) {
            QFile::remove(tmp);
            throw ioFailure(QStringLiteral("Cannot write"), tmp, err);
        }
    }
    if (::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData()) != 0) {
        const int err = errno;
        QFile::remove(tmp);
        throw ioFailure(QStringLiteral("Cannot replace"), target, err);
    }
    atomic_file::syncDirectory(dir);
}

std::optional<QByteArray> readIfExists(const QString& path) { return atomic_file::readIfExists(path); }

std::optional<qint64> parseStamp(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const QDateTime t = QDateTime::fromString(json::toQ(value.get<std::string>()), Qt::ISODateWithMs);
    if (!t.isValid()) return std::nullopt;
    return t.toMSecsSinceEpoch();
}

std::optional<Json> readJsonObject(const QString& path) {
    try {
        const std::optional<QByteArray> bytes = readIfExists(path);
        if (!bytes) return std::nullopt;
        std::optional<Json> doc = json::parse(*bytes);
        if (!doc || !doc->is_object()) return std::nullopt;
        return doc;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

qint64 wholeMinutes(qint64 fromMs, qint64 toMs) { return (toMs - fromMs) / 60000; }

QString lockPath(const QString& vaultFolder) {
    return vaultFolder + QLatin1Char('/') + QLatin1String(LocalFolderSyncAdapter::kLockFile);
}

QByteArray lockText(qint64 nowMs) {
    Json doc = Json::object();
    doc["lockedAt"] = json::toStd(sync_index::utcStamp(nowMs));
    doc["pid"] = static_cast<qint64>(QCoreApplication::applicationPid());
    return json::dump(doc);
}

// Held: a lock whose time parses and is less than 5 whole minutes old.
bool lockHeld(const QByteArray& text, qint64 nowMs) {
    const std::optional<Json> doc = json::parse(text);
    if (!doc || !doc->is_object() || !doc->contains("lockedAt")) return false;
    const std::optional<qint64> at = parseStamp((*doc)["lockedAt"]);
    return at && wholeMinutes(*at, nowMs) < 5;
}

bool createExclusively(const QString& path, const QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    if (!ok) ::unlink(QFile::encodeName(path).constData());
    return ok;
}

struct FileLook {
    qint64 size = -1;
    qint64 mtimeMs = -1;
    bool operator==(const FileLook&) const = default;
};

FileLook lookAt(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return {};
    return FileLook{info.size(), info.lastModified().toMSecsSinceEpoch()};
}

QString unstableText(const QString& relativePath) {
    return bilingual(QStringLiteral("File unstable (may be written by cloud drive client): "),
                     QStringLiteral("文件不稳定（可能正在被云盘客户端写入）: ")) +
           relativePath;
}

QString mergedName() { return QStringLiteral("index.json"); }

}  // namespace tessik::detail_local_folder_sync_adapter

LocalFolderSyncAdapter::LocalFolderSyncAdapter(QString root) : LocalFolderSyncAdapter(std::move(root), Options()) {}

LocalFolderSyncAdapter::LocalFolderSyncAdapter(QString root, Options options)
    : root_(QDir::cleanPath(QFileInfo(root).absoluteFilePath())), options_(std::move(options)) {
    if (!options_.clock) options_.clock = Clock::system();
}

QString LocalFolderSyncAdapter::vaultDir(const QString& vaultId) const { return root_ + QLatin1Char('/') + vaultId; }

QString LocalFolderSyncAdapter::filePath(const QString& vaultId, const QString& name) const {
    return vaultDir(vaultId) + QLatin1Char('/') + name;
}

void LocalFolderSyncAdapter::useIndexCodec(const QString& vaultId, std::weak_ptr<EncryptedIndexCodec> codec) {
    QMutexLocker lock(&codecsMutex_);
    codecs_.insert(vaultId, std::move(codec));
}

std::shared_ptr<EncryptedIndexCodec> LocalFolderSyncAdapter::codecFor(const QString& vaultId) const {
    QMutexLocker lock(&codecsMutex_);
    return codecs_.value(vaultId).lock();
}

bool LocalFolderSyncAdapter::isIndexConflictCopy(const QString& name) {
    if (name == QLatin1String("index.json")) return false;
    const QString lower = name.toLower();
    return lower.startsWith(QLatin1String("index")) && lower.endsWith(QLatin1String(".json")) &&
           name.contains(QLatin1Char('(')) && name.contains(QLatin1Char(')'));
}

LocalFolderSyncAdapter::Merged LocalFolderSyncAdapter::mergeConflictIndices(const QList<QByteArray>& texts) {
    Json files = Json::object();
    std::optional<Json> head;
    Merged out;
    auto tsOf = [](const Json& entry) -> double {
        if (!entry.is_object()) return 0;
        auto it = entry.find("ts");
        return it != entry.end() && it->is_number() ? it->get<double>() : 0;
    };
    for (int i = 0; i < texts.size(); ++i) {
        std::optional<Json> parsed = json::parse(texts[i]);
        if (!parsed || !parsed->is_object()) continue;
        Json& doc = *parsed;
        if (!head) head = doc;
        auto f = doc.find("files");
        if (f == doc.end() || !f->is_object()) continue;  // nothing of it was read
        for (auto it = f->begin(); it != f->end(); ++it) {
            auto have = files.find(it.key());
            if (have != files.end() && tsOf(*have) >= tsOf(it.value())) continue;
            files[it.key()] = it.value();
        }
        out.used << i;
    }
    Json result = Json::object();
    if (head) {
        for (auto it = head->begin(); it != head->end(); ++it) {
            if (it.key() != "files") result[it.key()] = it.value();
        }
    }
    result["files"] = files;
    out.text = json::dump(result);
    return out;
}

bool LocalFolderSyncAdapter::tryAcquireLock(const QString& vaultFolder, qint64 nowMs) {
    namespace d = tessik::detail_local_folder_sync_adapter;
    if (!private_files::makeFolders(vaultFolder)) return false;
    const QString path = d::lockPath(vaultFolder);
    if (d::createExclusively(path, d::lockText(nowMs))) return true;
    if (errno != EEXIST) return false;
    std::optional<QByteArray> seen;
    try {
        seen = d::readIfExists(path);
    } catch (const std::exception&) {
        return false;
    }
    if (seen && d::lockHeld(*seen, nowMs)) return false;
    // A taker writes its lock right after creating it: an empty lock less
    // than a minute old is being written, not abandoned (judged abandoned, it
    // would be removed and taken while its creator goes on holding it).
    if (seen && seen->isEmpty()) {
        const QFileInfo info(path);
        if (info.exists() && info.lastModified().toMSecsSinceEpoch() > QDateTime::currentMSecsSinceEpoch() - 60'000) return false;
    }
    // Abandoned. Only the holder of the breaker may remove it, and only while
    // it still is the lock judged abandoned; then everyone competes for the
    // exclusive create again. (Moving or deleting the lock without this lets
    // a second taker remove the first one's fresh lock.)
    const QString breaker = path + QStringLiteral(".break");
    if (!d::createExclusively(breaker, QByteArray())) {
        const QFileInfo info(breaker);
        // A breaker is held for a moment only; one a minute old was left by a
        // process that died.
        if (info.exists() && info.lastModified().toMSecsSinceEpoch() < QDateTime::currentMSecsSinceEpoch() - 60'000) {
            QFile::remove(breaker);
        }
        return false;
    }
    std::optional<QByteArray> now;
    try {
        now = d::readIfExists(path);
    } catch (const std::exception&) {
        now = seen;
    }
    if (now == seen && seen) QFile::remove(path);
    QFile::remove(breaker);
    return d::createExclusively(path, d::lockText(nowMs));
}

void LocalFolderSyncAdapter::releaseLock(const QString& vaultFolder) {
    QFile::remove(tessik::detail_local_folder_sync_adapter::lockPath(vaultFolder));
}

QCoro::Task<RemoteIndexRead> LocalFolderSyncAdapter::readIndexJsonWithMeta(QString vaultId) {
    namespace d = tessik::detail_local_folder_sync_adapter;
    const QString folder = vaultDir(vaultId);
    struct Found {
        std::optional<QByteArray> index;
        QStringList copyNames;
        QList<QByteArray> copies;
    };
    auto look = [folder]() {
        Found found;
        found.index = d::readIfExists(folder + QStringLiteral("/index.json"));
        if (!found.index) return found;
        QDirIterator it(folder, QDir::Files | QDir::Hidden);
        while (it.hasNext()) {
            it.next();
            const QString name = it.fileName();
            if (!isIndexConflictCopy(name)) continue;
            try {
                if (std::optional<QByteArray> text = d::readIfExists(it.filePath())) {
                    found.copyNames << name;
                    found.copies << *text;
                }
            } catch (const std::exception&) {
            }
        }
        return found;
    };
    Found found = co_await sync_files::run(std::move(look));
    RemoteIndexRead read;
    if (!found.index) co_return read;
    QByteArray text = *found.index;

    if (!found.copies.isEmpty()) {
        // Sealed texts are opened with the vault's codec; one that does not
        // open (or no codec) takes no part and stays where it is.
        std::shared_ptr<EncryptedIndexCodec> codec = codecFor(vaultId);
        QList<QByteArray> plain;
        QList<int> origin;  // -1 for index.json, else the copy's position
        bool sealedIndex = false;  // the merged text is sealed
        bool usable = true;
        for (int i = -1; i < found.copies.size(); ++i) {
            const QByteArray candidate = i < 0 ? text : found.copies[i];
            if (!codec) {
                plain << candidate;
                origin << i;
                continue;
            }
            const EncryptedIndexCodec::Decoded decoded = co_await codec->decodeDetailed(candidate);
            if (decoded.sealed && !decoded.opened) {
                if (i < 0) usable = false;
                continue;
            }
            if (decoded.sealed) {
                sealedIndex = true;  // what was sealed stays sealed
                plain << json::dump(decoded.value);
            } else {
                plain << candidate;
            }
            origin << i;
        }
        // Without a codec a sealed index looks like an object without
        // "files"; merging into it would write entries in the clear.
        if (!codec) {
            const std::optional<Json> head = json::parse(text);
            if (head && head->is_object() && head->contains("ct") && !head->contains("files")) usable = false;
        }
        if (usable && origin.size() > 1) {
            const Merged merged = mergeConflictIndices(plain);
            QStringList used;
            for (int u : merged.used) {
                if (origin[u] >= 0) used << found.copyNames[origin[u]];
            }
            if (!used.isEmpty()) {
                QByteArray next = merged.text;
                bool sealedOk = true;
                if (sealedIndex) {
                    try {
                        Json doc = json::parse(merged.text).value_or(Json::object());
                        next = co_await codec->encodeAsync(std::move(doc));
                    } catch (const std::exception& e) {
                        qDebug().noquote() << "[Sync] index copies not merged:" << e.what();
                        sealedOk = false;
                    }
                }
                if (sealedOk) {
                    const qint64 now = options_.clock->nowMs();
                    auto store = [folder, next, used, now]() {
                        if (!tryAcquireLock(folder, now)) return false;
                        bool written = false;
                        try {
                            d::atomicWriteBytes(folder + QStringLiteral("/index.json"), next);
                            written = true;
                        } catch (const std::exception& e) {
                            qDebug().noquote() << "[Sync] merged index not written:" << e.what();
                        }
                        releaseLock(folder);
                        if (written) {
                            for (const QString& name : used) QFile::remove(folder + QLatin1Char('/') + name);
                        }
                        return written;
                    };
                    // A writer holding the lock now: the copies wait for a later read.
                    if (co_await sync_files::run(std::move(store))) text = next;
                }
            }
        }
    }
    read.text = text;
    read.etag = crypto_core::sha256Hex(text);
    co_return read;
}

QCoro::Task<void> LocalFolderSyncAdapter::writeIndexJson(QString vaultId, QByteArray text,
                                                         std::optional<QString> ifMatch) {
    namespace d = tessik::detail_local_folder_sync_adapter;
    const QString folder = vaultDir(vaultId);
    const qint64 now = options_.clock->nowMs();
    auto write = [folder, text, ifMatch, now]() {
        if (!tryAcquireLock(folder, now)) {
            throw AppError(QStringLiteral("Another process is syncing, cannot write index.json"),
                           QStringLiteral("另一进程正在同步，无法写入 index.json"), QStringLiteral("sync_locked"));
        }
        // The tag is compared under the lock, so no writer slips in between.
        std::exception_ptr failure;
        try {
            const QString target = folder + QStringLiteral("/index.json");
            if (ifMatch) {
                if (const std::optional<QByteArray> current = d::readIfExists(target)) {
                    const QString actual = crypto_core::sha256Hex(*current);
                    if (actual != *ifMatch) {
                        throw HttpException(
                            QStringLiteral("ETag mismatch (412 equivalent): expected=%1, actual=%2").arg(*ifMatch, actual),
                            QStringLiteral("ETag 不一致（相当于 412）：期望 %1，实际 %2").arg(*ifMatch, actual),
                            QStringLiteral("precondition_failed"));
                    }
                }
            }
            d::atomicWriteBytes(target, text);
        } catch (...) {
            failure = std::current_exception();
        }
        releaseLock(folder);
        if (failure) std::rethrow_exception(failure);
    };
    co_await sync_files::run(std::move(write));
}

QCoro::Task<QStringList> LocalFolderSyncAdapter::listRemoteFiles(QString vaultId, QString folder) {
    const QString dir = folder.isEmpty() ? vaultDir(vaultId) : filePath(vaultId, folder);
    auto list = [dir]() {
        QStringList names;
        QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            it.next();
            const QString name = it.fileName();
            if (name.startsWith(QLatin1Char('.')) || name.endsWith(QLatin1String(kTempSuffix))) continue;
            if (!it.fileInfo().isFile()) continue;
            names << name;
        }
        return names;
    };
    try {
        QStringList names = co_await sync_files::run(std::move(list));
        co_return names;
    } catch (const std::exception&) {
        co_return QStringList();
    }
}

QCoro::Task<void> LocalFolderSyncAdapter::uploadFile(QString vaultId, QString relativePath, QString localFile) {
    const QString target = filePath(vaultId, relativePath);
    auto copy = [target, localFile] {
        tessik::detail_local_folder_sync_adapter::atomicWriteBytes(target, sync_files::readAll(localFile));
    };
    co_await sync_files::run(std::move(copy));
}

QCoro::Task<void> LocalFolderSyncAdapter::uploadBytes(QString vaultId, QString relativePath, QByteArray bytes) {
    const QString target = filePath(vaultId, relativePath);
    auto store = [target, bytes = std::move(bytes)] {
        tessik::detail_local_folder_sync_adapter::atomicWriteBytes(target, bytes);
    };
    co_await sync_files::run(std::move(store));
}

QCoro::Task<void> LocalFolderSyncAdapter::downloadFile(QString vaultId, QString relativePath, QString localFile) {
    namespace d = tessik::detail_local_folder_sync_adapter;
    const QString source = filePath(vaultId, relativePath);
    const std::chrono::milliseconds wait = options_.stabilityWait;
    auto fetch = [source, relativePath, localFile, wait, afterWait = options_.afterStabilityWait] {
        if (!QFileInfo(source).isFile()) throw RemoteNotFound(relativePath);
        // A drive client may still be filling the file: it must hold still
        // for one wait, and still be what we saw once read.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const d::FileLook before = d::lookAt(source);
            QThread::msleep(static_cast<unsigned long>(wait.count()));
            if (afterWait) afterWait();
            if (d::lookAt(source) != before) continue;
            const QByteArray bytes = sync_files::readAll(source);
            if (bytes.size() != before.size || d::lookAt(source) != before) continue;
            // Into a temporary sibling, renamed into place: never a torn file.
            atomic_file::replaceFile(localFile, bytes);
            return;
        }
        if (!QFileInfo(source).isFile()) throw RemoteNotFound(relativePath);
        throw AppError(d::unstableText(relativePath), {}, QStringLiteral("file_unstable"));
    };
    co_await sync_files::run(std::move(fetch));
}

QCoro::Task<void> LocalFolderSyncAdapter::deleteRemoteFile(QString vaultId, QString relativePath) {
    const QString target = filePath(vaultId, relativePath);
    auto remove = [target] { QFile::remove(target); };
    co_await sync_files::run(std::move(remove));
}

QCoro::Task<bool> LocalFolderSyncAdapter::remoteFileExists(QString vaultId, QString name) {
    (void)name;
    co_return QFileInfo(filePath(vaultId, QStringLiteral("mk.json"))).isFile();
}

QCoro::Task<std::optional<QByteArray>> LocalFolderSyncAdapter::readVaultMeta(QString vaultId) {
    const QString target = filePath(vaultId, QStringLiteral("vault_meta.enc"));
    auto read = [target] { return tessik::detail_local_folder_sync_adapter::readIfExists(target); };
    std::optional<QByteArray> text = co_await sync_files::run(std::move(read));
    co_return text;
}

QCoro::Task<void> LocalFolderSyncAdapter::writeVaultMeta(QString vaultId, QByteArray text) {
    const QString target = filePath(vaultId, QStringLiteral("vault_meta.enc"));
    auto write = [target, text] { tessik::detail_local_folder_sync_adapter::atomicWriteBytes(target, text); };
    co_await sync_files::run(std::move(write));
}

QCoro::Task<std::optional<QString>> LocalFolderSyncAdapter::checkActiveSyncSession(QString vaultId) {
    namespace d = tessik::detail_local_folder_sync_adapter;
    const QString marker = filePath(vaultId, QLatin1String(kSessionFile));
    const qint64 now = options_.clock->nowMs();
    auto check = [marker, now]() -> std::optional<QString> {
        if (!QFileInfo::exists(marker)) return std::nullopt;
        const std::optional<Json> doc = d::readJsonObject(marker);
        if (!doc) {
            QFile::remove(marker);
            return std::nullopt;
        }
        if (doc->contains("startedAt")) {
            const std::optional<qint64> at = d::parseStamp((*doc)["startedAt"]);
            if (at && d::wholeMinutes(*at, now) >= 2) {
                QFile::remove(marker);
                return std::nullopt;
            }
        }
        auto id = doc->find("deviceId");
        if (id == doc->end() || !id->is_string()) return std::nullopt;
        return json::toQ(id->get<std::string>());
    };
    std::optional<QString> owner = co_await sync_files::run(std::move(check));
    co_return owner;
}

QCoro::Task<void> LocalFolderSyncAdapter::beginSyncSession(QString vaultId, QString deviceId) {
    const QString marker = filePath(vaultId, QLatin1String(kSessionFile));
    Json doc = Json::object();
    doc["deviceId"] = json::toStd(deviceId);
    doc["startedAt"] = json::toStd(sync_index::utcStamp(options_.clock->nowMs()));
    const QByteArray text = json::dump(doc);
    auto write = [marker, text] { tessik::detail_local_folder_sync_adapter::atomicWriteBytes(marker, text); };
    co_await sync_files::run(std::move(write));
}

QCoro::Task<void> LocalFolderSyncAdapter::endSyncSession(QString vaultId) {
    const QString marker = filePath(vaultId, QLatin1String(kSessionFile));
    auto remove = [marker] { QFile::remove(marker); };
    try {
        co_await sync_files::run(std::move(remove));
    } catch (const std::exception&) {
    }
}
