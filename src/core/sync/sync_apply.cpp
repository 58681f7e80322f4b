#include "core/sync/sync_apply.h"

#include "core/sync/sync_files.h"
#include "core/sync/tag_graph_merge.h"
#include "foundation/io/atomic_file.h"
#include "utils/bilingual.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessik::detail_sync_apply {

bool isProtected(const QString& path) {
    return path.startsWith(QLatin1String(".sync/")) || path == QLatin1String("vault.meta.json") ||
           path == QLatin1String("mk.json");
}

bool isNoteDocument(const QString& path) {
    return path.startsWith(QLatin1String("notes/")) && path.endsWith(QLatin1String(".json.enc"));
}

QString hashOf(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

IoError changedDuringSync(const QString& path) {
    return IoError(QStringLiteral("%1 changed again while it was being synced; it is left for the next round").arg(path),
                   QStringLiteral("%1 在同步期间再次更改，留待下一轮").arg(path), QStringLiteral("sync_changed_meanwhile"));
}

bool isFile(const QString& path) { return QFileInfo(path).isFile(); }

// "notes/a.json.enc" -> "notes"; "" for a file at the vault's top.
QString folderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

// Whether the round readied the folder of `path` for its upload.
QCoro::Task<bool> readyFor(QString path, std::optional<SyncApply::ReadyFolder> readyFolder) {
    if (!readyFolder || folderOf(path) != readyFolder->folder) co_return false;
    QFuture<void> answered = readyFolder->answered;
    if (!answered.isFinished()) co_await answered;
    co_return *readyFolder->ready;
}

// A plain file's size and modification time, to the nanosecond.
struct FileStamp {
    qint64 size = 0;
    qint64 sec = 0;
    qint64 nsec = 0;
    bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> stampOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileStamp{qint64(st.st_size), qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec)};
}

// A folder opened once, so that a look at each of a thousand files inside it
// walks only the path below it.
class OpenFolder {
public:
    explicit OpenFolder(const QString& path)
        : path_(path), fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~OpenFolder() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    // As stampOf(path + "/" + relative).
    std::optional<FileStamp> stampOf(const QString& relative) const {
        if (fd_ < 0) return tessik::detail_sync_apply::stampOf(path_ + QLatin1Char('/') + relative);
        struct stat st {};
        if (::fstatat(fd_, QFile::encodeName(relative).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode)) {
            return std::nullopt;
        }
        return FileStamp{qint64(st.st_size), qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec)};
    }

private:
    QString path_;
    int fd_;
};

bool setModified(const QString& path, const FileStamp& stamp) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(stamp.sec);
    times[1].tv_nsec = static_cast<long>(stamp.nsec);
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}


}  // namespace tessik::detail_sync_apply

struct SyncApply::Progress {
    const SyncEngineContext* ctx = nullptr;
    int plannedUploads = 0;
    int plannedDownloads = 0;
    int uploadsDone = 0;
    int downloadsDone = 0;

    void report() const {
        if (ctx->callbacks.onProgress) ctx->callbacks.onProgress(plannedUploads, plannedDownloads, uploadsDone, downloadsDone);
    }
    void downloaded() {
        ++downloadsDone;
        report();
    }
};

SyncApply::SyncApply(std::shared_ptr<const SyncEngineContext> ctx, std::shared_ptr<const SyncScans> scans,
                     std::shared_ptr<ConflictStore> conflicts, std::shared_ptr<TagFileSync> tagFiles)
    : ctx_(std::move(ctx)), scans_(std::move(scans)), conflicts_(std::move(conflicts)), tagFiles_(std::move(tagFiles)) {}

QString SyncApply::conflictCopyName(const QString& path, qint64 nowMs) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : path.left(slash);
    const QString name = slash < 0 ? path : path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : name.mid(dot);
    const QString stem = dot < 0 ? name : name.left(dot);
    const QString stamped = stem + QLatin1Char('.') + QString::number(nowMs) + ext;
    if (folder.isEmpty()) return stamped;
    return QString(folder).replace(QLatin1Char('/'), QLatin1Char('_')) + QLatin1Char('_') + stamped;
}

QString SyncApply::tempFileFor(const QString& path) const {
    return ctx_->syncFile(QStringLiteral("merge_tmp")) + QLatin1Char('/') + sync_paths::fileNameOf(path);
}

