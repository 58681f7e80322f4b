#include "core/sync/sync_scans.h"

#include "core/repair/repair_service.h"

#include "core/sync/sync_files.h"
#include "foundation/io/process_pools.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QVarLengthArray>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <vector>

namespace tessik::detail_sync_scans {

// The names with their lengths known up front: each scanned file is
// compared with all of them, and most differ in length.
template <size_t N>
bool isOneOf(QStringView s, const QLatin1String (&names)[N]) {
    for (const QLatin1String& n : names) {
        if (s.size() == n.size() && s == n) return true;
    }
    return false;
}

bool isSkippedSegment(QStringView s) {
    static constexpr QLatin1String kNames[] = {
        QLatin1String("draft"), QLatin1String("derived"),   QLatin1String("thumbnails"), QLatin1String("logs"),
        QLatin1String("temp"),  QLatin1String("conflicts"), QLatin1String("history"),    QLatin1String("chat")};
    return isOneOf(s, kNames);
}

bool isSkippedName(QStringView name) {
    static constexpr QLatin1String kNames[] = {
        QLatin1String("vault_meta.enc"),         QLatin1String("last_opened_note.txt"),
        QLatin1String("pin_order.json"),         QLatin1String("tag_inference_cache.json"),
        QLatin1String("tag_suggestions.json"),   QLatin1String("tag_usage.json"),
        QLatin1String("tag_domains.json"),       QLatin1String("derived_index.json"),
        QLatin1String("derived_index.enc.json"), QLatin1String("mk.json"),
        QLatin1String("index.json.enc"),         QLatin1String("index.json"),
        QLatin1String(".reminder_history.json"), QLatin1String("resource_registry_v1.json")};
    return isOneOf(name, kNames);
}

// The folder rules (1, 6, 9, 11) over the folder segments of a path, and
// rule 6 and the "reminders/corrupted" rule over a trailing name too.
using Segments = QVarLengthArray<QStringView, 16>;

// The path's "/"-separated segments, empty ones kept, as split would give
// them but without a list on the heap: each scanned file passes here.
Segments segmentsOf(QStringView path) {
    Segments out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype slash = path.indexOf(QLatin1Char('/'), from);
        out.append(path.mid(from, (slash < 0 ? path.size() : slash) - from));
        if (slash < 0) return out;
        from = slash + 1;
    }
}

bool folderRulesSkip(const Segments& segments, qsizetype folderCount, bool syncReminders) {
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QStringView s = segments[i];
        if (isSkippedSegment(s)) return true;
        if (i >= folderCount) continue;
        if (s == QLatin1String(SyncFilter::kBackupFolder) || s == QLatin1String(".keyguard")) return true;
        if (s == QLatin1String("reminders")) {
            if (!syncReminders) return true;
            if (i + 1 < segments.size() && segments[i + 1] == QLatin1String("corrupted")) return true;
        }
    }
    return false;
}

