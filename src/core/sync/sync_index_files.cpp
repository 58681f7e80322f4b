#include "core/sync/sync_index_files.h"

#include "core/sync/sync_files.h"
#include "foundation/io/atomic_file.h"
#include "foundation/io/process_pools.h"
#include "utils/bilingual.h"
#include "utils/thread_hand_over.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>

#include <algorithm>
#include <memory>
#include <utility>

namespace tessik::detail_sync_index_files {

std::optional<Json> readJsonFile(const QString& path) {
    QFile f(path);
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return std::nullopt;
    return json::parse(f.readAll());
}

bool anyNote(const IdxMap& entries) {
    for (const auto& item : entries) {
        if (sync_paths::isNoteFile(item.first)) return true;
    }
    return false;
}

bool anyAttachment(const IdxMap& entries) {
    for (const auto& item : entries) {
        if (sync_paths::isAttachment(item.first)) return true;
    }
    return false;
}

// A listing of the remote folder; its failure kept to be reported only
// where the listing is used.
struct Listing {
    QStringList names;
    std::exception_ptr failure;
};

QCoro::Task<Listing> listingOf(std::shared_ptr<SyncClient> client, QString vaultId, QString folder) {
    Listing out;
    try {
        out.names = co_await client->listRemoteFiles(std::move(vaultId), std::move(folder));
    } catch (...) {
        out.failure = std::current_exception();
    }
    co_return out;
}

}  // namespace tessik::detail_sync_index_files

SyncIndexFiles::SyncIndexFiles(std::shared_ptr<const SyncEngineContext> ctx, std::shared_ptr<const SyncScans> scans)
    : ctx_(std::move(ctx)), scans_(std::move(scans)) {}

QCoro::Task<RemoteIndexView> SyncIndexFiles::rebuilt() const {
    RemoteIndexView view;
    view.entries = co_await scans_->scanRemoteForFiles();
    view.rebuilt = true;
    co_return view;
}

