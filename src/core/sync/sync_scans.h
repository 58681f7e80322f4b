#pragma once
// The local side of a vault as a sync index, and the remote side rebuilt from
// folder listings when the remote index is missing or unusable; the filter of
// files that never sync and the tombstones of local deletions.
#include "core/sync/sync_engine_context.h"
#include "core/sync/sync_index.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <memory>
#include <optional>

// Which files of a vault never sync, by their path inside the vault.
struct SyncFilter {
    bool syncReminders = false;
    bool hasEncryptedIndex = false;

    static constexpr const char* kBackupFolder = "tessiknotesBackups";

    // `relative` is "/"-separated, relative to the vault folder.
    bool skipRelative(const QString& relative) const;

    // The rules over a folder's path, worked out once for all of its files
    // ("" is the vault folder itself).
    struct FolderVerdict {
        bool skipsAll = false;
        bool inReminders = false;
        bool inAttachments = false;
    };
    FolderVerdict folderVerdict(QStringView folder) const;
    // skipRelative of the file `name` directly in the folder judged.
    bool skipName(const FolderVerdict& folder, QStringView name) const;
    // Whether a whole folder (relative path) holds only files that never
    // sync or are reserved, so a scan need not enter it.
    bool skipsFolder(const QString& relative) const;

    bool operator==(const SyncFilter&) const = default;
};

// What a scan read of each folder, for the next scan: a folder whose entries
// have not changed since is gone through as listed, without reading it again.
struct FolderListings {
    struct Folder;
    SyncFilter filter;  // the rules the listed names were sorted under
    QHash<QString, std::shared_ptr<const Folder>> folders;
    int reused = 0;  // folders the last scan went through as listed
};

// The bytes of the files a scan read to hash them, by path: an upload of one
// sends what was hashed without reading the file again. Only small files are
// kept, up to a total.
struct ScannedBytes {
    static constexpr qint64 kFileLimit = 1 << 20;
    static constexpr qint64 kTotalLimit = 8 << 20;
    QHash<QString, QByteArray> files;
    qint64 total = 0;
};

class SyncScans {
public:
    explicit SyncScans(std::shared_ptr<const SyncEngineContext> ctx);

    SyncFilter filter() const { return {ctx_->syncReminders, ctx_->hasEncryptedIndex}; }
    // An absolute path inside the vault folder.
    bool skipPath(const QString& absolutePath) const;

    // Every plain file that syncs, with size, time and hash; a file whose size
    // and time equal its entry in `previous` keeps that entry's hash unread.
    // Fails with the first file-system error.
    QCoro::Task<IdxMap> scanLocalAsIndex(std::optional<IdxMap> previous = std::nullopt) const;
    // The local entries, then a tombstone (now) for every live base path the
    // local scan lacks. Base paths that are reserved, or that the filter now
    // leaves out (the file is still there, it just stopped syncing), get none.
    IdxMap injectLocalDeletionsAsTombstones(const IdxMap& base, const IdxMap& local) const;

    // "notes" and "resources" from the backend's listings, at most five levels
    // deep; entries carry the scan's time, size 0 and no hash.
    QCoro::Task<IdxMap> scanRemoteForFiles() const;
    QCoro::Task<void> scanRemoteSubdirRecursive(IdxMap& entries, QString folder, qint64 ts, int depth = 0) const;

    // The scan of a folder on the calling thread (the worker of the scan, and
    // the benchmark); the bytes it hashed go into `read` when given. With
    // `listings`, the folders listed there by an earlier scan are gone through
    // as listed while unchanged, and `listings` becomes this scan's.
    static IdxMap scanFolderBlocking(const QString& root, const SyncFilter& filter,
                                     const std::optional<IdxMap>& previous, ScannedBytes* read = nullptr,
                                     FolderListings* listings = nullptr);

private:
    std::shared_ptr<const SyncEngineContext> ctx_;
};