QCoro::Task<void> SyncApply::applyActions(MergeResult& result, const IdxMap& remote, const IdxMap& local,
                                          const IdxMap& base, std::optional<ReadyFolder> readyFolder,
                                          const QHash<QString, QByteArray>* read) {
    Progress p;
    p.ctx = ctx_.get();
    // Most entries of a round need nothing: only the others are walked (and
    // looked up again, as an action may change the result).
    QStringList paths;
    for (const auto& item : result) {
        if (item.second.action == MergeAction::noop) continue;
        paths << item.first;
        if (item.second.action == MergeAction::upload) ++p.plannedUploads;
        if (item.second.action == MergeAction::download || item.second.action == MergeAction::conflict) {
            ++p.plannedDownloads;
        }
    }
    p.report();

    const SyncFilter filter = scans_->filter();
    QStringList dropped;
    for (const QString& path : paths) {
        if (ctx_->stopped()) break;
        MergeEntry* m = result.find(path);
        // The filter is asked only of paths that need something.
        if (!m || m->action == MergeAction::noop || filter.skipRelative(path)) continue;
        switch (m->action) {
        case MergeAction::noop:
            break;
        case MergeAction::download:
            co_await download(path, *m, local.get(path), p);
            break;
        case MergeAction::upload:
            co_await upload(path, remote, p, dropped, result, readyFolder, read, local.get(path));
            break;
        case MergeAction::delete_:
            co_await deletePath(path, *m, remote, local.get(path));
            break;
        case MergeAction::conflict: {
            // Named, not a temporary of the awaited call: GCC 12 destroys
            // a conditional's temporary there twice.
            std::optional<QString> agreedHash;
            if (const Idx* agreed = base.find(path); agreed && agreed->isLive()) agreedHash = agreed->hash;
            co_await conflict(path, *m, p, std::move(agreedHash));
            break;
        }
        }
    }
    for (const QString& path : dropped) result.remove(path);
}

QCoro::Task<std::optional<QByteArray>> SyncApply::fetchRemote(const QString& path) {
    const QString tmp = tempFileFor(path);
    std::exception_ptr failure;
    try {
        auto mk = [dir = QFileInfo(tmp).absolutePath()] { sync_files::makeFolders(dir); };
        co_await sync_files::run(std::move(mk));
        co_await ctx_->client->downloadFile(ctx_->vaultId, path, tmp);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        auto read = [tmp] {
            QByteArray bytes = sync_files::readAll(tmp);
            sync_files::removeFile(tmp);
            return bytes;
        };
        co_return co_await sync_files::run(std::move(read));
    }
    auto remove = [tmp] {
        try {
            sync_files::removeFile(tmp);
        } catch (const std::exception&) {
        }
    };
    co_await sync_files::run(std::move(remove));
    if (sync_errors::isNotFound(failure)) co_return std::nullopt;
    std::rethrow_exception(failure);
}

QCoro::Task<QString> SyncApply::keepLocalCopy(const QString& path) {
    const QString local = ctx_->pathOf(path);
    auto read = [local]() -> std::optional<QByteArray> {
        if (!tessik::detail_sync_apply::isFile(local)) return std::nullopt;
        return sync_files::readAll(local);
    };
    const std::optional<QByteArray> bytes = co_await sync_files::run(std::move(read));
    if (!bytes) co_return QString();
    const qint64 ts = ctx_->nowMs();
    const QString name = conflictCopyName(path, ts);
    const QString copy = ctx_->pathOf(QStringLiteral("conflicts/") + name);
    // On disk before anything replaces the file it keeps.
    co_await sync_files::writeFile(copy, *bytes);
    ctx_->log(bilingual(QStringLiteral("⚠ Conflict: local copy saved to conflicts/%1"),
                        QStringLiteral("⚠ 冲突：本地已留副本 conflicts/%1"))
                  .arg(name));
    co_await conflicts_->recordConflict(path, copy, ts);
    co_return tessik::detail_sync_apply::hashOf(*bytes);
}

QCoro::Task<void> SyncApply::beforeReplacing(const QString& path) {
    if (tessik::detail_sync_apply::isNoteDocument(path) && ctx_->callbacks.beforeNoteReplaced) {
        co_await ctx_->callbacks.beforeNoteReplaced(path);
    }
}

