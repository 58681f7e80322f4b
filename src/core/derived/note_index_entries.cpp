#include "core/derived/note_index_entries.h"

#include "core/derived/index_builders.h"
#include "core/derived/json_read.h"
#include "core/derived/list_pool.h"
#include "core/derived/ordered_hash.h"
#include "core/derived/search_index_builder.h"
#include "core/derived/stored_note_entries.h"
#include "models/canvas/canvas_data.h"

#include "foundation/io/process_pools.h"
#include "utils/thread_hand_over.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDebug>
#include <QtCore/QThread>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

using namespace derived::jsonread;

namespace {

// A section of the note index JSON: absent or null reads as an empty object.
Json takeSection(Json& note, const char* key) {
    if (!note.is_object()) return Json::object();
    auto it = note.find(key);
    if (it == note.end() || it->is_null()) return Json::object();
    if (!it->is_object()) typeError(key, "an object");
    return std::move(*it);
}

const Json* blocksObject(const Json& note) {
    const Json* doc = member(note, "doc");
    if (!doc || !doc->is_object()) return nullptr;
    const Json* blocks = member(*doc, "blocks");
    return blocks && blocks->is_object() ? blocks : nullptr;
}

// The block list: an object's values in order, an array as it is, else none.
QList<Json> takeBlocks(Json& note) {
    QList<Json> out;
    if (!note.is_object()) return out;
    auto doc = note.find("doc");
    if (doc == note.end() || !doc->is_object()) return out;
    auto blocks = doc->find("blocks");
    if (blocks == doc->end() || !(blocks->is_object() || blocks->is_array())) return out;
    out.reserve(static_cast<qsizetype>(blocks->size()));
    for (Json& b : *blocks) out.append(std::move(b));
    return out;
}

}  // namespace

QList<BacklinkIndexEntry> extractCanvasEdgeBacklinks(const QString& noteId, qint64 updatedAt, const Json& note) {
    QList<BacklinkIndexEntry> out;
    const Json* blocks = blocksObject(note);
    if (!blocks) return out;
    const auto entry = [&](const QString& target, const QString& refId, std::optional<QString> context) {
        BacklinkIndexEntry e;
        e.noteId = noteId;
        e.updatedAt = updatedAt;
        e.targetNoteId = target;
        e.refId = refId;
        e.context = std::move(context);
        return e;
    };
    for (const Json& block : *blocks) {
        if (!block.is_object()) continue;
        const Json* type = member(block, "type");
        if (!type || !type->is_string() || type->get_ref<const std::string&>() != "canvas") continue;
        const Json* content = member(block, "content");
        const Json* canvasJson = content && content->is_object() ? member(*content, "canvas_data") : nullptr;
        if (!canvasJson || !canvasJson->is_object()) continue;
        const CanvasData canvas = CanvasData::tryFromJson(*canvasJson);

        // By id, a later node replacing an earlier one in its place.
        derived::OrderedHash<CanvasNode> nodes;
        for (const CanvasNode& n : canvas.nodes) nodes.insert(n.id, n);
        const auto linksNote = [](const CanvasNode* n) {
            return n && n->isNoteRef() && n->targetNoteId && !n->targetNoteId->isEmpty();
        };
        nodes.forEach([&](const QString&, const CanvasNode& n) {
            if (!linksNote(&n)) return;
            out.append(entry(*n.targetNoteId, QStringLiteral("canvas_") + n.id, n.targetTitle));
        });
        for (const CanvasEdge& edge : canvas.edges) {
            const CanvasNode* from = nodes.find(edge.fromNode);
            const CanvasNode* to = nodes.find(edge.toNode);
            if (!linksNote(from) || !linksNote(to)) continue;
            QString context = edge.label.value_or(QString());
            if (context.isEmpty()) {
                context =
                    from->targetTitle.value_or(QString()) + QStringLiteral(" → ") + to->targetTitle.value_or(QString());
            }
            out.append(entry(*to->targetNoteId, QStringLiteral("canvas_edge_") + edge.id, context));
        }
    }
    return out;
}

