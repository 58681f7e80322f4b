#include "services/enc_store/index_store.h"

#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/index_codec.h"
#include "services/enc_store/repo_io.h"
#include "foundation/io/atomic_file.h"
#include "foundation/io/process_pools.h"
#include "utils/thread_hand_over.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDebug>
#include <QtCore/QPromise>
#include <QtCore/QTimer>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <tuple>

namespace tessik::detail_index_store {

// The sealed index as the worker makes it from the encoded records: the
// records are sealed where they lie (index_codec::itemParts), so a save
// never holds the joined text (megabytes at ten thousand notes) beside the
// sealed one.
QByteArray sealItems(const SecureBytes& key, const std::vector<QByteArray>& items) {
    const std::vector<QByteArrayView> parts = index_codec::itemParts(items);
    qsizetype plainSize = 0;
    for (const QByteArrayView part : parts) plainSize += part.size();
    QByteArray sealed;
    // The base64 of the text and the few keys around it: no regrowth.
    sealed.reserve(4 * ((plainSize + 2) / 3) + 256);
    const crypto_core::SealSink sink{
        [&sealed](const char* data, qsizetype n) { sealed.append(data, n); },
        [&sealed](qsizetype offset, const char* data, qsizetype n) { std::memcpy(sealed.data() + offset, data, size_t(n)); }};
    crypto_core::encryptPartsWithDekInto(key, parts, sink);
    return sealed;
}

// Runs a save step, keeping its failure for the save to raise once the
// work beside it has ended.
QCoro::Task<void> runStep(IndexStore::SaveStep step, std::shared_ptr<std::exception_ptr> failure) {
    if (!step) co_return;
    try {
        QCoro::Task<void> running = step();
        co_await running;
    } catch (...) {
        *failure = std::current_exception();
    }
}

// Resumes on the next turn of this thread's event loop.
QCoro::Task<void> nextTurn() {
    auto turn = std::make_shared<QPromise<void>>();
    turn->start();
    QFuture<void> next = turn->future();
    QTimer::singleShot(0, [turn] { turn->finish(); });
    co_await next;
}

}  // namespace tessik::detail_index_store

// A save that has not started yet: later callers wait for it instead of
// queueing another write of the same list.
struct IndexStore::PendingSave {
    QPromise<void> done;
    std::exception_ptr failure;
};

struct IndexStore::WriteHold {
    QPromise<void> done;
    bool landed = false;
};

IndexStore::IndexStore(std::shared_ptr<VaultContext> ctx) : ctx_(std::move(ctx)) {}

std::shared_ptr<IndexStore::WriteHold> IndexStore::holdWrites() {
    auto hold = std::make_shared<WriteHold>();
    hold->done.start();
    holds_.push_back(hold);
    return hold;
}

void IndexStore::release(const std::shared_ptr<WriteHold>& hold, bool landed) {
    if (!hold || hold->done.future().isFinished()) return;
    std::erase(holds_, hold);
    hold->landed = landed;
    hold->done.finish();
}

// ---- Reading ---------------------------------------------------------------

const IndexRecord* IndexStore::find(const QString& id) const {
    const EntryPtr* e = byId_.find(id);
    return e ? &(*e)->record : nullptr;
}

const IndexRecord* IndexStore::first() const { return order_.empty() ? nullptr : &order_.front()->record; }

std::optional<IndexRecord> IndexStore::copy(const QString& id) const {
    if (const IndexRecord* r = find(id)) return *r;
    return std::nullopt;
}

QList<IndexRecord> IndexStore::all() const {
    QList<IndexRecord> out;
    out.reserve(static_cast<qsizetype>(order_.size()));
    for (const EntryPtr& e : order_) out.push_back(e->record);
    return out;
}

QList<IndexRecord> IndexStore::where(const std::function<bool(const IndexRecord&)>& keep) const {
    // Counted first: a list of thousands of records grown step by step
    // moves every record several times.
    qsizetype kept = 0;
    for (const EntryPtr& e : order_) kept += keep(e->record) ? 1 : 0;
    QList<IndexRecord> out;
    out.reserve(kept);
    for (const EntryPtr& e : order_) {
        if (keep(e->record)) out.push_back(e->record);
    }
    return out;
}