QCoro::Task<void> SyncApply::afterReplacing(const QString& path) {
    if (tessik::detail_sync_apply::isNoteDocument(path) && ctx_->callbacks.afterNoteReplaced) {
        co_await ctx_->callbacks.afterNoteReplaced(path);
    }
}

QCoro::Task<void> SyncApply::download(const QString& path, MergeEntry& entry, std::optional<Idx> scanned, Progress& p) {
    const QString target = ctx_->pathOf(path);
    const std::optional<QByteArray> fetched = co_await fetchRemote(path);
    if (!fetched) {
        ctx_->log(bilingual(QStringLiteral("⚠ %1: remote file not found, skipped"),
                            QStringLiteral("⚠ %1: 远端文件不存在，已跳过"))
                      .arg(path));
        p.downloaded();
        co_return;
    }
    const QByteArray bytes = *fetched;
    co_await beforeReplacing(path);
    bool replaced = co_await sync_files::replaceIfStill(target, bytes, scanned);
    if (!replaced) {
        // Saved here after the scan (an open editor's typing just written
        // included): a note merges both versions where it can.
        if (tessik::detail_sync_apply::isNoteDocument(path) && tessik::detail_sync_apply::isFile(target)) {
            // A download finds the note as recorded: the scan's version is the agreed one.
            std::optional<QString> agreedHash;
            if (scanned) agreedHash = scanned->hash;
            const bool merged = co_await tryBlockMerge(path, entry, std::move(agreedHash));
            if (merged) {
                p.downloaded();
                co_return;
            }
        }
        // Otherwise that version is kept as a conflict copy.
        const QString kept = co_await keepLocalCopy(path);
        replaced = co_await sync_files::replaceIfHash(target, bytes, kept);
        if (!replaced) throw tessik::detail_sync_apply::changedDuringSync(path);
    }
    co_await afterReplacing(path);
    ctx_->log(QStringLiteral("↓ ") + path);
    if (!entry.entry.hash) {
        // A rebuilt remote view has no hash: the index gets the file as it now is.
        auto stat = [target] { return sync_files::entryOf(target); };
        if (std::optional<Idx> now = co_await sync_files::run(std::move(stat))) entry.entry = *now;
    }
    p.downloaded();
}

QCoro::Task<void> SyncApply::upload(const QString& path, const IdxMap& remote, Progress& p, QStringList& dropped,
                                    MergeResult& result, const std::optional<ReadyFolder>& readyFolder,
                                    const QHash<QString, QByteArray>* read, std::optional<Idx> scanned) {
    namespace d = tessik::detail_sync_apply;
    const QString local = ctx_->pathOf(path);
    if (d::isFile(local)) {
        // What goes up must be what the index will name. The bytes the scan
        // hashed are that version; any other file is read again here, and
        // when it changed since the scan its entry becomes the one read.
        const MergeEntry* planned = result.find(path);
        const std::optional<QString> plannedHash = planned ? planned->entry.hash : std::nullopt;
        const auto kept = read ? read->constFind(path) : QHash<QString, QByteArray>::const_iterator();
        const bool asScanned = read && kept != read->cend() && scanned && scanned->hash && scanned->hash == plannedHash;
        std::optional<QCoro::Task<std::optional<sync_files::FileRead>>> reading;
        if (!asScanned) {
            auto again = [local] { return sync_files::readVersion(local); };
            reading.emplace(sync_files::run(std::move(again)));
        }
        const bool ready = co_await d::readyFor(path, readyFolder);
        QByteArray bytes;
        if (asScanned) {
            bytes = *kept;
        } else {
            std::optional<sync_files::FileRead> now = co_await std::move(*reading);
            if (!now) {
                // Still being written: the next round's scan sees it as changed.
                ctx_->log(QStringLiteral("[Sync] %1 changed during this round; kept for the next round").arg(path));
                if (const Idx* r = remote.find(path)) {
                    result.insert(path, MergeEntry{*r, MergeAction::noop});
                } else {
                    dropped << path;
                }
                ++p.uploadsDone;
                p.report();
                co_return;
            }
            if (now->entry.hash != plannedHash) {
                if (MergeEntry* m = result.find(path)) m->entry = now->entry;
            }
            bytes = std::move(now->bytes);
        }
        std::optional<QCoro::Task<void>> sending;
        if (ready) {
            sending.emplace(ctx_->client->uploadBytesInReadyFolder(ctx_->vaultId, path, std::move(bytes)));
        } else {
            sending.emplace(ctx_->client->uploadBytes(ctx_->vaultId, path, std::move(bytes)));
        }
        co_await std::move(*sending);
        ctx_->log(QStringLiteral("↑ ") + path);
    } else if (const Idx* r = remote.find(path)) {
        // Nothing was sent: the remote keeps what it has, and so does the index.
        result.insert(path, MergeEntry{*r, MergeAction::noop});
    } else {
        dropped << path;
    }
    ++p.uploadsDone;
    p.report();
}