QCoro::Task<RemoteIndexView> SyncIndexFiles::readRemoteIndex() const {
    namespace d = tessik::detail_sync_index_files;
    markerHolds_ = false;
    // The sealed-index record is read while the index comes down: once the
    // answer is in, a worker busy with the folder scan would hold it up.
    QCoro::Task<SeenSealed> seeing = seenSealedOrFailure();
    // An index that last listed notes but no attachment most likely does so
    // again, and then the attachments folder is looked at: the listing goes
    // out beside the read rather than after it (and is dropped if unused).
    const QString attachments = QStringLiteral("notes/attachments");
    std::optional<QCoro::Task<d::Listing>> listingAhead;
    if (keptRemote_ && d::anyNote(keptRemote_->entries) && !d::anyAttachment(keptRemote_->entries)) {
        listingAhead.emplace(d::listingOf(ctx_->client, ctx_->vaultId, attachments));
    }
    RemoteIndexRead read;
    std::exception_ptr readFailure;
    try {
        read = co_await ctx_->client->readIndexJsonWithMeta(ctx_->vaultId);
    } catch (...) {
        readFailure = std::current_exception();
    }
    const SeenSealed seen = co_await std::move(seeing);
    // Waited for whether used or not: nothing of it outlives the read.
    std::optional<d::Listing> listed;
    if (listingAhead) {
        QCoro::Task<d::Listing> ahead = std::move(*listingAhead);
        listingAhead.reset();
        listed = co_await std::move(ahead);
    }
    if (readFailure) std::rethrow_exception(readFailure);
    markerHolds_ = !seen.failure && seen.value;
    if (!read.text) {
        ctx_->log(bilingual(QStringLiteral("[Sync] Remote index.json does not exist, falling back to directory scan"),
                            QStringLiteral("[Sync] 远端 index.json 不存在，降级为目录扫描")));
        RemoteIndexView view = co_await rebuilt();
        co_return view;
    }

    // Each fall-back is decided inside the guard and run after it (no await in a handler).
    bool fallBack = false;
    RemoteIndexView view;
    const std::shared_ptr<const KeptRemote> kept = std::exchange(keptRemote_, nullptr);
    try {
        if (kept && kept->keyGeneration == ctx_->codec->keyGeneration() && *read.text == kept->sealed) {
            // Our own last write, back unchanged: opening it again would give
            // the same entries. The marker is still checked, as a reset may
            // have removed it since.
            if (!seen.get()) co_await markRemoteSealed();
            keptRemote_ = kept;
            view.entries = kept->entries;
            view.etag = read.etag;
        } else {
            EncryptedIndexCodec::Decoded decoded = co_await ctx_->codec->decodeDetailed(*read.text);
            const bool seenSealed = seen.get();
            if (decoded.opened && !seenSealed) co_await markRemoteSealed();
            if (!decoded.sealed && seenSealed && decoded.value.contains("files") &&
                !read.text->trimmed().isEmpty()) {
                // Only someone without the key writes a plain index over a sealed one.
                ctx_->error(bilingual(
                    QStringLiteral("[Sync] Remote index.json is not sealed although this remote's index was sealed "
                                   "before; it is ignored, falling back to directory scan"),
                    QStringLiteral("[Sync] 远端 index.json 未加密，而此远端的索引此前是加密的；已忽略，降级为目录扫描")));
                fallBack = true;
            } else if (!decoded.value.contains("files")) {
                ctx_->log(bilingual(QStringLiteral("[Sync] Remote index.json format incompatible (no 'files' field), "
                                                   "falling back to directory scan"),
                                    QStringLiteral("[Sync] 远端 index.json 格式不兼容（无 files 字段），降级为目录扫描")));
                fallBack = true;
            } else {
                // A thousand entries read, and their JSON freed, off the event
                // thread; the lines it would log are sent from here.
                auto entriesOf = [value = std::move(decoded.value)]() mutable {
                    QStringList lines;
                    IdxMap entries = sync_index::readFiles(value["files"], [&lines](const QString& line) { lines << line; });
                    value = Json();
                    return std::make_pair(std::move(entries), std::move(lines));
                };
                std::pair<IdxMap, QStringList> got = co_await sync_files::run(std::move(entriesOf));
                for (const QString& line : got.second) ctx_->log(line);
                view.entries = std::move(got.first);
                view.etag = read.etag;
            }
        }
    } catch (const std::exception& e) {
        ctx_->log(bilingual(QStringLiteral("[Sync] Remote index.json decode failed: %1, falling back to directory scan"),
                            QStringLiteral("[Sync] 远端 index.json 解码失败: %1，降级为目录扫描"))
                      .arg(failureMessage(e)));
        fallBack = true;
    }
    if (fallBack) {
        RemoteIndexView scanned = co_await rebuilt();
        co_return scanned;
    }

    const QString falselyEmpty = bilingual(
        QStringLiteral("[Sync] Remote index.json appears falsely empty; scan found %1 files, will rebuild the index "
                       "automatically"),
        QStringLiteral("[同步] 远端 index.json 异常为空，扫描发现 %1 个文件，将自动重建索引"));
    const QString probeFailed =
        bilingual(QStringLiteral("[Sync] Scan remote %1/ failed: %2"), QStringLiteral("[Sync] 扫描远端 %1/ 失败: %2"));
    if (!d::anyNote(view.entries)) {
        try {
            IdxMap scan = co_await scans_->scanRemoteForFiles();
            if (d::anyNote(scan)) {
                ctx_->log(falselyEmpty.arg(scan.size()));
                RemoteIndexView out;
                out.entries = std::move(scan);
                out.rebuilt = true;
                co_return out;
            }
        } catch (const std::exception& e) {
            ctx_->log(probeFailed.arg(QStringLiteral("false_empty_probe"), failureMessage(e)));
        }
    } else if (!d::anyAttachment(view.entries)) {
        try {
            if (!listed) listed = co_await d::listingOf(ctx_->client, ctx_->vaultId, attachments);
            if (listed->failure) std::rethrow_exception(listed->failure);
            const QStringList names = std::move(listed->names);
            const bool holdsFiles = std::any_of(names.begin(), names.end(), [](const QString& n) {
                return !n.startsWith(QLatin1Char('.')) && !n.trimmed().isEmpty();
            });
            if (holdsFiles) {
                IdxMap scan = co_await scans_->scanRemoteForFiles();
                ctx_->log(falselyEmpty.arg(scan.size()));
                RemoteIndexView out;
                out.entries = std::move(scan);
                out.rebuilt = true;
                co_return out;
            }
        } catch (const std::exception& e) {
            ctx_->log(probeFailed.arg(QStringLiteral("attachments_probe"), failureMessage(e)));
        }
    }
    co_return view;
}

