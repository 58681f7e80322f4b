#include "core/sync/vault_sync_service.h"

#include "core/sync/sync_apply.h"
#include "core/sync/sync_files.h"
#include "core/sync/sync_index_files.h"
#include "core/sync/sync_merge.h"
#include "core/sync/sync_scans.h"
#include "core/sync/sync_session_guard.h"
#include "core/sync/sync_trash_moves.h"
#include "core/sync/tag_file_sync.h"
#include "core/sync/vault_meta_sync.h"
#include "foundation/crypto/crypto_core.h"
#include "foundation/io/private_files.h"
#include "foundation/io/process_pools.h"
#include "services/ink_stroke_store/ink_stroke_store.h"
#include "services/note_service/note_service.h"
#include "utils/bilingual.h"
#include "utils/coro_timing.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <QtCore/QTimer>

#include <algorithm>
#include <atomic>

struct VaultSyncService::Engine : std::enable_shared_from_this<VaultSyncService::Engine> {
    struct Round {
        QPromise<void> promise;
        QFuture<void> finished;
        std::exception_ptr failure;
    };

    std::shared_ptr<SyncEngineContext> ctx;
    QString deviceId;
    int generation = 0;
    bool disposed = false;
    bool bootstrapPending = false;
    QFuture<void> initialized;

    std::shared_ptr<SyncScans> scans;
    std::shared_ptr<SyncIndexFiles> indexFiles;
    std::shared_ptr<ConflictStore> conflicts;
    std::shared_ptr<TagFileSync> tagFiles;
    std::shared_ptr<SyncApply> apply;
    std::shared_ptr<VaultMetaSync> vaultMeta;

    std::chrono::milliseconds heartbeatInterval{0};
    bool timedRounds = true;
    std::function<QCoro::Task<void>()> onAfterSync;
    std::function<QCoro::Task<bool>(QByteArray)> onMkJsonChanged;
    std::function<QCoro::Task<QString>()> localMkJsonHash;
    std::function<QCoro::Task<void>()> preSyncFlush;
    std::shared_ptr<TimerSource> timers;
    SyncStatusService* status = nullptr;

    std::shared_ptr<Round> running;
    // Callers waiting for the running round to end before starting theirs.
    int waiting = 0;
    bool authErrorReported = false;
    int consecutiveFailures = 0;
    std::unique_ptr<TimerSource::Handle> heartbeatTimer;
    std::unique_ptr<TimerSource::Handle> pushTimer;
    // Counts the pushes asked for: a round that sent everything saved before
    // it started drops the push still pending only if none came since.
    quint64 pushesAsked = 0;

    bool stale() const { return disposed || generation != sync_generation::current(); }
};

namespace tessik::detail_vault_sync_service {

using Engine = VaultSyncService::Engine;

std::atomic<int>& generation() {
    static std::atomic<int> g{0};
    return g;
}

// Decides the link state; failures before a decision leave it attached, a
// failed write keeps what was decided.
QCoro::Task<void> loadLinkState(std::shared_ptr<Engine> self, std::shared_ptr<QPromise<void>> done) {
    try {
        auto look = [files = self->indexFiles, vaultDir = self->ctx->vaultDir] {
            const bool hasIndex = QFileInfo::exists(vaultDir + QStringLiteral("/index.json.enc")) ||
                                  QFileInfo::exists(vaultDir + QStringLiteral("/index.json"));
            return std::make_pair(hasIndex, hasIndex ? std::nullopt : files->readLinkStateBlocking());
        };
        const std::pair<bool, std::optional<LinkState>> found = co_await sync_files::run(std::move(look));
        if (found.first) {
            self->bootstrapPending = false;
            co_await self->indexFiles->writeLinkState(LinkState::attached);
        } else if (found.second) {
            self->bootstrapPending = *found.second == LinkState::bootstrap;
        } else {
            self->bootstrapPending = true;
            co_await self->indexFiles->writeLinkState(LinkState::bootstrap);
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Sync] link state:" << e.what();
    }
    done->finish();
}

QCoro::Task<void> waitInitialized(std::shared_ptr<Engine> self) {
    QFuture<void> f = self->initialized;
    if (!f.isFinished()) co_await f;
}

QCoro::Task<void> markAttached(std::shared_ptr<Engine> self) {
    self->bootstrapPending = false;
    try {
        co_await self->indexFiles->writeLinkState(LinkState::attached);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Sync] link state not written:" << e.what();
    }
}


QString authText() {
    return bilingual(
        QStringLiteral("WebDAV authentication failed (401). Please check URL, username, and password/token in Settings."),
        QStringLiteral("WebDAV 认证失败（401）。请在设置中心检查 URL、用户名、密码/Token。"));
}

AuthRequired authRefused() {
    return AuthRequired(QStringLiteral("Authentication failed (401)"), QStringLiteral("认证失败（401）"),
                        QStringLiteral("auth_required"));
}

// The authentication text goes out once until a probe succeeds again.
void reportAuth(Engine& self) {
    if (self.authErrorReported) return;
    self.ctx->error(authText());
    self.authErrorReported = true;
}

bool isAuth(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AuthRequired&) {
        return true;
    } catch (...) {
        return false;
    }
}