QCoro::Task<void> SyncApply::deletePath(const QString& path, const MergeEntry& entry, const IdxMap& remote,
                                        std::optional<Idx> scanned) {
    if (tessik::detail_sync_apply::isProtected(path)) co_return;
    const QString local = ctx_->pathOf(path);
    const QString backup = ctx_->pathOf(QStringLiteral("%1/%2.deleted_%3")
                                            .arg(QLatin1String(SyncFilter::kBackupFolder), path)
                                            .arg(entry.entry.ts));
    // A note that went into the trash keeps its history there, as it does on
    // the device that trashed it.
    const QString trashTwin = QStringLiteral(".trash/") + sync_paths::fileNameOf(path);
    const Idx* twin = remote.find(trashTwin);
    const bool intoTrash = (twin && twin->isLive()) || tessik::detail_sync_apply::isFile(ctx_->pathOf(trashTwin));
    const QString history =
        path.startsWith(QLatin1String("notes/")) && !intoTrash ? sync_paths::noteIdOf(path) : QString();
    const QString historyDir = history.isEmpty() ? QString() : ctx_->pathOf(QStringLiteral("history/") + history);
    enum class Outcome { absent, changed, moved };
    auto move = [local, backup, historyDir, scanned] {
        if (!tessik::detail_sync_apply::isFile(local)) return Outcome::absent;
        if (!sync_files::stillAsScanned(local, scanned)) return Outcome::changed;
        sync_files::moveFile(local, backup);
        if (!historyDir.isEmpty() && QFileInfo(historyDir).isDir()) {
            // Its history goes with the note; a failure here loses nothing.
            QDir(historyDir).removeRecursively();
        }
        return Outcome::moved;
    };
    const Outcome outcome = co_await sync_files::run(std::move(move));
    if (outcome == Outcome::moved) {
        ctx_->log(bilingual(QStringLiteral("🗑 Local file moved to trash %1"), QStringLiteral("🗑 本地已移入回收站 %1"))
                      .arg(path));
    } else if (outcome == Outcome::changed) {
        ctx_->log(QStringLiteral("[Sync] %1 changed during this round; kept for the next round").arg(path));
    }

    const Idx* r = remote.find(path);
    if (!r || !r->isLive()) co_return;
    QString failure;
    try {
        co_await ctx_->client->deleteRemoteFile(ctx_->vaultId, path);
        ctx_->log(bilingual(QStringLiteral("🗑 Remote file deleted %1"), QStringLiteral("🗑 远端已删除 %1")).arg(path));
    } catch (const std::exception& e) {
        failure = failureMessage(e);
    }
    if (!failure.isNull()) {
        ctx_->error(bilingual(QStringLiteral("Remote delete failed %1: %2"), QStringLiteral("远端删除失败 %1: %2"))
                        .arg(path, failure));
    }
}