NoteIndexEntries NoteIndexEntries::build(const QString& noteId, Json note, qint64 nowMs) {
    NoteIndexEntries out;
    out.noteId = noteId;

    const Json* meta = member(note, "meta");
    const Json* updated = meta ? member(*meta, "updated_at") : nullptr;
    const qint64 updatedAt = updated && updated->is_number_integer() ? updated->get<qint64>() : nowMs;
    const Json* titleValue = meta ? member(*meta, "title") : nullptr;
    const QString title = titleValue && titleValue->is_string() ? qstr(*titleValue) : QStringLiteral("Untitled");

    // The whiteboard scan reads the blocks before they are moved out.
    out.canvasLinks = extractCanvasEdgeBacklinks(noteId, updatedAt, note);

    NoteRefData refs{noteId, updatedAt, takeSection(note, "refs")};
    NoteResourceData resources{noteId, updatedAt, takeSection(note, "resources"), {}};
    NoteTagData tags{noteId, updatedAt, takeSection(note, "tags")};
    const QList<Json> blocks = takeBlocks(note);
    resources.blocks = blocks;

    out.refLinks = BacklinksBuilder().buildForNote(refs);
    out.resources = ResourceIndexBuilder().buildForNote(resources);
    out.tags = TagIndexBuilder().buildForNote(tags);
    out.search = SearchIndexBuilder().buildForNote(NoteSearchData{noteId, updatedAt, title, blocks});
    return out;
}

void NoteIndexEntries::applyTo(DerivedIndex& index) const {
    DerivedIndex::BacklinkMap& backlinks = index.mutableBacklinks();
    backlinks.removeNote(noteId);
    BacklinksBuilder::appendAll(backlinks, refLinks);
    BacklinksBuilder::appendAll(backlinks, canvasLinks);
    index.mutableResources().removeNote(noteId);
    ResourceIndexBuilder::appendAll(index.mutableResources(), resources);
    index.mutableTags().removeNote(noteId);
    TagIndexBuilder::appendAll(index.mutableTags(), tags);
    index.mutableSearch().insert(noteId, search);
}

// Notes are read apart from each other, so a rebuild reads them on every
// core; the maps are then filled in note order, as one thread would.
QThreadPool* derivedWorkerPool() {
    static QThreadPool* pool = newProcessPool(std::max(2, QThread::idealThreadCount()));
    return pool;
}

namespace detail_note_index_entries {

QThreadPool* buildPool() { return derivedWorkerPool(); }


}  // namespace detail_note_index_entries

namespace detail_note_index_entries {

void appendEntries(std::vector<NoteIndexEntries>& built, const QString& id, Json json, qint64 nowMs) {
    try {
        built.push_back(NoteIndexEntries::build(id, std::move(json), nowMs));
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("[DerivedService] Skipping unreadable note %1: %2")
                                  .arg(id, QString::fromUtf8(e.what()));
    }
}

}  // namespace detail_note_index_entries

std::vector<NoteIndexEntries> buildNoteIndexEntries(std::vector<std::pair<QString, Json>> notes, qint64 nowMs) {
    std::vector<NoteIndexEntries> built;
    built.reserve(notes.size());
    for (auto& [id, json] : notes) {
        // The document is not needed once its entries are made.
        detail_note_index_entries::appendEntries(built, id, std::exchange(json, Json()), nowMs);
    }
    return built;
}

QFuture<BuiltNotes> buildNoteIndexEntriesInBackground(std::vector<std::pair<QString, Json>> notes, qint64 nowMs) {
    auto job = [notes = std::move(notes), nowMs]() mutable {
        return BuiltNotes{buildNoteIndexEntries(std::move(notes), nowMs), 0, {}, nullptr};
    };
    return thread_hand_over::run(detail_note_index_entries::buildPool(), std::move(job));
}

