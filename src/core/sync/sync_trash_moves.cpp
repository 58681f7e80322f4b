#include "core/sync/sync_trash_moves.h"

#include "core/sync/sync_apply.h"
#include "core/sync/sync_files.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDebug>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>

namespace tessik::detail_sync_trash_moves {

const QLatin1String kNotes("notes/");
const QLatin1String kTrash(".trash/");
const QLatin1String kDocument(".json.enc");

bool hashed(const Idx* e) { return e && e->isLive() && e->hash; }

// Neither the base nor the version that takes its place: an edit of its own.
bool isEditBeside(const Idx& version, const Idx& base, const Idx* other) {
    if (!version.hash || !base.hash || *version.hash == *base.hash) return false;
    return !other || !other->hash || *version.hash != *other->hash;
}

QString hashOf(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString idOf(const Json& record) {
    auto it = record.find("id");
    return it != record.end() && it->is_string() ? json::toQ(it->get<std::string>()) : QString();
}

const Json* recordOf(const QList<Json>& records, const QString& id) {
    const Json* found = nullptr;
    // A later duplicate replaces an earlier one, as the merge reads them.
    for (const Json& r : records) {
        if (idOf(r) == id) found = &r;
    }
    return found;
}

bool isTrashed(const Json* record) {
    if (!record) return false;
    auto it = record->find("trashed");
    return it != record->end() && it->is_boolean() && it->get<bool>();
}

struct Settling {
    std::shared_ptr<const SyncEngineContext> ctx;
    std::shared_ptr<ConflictStore> conflicts;
};

QCoro::Task<std::optional<QByteArray>> readLocal(std::shared_ptr<const SyncEngineContext> ctx, QString path) {
    auto read = [file = ctx->pathOf(path)]() -> std::optional<QByteArray> {
        if (!QFileInfo(file).isFile()) return std::nullopt;
        return sync_files::readAll(file);
    };
    co_return co_await sync_files::run(std::move(read));
}

// The remote file's bytes through the merge folder; nullopt when it is gone.
QCoro::Task<std::optional<QByteArray>> fetchRemote(std::shared_ptr<const SyncEngineContext> ctx, QString path) {
    const QString tmp = ctx->syncFile(QStringLiteral("merge_tmp/trash_")) + sync_paths::fileNameOf(path);
    std::exception_ptr failure;
    try {
        auto mk = [dir = QFileInfo(tmp).absolutePath()] { sync_files::makeFolders(dir); };
        co_await sync_files::run(std::move(mk));
        co_await ctx->client->downloadFile(ctx->vaultId, path, tmp);
    } catch (...) {
        failure = std::current_exception();
    }
    auto take = [tmp, ok = !failure]() -> std::optional<QByteArray> {
        std::optional<QByteArray> bytes;
        if (ok) bytes = sync_files::readAll(tmp);
        try {
            sync_files::removeFile(tmp);
        } catch (const std::exception&) {
        }
        return bytes;
    };
    std::optional<QByteArray> bytes = co_await sync_files::run(std::move(take));
    if (failure) {
        if (sync_errors::isNotFound(failure)) co_return std::nullopt;
        std::rethrow_exception(failure);
    }
    co_return bytes;
}

// A version kept in "conflicts" with its record, on disk before anything
// takes its place. Named after the note's own path, whichever file it keeps
// (".trash_..." would be a hidden file).
QCoro::Task<void> keepCopy(const Settling& s, QByteArray bytes, const sync_trash_moves::Meeting& m, QString originalPath) {
    const qint64 ts = s.ctx->nowMs();
    const QString name = SyncApply::conflictCopyName(m.notePath, ts);
    const QString copy = s.ctx->pathOf(QStringLiteral("conflicts/") + name);
    co_await sync_files::writeFile(copy, std::move(bytes));
    s.ctx->log(bilingual(QStringLiteral("⚠ Conflict: local copy saved to conflicts/%1"),
                         QStringLiteral("⚠ 冲突：本地已留副本 conflicts/%1"))
                   .arg(name));
    co_await s.conflicts->recordConflict(originalPath, copy, ts);
}

QCoro::Task<std::optional<Idx>> entryNow(std::shared_ptr<const SyncEngineContext> ctx, QString path) {
    auto stat = [file = ctx->pathOf(path)] { return sync_files::entryOf(file); };
    co_return co_await sync_files::run(std::move(stat));
}

// Trashed here, edited there.
QCoro::Task<void> trashedHere(Settling s, sync_trash_moves::Meeting m, bool trashWins, MergeResult* result, Idx base,
                              Idx trashCopy, Idx edited) {
    const bool ownEdit = isEditBeside(trashCopy, base, &edited);
    if (!trashWins) {
        // The note is listed with the other device's edit; what this device
        // changed before it trashed the note would lie unseen in the trash.
        if (ownEdit) {
            if (std::optional<QByteArray> mine = co_await readLocal(s.ctx, m.trashPath)) {
                co_await keepCopy(s, std::move(*mine), m, m.notePath);
            }
        }
        co_return;
    }
    const std::optional<QByteArray> fetched = co_await fetchRemote(s.ctx, m.notePath);
    if (!fetched) co_return;  // the apply reports the missing file
    if (ownEdit) {
        std::optional<QByteArray> mine = co_await readLocal(s.ctx, m.trashPath);
        if (!mine || hashOf(*mine) != *trashCopy.hash) co_return;  // changed meanwhile: next round
        co_await keepCopy(s, std::move(*mine), m, m.trashPath);
    }
    const bool replaced = co_await sync_files::replaceIfStill(s.ctx->pathOf(m.trashPath), *fetched, trashCopy);
    if (!replaced) co_return;
    const std::optional<Idx> now = co_await entryNow(s.ctx, m.trashPath);
    if (!now) co_return;
    result->insert(m.trashPath, MergeEntry{*now, MergeAction::upload});
    result->insert(m.notePath, MergeEntry{Idx::tombstone(s.ctx->nowMs()), MergeAction::delete_});
    s.ctx->log(bilingual(QStringLiteral("🗑 Kept in the trash with another device's edit: %1"),
                         QStringLiteral("🗑 已保留在回收站，含另一设备的编辑：%1"))
                   .arg(m.notePath));
}

// Edited here, trashed there.
QCoro::Task<void> trashedThere(Settling s, sync_trash_moves::Meeting m, bool trashWins, MergeResult* result, Idx base,
                               Idx edited, Idx trashCopy, Idx deletion, std::optional<Idx> localTrash) {
    const bool theirEdit = isEditBeside(trashCopy, base, &edited);
    if (!trashWins) {
        // Listed with this edit; the other device's change before its trash
        // would lie unseen in the trash. Kept here, where it is seen first.
        if (theirEdit) {
            if (std::optional<QByteArray> theirs = co_await fetchRemote(s.ctx, m.trashPath)) {
                co_await keepCopy(s, std::move(*theirs), m, m.notePath);
            }
        }
        co_return;
    }
    // An open editor writes what it shows first: all of it goes to the trash.
    if (s.ctx->callbacks.beforeNoteReplaced) co_await s.ctx->callbacks.beforeNoteReplaced(m.notePath);
    std::exception_ptr failure;
    bool moved = false;
    try {
        std::optional<QByteArray> mine = co_await readLocal(s.ctx, m.notePath);
        if (mine) {
            const QString mineHash = hashOf(*mine);
            if (theirEdit) {
                // Both changed it: the other device's trash copy takes the
                // place (the apply downloads it), this edit is the copy.
                co_await keepCopy(s, *mine, m, m.trashPath);
            } else {
                const bool written = co_await sync_files::replaceIfStill(s.ctx->pathOf(m.trashPath), *mine, localTrash);
                if (!written) throw IoError(QStringLiteral("%1 changed during this round").arg(m.trashPath));
                const std::optional<Idx> now = co_await entryNow(s.ctx, m.trashPath);
                if (!now) throw IoError(QStringLiteral("%1 vanished during this round").arg(m.trashPath));
                result->insert(m.trashPath, MergeEntry{*now, MergeAction::upload});
            }
            // The file leaves "notes" only as it was copied: a save since stays.
            auto remove = [file = s.ctx->pathOf(m.notePath), mineHash] {
                if (!QFileInfo(file).isFile() || sync_files::sha256Of(file) != mineHash) return false;
                sync_files::removeFile(file);
                return true;
            };
            moved = co_await sync_files::run(std::move(remove));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Not shown again to an open editor: read back now, from the trash, it
    // would be saved into "notes" before the record merge marks it trashed.
    if (failure) std::rethrow_exception(failure);
    if (!moved) co_return;
    result->insert(m.notePath, MergeEntry{deletion, MergeAction::delete_});
    s.ctx->log(bilingual(QStringLiteral("🗑 Trashed on another device; the trash keeps this edit: %1"),
                         QStringLiteral("🗑 已在另一设备移入回收站，回收站保留此处的编辑：%1"))
                   .arg(m.notePath));
}

}  // namespace tessik::detail_sync_trash_moves

namespace sync_trash_moves {

QList<Meeting> find(const MergeResult& result, const IdxMap& base, const IdxMap& local, const IdxMap& remote) {
    namespace d = tessik::detail_sync_trash_moves;
    QList<Meeting> out;
    for (const auto& [path, m] : result) {
        if (m.action != MergeAction::download && m.action != MergeAction::upload) continue;
        if (!path.startsWith(d::kNotes) || !path.endsWith(d::kDocument)) continue;
        const QString name = path.mid(d::kNotes.size());
        if (name.contains(QLatin1Char('/'))) continue;
        if (!d::hashed(base.find(path))) continue;
        const QString trash = d::kTrash + name;
        const Idx* here = local.find(path);
        const Idx* there = remote.find(path);
        Meeting meeting{path, trash, sync_paths::noteIdOf(path), false};
        if (m.action == MergeAction::download) {
            // Gone from "notes" here, into the trash; edited there.
            if (here && here->isLive()) continue;
            if (!d::hashed(local.find(trash)) || !d::hashed(there)) continue;
            meeting.trashedHere = true;
        } else {
            // Gone from "notes" there, into its trash; edited here.
            if (!there || there->isLive()) continue;
            if (!d::hashed(remote.find(trash)) || !d::hashed(here)) continue;
        }
        out << meeting;
    }
    return out;
}

bool trashWins(const Meeting& meeting, const QList<Json>& localRecords, const std::optional<QList<Json>>& remoteRecords) {
    namespace d = tessik::detail_sync_trash_moves;
    if (!remoteRecords) return false;
    const Json* mine = d::recordOf(localRecords, meeting.noteId);
    const Json* theirs = d::recordOf(*remoteRecords, meeting.noteId);
    // The record the vault metadata merge will keep.
    const Json* kept = !theirs ? mine : !mine ? theirs : vault_meta_merge::localWins(*mine, *theirs) ? mine : theirs;
    return d::isTrashed(kept);
}

QCoro::Task<void> settle(std::shared_ptr<const SyncEngineContext> ctx, std::shared_ptr<ConflictStore> conflicts,
                         std::shared_ptr<const VaultMetaSync> vaultMeta, MergeResult& result, const IdxMap& base,
                         const IdxMap& local, const IdxMap& remote, bool remoteRebuilt) {
    namespace d = tessik::detail_sync_trash_moves;
    if (remoteRebuilt || !ctx->hasEncryptedIndex) co_return;
    const QList<Meeting> meetings = find(result, base, local, remote);
    if (meetings.isEmpty()) co_return;
    const QList<Json> localRecords = ctx->callbacks.exportIndexItems ? ctx->callbacks.exportIndexItems().items : QList<Json>();
    const std::optional<QList<Json>> remoteRecords = co_await vaultMeta->remoteRecords();
    const d::Settling s{ctx, std::move(conflicts)};
    for (const Meeting& m : meetings) {
        if (ctx->stopped()) co_return;
        const bool wins = trashWins(m, localRecords, remoteRecords);
        std::optional<QString> failure;
        try {
            if (m.trashedHere) {
                co_await d::trashedHere(s, m, wins, &result, *base.find(m.notePath), *local.find(m.trashPath),
                                        *remote.find(m.notePath));
            } else {
                co_await d::trashedThere(s, m, wins, &result, *base.find(m.notePath), *local.find(m.notePath),
                                         *remote.find(m.trashPath), *remote.find(m.notePath), local.get(m.trashPath));
            }
        } catch (const std::exception& e) {
            failure = failureMessage(e);
        }
        // The merge's own decision then stands for this note, and the next
        // round meets it again.
        if (failure) qDebug().noquote() << "[Sync] trash meeting of" << m.notePath << "left for the next round:" << *failure;
    }
}

}  // namespace sync_trash_moves