QCoro::Task<bool> SyncApply::tryBlockMerge(const QString& path, MergeEntry& entry, std::optional<QString> agreedHash) {
    namespace d = tessik::detail_sync_apply;
    if (!ctx_->callbacks.onBlockLevelMerge) co_return false;
    const QString local = ctx_->pathOf(path);
    const QString tmp = tempFileFor(path);
    const QString basePath = baseNotesFolder() + QLatin1Char('/') + sync_paths::fileNameOf(path);
    bool merged = false;
    QString failure;
    try {
        auto mk = [dir = QFileInfo(tmp).absolutePath()] { sync_files::makeFolders(dir); };
        co_await sync_files::run(std::move(mk));
        co_await ctx_->client->downloadFile(ctx_->vaultId, path, tmp);
        co_await beforeReplacing(path);
        // A base copy ahead of the record (its round's index write was
        // refused, or the round ended before it) holds this device's own
        // edit: as the ancestor it would hand the other side every block
        // both changed, with no conflict copy of this side's.
        auto read = [local, basePath, agreedHash] {
            const bool agreed = sync_files::holdsVersion(basePath, agreedHash);
            return std::make_pair(sync_files::readAll(local), agreed);
        };
        const std::pair<QByteArray, bool> before = co_await sync_files::run(std::move(read));
        const QString localHash = d::hashOf(before.first);
        std::optional<QString> base;
        if (before.second) base = basePath;
        const std::optional<BlockMergeOutcome> outcome =
            co_await ctx_->callbacks.onBlockLevelMerge(path, local, tmp, base);
        // A merge that would drop the remote side's version of a block is
        // not taken: the conflict copy holds the local version, as its record
        // says, and the remote one takes the file's place.
        if (outcome && outcome->loser != MergeLoser::remote) {
            // The local version of a block the remote side won stays as a
            // conflict copy, written before the file is replaced.
            QString loserCopy;
            QString loserName;
            const qint64 ts = ctx_->nowMs();
            if (outcome->loser == MergeLoser::local) {
                loserName = conflictCopyName(path, ts);
                loserCopy = ctx_->pathOf(QStringLiteral("conflicts/") + loserName);
                co_await sync_files::writeFile(loserCopy, before.first);
            }
            const bool replaced = co_await sync_files::replaceIfHash(local, outcome->merged, localHash);
            if (!replaced) {
                if (!loserCopy.isEmpty()) {
                    auto drop = [loserCopy] { sync_files::removeFile(loserCopy); };
                    co_await sync_files::run(std::move(drop));
                }
                throw IoError(QStringLiteral("the local file changed while it was merged"),
                              QStringLiteral("本地文件在合并期间已更改"));
            }
            co_await afterReplacing(path);
            if (!loserCopy.isEmpty()) {
                ctx_->log(bilingual(QStringLiteral("⚠ Conflict: local copy saved to conflicts/%1"),
                                    QStringLiteral("⚠ 冲突：本地已留副本 conflicts/%1"))
                              .arg(loserName));
                co_await conflicts_->recordConflict(path, loserCopy, ts);
            }
            // The file as it is now (a save after the merge included) goes
            // up, and the index names that version.
            auto again = [local] { return sync_files::readVersion(local); };
            std::optional<sync_files::FileRead> now = co_await sync_files::run(std::move(again));
            if (!now) throw d::changedDuringSync(path);
            co_await ctx_->client->uploadBytes(ctx_->vaultId, path, std::move(now->bytes));
            ctx_->log(bilingual(QStringLiteral("🔀 %1 (block-level merge succeeded)"),
                                QStringLiteral("🔀 %1 (块级合并成功)"))
                          .arg(path));
            entry.entry = now->entry;
            merged = true;
        }
    } catch (const std::exception& e) {
        failure = failureMessage(e);
    }
    if (!failure.isNull()) ctx_->log(QStringLiteral("[BlockMerge] %1 merge attempt failed: %2").arg(path, failure));
    auto cleanUp = [tmp] {
        try {
            sync_files::removeFile(tmp);
        } catch (const std::exception&) {
        }
    };
    co_await sync_files::run(std::move(cleanUp));
    co_return merged;
}

QCoro::Task<void> SyncApply::conflict(const QString& path, MergeEntry& entry, Progress& p,
                                      std::optional<QString> agreedHash) {
    namespace d = tessik::detail_sync_apply;
    const QString local = ctx_->pathOf(path);
    if (d::isNoteDocument(path) && d::isFile(local)) {
        if (co_await tryBlockMerge(path, entry, agreedHash)) {
            p.downloaded();
            co_return;
        }
    }
    if (tag_graph_merge::isTagFile(path) && d::isFile(local)) {
        std::optional<Idx> sent = co_await tagFiles_->tryTagFileMerge(path, local, std::move(agreedHash));
        if (sent) {
            entry.entry = *sent;
            p.downloaded();
            co_return;
        }
    }
    co_await beforeReplacing(path);
    const QString kept = co_await keepLocalCopy(path);
    const std::optional<QByteArray> fetched = co_await fetchRemote(path);
    if (!fetched) {
        ctx_->log(bilingual(QStringLiteral("⚠ %1: remote file not found, conflict skipped"),
                            QStringLiteral("⚠ %1: 远端文件不存在，冲突跳过"))
                      .arg(path));
        p.downloaded();
        co_return;
    }
    const QByteArray bytes = *fetched;
    if (!co_await sync_files::replaceIfHash(local, bytes, kept)) throw d::changedDuringSync(path);
    co_await afterReplacing(path);
    ctx_->log(bilingual(QStringLiteral("↓ %1 (conflict: downloaded remote version)"),
                        QStringLiteral("↓ %1 (冲突：已下载远端版本)"))
                  .arg(path));
    if (!entry.entry.hash) {
        auto stat = [local] { return sync_files::entryOf(local); };
        if (std::optional<Idx> now = co_await sync_files::run(std::move(stat))) entry.entry = *now;
    }
    p.downloaded();
}

