#include "core/sync/sync_merge.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace tessik::detail_sync_merge {

bool live(const Idx* e) { return e && e->isLive(); }

MergeEntry decide(MergeAction action, const Idx& entry) { return MergeEntry{entry, action}; }

// Both sides live, no live base: the hashes decide. Without both hashes
// nothing says which version is newer (a rebuilt remote's time is the time
// of the listing), so differing versions are a conflict: both are kept.
MergeEntry withoutBase(const Idx& l, const Idx& r) {
    return sync_merge::sameContent(l, r) ? decide(MergeAction::noop, l) : decide(MergeAction::conflict, r);
}

}  // namespace tessik::detail_sync_merge

namespace sync_merge {

bool sameContent(const Idx& a, const Idx& b) {
    if (a.hash && b.hash) return *a.hash == *b.hash;
    return a.ts == b.ts && a.size == b.size;
}

qint64 newestTs(std::initializer_list<const Idx*> entries, qint64 nowMs) {
    qint64 best = 0;
    bool any = false;
    for (const Idx* e : entries) {
        if (!e) continue;
        best = any ? std::max(best, e->ts) : e->ts;
        any = true;
    }
    return best > 0 ? best : nowMs;
}

MergeEntry mergeWithHash(const Idx& b, const Idx& l, const Idx& r) {
    using tessik::detail_sync_merge::decide;
    // Change against the base decides, by hash where all three have one and by
    // time and size otherwise; a time alone never picks a side.
    const bool localChanged = !sameContent(l, b);
    const bool remoteChanged = !sameContent(r, b);
    if (!localChanged && !remoteChanged) return decide(MergeAction::noop, l);
    if (localChanged && !remoteChanged) return decide(MergeAction::upload, l);
    if (!localChanged) return decide(MergeAction::download, r);
    if (sameContent(l, r)) return decide(MergeAction::noop, l);
    return decide(MergeAction::conflict, r);
}

}  // namespace sync_merge

namespace tessik::detail_sync_merge {

using namespace sync_merge;

// The decision for one path from its three entries (each may be absent);
// nullopt when the path leaves the result.
std::optional<MergeEntry> decidePath(const Inputs& in, const QString& path, const Idx* b, const Idx* l, const Idx* r) {
    // Both sides alike, nearly every path of a round: whatever the base and
    // the filter say, the path stays as the remote has it.
    if (live(l) && live(r) && *l == *r) return decide(MergeAction::noop, *r);
    if (in.filtered && in.filtered(path)) {
        if (r) return decide(MergeAction::noop, *r);
        return std::nullopt;
    }
    if (!live(l) && !live(r)) {
        if ((l && l->deleted) || (r && r->deleted)) {
            return decide(MergeAction::delete_, Idx::tombstone(newestTs({l, r, b}, in.nowMs)));
        }
        return std::nullopt;
    }
    // A rebuilt remote view lacks whatever is outside its two folders: a
    // path it does not list is not a remote deletion.
    if (in.remoteRebuilt && !r && live(l)) return decide(MergeAction::upload, *l);
    if (live(b)) {
        if (live(l) && live(r)) return mergeWithHash(*b, *l, *r);
        if (live(l)) {
            if (sameContent(*l, *b)) return decide(MergeAction::delete_, Idx::tombstone(r ? r->ts : in.nowMs));
            return decide(MergeAction::upload, *l);
        }
        if (sameContent(*r, *b)) return decide(MergeAction::delete_, Idx::tombstone(l ? l->ts : in.nowMs));
        return decide(MergeAction::download, *r);
    }
    if (live(l) && live(r)) return withoutBase(*l, *r);
    if (live(l)) return decide(MergeAction::upload, *l);
    return decide(MergeAction::download, *r);
}

// The base and the remote list the same paths in the same order, and the
// local view just these paths (a round where no path came or went; the
// remote index is then mostly the one written last round): the base and the
// remote are walked side by side and the result shares the base's key
// table. Nullopt when the local view differs or some path leaves the result.
std::optional<MergeResult> mergeSideBySide(const Inputs& in) {
    if (in.base.isEmpty() || in.local.size() != in.base.size() || !in.base.sameKeysAs(in.remote)) return std::nullopt;
    std::vector<MergeEntry> decided;
    decided.reserve(size_t(in.base.size()));
    // The scan keeps the base's order while the folder is unchanged.
    const bool localAlike = in.local.sameKeysAs(in.base);
    for (int i = 0; i < in.base.size(); ++i) {
        const auto& [path, b] = in.base.at(i);
        const Idx* l = localAlike ? &in.local.at(i).second : in.local.find(path);
        if (!l) return std::nullopt;
        std::optional<MergeEntry> m = decidePath(in, path, &b, l, &in.remote.at(i).second);
        if (!m) return std::nullopt;
        decided.push_back(std::move(*m));
    }
    return in.base.withValues(std::move(decided));
}

}  // namespace tessik::detail_sync_merge

namespace sync_merge {

MergeResult threeWayMerge(const Inputs& in) {
    MergeResult out;
    namespace d = tessik::detail_sync_merge;
    if (std::optional<MergeResult> walked = d::mergeSideBySide(in)) {
        out = std::move(*walked);
    } else {
        QStringList paths = in.base.keys();
        for (const auto& item : in.local) {
            if (!in.base.contains(item.first)) paths << item.first;
        }
        for (const auto& item : in.remote) {
            if (!in.base.contains(item.first) && !in.local.contains(item.first)) paths << item.first;
        }
        out.reserve(paths.size());
        for (const QString& path : paths) {
            std::optional<MergeEntry> m = d::decidePath(in, path, in.base.find(path), in.local.find(path), in.remote.find(path));
            if (m) out.insert(path, std::move(*m));
        }
    }

    const qint64 cutoff = in.nowMs - kTombstoneLifetimeMs;
    out.removeIf([cutoff](const QString&, const MergeEntry& m) { return m.entry.deleted && m.entry.ts < cutoff; });
    return out;
}

}  // namespace sync_merge