void IndexStore::forEach(const std::function<void(const IndexRecord&)>& fn) const {
    // Each record is its own allocation, asked for a few records ahead,
    // and its texts once it is there: a walk of ten thousand waited on each
    // one's memory in turn.
    constexpr std::size_t kAhead = 8;
    const std::size_t n = order_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) {
            const IndexRecord& ahead = order_[i + kAhead]->record;
            __builtin_prefetch(&ahead.id);
            __builtin_prefetch(&ahead.trashed);
            __builtin_prefetch(&ahead.wraps);
        }
        if (i + kAhead / 2 < n) {
            const IndexRecord& near = order_[i + kAhead / 2]->record;
            __builtin_prefetch(near.id.constData());
            __builtin_prefetch(near.title.constData());
            near.wraps.prefetch();
        }
        fn(order_[i]->record);
    }
}

QStringList IndexStore::ids() const {
    QStringList out;
    out.reserve(static_cast<qsizetype>(order_.size()));
    for (const EntryPtr& e : order_) out << e->record.id;
    return out;
}

// ---- Changing ----------------------------------------------------------------

void IndexStore::touch(Entry& e) {
    // Assigned, not cleared: clear() lets go of the bytes inside Qt's
    // library, where the thread sanitiser cannot see the count it shares
    // with an index save's copy on a worker.
    e.encoded = QByteArray();
    e.changedAt = ++changes_;
    ++edits_;
}

void IndexStore::rebuildIds() {
    // The first record of an id is the one lookups find.
    byId_ = RecordIds::build(RecordIds::placesOf(order_));
}

bool IndexStore::update(const QString& id, const Updater& fn) {
    const EntryPtr* found = byId_.find(id);
    if (!found) return false;
    Entry& e = **found;
    try {
        fn(e.record);
    } catch (...) {
        touch(e);  // whatever it changed before it failed is a change
        throw;
    }
    touch(e);
    if (e.record.id != id) rebuildIds();
    return true;
}

void IndexStore::updateAll(const Updater& fn) {
    for (const EntryPtr& e : order_) {
        touch(*e);
        fn(e->record);
    }
    rebuildIds();
}

void IndexStore::insertFront(IndexRecord record, bool pending) {
    auto e = std::make_shared<Entry>();
    e->record = std::move(record);
    touch(*e);
    if (pending) pendingInserts_.insert(e->record.id);
    removedAt_.remove(e->record.id);
    removedSinceSync_.remove(e->record.id);
    order_.push_front(e);
    byId_.insert(&order_.front());
}

void IndexStore::append(IndexRecord record) {
    auto e = std::make_shared<Entry>();
    e->record = std::move(record);
    touch(*e);
    removedAt_.remove(e->record.id);
    removedSinceSync_.remove(e->record.id);
    order_.push_back(e);
    if (!byId_.contains(e->record.id)) byId_.insert(&order_.back());
}

int IndexStore::removeIf(const std::function<bool(const IndexRecord&)>& gone) {
    const size_t before = order_.size();
    std::erase_if(order_, [&](const EntryPtr& e) {
        if (!gone(e->record)) return false;
        removedAt_.insert(e->record.id, ++changes_);
        removedSinceSync_.insert(e->record.id, changes_);
        return true;
    });
    // Deletions between rounds are few; a vault never synced must not grow this for ever.
    if (removedSinceSync_.size() > 4096) removedSinceSync_.clear();
    const int removed = static_cast<int>(before - order_.size());
    if (removed > 0) {
        ++edits_;
        rebuildIds();
    }
    return removed;
}

