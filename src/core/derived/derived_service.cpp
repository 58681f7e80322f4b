#include "core/derived/derived_service.h"

#include "core/derived/json_read.h"
#include "core/derived/note_index_entries.h"
#include "foundation/io/process_pools.h"
#include "utils/coro.h"
#include "utils/errors.h"
#include "utils/instance_slot.h"
#include "utils/platform_utils.h"
#include "utils/thread_hand_over.h"

#include <QtCore/QDebug>
#include <QtCore/QHash>
#include <QtCore/QScopeGuard>
#include <QtCore/QThreadPool>

#include <algorithm>
#include <iterator>

namespace {

// Notes a worker turns into entries at a time during a rebuild. Since the
// worker files its batch too, a batch costs a wake-up of the UI thread and
// little else: 64 notes a batch were slower than 128, and 256 quicker.
constexpr size_t kRebuildBatch = 256;
// The smallest batch a rebuild's reading on the workers ends with.
constexpr qsizetype kLastBatchAtLeast = 32;

// The next batch read on `workers` threads, `left` notes still to hand out:
// whole batches until about two rounds are left, then shrinking ones, so
// that the workers end together. With whole batches to the end every other
// worker waited about half a batch for the last one, a thirtieth of a
// rebuild of 10,000 notes on two cores.
qsizetype workerBatchSize(qsizetype left, int workers) {
    const qsizetype rounds = 2 * qsizetype(std::max(1, workers));
    const qsizetype even = (left + rounds - 1) / rounds;
    return std::min(left, std::clamp(even, kLastBatchAtLeast, qsizetype(kRebuildBatch)));
}

}  // namespace

DerivedService& DerivedService::instance() {
    if (DerivedService* replaced = InstanceOverride<DerivedService>::current()) return *replaced;
    static DerivedService service;
    return service;
}

void DerivedService::setInstance(DerivedService* service) { InstanceOverride<DerivedService>::exchange(service); }

DerivedService::DerivedService(std::shared_ptr<const Clock> clock, std::shared_ptr<TimerSource> timers, QObject* parent)
    : QObject(parent),
      clock_(std::move(clock)),
      timers_(std::move(timers)),
      index_(DerivedIndex::empty(clock_->nowMs())) {
    qRegisterMetaType<DerivedIndexEvent>();
}

DerivedService::~DerivedService() {
    *alive_ = false;
    InstanceOverride<DerivedService>::releaseIf(this);
}