enum class Refusal { none, valve };

IdxMap entriesOf(const MergeResult& result) {
    std::vector<Idx> entries;
    entries.reserve(size_t(result.size()));
    for (const auto& [path, m] : result) entries.push_back(m.entry);
    return result.withValues(std::move(entries));
}

// Whether the apply left every entry as planned, walked side by side (a path
// added, dropped or moved counts as a change); a key that shares its text
// with the plan's is equal without comparing it.
bool asPlannedBy(const MergeResult& result, const IdxMap& planned) {
    if (result.size() != planned.size()) return false;
    auto p = planned.begin();
    for (const auto& [path, m] : result) {
        if (path.constData() != p->first.constData() && path != p->first) return false;
        if (!(m.entry == p->second)) return false;
        ++p;
    }
    return true;
}

MergeResult mergeOf(const Engine& self, const IdxMap& base, const IdxMap& local, const RemoteIndexView& view) {
    const SyncFilter filter = self.scans->filter();
    const sync_merge::Inputs in{base, local, view.entries, self.ctx->nowMs(), view.rebuilt,
                                [filter](const QString& p) { return filter.skipRelative(p); }};
    return sync_merge::threeWayMerge(in);
}

struct ValveCounts {
    int deletions = 0;
    int local = 0;
    int remoteLive = 0;
};

ValveCounts valveCounts(const MergeResult& result, const IdxMap& scanned, const IdxMap& remote) {
    ValveCounts c;
    for (const auto& [path, m] : result) {
        if (m.action == MergeAction::delete_) ++c.deletions;
    }
    c.local = scanned.size();
    for (const auto& [path, e] : remote) {
        if (e.isLive()) ++c.remoteLive;
    }
    return c;
}

bool valveTrips(const ValveCounts& c) { return sync_safety_valve::trips(c.deletions, c.local, c.remoteLive); }

QString valveText(const ValveCounts& c) {
    return bilingual(QStringLiteral("[Safety valve] Sync aborted: three-way merge would delete %1 files (local %2, "
                                    "remote only %3 active entries). Likely vaultId mismatch — check "
                                    ".sync/active_vault_id."),
                     QStringLiteral("[安全阀] 中止同步：三向合并要删除 %1 个文件（本地 %2 个，远端仅 %3 "
                                    "个活跃条目）。这很可能是 vaultId 不匹配，请检查 .sync/active_vault_id。"))
        .arg(c.deletions)
        .arg(c.local)
        .arg(c.remoteLive);
}

QCoro::Task<void> saveBaseCopies(std::shared_ptr<Engine> self, const MergeResult& result, const IdxMap& scanned,
                                 std::shared_ptr<SyncApply::StagedBaseNotes> staged = {}) {
    try {
        co_await self->apply->saveBaseNotes(result, scanned, std::move(staged));
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Sync] base notes:" << e.what();
    }
    try {
        co_await self->tagFiles->saveBaseTagFiles(result);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Sync] base tag files:" << e.what();
    }
}

QCoro::Task<void> syncVaultMeta(std::shared_ptr<Engine> self, QString prefix,
                                QCoro::Task<VaultMetaSync::RemoteRead>* ahead = nullptr) {
    std::optional<QString> failure;
    try {
        co_await self->vaultMeta->syncVaultMeta(ahead);
    } catch (const std::exception& e) {
        failure = failureMessage(e);
    }
    if (failure) self->ctx->log(prefix + *failure);
}

// The first round of a folder cloned from the cloud: only downloads.
QCoro::Task<void> pullOnly(std::shared_ptr<Engine> self, IdxMap scanned, IdxMap local, RemoteIndexView view) {
    SyncEngineContext& ctx = *self->ctx;
    MergeResult decisions;
    for (const auto& [path, r] : view.entries) {
        if (r.deleted) continue;
        const Idx* here = scanned.find(path);
        const bool same = here && here->hash && r.hash && *here->hash == *r.hash;
        decisions.insert(path, MergeEntry{r, same ? MergeAction::noop : MergeAction::download});
    }
    // Nothing is merged here, so no record is needed.
    const IdxMap noRecord;
    co_await self->apply->applyActions(decisions, view.entries, local, noRecord);
    co_await saveBaseCopies(self, decisions, scanned);

    if (view.rebuilt) {
        const IdxMap fresh = co_await self->scans->scanLocalAsIndex(std::nullopt);
        co_await self->indexFiles->writeBaseIndex(fresh.isEmpty() ? view.entries : fresh);
        if (!fresh.isEmpty()) {
            std::optional<QString> failure;
            try {
                co_await self->indexFiles->writeRemoteIndex(fresh, std::nullopt);
            } catch (const std::exception& e) {
                failure = failureMessage(e);
            }
            if (failure) {
                ctx.log(bilingual(QStringLiteral("[Sync] Failed to write remote index.json (non-fatal): "),
                                  QStringLiteral("[Sync] 写入远端 index.json 失败（非致命）: ")) +
                        *failure);
            } else {
                ctx.log(bilingual(QStringLiteral("[Sync] Remote index.json written (directory scan recovery)"),
                                  QStringLiteral("[Sync] 已写入远端 index.json（目录扫描恢复）")));
            }
        }
    } else {
        co_await self->indexFiles->writeBaseIndex(view.entries);
    }
    co_await self->indexFiles->persistEtag(view.etag);
    co_await syncVaultMeta(self, bilingual(QStringLiteral("[VaultMeta] bootstrap sync: "), QStringLiteral("[VaultMeta] 首轮引导同步：")));
    co_await markAttached(self);
    ctx.log(bilingual(QStringLiteral("Bootstrap complete: pulled history from remote (pull-only)"),
                      QStringLiteral("首轮引导完成：已从远端拉取历史（pull-only）")));
}