bool plainName(QStringView name) {
    for (const QChar c : name) {
        if (c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
    }
    return true;
}

IoError scanError(const QString& path, int err) {
    return IoError(QStringLiteral("Sync scan cannot read %1: %2").arg(path, systemErrorText(err)),
                   QStringLiteral("同步扫描无法读取 %1：%2").arg(path, systemErrorText(err)),
                   QStringLiteral("sync_scan"));
}

// Appends a file name read from the disk to `rel`; false when the name
// cannot be an index key as it is. Most names are plain ASCII and go in
// without a decoded copy of their own.
bool appendName(QString& rel, const char* raw) {
    const char* p = raw;
    for (; *p; ++p) {
        const auto u = static_cast<unsigned char>(*p);
        if (u >= 0x80) break;
        if (u < 0x20 || u == 0x7f || u == '\\') return false;
    }
    if (!*p) {
        rel.append(QLatin1String(raw, p - raw));
        return true;
    }
    const QString name = QFile::decodeName(raw);
    if (!plainName(name)) return false;
    rel.append(name);
    return true;
}

// A folder's entry as read: its name's place in the folder's name buffer,
// and whether it may be a file to keep (then it is stat'ed).
struct ListedEntry {
    size_t name = 0;
    unsigned char type = DT_UNKNOWN;
    bool wanted = false;
};

struct StatOf {
    int err = 0;
    struct stat st {};
};

// What changes whenever a name is added to, removed from or renamed in a
// folder (its change time cannot be set by anyone).
struct FolderStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    nlink_t nlink = 0;
    timespec mtime{};
    timespec ctime{};

    static FolderStamp of(const struct stat& st) {
        return {st.st_dev, st.st_ino, st.st_size, st.st_nlink, st.st_mtim, st.st_ctim};
    }
    bool operator==(const FolderStamp& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && nlink == o.nlink && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// A change made while a folder was read may carry the change time it had
// before (the kernel's clock for it moves in ticks): a listing is kept only
// when the folder last changed well before its read began.
bool settledBefore(const timespec& changed, const timespec& readStart) {
    return changed.tv_sec + 1 < readStart.tv_sec ||
           (changed.tv_sec + 1 == readStart.tv_sec && changed.tv_nsec < readStart.tv_nsec);
}

// File systems on which a folder's change time moves with every change of
// its names, to the nanosecond; elsewhere (network and user-space mounts
// among them) every folder is read each time.
bool listingsHoldOn(int fd) {
#ifdef __linux__
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
        return true;
    default:
        return false;
    }
#else
    (void)fd;
    return false;
#endif
}

}  // namespace tessik::detail_sync_scans

struct FolderListings::Folder {
    tessik::detail_sync_scans::FolderStamp stamp;
    std::vector<tessik::detail_sync_scans::ListedEntry> entries;
    std::vector<char> names;
};

namespace tessik::detail_sync_scans {

struct Walk {
    const SyncFilter& filter;
    const std::optional<IdxMap>& previous;
    QString root;
    IdxMap out;
    // Where the previous index is expected to go on: a folder nobody touched
    // lists its files in the order the previous scan recorded them.
    int cursor = 0;
    ScannedBytes* read = nullptr;
    // The earlier scan's listings, and this scan's (none when the file
    // system's folder times cannot be relied on).
    QHash<QString, std::shared_ptr<const FolderListings::Folder>> listedBefore{};
    FolderListings* listings = nullptr;
    dev_t rootDev = 0;

    // The bytes of a file to hash that `read` has room for, when it still
    // holds exactly the size its stat gave: the entry, its hash and the bytes
    // then describe one version. Else (and when it cannot be read) nothing,
    // and the file is hashed as it streams by.
    std::optional<QByteArray> keptBytesOf(const QString& path, qint64 size) const {
        if (!read || size > ScannedBytes::kFileLimit || read->total + size > ScannedBytes::kTotalLimit) return std::nullopt;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
        QByteArray bytes = f.read(size + 1);
        if (bytes.size() != size || f.error() != QFileDevice::NoError) return std::nullopt;
        return bytes;
    }

    // The previous entry of `rel`, and its key to share; the next one in
    // order is tried before a look-up.
    const std::pair<QString, Idx>* previousOf(const QString& rel) {
        if (!previous) return nullptr;
        if (cursor < previous->size()) {
            const std::pair<QString, Idx>& next = previous->at(cursor);
            if (next.first == rel) {
                ++cursor;
                return &next;
            }
        }
        const int at = previous->indexOf(rel);
        if (at < 0) return nullptr;
        cursor = at + 1;
        return &previous->at(at);
    }

    static void statRange(int dirFd, const std::vector<ListedEntry>& entries, std::vector<StatOf>& stats,
                          const std::vector<char>& names, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const ListedEntry& en = entries[i];
            if (en.wanted && ::fstatat(dirFd, names.data() + en.name, &stats[i].st, AT_SYMLINK_NOFOLLOW) != 0) {
                stats[i].err = errno;
            }
        }
    }