QFuture<BuiltNotes> loadNoteIndexEntriesInBackground(QStringList ids,
                                                     std::function<WorkerNoteRead(const QString&)> load, qint64 nowMs,
                                                     const DerivedIndexFill* fill, int number) {
    const qsizetype count = ids.size();
    return loadNoteIndexEntriesInBackground(std::move(ids), 0, count, std::move(load), nowMs, fill, number);
}

namespace {

constexpr qsizetype kIdsAhead = 4;

}  // namespace

QFuture<BuiltNotes> loadNoteIndexEntriesInBackground(QStringList ids, qsizetype first, qsizetype count,
                                                     std::function<WorkerNoteRead(const QString&)> load, qint64 nowMs,
                                                     const DerivedIndexFill* fill, int number) {
    std::optional<DerivedIndexFill> into;
    if (fill) into = *fill;
    first = std::clamp<qsizetype>(first, 0, ids.size());
    count = std::clamp<qsizetype>(count, 0, ids.size() - first);
    auto job = [ids = std::move(ids), first, count, load = std::move(load), nowMs, into = std::move(into), number] {
        BuiltNotes out;
        out.read = int(count);
        // The batch's notes share blocks of their kept texts.
        const stored_note_entries::SharedTextBlocks shared;
        // Caught here: a future would hand the UI thread a wrapped exception
        // without the loader's message.
        try {
            std::optional<DerivedIndexFill::Reading> reading;
            if (into) reading.emplace(*into);
            out.entries.reserve(size_t(count));
            for (qsizetype i = first; i < first + count; ++i) {
                const QString& id = ids.at(i);
                // The loader's first read of a note is its id's text, which
                // the listing made long before: fetched a few notes ahead.
                if (i + kIdsAhead < first + count) __builtin_prefetch(ids.at(i + kIdsAhead).constData(), 0, 1);
                if (reading) reading->poll();
                WorkerNoteRead got = load(id);
                if (got.deferred) {
                    out.deferred.emplace_back(out.entries.size(), id);
                } else if (got.entries) {
                    out.entries.push_back(std::move(*got.entries));
                } else if (got.note) {
                    detail_note_index_entries::appendEntries(out.entries, id, std::move(*got.note), nowMs);
                }
            }
            // Filed while this core still holds what it just wrote.
            if (reading && out.deferred.empty()) {
                reading->file(number, std::exchange(out.entries, {}));
                out.filed = true;
            }
        } catch (...) {
            out.entries.clear();
            out.deferred.clear();
            out.filed = false;
            out.error = std::current_exception();
        }
        return out;
    };
    return thread_hand_over::run(detail_note_index_entries::buildPool(), std::move(job));
}