// A sealing that failed is done again, and fails, where the index is written.
QCoro::Task<std::optional<QByteArray>> sealedOrNone(std::shared_ptr<Engine> self, QByteArray text) {
    try {
        QByteArray sealed = co_await self->indexFiles->sealRemoteDocument(std::move(text));
        co_return sealed;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Sync] index not sealed ahead:" << e.what();
    }
    co_return std::nullopt;
}

// The index as a merge planned it: its entries, its remote document sealed
// (none when that failed; the write seals again and fails there) with the key
// generation it was sealed under, and the staging of the base document and
// the tag, which goes on while the index goes up.
struct PlannedIndex {
    IdxMap entries;
    std::optional<QByteArray> sealed;
    quint64 keyGeneration = 0;
    std::optional<QCoro::Task<SyncIndexFiles::Staged>> staging;
};

QCoro::Task<PlannedIndex> planIndex(std::shared_ptr<Engine> self, IdxMap entries, std::optional<QString> etag) {
    PlannedIndex out;
    out.keyGeneration = self->ctx->codec->keyGeneration();
    // A thousand entries written out twice: off the event thread, which
    // meanwhile sends the round's first changes.
    auto writeOut = [entries = std::move(entries), now = self->ctx->nowMs()]() mutable {
        sync_index::Documents documents = sync_index::documents(entries, now);
        return std::make_pair(std::move(entries), std::move(documents));
    };
    std::pair<IdxMap, sync_index::Documents> written = co_await sync_files::run(std::move(writeOut));
    out.entries = std::move(written.first);
    out.staging.emplace(self->indexFiles->stageRecords(std::move(written.second.base), std::move(etag)));
    out.sealed = co_await sealedOrNone(self, std::move(written.second.remote));
    co_return out;
}

// Writes the new index, conditioned on `etag`; the failure is given back,
// not raised, so that the round can wait for what runs beside it first.
struct Published {
    std::exception_ptr failure;
};

QCoro::Task<Published> publishIndex(std::shared_ptr<Engine> self, std::optional<QByteArray> sealed,
                                             IdxMap next, std::optional<QString> etag, bool folderReady) {
    try {
        if (sealed) {
            co_await self->indexFiles->writeSealedRemoteIndex(std::move(*sealed), etag, std::move(next), folderReady);
        } else {
            co_await self->indexFiles->writeRemoteIndex(std::move(next), etag);
        }
    } catch (...) {
        co_return Published{std::current_exception()};
    }
    co_return Published{};
}

// The remote folders of the round's writes, checked while the remote index
// comes down and the vault is scanned, so that the writes after the merge
// wait for no check: the index's, and the notes' where nearly every upload
// goes, each walked as its own write would walk it. Asked for in every round
// that may write, whether it then writes there or not; a check that fails
// leaves its writes to check their folder themselves.
struct FoldersAhead {
    std::optional<SyncApply::ReadyFolder> index;
    std::optional<SyncApply::ReadyFolder> notes;
    std::vector<QCoro::Task<void>> asking;
};

QCoro::Task<void> answerReady(QCoro::Task<bool> check, std::shared_ptr<QPromise<void>> answered,
                              std::shared_ptr<bool> ready, QString folder) {
    try {
        *ready = co_await std::move(check);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Sync] remote folder" << folder << "not readied:" << e.what();
    }
    answered->finish();
}

SyncApply::ReadyFolder askReady(FoldersAhead& ahead, QCoro::Task<bool> check, QString folder) {
    auto answered = std::make_shared<QPromise<void>>();
    answered->start();
    auto ready = std::make_shared<bool>(false);
    SyncApply::ReadyFolder out{folder, answered->future(), ready};
    ahead.asking.push_back(answerReady(std::move(check), std::move(answered), std::move(ready), std::move(folder)));
    return out;
}