    // Nearly all of a quiet scan is the kernel's look-up of each file for its
    // stat: a large folder's are shared out over the helper workers.
    static void statAll(int dirFd, const std::vector<ListedEntry>& entries, std::vector<StatOf>& stats,
                        const std::vector<char>& names) {
        constexpr size_t kPerPart = 128;
        const size_t n = entries.size();
        if (n < 2 * kPerPart) {
            statRange(dirFd, entries, stats, names, 0, n);
            return;
        }
        const size_t parts = n >= 3 * kPerPart ? 3 : 2;
        const size_t first = n / parts;
        const size_t second = parts == 3 ? 2 * n / parts : n;
        runAlongside([&] { statRange(dirFd, entries, stats, names, 0, first); },
                     [&] {
                         if (parts == 2) {
                             statRange(dirFd, entries, stats, names, first, n);
                             return;
                         }
                         runAlongside([&] { statRange(dirFd, entries, stats, names, first, second); },
                                      [&] { statRange(dirFd, entries, stats, names, second, n); });
                     });
    }

    // The path of `raw` in the folder, built in `rel`; false when the name
    // cannot be an index key as it is (such a file stays local).
    static bool relativeOf(QString& rel, const QString& relative, qsizetype prefix, const char* raw) {
        rel.truncate(0);
        if (prefix) {
            rel.append(relative);
            rel.append(QLatin1Char('/'));
        }
        return appendName(rel, raw);
    }