namespace detail_note_index_entries {

// A fill's maps: backlinks (with the whiteboard entries kept for the end),
// resources, tags, search.
constexpr int kMaps = 4;

// A batch filed by another thread than the one that made it (its turn came
// while that thread was filing) is in the other core's cache: each note's
// list, then the keys in it, are fetched a few notes ahead of their filing,
// which otherwise waited on memory most of its time. Fetched for writing:
// filing changes their reference counts.
constexpr size_t kFiledListsAhead = 8;
constexpr size_t kFiledKeysAhead = 4;

inline void prefetchForWrite(const void* p) { __builtin_prefetch(p, 1, 1); }

template <class E>
void prefetchList(const QList<E>& list) {
    if (list.isEmpty()) return;
    const char* const from = reinterpret_cast<const char*>(list.constData());
    // The counts sit just before the elements.
    prefetchForWrite(from - sizeof(QArrayData));
    const char* const to = reinterpret_cast<const char*>(list.constData() + list.size());
    for (const char* p = from; p < to; p += 64) prefetchForWrite(p);
}

template <class E, class KeyOf>
void prefetchKeys(const QList<E>& list, KeyOf keyOf) {
    for (const E& e : list) prefetchForWrite(keyOf(e).constData());
}

// The keys' buckets in a map, then their slots, are fetched this many notes
// ahead (OrderedHash::prefetch), the keys hashed in one pass before.
constexpr size_t kBucketsAhead = 6;
constexpr size_t kSlotsAhead = 3;

// Files member `listOf` of each note of the batch into `map`, fetching ahead.
// The emptied lists go back to `pool` when there is one.
template <class Builder, class ListOf, class E = typename Builder::Map::Entry>
void fileLists(typename Builder::Map& map, std::vector<NoteIndexEntries>& batch, ListOf listOf,
               derived::ListPool<E>* pool = nullptr, std::vector<QList<E>>* made = nullptr) {
    const auto keyOf = [](const E& e) -> const QString& { return Builder::keyOf(e); };
    std::vector<QList<E>> emptied;
    if (pool) emptied.reserve(batch.size());
    // Each note's first key hash at firsts[i]; hashes[firsts[n]] ends them.
    // noteHashes[i] is that of the note id of its first entry, whose bucket
    // in the map's notes is fetched with its keys'.
    thread_local std::vector<uint32_t> hashes;
    thread_local std::vector<uint32_t> firsts;
    thread_local std::vector<uint32_t> noteHashes;
    hashes.clear();
    firsts.clear();
    noteHashes.clear();
    const size_t n = batch.size();
    for (size_t i = 0; i < n; ++i) {
        // This pass is the first to read the batch's lists and keys here.
        if (i + kFiledListsAhead < n) prefetchList(listOf(batch[i + kFiledListsAhead]));
        if (i + kFiledKeysAhead < n) prefetchKeys(listOf(batch[i + kFiledKeysAhead]), keyOf);
        const QList<E>& list = std::as_const(listOf(batch[i]));
        firsts.push_back(uint32_t(hashes.size()));
        noteHashes.push_back(list.isEmpty() ? 0 : derived::keyHash(list.first().noteId));
        for (const E& e : list) hashes.push_back(derived::keyHash(keyOf(e)));
    }
    firsts.push_back(uint32_t(hashes.size()));
    const auto prefetchNote = [&](size_t i, bool slot) {
        if (!slot && firsts[i] != firsts[i + 1]) map.prefetchNote(noteHashes[i]);
        for (uint32_t k = firsts[i]; k < firsts[i + 1]; ++k) map.prefetch(hashes[k], slot);
    };
    for (size_t i = 0; i < n; ++i) {
        if (i + kFiledListsAhead < n) prefetchList(listOf(batch[i + kFiledListsAhead]));
        if (i + kBucketsAhead < n) prefetchNote(i + kBucketsAhead, false);
        if (i + kFiledKeysAhead < n) prefetchKeys(listOf(batch[i + kFiledKeysAhead]), keyOf);
        if (i + kSlotsAhead < n) prefetchNote(i + kSlotsAhead, true);
        QList<E>& list = listOf(batch[i]);
        map.appendAllFrom(list, keyOf, made, hashes.data() + firsts[i], noteHashes.data() + i);
        if (pool && list.capacity() > 0) emptied.push_back(std::move(list));
    }
    if (pool) pool->giveBack(emptied);
}

// Moves each note's search entry into the map, each id's bucket fetched a
// few notes ahead.
void fileSearch(DerivedIndex::SearchMap& search, std::vector<NoteIndexEntries>& batch) {
    thread_local std::vector<uint32_t> hashes;
    hashes.clear();
    const size_t n = batch.size();
    for (size_t i = 0; i < n; ++i) {
        // The first read of the ids on this thread.
        if (i + kFiledKeysAhead < n) __builtin_prefetch(batch[i + kFiledKeysAhead].noteId.constData(), 0, 1);
        hashes.push_back(derived::keyHash(batch[i].noteId));
    }
    for (size_t i = 0; i < n; ++i) {
        if (i + kBucketsAhead < n) search.prefetch(hashes[i + kBucketsAhead]);
        search.insert(batch[i].noteId, hashes[i], std::move(batch[i].search));
    }
}

}  // namespace detail_note_index_entries