void IndexStore::replaceBySync(std::vector<IndexRecord> incoming, std::optional<quint64> keepChangesAfter) {
    auto changedHere = [&](const EntryPtr& e) { return keepChangesAfter && e->changedAt > *keepChangesAfter; };
    auto removedHere = [&](const QString& id) {
        auto gone = removedSinceSync_.constFind(id);
        return keepChangesAfter && gone != removedSinceSync_.constEnd() && *gone > *keepChangesAfter;
    };
    QSet<QString> incomingIds;
    for (const IndexRecord& r : incoming) incomingIds.insert(r.id);
    Order next;
    int keptPending = 0;
    int keptChanged = 0;
    for (const EntryPtr& e : order_) {
        if (incomingIds.contains(e->record.id)) continue;
        if (pendingInserts_.contains(e->record.id)) {
            next.push_back(e);
            ++keptPending;
        } else if (changedHere(e)) {
            next.push_back(e);
            ++keptChanged;
        }
    }
    if (keptPending > 0) {
        qDebug().noquote() << QStringLiteral("[EncStore] mergeIndexFromSync: preserving %1 pending insert(s)")
                                  .arg(keptPending);
    }
    for (const EntryPtr& e : order_) {
        if (!incomingIds.contains(e->record.id) && !pendingInserts_.contains(e->record.id) && !changedHere(e)) {
            removedAt_.insert(e->record.id, ++changes_);
        }
    }
    for (IndexRecord& r : incoming) {
        if (removedHere(r.id)) {
            ++keptChanged;
            continue;
        }
        const EntryPtr* mine = byId_.find(r.id);
        if (mine && changedHere(*mine)) {
            next.push_back(*mine);
            ++keptChanged;
            continue;
        }
        auto e = std::make_shared<Entry>();
        e->record = std::move(r);
        touch(*e);
        next.push_back(std::move(e));
    }
    if (keptChanged > 0) {
        qDebug().noquote() << QStringLiteral("[EncStore] mergeIndexFromSync: keeping %1 change(s) made meanwhile")
                                  .arg(keptChanged);
    }
    order_ = std::move(next);
    ++edits_;
    rebuildIds();
    if (keepChangesAfter) {
        for (auto it = removedSinceSync_.begin(); it != removedSinceSync_.end();) {
            it = *it <= *keepChangesAfter ? removedSinceSync_.erase(it) : std::next(it);
        }
    }
}

void IndexStore::clear() {
    ++edits_;
    order_.clear();
    byId_.clear();
    removedAt_.clear();
    removedSinceSync_.clear();
}

// ---- The file ------------------------------------------------------------------

struct IndexStore::Prepared {
    // The table names the list's own elements, which stay where they are
    // when the list is moved into the store.
    Order order;
    RecordIds byId;
};

std::shared_ptr<IndexStore::Prepared> IndexStore::prepare(std::vector<StoredRecord> opened) {
    std::vector<EntryPtr> entries;
    entries.reserve(opened.size());
    for (StoredRecord& s : opened) entries.push_back(std::make_shared<Entry>(std::move(s)));
    return prepare(std::move(entries));
}

std::shared_ptr<IndexStore::Prepared> IndexStore::prepare(std::vector<EntryPtr> opened) {
    auto prepared = std::make_shared<Prepared>();
    prepared->order = Order(std::make_move_iterator(opened.begin()), std::make_move_iterator(opened.end()));
    // As rebuildIds: the first record of an id is the one found.
    prepared->byId = RecordIds::build(RecordIds::placesOf(prepared->order));
    return prepared;
}

std::shared_ptr<IndexStore::Prepared> IndexStore::prepare(Order opened, RecordIds byId) {
    auto prepared = std::make_shared<Prepared>();
    prepared->order = std::move(opened);
    prepared->byId = std::move(byId);
    return prepared;
}

void IndexStore::adoptOpened(std::vector<StoredRecord> opened) { adoptPrepared(prepare(std::move(opened))); }

void IndexStore::adoptPrepared(std::shared_ptr<Prepared> prepared) {
    // Pending inserts the file lacks stay, ahead of the file's records.
    Order kept;
    if (!pendingInserts_.isEmpty()) {
        for (const EntryPtr& e : order_) {
            if (pendingInserts_.contains(e->record.id) && !prepared->byId.contains(e->record.id)) kept.push_back(e);
        }
    }
    order_ = std::move(prepared->order);
    byId_ = std::move(prepared->byId);
    ++edits_;
    removedAt_.clear();
    savedThrough_ = changes_;
    if (!kept.empty()) {
        order_.insert(order_.begin(), kept.begin(), kept.end());
        rebuildIds();
    }
    // Kept pending inserts are newer than the file.
    if (pendingInserts_.isEmpty()) return;
    for (const EntryPtr& e : order_) {
        if (pendingInserts_.contains(e->record.id)) touch(*e);
    }
}