struct SyncApply::StagedBaseNotes {
    struct Note {
        QString path;
        std::optional<QString> hash;  // the agreed version it was seen to for
        std::optional<QPair<qint64, qint64>> source;  // of a copy that needs no write
        QString tmp;  // the copy written for it, when it needs one
        tessik::detail_sync_apply::FileStamp from;  // the note's stamp when it was copied
    };
    QList<Note> notes;  // in the result's order
};

namespace tessik::detail_sync_apply {

struct BaseNote {
    QString path;
    bool deleted = false;
    std::optional<QString> hash;
    std::optional<QPair<qint64, qint64>> scannedSource;  // size and ms of the file as scanned, when the apply left it
};

struct BaseWrite {
    QString path;
    QString baseName;
    QByteArray bytes;
    std::optional<FileStamp> from;  // the local file's stamp when the bytes surely are that file's
};

using Source = QPair<qint64, qint64>;
using Sources = QHash<QString, Source>;

Source sourceOf(const FileStamp& s) { return qMakePair(s.size, s.sec * 1000 + s.nsec / 1000000); }

// The folders one look at base copies works in, each opened once.
struct BaseFolders {
    QString vault;
    QString base;
    OpenFolder vaultFolder{vault};
    OpenFolder baseFolder{base};
};

// What one note's base copy needs, for a worker: nothing (the copy's source
// is given back), a removal, or a write (added to `writes`). `kept` holds the
// sources of the copies made while the base folder is still as left then.
std::optional<Source> lookAtBaseNote(const BaseNote& note, const BaseFolders& at, const Sources* kept,
                                     QList<BaseWrite>& writes) {
    const QString baseName = sync_paths::fileNameOf(note.path);
    try {
        if (note.hash && kept && note.scannedSource && !note.deleted) {
            auto it = kept->constFind(baseName);
            if (it != kept->constEnd() && *it == *note.scannedSource) return *it;
        }
        const QString basePath = at.base + QLatin1Char('/') + baseName;
        const QString local = at.vault + QLatin1Char('/') + note.path;
        if (note.deleted) {
            sync_files::removeFile(basePath);
            return std::nullopt;
        }
        // A base copy that already holds the agreed version stays: a
        // round rewrote (and synced) every note of the vault otherwise.
        // A copy carries the size and time of the file it was made from,
        // so an unchanged note costs two stats, not a read.
        const std::optional<FileStamp> localStamp = at.vaultFolder.stampOf(note.path);
        if (note.hash) {
            const std::optional<FileStamp> baseStamp = at.baseFolder.stampOf(baseName);
            if (baseStamp && localStamp && *baseStamp == *localStamp) return sourceOf(*localStamp);
            if (baseStamp && sync_files::sha256Of(basePath) == *note.hash) {
                if (localStamp && sync_files::sha256Of(local) == *note.hash && stampOf(local) == localStamp) {
                    setModified(basePath, *localStamp);
                    return sourceOf(*localStamp);
                }
                return std::nullopt;
            }
        }
        if (!localStamp) return std::nullopt;
        BaseWrite w{basePath, baseName, sync_files::readAll(local), std::nullopt};
        // Only the agreed version may stand as the ancestor: a note saved
        // again since the round saw it would pass its new blocks off as
        // agreed, and a later merge would drop them for the remote's. The
        // copy it had stays, and no longer matches the record, so the next
        // merge of the note has no ancestor: every block that differs is
        // kept as a conflict, and nothing is lost.
        if (note.hash && hashOf(w.bytes) != *note.hash) return std::nullopt;
        if (stampOf(local) == localStamp && qint64(w.bytes.size()) == localStamp->size) w.from = localStamp;
        writes << std::move(w);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Sync] base copy of" << note.path << "not saved:" << e.what();
    }
    return std::nullopt;
}