struct DerivedIndexFill::State {
    explicit State(qint64 nowMs) : index(nowMs) {}
    DerivedIndex index;
    // The emptied lists of the index the last rebuild replaced, which new
    // keys' lists are made of.
    std::vector<QList<BacklinkIndexEntry>> backlinkLists;
    std::vector<QList<TagIndexEntry>> tagLists;
    // The whiteboard entries follow every note's declared references.
    std::vector<QList<BacklinkIndexEntry>> canvasLinks;

    // The batches not yet in every map; each map's turn, and whether a
    // thread files into it now.
    struct Turn {
        int next = 0;
        bool filing = false;
    };
    struct Batch {
        std::shared_ptr<std::vector<NoteIndexEntries>> entries;
        // The thread that read it, if it files it itself.
        Reader* reader = nullptr;
    };
    std::mutex mutex;
    std::map<int, Batch> waiting;
    Turn turns[detail_note_index_entries::kMaps];
    int numbers = 0;
    // One for each worker thread that has read a batch.
    std::vector<std::unique_ptr<Reader>> readers;
    // The UI thread's add() jobs, which finish() awaits.
    std::vector<QFuture<void>> added;

    void fileInto(int map, std::vector<NoteIndexEntries>& batch);
    void fileTurns(std::unique_lock<std::mutex>& lock, const Reader* me);
    void dropFiled();
};

void DerivedIndexFill::State::fileInto(int map, std::vector<NoteIndexEntries>& batch) {
    using detail_note_index_entries::fileLists;
    switch (map) {
    case 0:
        fileLists<BacklinksBuilder>(
            index.mutableBacklinks(), batch,
            [](NoteIndexEntries& n) -> QList<BacklinkIndexEntry>& { return n.refLinks; },
            &derived::ListPool<BacklinkIndexEntry>::instance(), &backlinkLists);
        for (NoteIndexEntries& n : batch) {
            if (!n.canvasLinks.isEmpty()) canvasLinks.push_back(std::move(n.canvasLinks));
        }
        break;
    case 1:
        fileLists<ResourceIndexBuilder>(index.mutableResources(), batch,
                                        [](NoteIndexEntries& n) -> QList<ResourceIndexEntry>& { return n.resources; });
        break;
    case 2:
        fileLists<TagIndexBuilder>(
            index.mutableTags(), batch, [](NoteIndexEntries& n) -> QList<TagIndexEntry>& { return n.tags; },
            &derived::ListPool<TagIndexEntry>::instance(), &tagLists);
        break;
    default: detail_note_index_entries::fileSearch(index.mutableSearch(), batch); break;
    }
}

// A batch every map has taken is let go (under the lock).
void DerivedIndexFill::State::dropFiled() {
    int done = turns[0].next;
    for (const Turn& t : turns) done = std::min(done, t.next);
    waiting.erase(waiting.begin(), waiting.lower_bound(done));
}

DerivedIndexFill::DerivedIndexFill(qint64 nowMs, qsizetype notes) : state_(std::make_shared<State>(nowMs)) {
    DerivedIndex::Spares& spare = DerivedIndex::spares();
    state_->index.mutableBacklinks().reserve(notes, notes, spare.backlinks);
    // Most notes hold no resource: that map grows as it is filled, where a
    // table for every note was made (and zeroed) before any note was read.
    state_->index.mutableTags().reserve(0, notes, spare.tags);
    state_->index.mutableSearch().reserve(notes, spare.search);
    state_->backlinkLists = DerivedIndex::BacklinkMap::takeLists(spare.backlinks);
    state_->tagLists = DerivedIndex::TagMap::takeLists(spare.tags);
}

int DerivedIndexFill::nextNumber() {
    const std::lock_guard lock(state_->mutex);
    return state_->numbers++;
}