    void folder(int dirFd, const QString& relative) {
        DIR* dir = ::fdopendir(dirFd);
        if (!dir) {
            const int err = errno;
            ::close(dirFd);
            throw scanError(root + QLatin1Char('/') + relative, err);
        }
        struct Closer {
            DIR* d;
            ~Closer() { ::closedir(d); }
        } closer{dir};
        // What the filter says of the folder's path holds for every file in it.
        const SyncFilter::FolderVerdict verdict = filter.folderVerdict(relative);
        const qsizetype prefix = relative.isEmpty() ? 0 : relative.size() + 1;
        // Built in one buffer kept across names; a key of its own is made
        // only for a path the previous index does not hold.
        QString rel;
        rel.reserve(prefix + 64);
        auto skippedFile = [&] {
            return filter.skipName(verdict, QStringView(rel).mid(prefix)) || (prefix == 0 && sync_paths::isReserved(rel));
        };
        // The folder is read whole first, so that its files' stats can be
        // taken side by side; it is then gone through in the order read.
        // Unchanged since the last scan listed it, it is not read again.
        std::shared_ptr<const FolderListings::Folder> listing = listedAsBefore(dirFd, relative);
        if (listing) {
            ++listings->reused;
            listings->folders.insert(relative, listing);
        } else {
            listing = readFolder(dir, relative, prefix, rel, skippedFile);
        }
        const std::vector<ListedEntry>& entries = listing->entries;
        const std::vector<char>& names = listing->names;
        std::vector<StatOf> stats(entries.size());
        statAll(::dirfd(dir), entries, stats, names);
        for (size_t i = 0; i < entries.size(); ++i) {
            const ListedEntry& en = entries[i];
            const StatOf& stat = stats[i];
            const char* raw = names.data() + en.name;
            relativeOf(rel, relative, prefix, raw);
            unsigned char type = en.type;
            if (type == DT_UNKNOWN) {
                if (stat.err != 0) throw scanError(root + QLatin1Char('/') + rel, stat.err);
                type = S_ISDIR(stat.st.st_mode) ? DT_DIR : S_ISREG(stat.st.st_mode) ? DT_REG : DT_LNK;
                if (type == DT_REG && skippedFile()) continue;
            }
            if (type == DT_DIR) {
                if (filter.skipsFolder(rel)) continue;
                const int child = ::openat(::dirfd(dir), raw, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child < 0) throw scanError(root + QLatin1Char('/') + rel, errno);
                folder(child, QString(rel));
                continue;
            }
            if (type != DT_REG) continue;
            if (stat.err != 0) throw scanError(root + QLatin1Char('/') + rel, stat.err);
            if (!S_ISREG(stat.st.st_mode)) continue;
            Idx idx;
            idx.ts = qint64(stat.st.st_mtim.tv_sec) * 1000 + stat.st.st_mtim.tv_nsec / 1000000;
            idx.size = stat.st.st_size;
            const std::pair<QString, Idx>* known = previousOf(rel);
            const Idx* before = known ? &known->second : nullptr;
            if (before && before->hash && before->ts == idx.ts && before->size == idx.size) {
                idx.hash = before->hash;
            } else if (std::optional<QByteArray> bytes = keptBytesOf(root + QLatin1Char('/') + rel, idx.size)) {
                idx.hash = QString::fromLatin1(QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256).toHex());
                read->total += bytes->size();
                read->files.insert(QString(rel.constData(), rel.size()), std::move(*bytes));
            } else {
                idx.hash = sync_files::sha256Of(root + QLatin1Char('/') + rel);
            }
            out.insert(known ? known->first : QString(rel.constData(), rel.size()), std::move(idx));
        }
    }

    // The listing an earlier scan made of the folder open at `dirFd`, while
    // its names are as they were then.
    std::shared_ptr<const FolderListings::Folder> listedAsBefore(int dirFd, const QString& relative) const {
        if (!listings) return nullptr;
        const auto it = listedBefore.constFind(relative);
        if (it == listedBefore.constEnd()) return nullptr;
        struct stat st {};
        if (::fstat(dirFd, &st) != 0 || !(FolderStamp::of(st) == (*it)->stamp)) return nullptr;
        return *it;
    }

    // The folder's names read, the ones that cannot sync left out; kept for
    // the next scan when the folder had settled before the read.
    template <typename Skipped>
    std::shared_ptr<const FolderListings::Folder> readFolder(DIR* dir, const QString& relative, qsizetype prefix,
                                                             QString& rel, const Skipped& skippedFile) {
        auto out = std::make_shared<FolderListings::Folder>();
        bool keep = false;
        if (listings) {
            // The clock first: a change after it cannot carry an earlier time.
            timespec readStart{};
            struct stat st {};
            keep = ::clock_gettime(CLOCK_REALTIME, &readStart) == 0 && ::fstat(::dirfd(dir), &st) == 0 &&
                   st.st_dev == rootDev && settledBefore(st.st_ctim, readStart) &&
                   settledBefore(st.st_mtim, readStart);
            out->stamp = FolderStamp::of(st);
        }
        std::vector<ListedEntry>& entries = out->entries;
        std::vector<char>& names = out->names;
        for (;;) {
            errno = 0;
            struct dirent* e = ::readdir(dir);
            if (!e) {
                if (errno != 0) throw scanError(root + QLatin1Char('/') + relative, errno);
                break;
            }
            const char* raw = e->d_name;
            if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0))) continue;
            if (!relativeOf(rel, relative, prefix, raw)) continue;
            ListedEntry en;
            en.type = e->d_type;
            if (en.type == DT_REG) {
                if (skippedFile()) continue;
                en.wanted = true;
            } else if (en.type == DT_UNKNOWN) {
                en.wanted = true;
            } else if (en.type != DT_DIR) {
                continue;
            }
            en.name = names.size();
            names.insert(names.end(), raw, raw + std::strlen(raw) + 1);
            entries.push_back(en);
        }
        if (keep) listings->folders.insert(relative, out);
        return out;
    }
};