QCoro::Task<void> IndexStore::encodeMissing() {
    // Copies for the worker; the entries themselves are only touched here,
    // and held, so a store cleared or gone meanwhile costs nothing.
    std::vector<EntryPtr> entries;
    std::vector<quint64> marks;
    std::vector<IndexRecord> records;
    entries.reserve(order_.size());
    marks.reserve(order_.size());
    records.reserve(order_.size());
    for (const EntryPtr& e : order_) {
        if (!e->encoded.isEmpty()) continue;
        entries.push_back(e);
        marks.push_back(e->changedAt);
        records.push_back(e->record);
    }
    if (entries.empty()) co_return;
    auto encode = [records = std::move(records)] {
        std::vector<QByteArray> out;
        out.reserve(records.size());
        for (const IndexRecord& r : records) out.push_back(index_codec::encodeRecord(r, true));
        return out;
    };
    std::vector<QByteArray> encoded;
    try {
        QCoro::Task<std::vector<QByteArray>> encoding = enc_io::run(std::move(encode));
        encoded = co_await encoding;
    } catch (const std::exception& e) {
        // The next save encodes what is missing.
        qWarning().noquote() << "[EncStore] encoding the opened index failed:" << e.what();
        co_return;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        Entry& e = *entries[i];
        if (e.encoded.isEmpty() && e.changedAt == marks[i]) e.encoded = std::move(encoded[i]);
    }
}

QCoro::Task<bool> IndexStore::reload() {
    // Only what a save finished before the read began is surely in the file.
    const quint64 through = savedThrough_;
    const QString path = ctx_->layout.indexEnc;
    SecureBytes key = ctx_->requireMk(enc_errors::vaultNotUnlocked);
    // Items whose bytes are a record's encoded form in memory are that record:
    // they are matched, not built again.
    std::vector<EntryPtr> snapshot(order_.begin(), order_.end());
    // Shared with the worker rather than copied: one count per record less.
    auto knownBox = std::make_shared<std::vector<QByteArray>>();
    knownBox->reserve(snapshot.size());
    for (const EntryPtr& e : snapshot) knownBox->push_back(e->encoded);
    const std::vector<QByteArray>& known = *knownBox;
    auto open = [key = std::move(key), path, knownBox] {
        const QByteArray bytes = enc_io::readOrThrow(path);
        // An unsealed index is taken only by the one-time migration at unlock.
        if (!index_codec::isSealed(bytes)) throw enc_errors::indexNotSealed();
        return index_codec::openSealedAgainst(key, bytes, *knownBox);
    };
    std::optional<std::vector<index_codec::DecodedItem>> opened = co_await enc_io::run(std::move(open));
    if (!opened) {
        ctx_->mk.reset();
        throw enc_errors::masterKeyIncorrect();
    }

    // The file's record of each item. A matched entry that changed after the
    // snapshot is no longer the file's record: its former bytes are read.
    for (index_codec::DecodedItem& d : *opened) {
        if (d.known < 0) continue;
        const QByteArray& was = known[static_cast<size_t>(d.known)];
        const QByteArray& now = snapshot[static_cast<size_t>(d.known)]->encoded;
        // Unchanged entries still share the bytes copied for the worker.
        if ((now.constData() == was.constData() && now.size() == was.size()) || now == was) continue;
        std::vector<StoredRecord> one =
            index_codec::decodeDocument(QByteArrayLiteral("{\"items\":[") + was + QByteArrayLiteral("]}"));
        d.known = -1;
        d.stored = std::move(one.at(0));
    }
    auto idOf = [&snapshot](const index_codec::DecodedItem& d) -> const QString& {
        return d.known < 0 ? d.stored->record.id : snapshot[static_cast<size_t>(d.known)]->record.id;
    };

    // Changes since then are newer than the file.
    Order next;
    QStringList kept;
    // No entry's change is later than the counter: without a change since,
    // the entries need not be visited.
    const bool changedSince =
        changes_ > through &&
        std::any_of(order_.begin(), order_.end(), [through](const EntryPtr& e) { return e->changedAt > through; });
    if (changedSince) {
        QSet<QString> inFile;
        inFile.reserve(static_cast<qsizetype>(opened->size()));
        for (const index_codec::DecodedItem& d : *opened) inFile.insert(idOf(d));
        for (const EntryPtr& e : order_) {
            if (e->changedAt > through && !inFile.contains(e->record.id)) {
                next.push_back(e);
                kept << e->record.id.left(8);
            }
        }
    }
    for (index_codec::DecodedItem& d : *opened) {
        const QString& id = idOf(d);
        auto gone = removedAt_.constFind(id);
        if (gone != removedAt_.constEnd() && *gone > through) {
            kept << id.left(8);
            continue;
        }
        const EntryPtr* mine = changedSince ? byId_.find(id) : nullptr;
        if (mine && (*mine)->changedAt > through) {
            next.push_back(*mine);
            kept << id.left(8);
            continue;
        }
        if (d.known >= 0) {
            // Unchanged since the snapshot and equal to the file's record.
            // Each entry matches one item at most, and idOf reads only the
            // current item's: the snapshot's hold can move.
            next.push_back(std::move(snapshot[static_cast<size_t>(d.known)]));
            continue;
        }
        auto e = std::make_shared<Entry>();
        e->record = std::move(d.stored->record);
        e->encoded = std::move(d.stored->encoded);
        next.push_back(std::move(e));
    }
    // The same entries in the same order leave the records as they were,
    // but the table names the list's elements, which are now others.
    const bool same = next == order_;
    std::swap(order_, next);
    if (!same) ++edits_;
    rebuildIds();
    // The former list, the snapshot and the bytes matched against hold a
    // count on every record: they let go on the release worker.
    releaseOnWorker(std::make_tuple(std::move(next), std::move(snapshot), std::move(knownBox)));
    if (!kept.isEmpty()) {
        qDebug().noquote() << QStringLiteral("[EncStore] loadIndex: preserving %1 change(s) not yet on disk: %2")
                                  .arg(kept.size())
                                  .arg(kept.join(QStringLiteral(", ")));
    }
    co_return !kept.isEmpty();
}