// Steps 7 to 14: everything that runs under the local lock and the remote
// session. A stop between steps ends it quietly.
QCoro::Task<Refusal> roundUnderLock(std::shared_ptr<Engine> self, FoldersAhead& ahead) {
    SyncEngineContext& ctx = *self->ctx;
    // The remote index comes down while the base is read and the folder
    // scanned: neither depends on the other. The scan, the longer of the two,
    // is handed to its worker before the requests go out. A failure of the
    // local half counts first, as it came first; the read is waited for
    // either way.
    QCoro::Task<SyncIndexFiles::BaseAndScan> reading = self->indexFiles->readBaseAndScan();
    QCoro::Task<RemoteIndexView> remote = self->indexFiles->readRemoteIndex();
    if (!self->bootstrapPending) {
        ahead.index = askReady(ahead, ctx.client->readyIndexFolder(ctx.vaultId), QString());
        const QString notes = QStringLiteral("notes");
        ahead.notes = askReady(ahead, ctx.client->readyUploadFolder(ctx.vaultId, notes), notes);
    }
    IdxMap base;
    IdxMap scanned;
    QHash<QString, QByteArray> read;
    std::exception_ptr localFailure;
    try {
        SyncIndexFiles::BaseAndScan here = co_await std::move(reading);
        base = std::move(here.base);
        scanned = std::move(here.scanned);
        read = std::move(here.read);
    } catch (...) {
        localFailure = std::current_exception();
    }
    std::exception_ptr remoteFailure;
    RemoteIndexView view;
    try {
        view = co_await std::move(remote);
    } catch (...) {
        remoteFailure = std::current_exception();
    }
    if (localFailure) std::rethrow_exception(localFailure);
    if (self->stale()) co_return Refusal::none;
    if (remoteFailure) std::rethrow_exception(remoteFailure);
    IdxMap local = self->scans->injectLocalDeletionsAsTombstones(base, scanned);

    if (self->bootstrapPending) {
        co_await pullOnly(self, scanned, local, view);
        co_return Refusal::none;
    }

    MergeResult result = mergeOf(*self, base, local, view);
    const ValveCounts counts = valveCounts(result, scanned, view.entries);
    if (valveTrips(counts)) {
        ctx.error(valveText(counts));
        co_return Refusal::valve;
    }
    co_await sync_trash_moves::settle(self->ctx, self->conflicts, self->vaultMeta, result, base, local, view.entries,
                                      view.rebuilt);
    if (self->stale()) co_return Refusal::none;

    // The changes go out first: the apply's first request leaves before
    // anything else is worked out.
    std::exception_ptr applyFailure;
    QCoro::Task<void> applying = self->apply->applyActions(result, view.entries, local, base, ahead.notes, &read);
    // The new index as the merge planned it (with whatever the apply changed
    // before its first wait) is written out, sealed, and with the tag staged
    // beside its file, while the changes go out; used as it is when the apply
    // changed none of its entries afterwards, the usual case.
    QCoro::Task<PlannedIndex> planning = planIndex(self, entriesOf(result), view.etag);
    // The base copies of the notes the apply leaves alone are written and
    // synced meanwhile too; they replace the old ones only after the apply.
    QCoro::Task<std::shared_ptr<SyncApply::StagedBaseNotes>> stagingNotes =
        self->apply->stageBaseNotes(result, scanned);
    try {
        co_await std::move(applying);
    } catch (...) {
        applyFailure = std::current_exception();
    }
    bool ready = false;
    if (ahead.index) {
        QFuture<void> answered = ahead.index->answered;
        if (!answered.isFinished()) co_await answered;
        ready = *ahead.index->ready;
    }
    PlannedIndex plan = co_await std::move(planning);
    if (applyFailure || self->stale()) {
        SyncApply::discardBaseNotes(co_await std::move(stagingNotes));
        SyncIndexFiles::discard(co_await std::move(*plan.staging));
        if (applyFailure) std::rethrow_exception(applyFailure);
        co_return Refusal::none;
    }

    const bool asPlanned = asPlannedBy(result, plan.entries);
    IdxMap next = asPlanned ? std::move(plan.entries) : entriesOf(result);
    std::optional<QByteArray> sealed;
    if (asPlanned && plan.sealed && plan.keyGeneration == ctx.codec->keyGeneration()) sealed = std::move(plan.sealed);
    // The index write is the longest wait left, so its first request goes
    // out before anything else. The base index and the tag replace the old
    // ones only once the index is up.
    QCoro::Task<Published> writing = publishIndex(self, std::move(sealed), next, view.etag, ready);
    // The vault metadata comes down while the index goes up: a read, used
    // only once the index is written (a round that ends first lets it run out).
    QCoro::Task<VaultMetaSync::RemoteRead> metaAhead = self->vaultMeta->readAhead();
    // The base copies go to the local disk while the index goes up: neither
    // waits for the other, and a round cut between them is one that wrote
    // either first (a base copy is checked by its hash before it is trusted).
    QCoro::Task<void> baseCopies = saveBaseCopies(self, result, scanned, co_await std::move(stagingNotes));
    std::exception_ptr writeFailure = (co_await std::move(writing)).failure;
    std::optional<QCoro::Task<void>> copying(std::move(baseCopies));
    SyncIndexFiles::Staged staged = co_await std::move(*plan.staging);
    if (!asPlanned) {
        SyncIndexFiles::discard(staged);
        staged = {};
    }
    if (writeFailure) {
        SyncIndexFiles::discard(staged);
        staged = {};
        QCoro::Task<void> copies = std::move(*copying);
        copying.reset();
        co_await std::move(copies);
        if (!sync_errors::isPreconditionFailed(writeFailure)) std::rethrow_exception(writeFailure);
        // Another device wrote the index since we read it: merge once more
        // against what it wrote.
        ctx.log(bilingual(QStringLiteral("Concurrent remote write detected, retrying merge..."),
                          QStringLiteral("检测到远端并发写入，重试合并...")));
        RemoteIndexView again = co_await self->indexFiles->readRemoteIndex();
        if (self->stale()) co_return Refusal::none;
        const IdxMap rescanned = co_await self->scans->scanLocalAsIndex(base);
        if (self->stale()) co_return Refusal::none;
        const IdxMap relocal = self->scans->injectLocalDeletionsAsTombstones(base, rescanned);
        MergeResult retry = mergeOf(*self, base, relocal, again);
        co_await sync_trash_moves::settle(self->ctx, self->conflicts, self->vaultMeta, retry, base, relocal, again.entries,
                                          again.rebuilt);
        if (self->stale()) co_return Refusal::none;
        co_await self->apply->applyActions(retry, again.entries, relocal, base, ahead.notes);
        if (self->stale()) co_return Refusal::none;
        next = entriesOf(retry);
        // Whoever wrote the index may have written the metadata too: read
        // again, once more beside the write.
        metaAhead = self->vaultMeta->readAhead();
        co_await self->indexFiles->writeRemoteIndex(next, again.etag);
        view.etag = again.etag;
        // The first attempt's copies were of what it planned; the agreed
        // versions are the retry's.
        co_await saveBaseCopies(self, retry, rescanned);
    }
    // The round's two records, the vault metadata's exchange and the base
    // copies still landing touch different files and do not depend on each
    // other: their writes, syncs and requests run side by side. (A retry
    // above waited for the copies before it applied anything again.)
    std::vector<QCoro::Task<void>> last;
    if (copying) last.push_back(std::move(*copying));
    last.push_back(syncVaultMeta(self, bilingual(QStringLiteral("[VaultMeta] sync: "), QStringLiteral("[VaultMeta] 同步：")),
                                 &metaAhead));
    last.push_back(self->indexFiles->commitRecords(std::move(staged), std::move(next), view.etag));
    co_await coro::whenAll(std::move(last));
    // Thousands of entries between them: freed here, they would hold up the
    // round's end by as long as any of its steps.
    releaseOnWorker(std::make_tuple(std::move(base), std::move(scanned), std::move(local), std::move(result),
                                    std::move(view.entries), std::move(plan.entries), std::move(read)));
    ctx.log(bilingual(QStringLiteral("Sync complete (hash-aware three-way merge / ETag)"),
                      QStringLiteral("同步完成（hash-aware 三向合并 / ETag）")));
    co_return Refusal::none;
}