// A note document of a result with what its base copy needs to know.
BaseNote baseNoteOf(const QString& path, const MergeEntry& m, const IdxMap& scanned) {
    BaseNote n;
    n.path = path;
    n.deleted = m.action == MergeAction::delete_;
    n.hash = m.entry.hash;
    const Idx* seen = scanned.find(path);
    if (seen && seen->isLive() && (m.action == MergeAction::noop || m.action == MergeAction::upload)) {
        n.scannedSource = qMakePair(seen->size, seen->ts);
    }
    return n;
}

// A note the apply leaves alone: its copy can be made before the apply ends.
bool leftByApply(const BaseNote& n) { return n.scannedSource && n.hash && !n.deleted; }

}  // namespace tessik::detail_sync_apply

QCoro::Task<std::shared_ptr<SyncApply::StagedBaseNotes>> SyncApply::stageBaseNotes(const MergeResult& result,
                                                                                   const IdxMap& scanned) {
    namespace d = tessik::detail_sync_apply;
    // Taken before the first wait: the apply changes the result meanwhile.
    QList<d::BaseNote> notes;
    notes.reserve(result.size());
    for (const auto& [path, m] : result) {
        if (!d::isNoteDocument(path)) continue;
        d::BaseNote n = d::baseNoteOf(path, m, scanned);
        if (d::leftByApply(n)) notes << std::move(n);
    }
    auto look = [notes, folder = baseNotesFolder(), vault = ctx_->vaultDir, kept = keptCopies_]() {
        auto out = std::make_shared<StagedBaseNotes>();
        out->notes.reserve(notes.size());
        const d::BaseFolders at{vault, folder};
        // Only this object writes the folder, so while it is the version it
        // left, each copy is still what was made or seen then.
        const bool folderAsLeft = kept && kept->folder && sync_files::folderVersionOf(folder) == kept->folder;
        QList<d::BaseWrite> writes;
        AtomicWriter writer;
        for (const d::BaseNote& note : notes) {
            StagedBaseNotes::Note staged{note.path, note.hash, std::nullopt, QString(), {}};
            staged.source = d::lookAtBaseNote(note, at, folderAsLeft ? &kept->sources : nullptr, writes);
            if (!writes.isEmpty()) {
                d::BaseWrite w = writes.takeLast();
                // A note read while it changed is left to the look after the apply.
                if (!w.from) continue;
                try {
                    // Written and synced here, beside the apply; renamed into
                    // place only after it.
                    staged.tmp = writer.stage(w.path, w.bytes).result();
                    staged.from = *w.from;
                } catch (const std::exception& e) {
                    qDebug().noquote() << "[Sync] base copy" << w.path << "not staged:" << e.what();
                    continue;
                }
            }
            out->notes << std::move(staged);
        }
        return out;
    };
    std::shared_ptr<StagedBaseNotes> staged;
    try {
        staged = co_await sync_files::run(std::move(look));
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Sync] base copies not staged:" << e.what();
    }
    co_return staged;
}

void SyncApply::discardBaseNotes(const std::shared_ptr<StagedBaseNotes>& staged) {
    if (!staged) return;
    for (const StagedBaseNotes::Note& n : std::as_const(staged->notes)) {
        if (!n.tmp.isEmpty()) AtomicWriter::discard(n.tmp);
    }
}