QCoro::Task<void> IndexStore::save(bool holdingSession, bool afterThisTurn) {
    // The holder of the whole session (a password change) writes at once:
    // no other save can be writing, and those queued wait for the session.
    if (holdingSession) {
        co_await writeNow(true);
        co_return;
    }
    // A save still waiting for its turn will encode the list as it is when
    // it starts, which includes this caller's changes: wait for that one.
    if (std::shared_ptr<PendingSave> joined = waiting_) {
        QFuture<void> done = joined->done.future();
        co_await done;
        if (joined->failure) std::rethrow_exception(joined->failure);
        co_return;
    }
    auto mine = std::make_shared<PendingSave>();
    mine->done.start();
    QFuture<void> previous = lastSave_;
    lastSave_ = mine->done.future();
    waiting_ = mine;
    if (afterThisTurn) co_await tessik::detail_index_store::nextTurn();
    if (!previous.isFinished()) co_await previous;
    if (waiting_ == mine) waiting_.reset();
    try {
        co_await writeNow(false);
    } catch (...) {
        mine->failure = std::current_exception();
    }
    if (!mine->failure && afterSave_) afterSave_(savedThrough_);
    mine->done.finish();
    if (mine->failure) std::rethrow_exception(mine->failure);
}

QCoro::Task<void> IndexStore::settled() {
    // A save that starts while an earlier one is awaited is awaited too.
    for (QFuture<void> last = lastSave_; !last.isFinished(); last = lastSave_) co_await last;
}

