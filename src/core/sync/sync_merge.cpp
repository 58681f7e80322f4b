#include "core/sync/sync_merge.h"

#include <algorithm>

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

MergeResult threeWayMerge(const Inputs& in) {
    using namespace tessik::detail_sync_merge;
    QStringList paths = in.base.keys();
    for (const auto& item : in.local) {
        if (!in.base.contains(item.first)) paths << item.first;
    }
    for (const auto& item : in.remote) {
        if (!in.base.contains(item.first) && !in.local.contains(item.first)) paths << item.first;
    }

    MergeResult out;
    out.reserve(paths.size());
    for (const QString& path : paths) {
        const Idx* b = in.base.find(path);
        const Idx* l = in.local.find(path);
        const Idx* r = in.remote.find(path);

        if (in.filtered && in.filtered(path)) {
            if (r) out.insert(path, decide(MergeAction::noop, *r));
            continue;
        }
        if (!live(l) && !live(r)) {
            if ((l && l->deleted) || (r && r->deleted)) {
                out.insert(path, decide(MergeAction::delete_, Idx::tombstone(newestTs({l, r, b}, in.nowMs))));
            }
            continue;
        }
        // A rebuilt remote view lacks whatever is outside its two folders: a
        // path it does not list is not a remote deletion.
        if (in.remoteRebuilt && !r && live(l)) {
            out.insert(path, decide(MergeAction::upload, *l));
            continue;
        }
        if (live(b)) {
            if (live(l) && live(r)) {
                out.insert(path, mergeWithHash(*b, *l, *r));
            } else if (live(l)) {
                if (sameContent(*l, *b)) {
                    out.insert(path, decide(MergeAction::delete_, Idx::tombstone(r ? r->ts : in.nowMs)));
                } else {
                    out.insert(path, decide(MergeAction::upload, *l));
                }
            } else {
                if (sameContent(*r, *b)) {
                    out.insert(path, decide(MergeAction::delete_, Idx::tombstone(l ? l->ts : in.nowMs)));
                } else {
                    out.insert(path, decide(MergeAction::download, *r));
                }
            }
            continue;
        }
        if (live(l) && live(r)) {
            out.insert(path, withoutBase(*l, *r));
        } else if (live(l)) {
            out.insert(path, decide(MergeAction::upload, *l));
        } else {
            out.insert(path, decide(MergeAction::download, *r));
        }
    }

    const qint64 cutoff = in.nowMs - kTombstoneLifetimeMs;
    out.removeIf([cutoff](const QString&, const MergeEntry& m) { return m.entry.deleted && m.entry.ts < cutoff; });
    return out;
}

}  // namespace sync_merge
