#pragma once
// The three-way merge of a round: per path, from its base, local and remote
// entries, what must happen and what the path's entry is afterwards. Pure
// apart from the time it is given.
#include "core/sync/sync_index.h"

#include <QtCore/QString>

#include <functional>
#include <initializer_list>
#include <optional>

enum class MergeAction { noop, download, upload, delete_, conflict };

struct MergeEntry {
    Idx entry;
    MergeAction action = MergeAction::noop;
    bool operator==(const MergeEntry&) const = default;
};

// Path -> decision, in the order of first appearance: base paths, then
// paths new in the local index, then paths new in the remote index.
using MergeResult = SyncMap<MergeEntry>;

namespace sync_merge {

constexpr qint64 kTombstoneLifetimeMs = 90LL * 24 * 3600 * 1000;

struct Inputs {
    const IdxMap& base;
    const IdxMap& local;   // the scan with its tombstones
    const IdxMap& remote;
    qint64 nowMs = 0;
    // The remote entries were rebuilt from folder listings: their times are
    // made up and they see only "notes" and "resources".
    bool remoteRebuilt = false;
    // Paths this device does not sync (the filter): they keep the remote's
    // entry, so that the index does not lose them.
    std::function<bool(const QString&)> filtered;
};

// Same content: equal hashes when both carry one, else equal time and size.
bool sameContent(const Idx& a, const Idx& b);
// The newest time among the entries present; now when that is not above 0.
qint64 newestTs(std::initializer_list<const Idx*> entries, qint64 nowMs);
// A path live in all three indexes.
MergeEntry mergeWithHash(const Idx& base, const Idx& local, const Idx& remote);

MergeResult threeWayMerge(const Inputs& in);

}  // namespace sync_merge