void DerivedService::post(const DerivedIndexEvent& event) {
    QMetaObject::invokeMethod(
        this, [this, event] { Q_EMIT updates(event); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- lifecycle

QCoro::Task<void> DerivedService::init(ReadPersisted readPersisted, ListNoteIds listNoteIds, NoteLoader noteLoader,
                                       WritePersisted writePersisted, WorkerLoaderSource workerLoaders) {
    const quint64 generation = ++generation_;
    liveGeneration_->store(generation);
    cancelPendingTimers();
    readPersisted_ = std::move(readPersisted);
    listNoteIds_ = std::move(listNoteIds);
    noteLoader_ = std::move(noteLoader);
    writePersisted_ = std::move(writePersisted);
    workerLoaders_ = std::move(workerLoaders);
    // The hash describes what went to the previous vault's store.
    lastWrittenHash_ = 0;
    lastWrittenBuiltAt_ = 0;
    // Nothing of the previous vault stays visible while the new one loads.
    index_ = DerivedIndex::empty(clock_->nowMs());
    rebuildTouches_.clear();
    auto alive = alive_;
    auto loading = loadFromPersistence(generation);
    co_await std::move(loading);
    if (!*alive || generation != generation_) co_return;
    isInitialized_ = true;
    Q_EMIT loaded();
}

void DerivedService::cancelPendingTimers() {
    updateTimers_.clear();
    persistTimer_.reset();
}

QCoro::Task<void> DerivedService::close() {
    auto alive = alive_;
    const quint64 generation = generation_;
    QStringList pending;
    for (const auto& [id, timer] : updateTimers_) pending << id;
    const bool saveDue = persistTimer_ != nullptr || !pending.isEmpty();
    cancelPendingTimers();
    for (const QString& id : std::as_const(pending)) {
        auto updating = updateNoteLogged(id);
        co_await std::move(updating);
        if (!*alive || generation != generation_) co_return;
    }
    if (saveDue) {
        auto saving = saveToPersistence(true);
        co_await std::move(saving);
        if (!*alive || generation != generation_) co_return;
    }
    release();
}

void DerivedService::release() {
    liveGeneration_->store(++generation_);
    cancelPendingTimers();
    readPersisted_ = {};
    listNoteIds_ = {};
    noteLoader_ = {};
    writePersisted_ = {};
    workerLoaders_ = {};
    lastWrittenHash_ = 0;
    lastWrittenBuiltAt_ = 0;
    index_ = DerivedIndex::empty(clock_->nowMs());
    // What the vault's rebuilds kept for the next one goes with it.
    releasePool()->start([] {
        if (DerivedIndex::dropSpares()) returnFreedMemoryToSystemHere();
    });
    rebuildTouches_.clear();
    isInitialized_ = false;
}

QCoro::Task<void> DerivedService::loadFromPersistence(quint64 generation) {
    if (!readPersisted_) co_return;
    auto alive = alive_;
    const ReadPersisted read = readPersisted_;
    try {
        auto reading = read(persistKey());
        std::optional<QByteArray> text = co_await std::move(reading);
        if (!*alive || generation != generation_) co_return;
        if (!text) co_return;
        // Decoding some megabytes of JSON stays off the UI thread.
        auto decode = [text = std::move(*text)]() mutable { return DerivedIndex::fromJsonText(std::move(text)); };
        auto decoding = coro::inBackground(std::move(decode));
        DerivedIndex loaded = co_await std::move(decoding);
        if (!*alive || generation != generation_) co_return;
        index_ = std::move(loaded);
        qDebug().noquote() << "[DerivedService] Loaded index:" << json::dumpString(index_.stats());
        // The text and the reader's buffers were freed in the worker's arena.
        returnFreedMemoryToSystem();
    } catch (const std::exception& e) {
        qDebug().noquote() << "[DerivedService] Load error:" << e.what();
        if (*alive && generation == generation_) index_ = DerivedIndex::empty(clock_->nowMs());
    }
}

// ---------------------------------------------------------------- updates

void DerivedService::updateNoteDebounced(const QString& noteId) {
    updateTimers_[noteId] = timers_->startSingleShot(kUpdateDelay, [this, noteId] {
        updateTimers_.erase(noteId);
        updateNoteLogged(noteId);
    });
}

QCoro::Task<void> DerivedService::updateNoteLogged(QString noteId) {
    try {
        auto updating = updateNote(noteId);
        co_await std::move(updating);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("[DerivedService] Update error for %1: %2").arg(noteId, failureMessage(e));
    }
}

void DerivedService::noteTouched(const QString& noteId) {
    for (const auto& touched : rebuildTouches_) touched->insert(noteId);
}

QCoro::Task<void> DerivedService::updateNote(QString noteId) {
    if (!noteLoader_) co_return;
    auto alive = alive_;
    const quint64 generation = generation_;
    noteTouched(noteId);
    // A copy: a loader that suspends keeps its closure even when init swaps it.
    const NoteLoader loader = noteLoader_;
    auto loading = loader(noteId);
    std::optional<Json> note = co_await std::move(loading);
    if (!*alive || generation != generation_) co_return;
    noteTouched(noteId);
    if (!note) {
        auto removing = removeNote(noteId);
        co_await std::move(removing);
        co_return;
    }
    // Throws before anything changes when a section cannot be read.
    const NoteIndexEntries entries = NoteIndexEntries::build(noteId, std::move(*note), clock_->nowMs());
    entries.applyTo(index_);
    persistDebounced();
    post(DerivedIndexEvent::noteUpdated(noteId));
}

QCoro::Task<void> DerivedService::removeNote(QString noteId) {
    auto alive = alive_;
    const quint64 generation = generation_;
    noteTouched(noteId);
    index_.mutableBacklinks().removeNote(noteId);
    index_.mutableResources().removeNote(noteId);
    index_.mutableTags().removeNote(noteId);
    index_.mutableSearch().remove(noteId);
    auto saving = saveToPersistence();
    co_await std::move(saving);
    if (!*alive || generation != generation_) co_return;
    post(DerivedIndexEvent::noteRemoved(noteId));
}

// ---------------------------------------------------------------- rebuild

QCoro::Task<void> DerivedService::rebuildAll(Progress onProgress) {
    if (!listNoteIds_ || !noteLoader_) co_return;
    auto alive = alive_;
    const quint64 generation = generation_;
    const ListNoteIds list = listNoteIds_;
    const NoteLoader loader = noteLoader_;
    const WorkerLoaderSource workerLoaders = workerLoaders_;
    auto touched = std::make_shared<QSet<QString>>();
    rebuildTouches_.append(touched);
    isRebuilding_ = true;
    post(DerivedIndexEvent::rebuildStarted());
    const auto current = [&] { return *alive && generation == generation_; };
    try {
        auto listing = list();
        const QStringList ids = co_await std::move(listing);
        const int total = static_cast<int>(ids.size());
        // One note at a time, each batch turned into its entries on a worker
        // while the next is read: a vault's documents are never all in
        // memory at once.
        const qint64 now = clock_->nowMs();
        // Filled as the batches are read, by the workers that read them.
        DerivedIndexFill fill(now, total);
        std::vector<QFuture<BuiltNotes>> batches;
        // Each batch's number in the fill.
        std::vector<int> numbers;
        // Batches left untaken (a newer rebuild took over) are let go after
        // what their workers reported.
        const auto takeOverLeft = qScopeGuard([&batches] {
            for (const QFuture<BuiltNotes>& f : batches) thread_hand_over::takenOver(f);
        });
        if (const WorkerLoader onWorkers = workerLoaders ? workerLoaders() : WorkerLoader{}) {
            // Reading and decrypting are most of a rebuild: every worker reads
            // its own batch.
            const int workers = derivedWorkerPool()->maxThreadCount();
            for (qsizetype first = 0, size = 0; first < total; first += size) {
                size = workerBatchSize(total - first, workers);
                numbers.push_back(fill.nextNumber());
                batches.push_back(
                    loadNoteIndexEntriesInBackground(ids, first, size, onWorkers, now, &fill, numbers.back()));
            }
        } else {
            std::vector<std::pair<QString, Json>> batch;
            for (int i = 0; i < total && current(); ++i) {
                if (onProgress) onProgress(i + 1, total);
                auto loading = loader(ids[i]);
                std::optional<Json> note = co_await std::move(loading);
                if (note) batch.emplace_back(ids[i], std::move(*note));
                if (batch.size() >= kRebuildBatch || (i + 1 == total && !batch.empty())) {
                    numbers.push_back(fill.nextNumber());
                    batches.push_back(buildNoteIndexEntriesInBackground(std::exchange(batch, {}), now));
                }
            }
        }
        // A batch a worker could not file goes into the new index from here
        // once it and those before it are read, while later ones are still
        // being read.
        int done = 0;
        const auto progressed = [&](int read) {
            if (!onProgress) return;
            for (const int last = done + read; done < last;) onProgress(++done, total);
        };
        for (size_t b = 0; b < batches.size(); ++b) {
            QFuture<BuiltNotes>& f = batches[b];
            // Awaited as a plain future: the result is then moved, not copied.
            QFuture<void> building(f);
            co_await building;
            thread_hand_over::takenOver(f);
            BuiltNotes part = f.takeResult();
            if (part.error) std::rethrow_exception(part.error);
            if (!current()) break;
            if (part.filed) {
                // Most batches: filed by the worker that read them.
                progressed(part.read);
                continue;
            }
            if (part.deferred.empty()) {
                fill.add(numbers[b], std::move(part.entries));
                progressed(part.read);
                continue;
            }
            std::vector<NoteIndexEntries> built;
            built.reserve(part.entries.size() + part.deferred.size());
            size_t from = 0;
            for (const std::pair<size_t, QString>& deferred : part.deferred) {
                const size_t at = deferred.first;
                const QString id = deferred.second;
                std::move(part.entries.begin() + qsizetype(from), part.entries.begin() + qsizetype(at),
                          std::back_inserter(built));
                from = at;
                auto loading = loader(id);
                std::optional<Json> note = co_await std::move(loading);
                if (!current()) break;
                if (!note) continue;
                std::vector<std::pair<QString, Json>> one;
                one.emplace_back(id, std::move(*note));
                std::vector<NoteIndexEntries> entries = buildNoteIndexEntries(std::move(one), now);
                std::move(entries.begin(), entries.end(), std::back_inserter(built));
            }
            if (!current()) break;
            std::move(part.entries.begin() + qsizetype(from), part.entries.end(), std::back_inserter(built));
            fill.add(numbers[b], std::move(built));
            progressed(part.read);
        }
        batches.clear();
        auto filling = fill.finish();
        DerivedIndex filled = co_await std::move(filling);
        if (current()) {
            // Queries see the rebuilt index at once; the old one is freed on
            // a worker once the new one is written (ten thousand entries take
            // a while to let go, and on few cores that slowed the write), and
            // the memory every note's document passed through is returned
            // after.
            auto old = std::make_shared<DerivedIndex>(std::exchange(index_, std::move(filled)));
            // Moved in, not copied: a reference kept here would free it on
            // this thread whenever the worker got to it first. The trim runs
            // there too, so that whoever waits for the release waits for it
            // and it holds up no job of the shared pool.
            const auto release = qScopeGuard([&old] {
                releasePool()->start(thread_hand_over::job([old = std::move(old)]() mutable {
                    // Its largest blocks are filled again by the next rebuild.
                    if (old.use_count() == 1) old->clearIntoSpares();
                    old.reset();
                    returnFreedMemoryToSystemHere();
                }));
            });
            post(DerivedIndexEvent::rebuildCompleted(total));
            qDebug().noquote() << "[DerivedService] Rebuild completed:" << total << "notes";
            // Then written, from a copy that shares the rebuilt maps until the
            // live index changes; other saves wait for this one.
            writingRebuilt_ = true;
            // Notes saved while the rebuild read the vault may be stale in it.
            for (const QString& id : std::exchange(*touched, {})) updateNoteLogged(id);
            auto saving = writeSavedText(std::make_shared<const DerivedIndex>(index_));
            co_await std::move(saving);
            if (*alive) writingRebuilt_ = false;
            // A note changed while that was written is saved again with it.
            if (current()) {
                for (const QString& id : std::as_const(*touched)) updateNoteLogged(id);
            }
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "[DerivedService] Rebuild error:" << e.what();
        if (current()) post(DerivedIndexEvent::rebuildFailed(failureMessage(e)));
    }
    if (!*alive) co_return;
    rebuildTouches_.removeOne(touched);
    isRebuilding_ = false;
}

QCoro::Task<void> DerivedService::refreshNotes(QStringList noteIds) {
    if (!noteLoader_ || noteIds.isEmpty()) co_return;
    auto alive = alive_;
    const quint64 generation = generation_;
    const NoteLoader loader = noteLoader_;
    const WorkerLoaderSource workerLoaders = workerLoaders_;
    // Kept like a rebuild's: a note updated meanwhile was read after these.
    auto touched = std::make_shared<QSet<QString>>();
    rebuildTouches_.append(touched);
    const auto current = [&] { return *alive && generation == generation_; };
    const qint64 now = clock_->nowMs();
    std::vector<NoteIndexEntries> built;
    try {
        QStringList onUiThread;
        if (const WorkerLoader onWorkers = workerLoaders ? workerLoaders() : WorkerLoader{}) {
            std::vector<QFuture<BuiltNotes>> batches;
            const auto takeOverLeft = qScopeGuard([&batches] {
                for (const QFuture<BuiltNotes>& f : batches) thread_hand_over::takenOver(f);
            });
            for (qsizetype first = 0; first < noteIds.size(); first += qsizetype(kRebuildBatch)) {
                batches.push_back(
                    loadNoteIndexEntriesInBackground(noteIds, first, qsizetype(kRebuildBatch), onWorkers, now));
            }
            for (QFuture<BuiltNotes>& f : batches) {
                QFuture<void> reading(f);
                co_await reading;
                thread_hand_over::takenOver(f);
                BuiltNotes part = f.takeResult();
                if (part.error) std::rethrow_exception(part.error);
                std::move(part.entries.begin(), part.entries.end(), std::back_inserter(built));
                for (const std::pair<size_t, QString>& deferred : part.deferred) onUiThread << deferred.second;
            }
        } else {
            onUiThread = noteIds;
        }
        for (const QString& id : std::as_const(onUiThread)) {
            if (!current()) break;
            auto loading = loader(id);
            std::optional<Json> note = co_await std::move(loading);
            if (!current() || !note) continue;
            std::vector<std::pair<QString, Json>> one;
            one.emplace_back(id, std::move(*note));
            std::vector<NoteIndexEntries> entries = buildNoteIndexEntries(std::move(one), now);
            std::move(entries.begin(), entries.end(), std::back_inserter(built));
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "[DerivedService] Refresh error:" << e.what();
    }
    if (!*alive) co_return;
    rebuildTouches_.removeOne(touched);
    if (!current()) co_return;
    QStringList updated;
    for (const NoteIndexEntries& entries : built) {
        // Its own update read the note after this one began.
        if (touched->contains(entries.noteId)) continue;
        entries.applyTo(index_);
        updated << entries.noteId;
    }
    if (updated.isEmpty()) co_return;
    auto saving = saveToPersistence();
    co_await std::move(saving);
    if (!current()) co_return;
    for (const QString& id : std::as_const(updated)) post(DerivedIndexEvent::noteUpdated(id));
}

// ---------------------------------------------------------------- persistence

void DerivedService::persistDebounced() {
    persistTimer_ = timers_->startSingleShot(kPersistDelay, [this] {
        persistTimer_.reset();
        saveToPersistence();
    });
}

namespace {

// Parts of the saved text made ahead of the one the writer takes: enough to
// keep the workers busy, few enough that the text is never held whole.
constexpr int kPartsAhead = 6;

}  // namespace

size_t DerivedService::savedTextHash(const DerivedIndex& index) {
    // The cut into parts follows the maps' sizes, so the same text is cut
    // the same way (a different cut would cost one needless write).
    DerivedIndex::TextParts parts(index, derivedWorkerPool(), kPartsAhead);
    size_t hash = 0;
    while (std::optional<QByteArray> part = parts.next()) hash = qHash(*part, hash);
    return hash;
}

QCoro::Task<void> DerivedService::saveToPersistence(bool now) {
    if (!writePersisted_) co_return;
    if (writingRebuilt_ && !now) {
        // The index about to be replaced: saved once the rebuilt one is in
        // place (the notes changed meanwhile are then indexed again).
        persistDebounced();
        co_return;
    }
    // A copy the writer reads while the live index changes on.
    auto snapshot = std::make_shared<const DerivedIndex>(index_);
    auto writing = writeSavedText(std::move(snapshot));
    co_await std::move(writing);
}

QCoro::Task<void> DerivedService::writeSavedText(std::shared_ptr<const DerivedIndex> index) {
    if (!writePersisted_) co_return;
    auto alive = alive_;
    const quint64 generation = generation_;
    const WritePersisted write = writePersisted_;
    try {
        // Only a text of the same build can be the one written last: that is
        // looked at first, without holding the text.
        if (lastWrittenHash_ != 0 && index->builtAt() == lastWrittenBuiltAt_) {
            auto hashing = coro::inBackground([index] { return savedTextHash(*index); });
            const size_t hash = co_await std::move(hashing);
            if (!*alive || generation != generation_) co_return;
            if (hash == lastWrittenHash_) {
                qDebug("[DerivedService] persist skipped (content unchanged)");
                co_return;
            }
        }
        struct Stream {
            explicit Stream(std::shared_ptr<const DerivedIndex> i)
                : index(std::move(i)), parts(std::make_unique<DerivedIndex::TextParts>(*index, derivedWorkerPool(), kPartsAhead)) {}
            std::shared_ptr<const DerivedIndex> index;
            std::unique_ptr<DerivedIndex::TextParts> parts;
            size_t hash = 0;
            bool ended = false;
        };
        auto stream = std::make_shared<Stream>(index);
        PartSource source = [stream, live = liveGeneration_, generation]() -> std::optional<QByteArray> {
            if (live->load() != generation) {
                throw StateError(QStringLiteral("The vault was closed while its derived index was being saved"),
                                 QStringLiteral("派生索引保存期间仓库已关闭"));
            }
            if (!stream->parts) return std::nullopt;
            std::optional<QByteArray> part = stream->parts->next();
            if (part) {
                stream->hash = qHash(*part, stream->hash);
            } else {
                stream->ended = true;
            }
            return part;
        };
        // Whatever became of the write, no part is made after it: the
        // rebuild's index moves on once this returns.
        const auto stop = qScopeGuard([stream] { stream->parts.reset(); });
        auto writing = write(persistKey(), std::move(source));
        co_await std::move(writing);
        if (!*alive || generation != generation_) co_return;
        // A writer that stopped early wrote no whole text.
        if (stream->ended) {
            lastWrittenHash_ = stream->hash;
            lastWrittenBuiltAt_ = index->builtAt();
        }
    } catch (const std::exception& e) {
        // The next save tries again: the remembered hash is unchanged.
        qDebug().noquote() << "[DerivedService] Save error:" << e.what();
    }
}

// ---------------------------------------------------------------- queries

std::optional<SearchIndexEntry> DerivedService::getSearchEntry(const QString& noteId) const {
    const SearchIndexEntry* e = index_.search().find(noteId);
    if (!e) return std::nullopt;
    return *e;
}

QList<SearchResult> DerivedService::searchNotes(const QString& query, int limit) const {
    return SearchIndexBuilder().search(index_.search(), query, limit);
}

GraphSlice DerivedService::getGraphSlice(const QString& centerId, int depth, int maxNodes) const {
    GraphSlice slice;
    slice.centerId = centerId;
    slice.depth = depth;

    QStringList visitedOrder{centerId};
    QSet<QString> visited{centerId};
    QStringList frontier{centerId};
    QSet<QString> edgeKeys;
    const auto visit = [&](const QString& id, QStringList& next) {
        // False when the note is new and the slice is full.
        if (visited.contains(id)) return true;
        if (visited.size() >= maxNodes) return false;
        visited.insert(id);
        visitedOrder << id;
        next << id;
        return true;
    };
    const auto addEdge = [&](const QString& from, const QString& to, const QString& refId) {
        const QString key = from + QStringLiteral("->") + to + QLatin1Char(':') + refId;
        if (edgeKeys.contains(key)) return;
        edgeKeys.insert(key);
        slice.edges.append({from, to, refId});
    };

    for (int level = 0; level < depth && visited.size() < maxNodes; ++level) {
        QStringList next;
        for (const QString& n : std::as_const(frontier)) {
            if (const QList<BacklinkIndexEntry>* incoming = index_.backlinks().find(n)) {
                for (const BacklinkIndexEntry& e : *incoming) {
                    if (!visit(e.noteId, next)) break;
                    addEdge(e.noteId, n, e.refId);
                }
            }
            for (const BacklinkIndexEntry& e : index_.getOutgoingLinksFrom(n)) {
                if (!visit(e.targetNoteId, next)) break;
                addEdge(n, e.targetNoteId, e.refId);
            }
        }
        if (next.isEmpty()) break;
        frontier = next;
    }

    for (const QString& id : std::as_const(visitedOrder)) {
        GraphSliceNode node;
        node.id = id;
        const SearchIndexEntry* entry = index_.search().find(id);
        node.label = entry ? entry->title : id;
        node.inDegree = index_.getInDegree(id);
        node.outDegree = index_.getOutDegree(id);
        node.tags = index_.getTagsForNote(id);
        slice.nodes.append(std::move(node));
    }
    return slice;
}