QCoro::Task<void> SyncIndexFiles::writeRemoteIndex(IdxMap entries, std::optional<QString> ifMatch) const {
    const quint64 generation = ctx_->codec->keyGeneration();
    QByteArray sealed = co_await sealRemoteIndex(entries);
    // Sealed under a key given up meanwhile: not kept.
    std::optional<IdxMap> listed;
    if (generation == ctx_->codec->keyGeneration()) listed = std::move(entries);
    co_await writeSealedRemoteIndex(std::move(sealed), std::move(ifMatch), std::move(listed));
}

QCoro::Task<QByteArray> SyncIndexFiles::sealRemoteIndex(IdxMap entries) const {
    QByteArray sealed = co_await sealRemoteDocument(sync_index::remoteDocument(entries, ctx_->nowMs()));
    co_return sealed;
}

QCoro::Task<QByteArray> SyncIndexFiles::sealRemoteDocument(QByteArray text) const {
    QByteArray sealed = co_await ctx_->codec->encodeTextAsync(std::move(text));
    co_return sealed;
}

std::optional<IdxMap> SyncIndexFiles::asRead(IdxMap entries) {
    for (const auto& item : entries) {
        if (!sync_paths::isSafeRelative(item.first) || sync_paths::isReserved(item.first)) return std::nullopt;
    }
    return entries;
}

QCoro::Task<void> SyncIndexFiles::writeSealedRemoteIndex(QByteArray sealed, std::optional<QString> ifMatch,
                                                         std::optional<IdxMap> entries, bool folderReady) const {
    keptRemote_.reset();
    const quint64 generation = ctx_->codec->keyGeneration();
    const QByteArray text = sealed;
    QCoro::Task<void> writing =
        folderReady ? ctx_->client->writeIndexJsonInReadyFolder(ctx_->vaultId, std::move(sealed), std::move(ifMatch))
                    : ctx_->client->writeIndexJson(ctx_->vaultId, std::move(sealed), std::move(ifMatch));
    std::optional<IdxMap> held = entries ? asRead(std::move(*entries)) : std::nullopt;
    co_await std::move(writing);
    if (!markerHolds_) co_await markRemoteSealed();
    if (held && generation == ctx_->codec->keyGeneration()) {
        keptRemote_ = std::make_shared<KeptRemote>(KeptRemote{text, generation, std::move(*held)});
    }
}

QCoro::Task<void> SyncIndexFiles::persistEtag(std::optional<QString> etag) const {
    if (!etag || etag->isEmpty()) co_return;
    try {
        co_await sync_files::writeFile(etagFile(), etag->toUtf8());
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Sync] index.etag not written:" << e.what();
    }
}

SyncIndexFiles::BaseRead SyncIndexFiles::readBaseBlocking(const QString& path, std::shared_ptr<const KeptBase> kept) {
    // Reading and decoding the base is most of a quiet round's local work;
    // the file changes only when a round writes it.
    const std::optional<sync_files::FileVersion> version = sync_files::versionOf(path);
    if (!version) return {};
    if (kept && kept->version == *version) return {kept->entries, kept};
    try {
        const std::optional<Json> doc = tessik::detail_sync_index_files::readJsonFile(path);
        if (!doc || !doc->is_object()) return {};
        auto files = doc->find("files");
        if (files == doc->end() || !files->is_object()) return {};
        // The base was written here, but a damaged or edited one must not
        // name paths outside the vault either.
        IdxMap entries = sync_index::readFiles(*files, [](const QString& line) { qDebug().noquote() << line; });
        // Changed while it was read: not kept, read again next time.
        if (sync_files::versionOf(path) != version) return {std::move(entries), nullptr};
        auto fresh = std::make_shared<KeptBase>(KeptBase{*version, entries});
        return {std::move(entries), std::move(fresh)};
    } catch (const std::exception&) {
        return {};
    }
}

QCoro::Task<IdxMap> SyncIndexFiles::readBaseIndex() const {
    auto read = [path = baseIndexFile(), kept = keptBase_] { return readBaseBlocking(path, kept); };
    BaseRead got = co_await sync_files::run(std::move(read));
    keptBase_ = std::move(got.kept);
    co_return std::move(got.entries);
}