QCoro::Task<Refusal> lockedRound(std::shared_ptr<Engine> self) {
    FoldersAhead ahead;
    std::exception_ptr failure;
    Refusal refusal = Refusal::none;
    try {
        refusal = co_await roundUnderLock(self, ahead);
    } catch (...) {
        failure = std::current_exception();
    }
    // A round that ended before its writes waits for the checks all the
    // same: no request of it outlives it.
    co_await coro::whenAll(std::move(ahead.asking));
    if (failure) std::rethrow_exception(failure);
    co_return refusal;
}

// True when the cloud key file differs and the vault did not adopt it.
QCoro::Task<bool> keyFileRefused(std::shared_ptr<Engine> self) {
    SyncEngineContext& ctx = *self->ctx;
    const QString tmp = ctx.syncFile(QStringLiteral("mk.json.tmp"));
    std::optional<QString> failure;
    bool refused = false;
    try {
        const QString localHash = co_await self->localMkJsonHash();
        if (localHash.isEmpty()) co_return false;
        co_await ctx.client->downloadFile(ctx.vaultId, QStringLiteral("mk.json"), tmp);
        auto readTmp = [tmp]() -> std::optional<QByteArray> {
            if (!QFileInfo::exists(tmp)) return std::nullopt;
            return sync_files::readAll(tmp);
        };
        const std::optional<QByteArray> cloud = co_await sync_files::run(std::move(readTmp));
        if (cloud && crypto_core::sha256Hex(*cloud) != localHash.toLower()) {
            ctx.log(bilingual(QStringLiteral("[Keyguard] Cloud mk.json changed (password rotation detected)"),
                              QStringLiteral("[Keyguard] 云端 mk.json 已变更（检测到口令轮换）")));
            bool adopted = false;
            try {
                adopted = co_await self->onMkJsonChanged(*cloud);
            } catch (const std::exception& e) {
                qDebug().noquote() << "[Keyguard] key change not adopted:" << e.what();
            }
            if (!adopted) {
                ctx.log(bilingual(QStringLiteral("[Keyguard] Sync aborted: mk.json mismatch unresolved"),
                                  QStringLiteral("[Keyguard] 同步已中止：mk.json 不一致未解决")));
                refused = true;
            }
        }
    } catch (const std::exception& e) {
        failure = failureMessage(e);
    }
    auto removeTmp = [tmp] { sync_files::removeFile(tmp); };
    try {
        co_await sync_files::run(std::move(removeTmp));
    } catch (const std::exception&) {
    }
    // The cause comes in the interface language, so the sentence around it must too.
    if (failure) {
        ctx.log(bilingual(QStringLiteral("[Keyguard] Pre-sync mk.json check skipped: "),
                          QStringLiteral("[Keyguard] 同步前 mk.json 检查已跳过：")) +
                *failure);
    }
    co_return refused;
}