// The note a path of the notes folder belongs to: its document or legacy
// text, or one of its attachments; empty for anything else.
QString noteIdOfPath(const QString& path) {
    static const QLatin1String attachments("notes/attachments/");
    if (path.startsWith(attachments)) {
        const QString rest = path.mid(attachments.size());
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        return slash > 0 ? rest.left(slash) : QString();
    }
    return path.count(QLatin1Char('/')) == 1 ? sync_paths::noteIdOf(path) : QString();
}

}  // namespace tessik::detail_sync_scans

SyncFilter::FolderVerdict SyncFilter::folderVerdict(QStringView folder) const {
    namespace d = tessik::detail_sync_scans;
    FolderVerdict out;
    if (folder.isEmpty()) return out;
    const d::Segments segments = d::segmentsOf(folder);
    out.skipsAll = d::folderRulesSkip(segments, segments.size(), syncReminders);
    out.inReminders = segments.last() == QLatin1String("reminders");
    out.inAttachments = folder == QLatin1String("notes/attachments") ||
                        folder.startsWith(QLatin1String("notes/attachments/"));
    return out;
}

bool SyncFilter::skipName(const FolderVerdict& folder, QStringView name) const {
    namespace d = tessik::detail_sync_scans;
    if (folder.skipsAll || d::isSkippedSegment(name)) return true;
    if (folder.inReminders && name == QLatin1String("corrupted")) return true;
    if (name.startsWith(QLatin1Char('.'))) return true;
    if (name.endsWith(QLatin1String(".tmp")) || name.endsWith(QLatin1String(".part"))) return true;
    if (name.contains(QLatin1String(".enc.bak.")) || name.contains(QLatin1String(".__tmp__"))) return true;
    if (name.endsWith(QLatin1String(".before_conflict_resolve"))) return true;
    // The names of the vault's own files mean nothing in an attachment
    // folder: an attachment may well be called "readme.md" or "index.json".
    if (folder.inAttachments) return false;
    if (hasEncryptedIndex && name.endsWith(QLatin1String(".md.enc"))) return true;
    return d::isSkippedName(name);
}

bool SyncFilter::skipRelative(const QString& relative) const {
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    const QStringView all(relative);
    if (slash < 0) return skipName(FolderVerdict{}, all);
    return skipName(folderVerdict(all.first(slash)), all.mid(slash + 1));
}

bool SyncFilter::skipsFolder(const QString& relative) const {
    if (relative == QLatin1String(".sync") || relative == QLatin1String(".keyguard")) return true;
    const auto segments = tessik::detail_sync_scans::segmentsOf(relative);
    // Every segment is a folder here; "reminders" followed by "corrupted" as
    // the last one is caught once the scan enters it.
    return tessik::detail_sync_scans::folderRulesSkip(segments, segments.size(), syncReminders);
}

SyncScans::SyncScans(std::shared_ptr<const SyncEngineContext> ctx) : ctx_(std::move(ctx)) {}

bool SyncScans::skipPath(const QString& absolutePath) const {
    const QString root = ctx_->vaultDir;
    QString rel = QDir::cleanPath(absolutePath);
    if (rel.startsWith(root + QLatin1Char('/'))) rel = rel.mid(root.size() + 1);
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return filter().skipRelative(rel);
}

IdxMap SyncScans::scanFolderBlocking(const QString& root, const SyncFilter& filter,
                                     const std::optional<IdxMap>& previous, ScannedBytes* read,
                                     FolderListings* listings) {
    namespace d = tessik::detail_sync_scans;
    const int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw d::scanError(root, errno);
    d::Walk walk{filter, previous, root, {}};
    walk.read = read;
    if (previous) walk.out.reserve(previous->size());
    struct stat rootSt {};
    if (listings && d::listingsHoldOn(fd) && ::fstat(fd, &rootSt) == 0) {
        if (listings->filter == filter) walk.listedBefore = std::move(listings->folders);
        listings->filter = filter;
        listings->folders.clear();
        listings->reused = 0;
        walk.listings = listings;
        walk.rootDev = rootSt.st_dev;
    } else if (listings) {
        *listings = FolderListings{filter, {}, 0};
    }
    walk.folder(fd, QString());
    return std::move(walk.out);
}