QCoro::Task<SyncIndexFiles::BaseAndScan> SyncIndexFiles::readBaseAndScan() const {
    struct Done {
        BaseRead base;
        IdxMap scanned;
        ScannedBytes read;
        std::shared_ptr<const FolderListings> listings;
    };
    // One job: the scan needs the base, and nothing on this thread waits in between.
    auto work = [path = baseIndexFile(), kept = keptBase_, root = ctx_->vaultDir, filter = scans_->filter(),
                 listed = keptListings_] {
        Done done;
        // The last round's listings are shared, not copied, until this scan
        // replaces them.
        FolderListings listings = listed ? *listed : FolderListings{};
        // A base as this object last kept it is scanned against as it is;
        // the round's own copy of it (an entry a file) is made beside the
        // scan, not before it.
        if (kept && sync_files::versionOf(path) == std::optional(kept->version)) {
            done.base.kept = kept;
            runAlongside(
                [&] { done.scanned = SyncScans::scanFolderBlocking(root, filter, kept->entries, &done.read, &listings); },
                [&] { done.base.entries = kept->entries; });
        } else {
            done.base = readBaseBlocking(path, kept);
            done.scanned = SyncScans::scanFolderBlocking(root, filter, done.base.entries, &done.read, &listings);
        }
        done.listings = std::make_shared<const FolderListings>(std::move(listings));
        return done;
    };
    Done done = co_await sync_files::run(std::move(work));
    keptBase_ = std::move(done.base.kept);
    keptListings_ = std::move(done.listings);
    co_return BaseAndScan{std::move(done.base.entries), std::move(done.scanned), std::move(done.read.files)};
}

IdxMap SyncIndexFiles::heldBy(IdxMap entries) {
    // What a read of the file would give: the entries it cannot hold dropped
    // (nearly always none, and then the map is kept as it is).
    auto unheld = [](const QString& path, const Idx&) {
        return !sync_paths::isSafeRelative(path) || sync_paths::isReserved(path);
    };
    entries.removeIf(unheld);
    return entries;
}

QCoro::Task<void> SyncIndexFiles::keepBase(IdxMap entries) const { co_await keepHeldBase(heldBy(std::move(entries))); }

QCoro::Task<void> SyncIndexFiles::keepHeldBase(IdxMap held) const {
    auto look = [path = baseIndexFile()] { return sync_files::versionOf(path); };
    keptBase_.reset();
    const std::optional<sync_files::FileVersion> version = co_await sync_files::run(std::move(look));
    if (version) keptBase_ = std::make_shared<KeptBase>(KeptBase{*version, std::move(held)});
}

QCoro::Task<void> SyncIndexFiles::writeBaseIndex(IdxMap entries) const {
    QByteArray text = sync_index::baseDocument(entries, ctx_->nowMs());
    keptBase_.reset();
    co_await sync_files::writeFile(baseIndexFile(), std::move(text));
    co_await keepBase(std::move(entries));
}

QCoro::Task<SyncIndexFiles::Staged> SyncIndexFiles::stageRecords(QByteArray baseText,
                                                                  std::optional<QString> etag) const {
    Staged out;
    AtomicWriter writer;
    // Two files, two syncs: they wait for the disk side by side.
    QFuture<QString> stagingBase = writer.stage(baseIndexFile(), baseText);
    const bool withEtag = etag && !etag->isEmpty();
    QFuture<QString> stagingEtag = withEtag ? writer.stage(etagFile(), etag->toUtf8()) : QFuture<QString>();
    try {
        out.base = co_await stagingBase;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Sync] base index not staged:" << e.what();
    }
    if (withEtag) {
        try {
            out.etag = co_await stagingEtag;
        } catch (const std::exception& e) {
            qDebug().noquote() << "[Sync] index.etag not staged:" << e.what();
        }
    }
    co_return out;
}

void SyncIndexFiles::discard(const Staged& staged) {
    if (!staged.base.isEmpty()) AtomicWriter::discard(staged.base);
    if (!staged.etag.isEmpty()) AtomicWriter::discard(staged.etag);
}