// Whether the round sent up what was saved here before its flush: not when
// it was put off, pulled only, or its flush failed.
QCoro::Task<bool> doSyncNow(std::shared_ptr<Engine> self) {
    SyncEngineContext& ctx = *self->ctx;
    if (self->stale()) co_return false;

    // The credential probe. A refused login fails the round (once reported),
    // so the status never claims synced behind it.
    bool refusedLogin = false;
    try {
        co_await ctx.client->readIndexJsonWithMeta(ctx.vaultId);
        self->authErrorReported = false;
    } catch (const AuthRequired&) {
        refusedLogin = true;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Sync] probe:" << e.what();
    }
    if (refusedLogin) {
        reportAuth(*self);
        throw authRefused();
    }

    if (self->onMkJsonChanged && self->localMkJsonHash) {
        const bool refused = co_await keyFileRefused(self);
        if (refused) {
            throw SyncRoundRefused(QStringLiteral("Sync paused: the vault password changed elsewhere"),
                                   QStringLiteral("同步已暂停：库密码已在其他设备更改"),
                                   QStringLiteral("sync_key_mismatch"));
        }
    }

    std::optional<QString> flushFailure;
    if (self->preSyncFlush) {
        try {
            co_await self->preSyncFlush();
        } catch (const std::exception& e) {
            flushFailure = failureMessage(e);
        }
        if (flushFailure) {
            ctx.error(bilingual(QStringLiteral("Pre-sync flush failed: "), QStringLiteral("同步前写盘失败：")) +
                      *flushFailure);
        }
    }

    co_await SyncSessionGuard::instance().acquire(ctx.vaultDir);

    std::exception_ptr failure;
    Refusal refusal = Refusal::none;
    bool delayed = false;
    const bool pullOnly = self->bootstrapPending;
    try {
        const std::optional<QString> owner = co_await ctx.client->checkActiveSyncSession(ctx.vaultId);
        if (owner && *owner != self->deviceId) {
            delayed = true;
        } else {
            co_await ctx.client->beginSyncSession(ctx.vaultId, self->deviceId);
            refusal = co_await lockedRound(self);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (delayed) {
        ctx.log(bilingual(QStringLiteral("Another device is syncing, delaying this round"),
                          QStringLiteral("另一设备正在同步中，延迟本轮")));
        co_await SyncSessionGuard::instance().release(ctx.vaultDir);
        co_return false;
    }
    if (failure && !self->disposed) {
        if (isAuth(failure)) {
            reportAuth(*self);
        } else {
            ctx.error(failureMessage(failure));
        }
    }
    try {
        co_await ctx.client->endSyncSession(ctx.vaultId);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Sync] end of session:" << e.what();
    }
    co_await SyncSessionGuard::instance().release(ctx.vaultDir);
    if (failure) std::rethrow_exception(failure);
    if (refusal == Refusal::valve) {
        throw SyncRoundRefused(QStringLiteral("Sync stopped: it would delete most files here"),
                               QStringLiteral("同步已中止：将删除此处大部分文件"),
                               QStringLiteral("sync_safety_valve"));
    }
    co_return !pullOnly && !flushFailure && !self->stale();
}

QCoro::Task<void> timerRound(std::shared_ptr<Engine> self, bool heartbeat);

QCoro::Task<void> syncNow(std::shared_ptr<Engine> self) {
    co_await waitInitialized(self);
    if (self->stale()) co_return;
    if (self->running) {
        // The running round may have scanned before the caller's changes
        // were saved, and it skipped their flush: the caller's round is one
        // that starts after it, its own or one another caller started.
        std::shared_ptr<Engine::Round> joined = self->running;
        QFuture<void> finished = joined->finished;
        ++self->waiting;
        co_await finished;
        --self->waiting;
        if (self->stale()) co_return;
        if (self->running && self->running != joined) {
            std::shared_ptr<Engine::Round> next = self->running;
            QFuture<void> nextFinished = next->finished;
            co_await nextFinished;
            if (next->failure) std::rethrow_exception(next->failure);
            co_return;
        }
    }
    auto round = std::make_shared<Engine::Round>();
    round->promise.start();
    round->finished = round->promise.future();
    self->running = round;
    const quint64 pushesBefore = self->pushesAsked;
    try {
        // A round that sent the edits a push was asked for makes that push
        // needless (it would only pull, maybe under the next keystrokes);
        // one asked for since stays.
        const bool sent = co_await doSyncNow(self);
        if (sent && self->pushesAsked == pushesBefore) self->pushTimer.reset();
    } catch (...) {
        round->failure = std::current_exception();
    }
    self->running.reset();
    round->promise.finish();
    if (round->failure) std::rethrow_exception(round->failure);
}

void scheduleNextHeartbeat(const std::shared_ptr<Engine>& self);