QCoro::Task<IdxMap> SyncScans::scanLocalAsIndex(std::optional<IdxMap> previous) const {
    auto scan = [root = ctx_->vaultDir, filter = filter(), previous = std::move(previous)] {
        return scanFolderBlocking(root, filter, previous);
    };
    IdxMap out = co_await sync_files::run(std::move(scan));
    co_return out;
}

IdxMap SyncScans::injectLocalDeletionsAsTombstones(const IdxMap& base, const IdxMap& local) const {
    // Every base path is still here (the usual round): nothing to add.
    if (base.sameKeysAs(local)) return local;
    IdxMap out = local;
    const qint64 now = ctx_->nowMs();
    const SyncFilter f = filter();
    std::optional<QSet<QString>> quarantined;
    for (const auto& [path, idx] : base) {
        if (!idx.isLive() || local.contains(path)) continue;
        if (path.startsWith(QLatin1String(".sync/")) || path == QLatin1String("vault.meta.json") ||
            path == QLatin1String("mk.json")) {
            continue;
        }
        if (f.skipRelative(path)) continue;
        if (path.startsWith(QLatin1String("notes/"))) {
            // A note the integrity check moved to quarantine is not deleted:
            // the other devices keep their copies, and a newer one comes back.
            if (!quarantined) quarantined = RepairService::quarantinedNoteIds(ctx_->vaultDir);
            const QString id = tessik::detail_sync_scans::noteIdOfPath(path);
            if (!id.isEmpty() && quarantined->contains(id)) {
                out.insert(path, idx);
                continue;
            }
        }
        out.insert(path, Idx::tombstone(now));
    }
    return out;
}

QCoro::Task<IdxMap> SyncScans::scanRemoteForFiles() const {
    IdxMap entries;
    const qint64 ts = ctx_->nowMs();
    co_await scanRemoteSubdirRecursive(entries, QStringLiteral("notes"), ts, 0);
    co_await scanRemoteSubdirRecursive(entries, QStringLiteral("resources"), ts, 0);
    if (!entries.isEmpty()) {
        ctx_->log(bilingual(QStringLiteral("[Sync] Directory scan found %1 files (index.json missing or incompatible)"),
                            QStringLiteral("[Sync] 目录扫描发现 %1 个文件（index.json 缺失或格式不兼容）"))
                      .arg(entries.size()));
    }
    co_return entries;
}

QCoro::Task<void> SyncScans::scanRemoteSubdirRecursive(IdxMap& entries, QString folder, qint64 ts, int depth) const {
    if (depth >= 5) co_return;
    QStringList names;
    try {
        names = co_await ctx_->client->listRemoteFiles(ctx_->vaultId, folder);
    } catch (const std::exception& e) {
        ctx_->log(bilingual(QStringLiteral("[Sync] Scan remote %1/ failed: %2"),
                            QStringLiteral("[Sync] 扫描远端 %1/ 失败: %2"))
                      .arg(folder, failureMessage(e)));
        co_return;
    }
    for (const QString& name : names) {
        if (name.startsWith(QLatin1Char('.')) || name.trimmed().isEmpty()) continue;
        const bool isFolder = name.endsWith(QLatin1Char('/'));
        const QString plain = isFolder ? name.chopped(1) : name;
        const QString path = folder + QLatin1Char('/') + plain;
        // A listing is outside input: a name must stay one segment inside the vault.
        if (plain.contains(QLatin1Char('/')) || !sync_paths::isSafeRelative(path)) {
            ctx_->log(QStringLiteral("[Sync] Remote listing name dropped, it leaves the vault: %1").arg(path.left(200)));
            continue;
        }
        if (isFolder) {
            co_await scanRemoteSubdirRecursive(entries, path, ts, depth + 1);
        } else {
            entries.insert(path, Idx{ts, 0, std::nullopt, false});
        }
    }
}