QCoro::Task<void> SyncIndexFiles::commitRecords(Staged staged, IdxMap entries, std::optional<QString> etag) const {
    // Both were synced when staged; the renames are not followed by a sync of
    // the folder. A power cut may undo them, giving back the records of the
    // round before: the tag is read by nothing, and an older base only makes
    // the next round find both sides changed alike (no transfer). Neither is
    // read before the round is over, so the order of the renames does not
    // matter.
    AtomicWriter writer;
    keptBase_.reset();
    const bool stagedEtag = !staged.etag.isEmpty() && etag && !etag->isEmpty();
    QFuture<void> etagLanded = stagedEtag ? writer.commitUnsynced(etagFile(), staged.etag) : QFuture<void>();
    if (!stagedEtag && !staged.etag.isEmpty()) discard(Staged{QString(), staged.etag});
    std::exception_ptr baseFailure;
    bool renamed = false;
    IdxMap held;
    std::optional<sync_files::FileVersion> version;
    try {
        if (staged.base.isEmpty()) {
            co_await writeBaseIndex(entries);
        } else {
            // The version the next round knows the file by is read on the
            // writer's thread right after the rename, not on a trip of its own.
            auto seen = std::make_shared<std::optional<sync_files::FileVersion>>();
            QFuture<void> landed = writer.commitUnsynced(baseIndexFile(), staged.base,
                                                         [path = baseIndexFile(), seen] { *seen = sync_files::versionOf(path); });
            // Worked out while the renames run.
            held = heldBy(std::move(entries));
            try {
                co_await landed;
            } catch (...) {
                // The failure was made on the writer's thread.
                thread_hand_over::takenOver(landed);
                throw;
            }
            thread_hand_over::takenOver(landed);
            version = std::move(*seen);
            renamed = true;
        }
    } catch (...) {
        baseFailure = std::current_exception();
    }
    if (stagedEtag) {
        try {
            co_await etagLanded;
        } catch (const std::exception& e) {
            qDebug().noquote() << "[Sync] index.etag not written:" << e.what();
        }
    } else {
        co_await persistEtag(etag);
    }
    if (baseFailure) std::rethrow_exception(baseFailure);
    if (renamed && version) keptBase_ = std::make_shared<KeptBase>(KeptBase{*version, std::move(held)});
}

std::optional<LinkState> SyncIndexFiles::readLinkStateBlocking() const {
    const std::optional<Json> doc = tessik::detail_sync_index_files::readJsonFile(linkStateFile());
    if (!doc) return std::nullopt;
    if (doc->is_object() && json::str(*doc, "state") == QLatin1String("bootstrap")) return LinkState::bootstrap;
    return LinkState::attached;
}

QCoro::Task<void> SyncIndexFiles::writeLinkState(LinkState state) const {
    Json doc = Json::object();
    doc["state"] = state == LinkState::bootstrap ? "bootstrap" : "attached";
    co_await sync_files::writeFile(linkStateFile(), json::dump(doc));
}

QCoro::Task<SyncIndexFiles::SeenSealed> SyncIndexFiles::seenSealedOrFailure() const {
    SeenSealed out;
    try {
        out.value = co_await remoteSeenSealed();
    } catch (...) {
        out.failure = std::current_exception();
    }
    co_return out;
}

QCoro::Task<bool> SyncIndexFiles::remoteSeenSealed() const {
    auto read = [path = sealedMarkerFile(), id = ctx_->vaultId] {
        const std::optional<Json> doc = tessik::detail_sync_index_files::readJsonFile(path);
        if (!doc || !doc->is_object()) return false;
        auto ids = doc->find("vaultIds");
        return ids != doc->end() && ids->is_array() && json::toStringList(*ids).contains(id);
    };
    const bool seen = co_await sync_files::run(std::move(read));
    co_return seen;
}

QCoro::Task<void> SyncIndexFiles::markRemoteSealed() const {
    auto read = [path = sealedMarkerFile()] {
        const std::optional<Json> doc = tessik::detail_sync_index_files::readJsonFile(path);
        if (!doc || !doc->is_object()) return QStringList();
        auto ids = doc->find("vaultIds");
        return ids != doc->end() && ids->is_array() ? json::toStringList(*ids) : QStringList();
    };
    QStringList ids = co_await sync_files::run(std::move(read));
    if (ids.contains(ctx_->vaultId)) {
        markerHolds_ = true;
        co_return;
    }
    ids << ctx_->vaultId;
    Json doc = Json::object();
    doc["vaultIds"] = json::fromStringList(ids);
    co_await sync_files::writeFile(sealedMarkerFile(), json::dump(doc));
    markerHolds_ = true;
}