// A round started by a timer publishes its own outcome to the status.
QCoro::Task<void> timerRound(std::shared_ptr<Engine> self, bool heartbeat) {
    self->status->setSyncing();
    std::exception_ptr failure;
    try {
        co_await syncNow(self);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self->stale()) co_return;
    // A round that runs or is about to start after this one publishes the
    // outcome; "synced" now could stand for changes it has yet to send.
    const auto superseded = [&] { return self->running || self->waiting > 0; };
    if (!failure) {
        self->consecutiveFailures = 0;
        // A push may download or leave a conflict as any round does: the
        // page reloads what it replaced and marks the conflicts either way.
        if (self->onAfterSync) {
            try {
                co_await self->onAfterSync();
            } catch (const std::exception& e) {
                qDebug().noquote() << "[Sync] after sync:" << e.what();
            }
        }
        // The service (and the status it was given) may have gone while
        // these ran on workers.
        if (self->stale()) co_return;
        int open = 0;
        try {
            open = co_await self->conflicts->getUnresolvedConflictCount();
        } catch (const std::exception& e) {
            qDebug().noquote() << "[Sync] conflict count:" << e.what();
        }
        if (self->stale() || superseded()) {
            if (heartbeat && !self->stale()) scheduleNextHeartbeat(self);
            co_return;
        }
        if (open < 1) {
            self->status->setSynced();
        } else {
            self->status->setConflict(open);
        }
    } else {
        ++self->consecutiveFailures;
        if (!superseded()) self->status->setError(VaultSyncService::friendlyErrorMessage(failure));
    }
    if (heartbeat) scheduleNextHeartbeat(self);
}

void scheduleNextHeartbeat(const std::shared_ptr<Engine>& self) {
    if (self->stale() || !self->timedRounds) return;
    const int f = self->consecutiveFailures;
    const int factor = f == 0 ? 1 : 1 << std::min(f, 5);
    std::weak_ptr<Engine> weak = self;
    self->heartbeatTimer.reset();
    self->heartbeatTimer = self->timers->startSingleShot(self->heartbeatInterval * factor, [weak] {
        auto s = weak.lock();
        if (!s || s->stale()) return;
        timerRound(s, true);
    });
}

QString englishTextOf(const std::exception& e) {
    if (const auto* app = dynamic_cast<const AppError*>(&e)) return app->en();
    return QString::fromUtf8(e.what());
}

}  // namespace tessik::detail_vault_sync_service

QCoro::Task<void> VaultSyncService::flushNotesAndInk() {
    std::exception_ptr failure;
    try {
        co_await NoteService::instance().flushAllPrimaryJsonBarrier();
    } catch (...) {
        failure = std::current_exception();
    }
    co_await InkStrokeStore::instance().flushAll();
    if (failure) std::rethrow_exception(failure);
}

namespace sync_safety_valve {
bool trips(int deletions, int localFiles, int remoteLive) {
    return deletions > 5 && localFiles > 5 && deletions * 2 > localFiles && remoteLive < 3;
}
}  // namespace sync_safety_valve

namespace sync_generation {
int current() { return tessik::detail_vault_sync_service::generation().load(); }
void advance() { ++tessik::detail_vault_sync_service::generation(); }
}  // namespace sync_generation

VaultSyncService::VaultSyncService(Config config) : engine_(std::make_shared<Engine>()) {
    namespace d = tessik::detail_vault_sync_service;
    Engine& e = *engine_;
    auto ctx = std::make_shared<SyncEngineContext>();
    ctx->client = std::move(config.client);
    ctx->codec = std::move(config.indexCodec);
    ctx->vaultId = std::move(config.vaultId);
    ctx->vaultDir = QDir::cleanPath(QFileInfo(config.vaultDir).absoluteFilePath());
    ctx->syncReminders = config.syncReminders;
    ctx->hasEncryptedIndex = config.hasEncryptedIndex;
    ctx->callbacks = std::move(config.callbacks);
    ctx->clock = config.clock ? config.clock : Clock::system();
    e.generation = sync_generation::current();
    std::weak_ptr<Engine> weak = engine_;
    ctx->stopRequested = [weak] {
        auto s = weak.lock();
        return !s || s->stale();
    };
    e.ctx = ctx;
    if (ctx->client) ctx->client->useIndexCodec(ctx->vaultId, ctx->codec);
    e.deviceId = std::move(config.deviceId);
    e.heartbeatInterval = config.heartbeatInterval;
    e.timedRounds = config.timedRounds;
    e.onAfterSync = std::move(config.onAfterSync);
    e.onMkJsonChanged = std::move(config.onMkJsonChanged);
    e.localMkJsonHash = std::move(config.localMkJsonHash);
    e.preSyncFlush = config.preSyncFlush ? std::move(config.preSyncFlush) : std::function(&VaultSyncService::flushNotesAndInk);
    e.timers = config.timers ? config.timers : TimerSource::system();
    e.status = config.status ? config.status : &SyncStatusService::instance();
    private_files::makeFolders(ctx->syncDir());

    e.scans = std::make_shared<SyncScans>(ctx);
    e.indexFiles = std::make_shared<SyncIndexFiles>(ctx, e.scans);
    e.conflicts = std::make_shared<ConflictStore>(ctx->vaultDir);
    e.tagFiles = std::make_shared<TagFileSync>(ctx);
    e.apply = std::make_shared<SyncApply>(ctx, e.scans, e.conflicts, e.tagFiles);
    e.vaultMeta = std::make_shared<VaultMetaSync>(ctx, e.indexFiles);

    auto done = std::make_shared<QPromise<void>>();
    done->start();
    e.initialized = done->future();
    d::loadLinkState(engine_, done);
}

