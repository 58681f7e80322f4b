#pragma once
// The engine's parts put together the way a round runs them (base index,
// scan, tombstones, remote index, merge, apply, base copies, index writes),
// without the round's locks and timers, for tests that follow files across
// one or two devices.
#include "core/sync/conflict_records.h"
#include "core/sync/sync_apply.h"
#include "core/sync/sync_index_files.h"
#include "core/sync/sync_merge.h"
#include "core/sync/sync_scans.h"
#include "core/sync/tag_file_sync.h"
#include "support/coro.h"

#include <memory>

namespace sync_test {

struct RoundDriver {
    explicit RoundDriver(std::shared_ptr<SyncEngineContext> context)
        : ctx(std::move(context)),
          scans(std::make_shared<SyncScans>(ctx)),
          files(std::make_shared<SyncIndexFiles>(ctx, scans)),
          conflicts(std::make_shared<ConflictStore>(ctx->vaultDir)),
          tags(std::make_shared<TagFileSync>(ctx)),
          apply(std::make_shared<SyncApply>(ctx, scans, conflicts, tags)) {}

    // One round; fails where the round would (nothing written after a failed apply).
    MergeResult run() {
        const IdxMap base = runSync(files->readBaseIndex());
        const IdxMap scanned = runSync(scans->scanLocalAsIndex(base));
        const IdxMap local = scans->injectLocalDeletionsAsTombstones(base, scanned);
        const RemoteIndexView view = runSync(files->readRemoteIndex());
        const SyncFilter filter = scans->filter();
        MergeResult result = sync_merge::threeWayMerge(
            {base, local, view.entries, ctx->nowMs(), view.rebuilt,
             [filter](const QString& p) { return filter.skipRelative(p); }});
        runSync(apply->applyActions(result, view.entries, local, base));
        runSync(apply->saveBaseNotes(result));
        runSync(tags->saveBaseTagFiles(result));
        IdxMap next;
        for (const auto& [path, m] : result) next.insert(path, m.entry);
        runSync(files->writeRemoteIndex(next, view.rebuilt ? std::nullopt : view.etag));
        runSync(files->writeBaseIndex(next));
        return result;
    }

    std::shared_ptr<SyncEngineContext> ctx;
    std::shared_ptr<SyncScans> scans;
    std::shared_ptr<SyncIndexFiles> files;
    std::shared_ptr<ConflictStore> conflicts;
    std::shared_ptr<TagFileSync> tags;
    std::shared_ptr<SyncApply> apply;
};

}  // namespace sync_test
