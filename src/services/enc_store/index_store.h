#pragma once
// The vault index in memory: one record per note, in list order, each with
// its encoded form kept until the record changes. Every change goes through
// this class, so it knows which records differ from the last completed save:
// a reload from disk merges instead of replacing (changes made in memory win
// over the file), and a save re-encodes only the records that changed.
//
// Saves run one at a time in call order; a save that is still waiting for its
// turn takes in the callers that ask meanwhile. The vault's session lock is
// held for each write, so a password change never interleaves with one.
//
// Threading: the UI thread. Sealing and parsing run on the vault's workers
// with copies.
#include "services/enc_store/index_record.h"
#include "services/enc_store/record_ids.h"
#include "services/enc_store/vault_context.h"

#include <QCoro/QCoroTask>
#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class IndexStore {
public:
    using Updater = std::function<void(IndexRecord&)>;
    // Steps a save runs around the write: a snapshot of the file it replaces
    // and the key guard's check of mk.json.
    using SaveStep = std::function<QCoro::Task<void>()>;

    explicit IndexStore(std::shared_ptr<VaultContext> ctx);

    void setSaveSteps(SaveStep beforeWrite) { beforeWrite_ = std::move(beforeWrite); }
    // Told after each ordinary save that landed, with the change counter the
    // file now holds everything up to (not after a password change's own
    // write: its journal may still put the former file back).
    void setAfterSave(std::function<void(quint64 savedThrough)> fn) { afterSave_ = std::move(fn); }

    // ---- Reading ---------------------------------------------------------
    int size() const { return static_cast<int>(order_.size()); }
    bool isEmpty() const { return order_.empty(); }
    bool contains(const QString& id) const { return byId_.contains(id); }
    // The stored record, or null. Read it now; do not keep it.
    const IndexRecord* find(const QString& id) const;
    std::optional<IndexRecord> copy(const QString& id) const;
    // The first record in list order, or null.
    const IndexRecord* first() const;
    QList<IndexRecord> all() const;
    QList<IndexRecord> where(const std::function<bool(const IndexRecord&)>& keep) const;
    void forEach(const std::function<void(const IndexRecord&)>& fn) const;
    QStringList ids() const;
    bool isPendingInsert(const QString& id) const { return pendingInserts_.contains(id); }

    // ---- Changing (each marks what it touches as changed) ---------------
    // False when the id is unknown.
    bool update(const QString& id, const Updater& fn);
    // Applies `fn` to every record (a password change re-wraps them all).
    void updateAll(const Updater& fn);
    // At the front; `pending` protects it from reloads and sync merges until
    // a save writes it.
    void insertFront(IndexRecord record, bool pending);
    void append(IndexRecord record);
    // The number removed.
    int removeIf(const std::function<bool(const IndexRecord&)>& gone);
    // Sync: the incoming list replaces the records, pending inserts it lacks
    // kept. With `keepChangesAfter` (a changeMark() taken when the sync read
    // the records), a record changed or removed here after that mark stays
    // as it is here: a save that landed while the round ran is not undone.
    void replaceBySync(std::vector<IndexRecord> incoming, std::optional<quint64> keepChangesAfter = std::nullopt);
    // Grows with every change; compare marks, never their values.
    quint64 changeMark() const { return changes_; }
    // Grows with every change to the records held here, those a reload, a
    // sync, an unlock or a lock make included: what was read of them still
    // holds while it stays the same.
    quint64 editMark() const { return edits_; }
    void clear();

    // ---- The file --------------------------------------------------------
    // The records an unlock or a snapshot recovery opened: they replace the
    // list, pending inserts kept.
    void adoptOpened(std::vector<StoredRecord> opened);
    // The same in two steps: the opened records made into entries and their
    // lookup table on any thread (the worker that opened them), so that the
    // UI thread only swaps them in. A large vault's adoption was thousands
    // of allocations on the UI thread while the unlock waited.
    struct Prepared;
    static std::shared_ptr<Prepared> prepare(std::vector<StoredRecord> opened);
    static std::shared_ptr<Prepared> prepare(std::vector<std::shared_ptr<StoredRecord>> opened);
    // `byId` the table of `opened`'s own elements.
    static std::shared_ptr<Prepared> prepare(std::deque<std::shared_ptr<StoredRecord>> opened, RecordIds byId);
    void adoptPrepared(std::shared_ptr<Prepared> prepared);
    // Encodes on a worker the records that have no encoded form (an unlock
    // adopts them without one, so that the library does not wait for it).
    // A record changed meanwhile keeps its change and is encoded by its next
    // save. Started, not awaited; safe when the store goes first.
    QCoro::Task<void> encodeMissing();
    // Reads "index.json.enc" and merges: records changed in memory since the
    // last completed save (and records removed since) win over the file;
    // every other record is the file's. Returns whether anything of memory
    // was kept over the file (the caller then schedules a save).
    QCoro::Task<bool> reload();
    // Writes the records. `holdingSession`: the caller already holds the
    // session lock exclusively (a password change). `afterThisTurn`: the
    // write starts on the next turn of the event loop, so that a caller that
    // does not await it goes on first; it counts as waiting from the call
    // (later saves join it, settled() awaits it).
    QCoro::Task<void> save(bool holdingSession = false, bool afterThisTurn = false);
    // Returns once no save is running or waiting (whether they failed or not).
    QCoro::Task<void> settled();
    // Whether records changed (or went) since the last landed save.
    bool hasUnsavedChanges() const { return changes_ > savedThrough_; }

    // A note file still being written whose record already changed here: an
    // index write that holds the change is sealed meanwhile but renamed into
    // place only once the file has landed, so the index never runs ahead of
    // the notes it lists. Released as landed or not; one not landed (its
    // record put back) makes the waiting write encode the records again.
    struct WriteHold;
    std::shared_ptr<WriteHold> holdWrites();
    void release(const std::shared_ptr<WriteHold>& hold, bool landed);

private:
    // An unlock's reader makes these on its threads, in their final place.
    using Entry = StoredRecord;
    using EntryPtr = std::shared_ptr<Entry>;
    // New notes go to the front, a batch of them one after another.
    using Order = std::deque<EntryPtr>;
    struct PendingSave;

    void touch(Entry& e);
    void rebuildIds();
    QCoro::Task<void> writeNow(bool holdingSession);

    std::shared_ptr<VaultContext> ctx_;
    SaveStep beforeWrite_;
    std::function<void(quint64)> afterSave_;

    Order order_;
    // Names the elements of `order_`.
    RecordIds byId_;
    QSet<QString> pendingInserts_;
    // Ids removed in memory, with the change counter at removal.
    QHash<QString, quint64> removedAt_;
    // The same for a sync that merges back records it read before them; a
    // save does not end them, a merge with a later mark does.
    QHash<QString, quint64> removedSinceSync_;
    quint64 changes_ = 0;
    quint64 edits_ = 0;
    // Everything up to this change counter is in the file.
    quint64 savedThrough_ = 0;

    QFuture<void> lastSave_;
    std::shared_ptr<PendingSave> waiting_;
    std::vector<std::shared_ptr<WriteHold>> holds_;
};