VaultSyncService::~VaultSyncService() { dispose(); }

QCoro::Task<void> VaultSyncService::initialized() const {
    return tessik::detail_vault_sync_service::waitInitialized(engine_);
}

bool VaultSyncService::bootstrapPending() const { return engine_->bootstrapPending; }

QCoro::Task<void> VaultSyncService::syncNow() { return tessik::detail_vault_sync_service::syncNow(engine_); }

void VaultSyncService::startHeartbeat() {
    engine_->heartbeatTimer.reset();
    engine_->consecutiveFailures = 0;
    tessik::detail_vault_sync_service::scheduleNextHeartbeat(engine_);
}

void VaultSyncService::schedulePushSoon() {
    Engine& e = *engine_;
    e.pushTimer.reset();
    ++e.pushesAsked;
    if (e.stale() || !e.timedRounds) return;
    std::weak_ptr<Engine> weak = engine_;
    e.pushTimer = e.timers->startSingleShot(kPushDelay, [weak] {
        auto s = weak.lock();
        if (!s || s->stale()) return;
        tessik::detail_vault_sync_service::timerRound(s, false);
    });
}

void VaultSyncService::dispose() {
    engine_->disposed = true;
    engine_->heartbeatTimer.reset();
    engine_->pushTimer.reset();
}

bool VaultSyncService::stopRequested() const { return engine_->stale(); }
int VaultSyncService::consecutiveFailures() const { return engine_->consecutiveFailures; }

std::optional<QFuture<void>> VaultSyncService::runningRound() const {
    if (!engine_->running) return std::nullopt;
    return engine_->running->finished;
}

QCoro::Task<QList<ConflictRecord>> VaultSyncService::loadConflicts() const {
    return engine_->conflicts->loadConflicts();
}
QCoro::Task<int> VaultSyncService::getUnresolvedConflictCount() const {
    return engine_->conflicts->getUnresolvedConflictCount();
}
QCoro::Task<void> VaultSyncService::resolveConflict(QString conflictPath) {
    return engine_->conflicts->resolveConflict(conflictPath);
}
QCoro::Task<void> VaultSyncService::useConflictVersion(QString conflictPath) {
    return engine_->conflicts->useConflictVersion(conflictPath);
}

QCoro::Task<void> VaultSyncService::markAttached() {
    return tessik::detail_vault_sync_service::markAttached(engine_);
}

const QString& VaultSyncService::deviceId() const { return engine_->deviceId; }
const SyncEngineContext& VaultSyncService::context() const { return *engine_->ctx; }

QString VaultSyncService::friendlyErrorMessage(const std::exception_ptr& failure) {
    if (!failure) return QString();
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return friendlyErrorMessage(e);
    } catch (...) {
        return bilingual(QStringLiteral("Sync error"), QStringLiteral("同步错误"));
    }
}

QString VaultSyncService::friendlyErrorMessage(const std::exception& failure) {
    namespace d = tessik::detail_vault_sync_service;
    const QString text = d::englishTextOf(failure);
    const auto* app = dynamic_cast<const AppError*>(&failure);
    const QString code = app ? app->code() : QString();
    auto has = [&text](std::initializer_list<const char*> markers) {
        return std::any_of(markers.begin(), markers.end(),
                           [&text](const char* m) { return text.contains(QLatin1String(m)); });
    };
    if (dynamic_cast<const AuthRequired*>(&failure) || text.contains(QLatin1String("401"))) {
        return bilingual(QStringLiteral("Authentication failed"), QStringLiteral("认证失败"));
    }
    // The platform client marks its failures by code rather than by the
    // system's wording.
    if (code == QLatin1String("tls_error") || code == QLatin1String("tls_certificate_changed")) {
        return bilingual(QStringLiteral("SSL certificate error"), QStringLiteral("SSL 证书错误"));
    }
    if (code == QLatin1String("network_error") ||
        has({"SocketException", "Connection refused", "No address associated", "Network is unreachable"})) {
        return bilingual(QStringLiteral("Network unavailable"), QStringLiteral("网络不可用"));
    }
    if (code == QLatin1String("timeout") || has({"TimeoutException", "timed out"})) {
        return bilingual(QStringLiteral("Connection timed out"), QStringLiteral("连接超时"));
    }
    if (has({"HandshakeException", "CERTIFICATE_VERIFY_FAILED"})) {
        return bilingual(QStringLiteral("SSL certificate error"), QStringLiteral("SSL 证书错误"));
    }
    if (has({"500", "502", "503", "504"})) return bilingual(QStringLiteral("Server error"), QStringLiteral("服务器错误"));
    if (has({"Failed host lookup", "getaddrinfo"})) {
        return bilingual(QStringLiteral("Server not found"), QStringLiteral("找不到服务器"));
    }
    const QString shown = app ? app->message() : text;
    if (shown.size() <= 60) return shown;
    return shown.left(57) + QStringLiteral("...");
}
