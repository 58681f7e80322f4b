#pragma once
// A note moved to the trash on one device and edited on the other before
// either saw the other's change. The merge sees two unrelated paths: the
// edit beats the deletion of "notes/<id>.json.enc" and comes back there,
// while the trash copy travels on its own and the record, merged by time,
// may say the note is in the trash. The edit was then in "notes/" and
// listed nowhere. Before the apply, each such meeting is settled the way
// the record merge will go: when the trashed record wins, the edit becomes
// the trash's copy (and "notes/" loses the file on both sides); when the
// edited one wins, the note stays listed. A version that neither outcome
// keeps in sight (the other side's edit of the same note) is kept as a
// conflict copy with its record.
#include "core/sync/conflict_records.h"
#include "core/sync/sync_engine_context.h"
#include "core/sync/sync_merge.h"
#include "core/sync/vault_meta_sync.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace sync_trash_moves {

struct Meeting {
    QString notePath;   // "notes/<id>.json.enc"
    QString trashPath;  // ".trash/<id>.json.enc"
    QString noteId;
    // True when this device moved the note to the trash and the other
    // edited it; false for the other way round.
    bool trashedHere = false;
};

// The meetings of a merge result (pure). A remote rebuilt from listings has
// no hashes and no trash folder, and meets nothing.
QList<Meeting> find(const MergeResult& result, const IdxMap& base, const IdxMap& local, const IdxMap& remote);

// Whether the merge of the vault's records will keep the trashed one. The
// records are the local and the remote ones by id; a missing remote record
// list keeps the note listed (the edit is then never out of sight).
bool trashWins(const Meeting& meeting, const QList<Json>& localRecords, const std::optional<QList<Json>>& remoteRecords);

// Settles every meeting of `result` before it is applied: files are moved
// between the trash and the notes folder, copies kept, and the entries of
// both paths set to what the apply must then do. A meeting whose files
// changed during the round is left as the merge decided it.
QCoro::Task<void> settle(std::shared_ptr<const SyncEngineContext> ctx, std::shared_ptr<ConflictStore> conflicts,
                         std::shared_ptr<const VaultMetaSync> vaultMeta, MergeResult& result, const IdxMap& base,
                         const IdxMap& local, const IdxMap& remote, bool remoteRebuilt);

}  // namespace sync_trash_moves