QCoro::Task<void> IndexStore::writeNow(bool holdingSession) {
    SessionLock::Guard session;
    if (!holdingSession) {
        SessionLock::Guard shared = co_await ctx_->session.shared();
        session = std::move(shared);
    }
    SecureBytes key = ctx_->requireMk(enc_errors::vaultNotUnlocked);

    // Files of the records about to be encoded, written without a flush,
    // are flushed beside the sealing and the staging of the index: both
    // mostly wait on the disk, and only the rename must come after them.
    const QStringList flushed = std::exchange(ctx_->unsyncedWrites, {});
    struct Flushed {
        std::exception_ptr failure;
    };
    auto flush = [flushed]() -> Flushed {
        try {
            atomic_file::syncWritten(flushed);
        } catch (...) {
            return {std::current_exception()};
        }
        return {};
    };
    std::optional<QCoro::Task<Flushed>> flushing;
    if (!flushed.isEmpty()) flushing.emplace(enc_io::run(std::move(flush)));
    std::exception_ptr earlyFailure;
    // Not known to be on disk: the next save flushes them again.
    auto awaitFlush = [&]() -> QCoro::Task<void> {
        if (!flushing) co_return;
        earlyFailure = (co_await *flushing).failure;
        flushing.reset();
        if (earlyFailure) ctx_->unsyncedWrites = flushed + ctx_->unsyncedWrites;
    };

    QSet<QString> included;
    quint64 through = 0;
    QByteArray sealed;
    QString staged;
    AtomicWriter writer;
    for (bool first = true;; first = false) {
        // Only records changed since their last encoding are encoded again.
        std::vector<QByteArray> items;
        items.reserve(order_.size());
        included.clear();
        for (const EntryPtr& e : order_) {
            IndexRecord& r = e->record;
            const bool np = r.hasWrap("np");
            if (r.hasNp != np) {
                r.hasNp = np;
                e->encoded.clear();
            }
            if (e->encoded.isEmpty()) e->encoded = index_codec::encodeRecord(r, true);
            items.push_back(e->encoded);
        }
        for (const QString& id : pendingInserts_) {
            if (byId_.contains(id)) included.insert(id);
        }
        through = changes_;
        const std::vector<std::shared_ptr<WriteHold>> holds = holds_;
        auto seal = [key, items = std::move(items)] { return tessik::detail_index_store::sealItems(key, items); };
        // The snapshot and the key guard's check run beside the sealing and the
        // staging: the snapshot must hold the file this write replaces and a
        // changed mk.json must be sealed before an index that needs it lands,
        // so only the rename waits for them.
        QCoro::Task<QByteArray> sealing = enc_io::run(std::move(seal));
        auto stepFailure = std::make_shared<std::exception_ptr>();
        SaveStep step = first ? beforeWrite_ : SaveStep{};
        QCoro::Task<void> steps = tessik::detail_index_store::runStep(std::move(step), stepFailure);
        std::exception_ptr writeFailure;
        try {
            sealed = co_await sealing;
            // The file's bytes go to disk while the held note writes finish;
            // only the rename waits for them.
            if (ctx_->plainWrites) {
                QFuture<QString> staging = writer.stage(ctx_->layout.indexEnc, sealed);
                staged = co_await staging;
            }
        } catch (...) {
            writeFailure = std::current_exception();
        }
        co_await steps;
        if (!writeFailure) writeFailure = *stepFailure;
        if (writeFailure) co_await awaitFlush();
        if (writeFailure) {
            if (!staged.isEmpty()) AtomicWriter::discard(staged);
            std::rethrow_exception(writeFailure);
        }
        bool allLanded = true;
        for (const std::shared_ptr<WriteHold>& hold : holds) {
            QFuture<void> landed = hold->done.future();
            if (!landed.isFinished()) co_await landed;
            allLanded = allLanded && hold->landed;
        }
        if (allLanded) break;
        if (!staged.isEmpty()) AtomicWriter::discard(staged);
        staged.clear();
        // Locked meanwhile: the list is gone, and an index of it would
        // replace the file's records with none.
        if (!ctx_->mk) {
            co_await awaitFlush();
            throw enc_errors::vaultNotUnlocked();
        }
    }
    co_await awaitFlush();
    if (earlyFailure) {
        if (!staged.isEmpty()) AtomicWriter::discard(staged);
        std::rethrow_exception(earlyFailure);
    }
    // Files of these records written without a flush reach the disk before
    // the index that lists them: those written while this save ran too.
    if (!ctx_->unsyncedWrites.isEmpty()) {
        const QStringList unsynced = std::exchange(ctx_->unsyncedWrites, {});
        std::exception_ptr flushFailure;
        try {
            auto flush = [unsynced] { atomic_file::syncWritten(unsynced); };
            co_await enc_io::run(std::move(flush));
        } catch (...) {
            flushFailure = std::current_exception();
        }
        if (flushFailure) {
            // Not known to be on disk: the next save flushes them again.
            ctx_->unsyncedWrites = unsynced + ctx_->unsyncedWrites;
            if (!staged.isEmpty()) AtomicWriter::discard(staged);
            std::rethrow_exception(flushFailure);
        }
    }
    if (!staged.isEmpty()) {
        QFuture<void> landed = writer.commit(ctx_->layout.indexEnc, staged);
        try {
            co_await landed;
        } catch (...) {
            // The failure was made on the writer's thread.
            thread_hand_over::takenOver(landed);
            throw;
        }
        thread_hand_over::takenOver(landed);
    } else {
        co_await ctx_->writeAtomic(ctx_->layout.indexEnc, sealed);
    }
    // Only the inserts this save wrote stop being pending.
    pendingInserts_.subtract(included);
    if (through > savedThrough_) savedThrough_ = through;
    for (auto it = removedAt_.begin(); it != removedAt_.end();) {
        it = *it <= savedThrough_ ? removedAt_.erase(it) : std::next(it);
    }
}