QCoro::Task<void> SyncApply::saveBaseNotes(const MergeResult& result, const IdxMap& scanned,
                                           std::shared_ptr<StagedBaseNotes> staged) {
    namespace d = tessik::detail_sync_apply;
    // The notes seen to while the apply ran count as long as the apply left
    // them as they were then; the others are looked at now. Both lists follow
    // the result's order, so they are walked side by side.
    QList<d::BaseNote> notes;
    notes.reserve(staged ? 8 : result.size());
    QList<bool> covered(staged ? staged->notes.size() : 0, false);
    qsizetype next = 0;
    const qsizetype stagedCount = covered.size();
    for (const auto& [path, m] : result) {
        if (!d::isNoteDocument(path)) continue;
        while (next < stagedCount && staged->notes[next].path != path && !result.contains(staged->notes[next].path)) {
            ++next;
        }
        if (next < stagedCount && staged->notes[next].path == path) {
            const StagedBaseNotes::Note& s = staged->notes[next];
            const bool left = (m.action == MergeAction::noop || m.action == MergeAction::upload) && m.entry.hash &&
                              m.entry.hash == s.hash;
            covered[next++] = left;
            if (left) continue;
        }
        notes << d::baseNoteOf(path, m, scanned);
    }
    struct Commit {
        QString path;
        QString baseName;
        QString tmp;
        d::FileStamp from;
    };
    struct Looked {
        QList<d::BaseWrite> writes;
        QList<Commit> commits;
        d::Sources sources;
    };
    // One trip to the worker for the whole vault; only new versions are written.
    auto look = [notes, staged, covered, folder = baseNotesFolder(), vault = ctx_->vaultDir, kept = keptCopies_]() {
        Looked out;
        const d::BaseFolders at{vault, folder};
        out.sources.reserve(staged ? staged->notes.size() : notes.size());
        for (qsizetype i = 0; i < covered.size(); ++i) {
            const StagedBaseNotes::Note& s = staged->notes[i];
            if (!covered[i]) {
                if (!s.tmp.isEmpty()) AtomicWriter::discard(s.tmp);
                continue;
            }
            const QString baseName = sync_paths::fileNameOf(s.path);
            if (s.tmp.isEmpty()) {
                if (s.source) out.sources.insert(baseName, *s.source);
                continue;
            }
            // A staged copy holds the agreed version (its hash was checked),
            // stamped as the file it was read from, also when the note has
            // been saved again since.
            out.commits << Commit{at.base + QLatin1Char('/') + baseName, baseName, s.tmp, s.from};
        }
        // Only this object writes the folder, so while it is the version it
        // left, each copy is still what was made or seen then.
        const bool folderAsLeft = kept && kept->folder && sync_files::folderVersionOf(folder) == kept->folder;
        auto lookAt = [&](const QList<d::BaseNote>& list) {
            for (const d::BaseNote& note : list) {
                const std::optional<d::Source> source =
                    d::lookAtBaseNote(note, at, folderAsLeft ? &kept->sources : nullptr, out.writes);
                if (source) out.sources.insert(sync_paths::fileNameOf(note.path), *source);
            }
        };
        lookAt(notes);
        return out;
    };
    keptCopies_.reset();
    Looked looked;
    try {
        looked = co_await sync_files::run(std::move(look));
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Sync] base copies not saved:" << e.what();
        co_return;
    }
    struct Stamp {
        QString path;
        QString baseName;
        d::FileStamp from;
    };
    QList<Stamp> written;
    AtomicWriter writer;
    for (const Commit& c : std::as_const(looked.commits)) {
        try {
            // Synced when staged; the folder is not, as below.
            co_await writer.commitUnsynced(c.path, c.tmp);
            written << Stamp{c.path, c.baseName, c.from};
        } catch (const std::exception& e) {
            qDebug().noquote() << "[Sync] base copy" << c.path << "not saved:" << e.what();
        }
    }
    for (d::BaseWrite& w : looked.writes) {
        try {
            // The copy's bytes are synced before it replaces the old one, the
            // folder is not: a power cut may bring back the older copy, whose
            // stamp no longer matches its note, so the next round looks at it
            // again; as the ancestor of a block merge it can only make more
            // blocks count as changed on both sides, each kept as a conflict.
            co_await sync_files::writeFileUnsyncedFolder(w.path, w.bytes);
            w.bytes.clear();
            if (w.from) written << Stamp{w.path, w.baseName, *w.from};
        } catch (const std::exception& e) {
            qDebug().noquote() << "[Sync] base copy" << w.path << "not saved:" << e.what();
        }
    }
    auto stamp = [written = std::move(written), sources = std::move(looked.sources),
                  folder = baseNotesFolder()]() mutable {
        for (const Stamp& w : written) {
            if (d::setModified(w.path, w.from)) sources.insert(w.baseName, d::sourceOf(w.from));
        }
        auto kept = std::make_shared<KeptCopies>();
        kept->folder = sync_files::folderVersionOf(folder);
        kept->sources = std::move(sources);
        return std::shared_ptr<const KeptCopies>(std::move(kept));
    };
    try {
        keptCopies_ = co_await sync_files::run(std::move(stamp));
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Sync] base copy times not set:" << e.what();
    }
}