// Each map no thread files into now takes its batches in turn, as long as
// the next one is there and this thread may file it: a batch whose reader
// still reads is left to that reader, which is told so.
void DerivedIndexFill::State::fileTurns(std::unique_lock<std::mutex>& lock, const Reader* me) {
    using detail_note_index_entries::kMaps;
    for (int map = 0; map < kMaps; ++map) {
        Turn& turn = turns[map];
        if (turn.filing) continue;
        turn.filing = true;
        for (auto it = waiting.find(turn.next); it != waiting.end(); it = waiting.find(turn.next)) {
            Reader* const reader = it->second.reader;
            if (reader && reader != me && reader->reading) {
                reader->ready.store(true, std::memory_order_relaxed);
                break;
            }
            const std::shared_ptr<std::vector<NoteIndexEntries>> held = it->second.entries;
            lock.unlock();
            // Ordered after the thread that filed this map before.
            thread_hand_over::handOverTo(&turn);
            fileInto(map, *held);
            thread_hand_over::handOverFrom(&turn);
            lock.lock();
            ++turn.next;
        }
        turn.filing = false;
    }
    dropFiled();
}

void DerivedIndexFill::file(int number, std::vector<NoteIndexEntries> entries) const {
    State& s = *state_;
    auto batch = std::make_shared<std::vector<NoteIndexEntries>>(std::move(entries));
    std::unique_lock lock(s.mutex);
    s.waiting.emplace(number, State::Batch{std::move(batch), nullptr});
    s.fileTurns(lock, nullptr);
}

DerivedIndexFill::Reading::Reading(const DerivedIndexFill& fill) : state_(fill.state_) {
    State& s = *state_;
    const std::thread::id self = std::this_thread::get_id();
    const std::lock_guard lock(s.mutex);
    const auto it = std::find_if(s.readers.begin(), s.readers.end(),
                                 [&](const std::unique_ptr<Reader>& r) { return r->thread == self; });
    if (it != s.readers.end()) {
        reader_ = it->get();
    } else {
        reader_ = s.readers.emplace_back(std::make_unique<Reader>()).get();
        reader_->thread = self;
    }
    reader_->reading = true;
}

DerivedIndexFill::Reading::~Reading() {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    // What is still left to this thread, anyone files from now on.
    reader_->reading = false;
    reader_->ready.store(false, std::memory_order_relaxed);
    s.fileTurns(lock, reader_);
}

void DerivedIndexFill::Reading::fileReady() {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    reader_->ready.store(false, std::memory_order_relaxed);
    s.fileTurns(lock, reader_);
}

void DerivedIndexFill::Reading::file(int number, std::vector<NoteIndexEntries> entries) {
    State& s = *state_;
    auto batch = std::make_shared<std::vector<NoteIndexEntries>>(std::move(entries));
    std::unique_lock lock(s.mutex);
    s.waiting.emplace(number, State::Batch{std::move(batch), reader_});
    s.fileTurns(lock, reader_);
}

void DerivedIndexFill::add(int number, std::vector<NoteIndexEntries> entries) {
    DerivedIndexFill fill = *this;
    state_->added.push_back(thread_hand_over::run(
        derivedWorkerPool(), [fill, number, entries = std::move(entries)]() mutable {
            fill.file(number, std::move(entries));
        }));
}

QCoro::Task<DerivedIndex> DerivedIndexFill::finish() {
    using detail_note_index_entries::kMaps;
    std::shared_ptr<State> state = state_;
    // Awaited, never waited for: a blocking wait could run a job here, ahead
    // of the jobs before it.
    for (QFuture<void>& job : state->added) {
        co_await job;
        thread_hand_over::takenOver(job);
    }
    state->added.clear();
    {
        const std::lock_guard lock(state->mutex);
        for (const State::Turn& t : state->turns) {
            if (t.filing || t.next != state->numbers) throw std::logic_error("the index was finished before its batches");
        }
    }
    for (State::Turn& t : state->turns) thread_hand_over::handOverTo(&t);
    for (QList<BacklinkIndexEntry>& links : state->canvasLinks) {
        BacklinksBuilder::appendAll(state->index.mutableBacklinks(), std::move(links));
    }
    state->canvasLinks.clear();
    state->index.fitToLoad();
    co_return std::move(state->index);
}
