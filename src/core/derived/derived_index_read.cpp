// Reading the saved text of the derived index. It is parsed once (the
// parser picks the processor's vector instructions at run time), and the
// entries are then made straight from the parse on a few lanes, a chunk of
// keys each, and filled into the maps in the text's order on the calling
// thread: a tree of the whole index would hold several times the text's size
// at once, and one thread making every string of a large vault's index held
// up the launch.
#include "core/derived/derived_index.h"

#include "core/derived/json_read.h"
#include "core/derived/note_index_entries.h"
#include "core/derived/stored_note_entries.h"
#include "foundation/io/process_pools.h"
#include "utils/thread_hand_over.h"

#include <QtCore/QThread>
#include <QtCore/QThreadPool>

#include <simdjson.h>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace detail_derived_index_read {

namespace dom = simdjson::dom;
using Type = dom::element_type;
using json_read::typeError;
using stored_note_entries::sharedText;

[[noreturn]] void notAnIndex() {
    throw TypeError(QStringLiteral("The saved derived index is not a JSON object"),
                    QStringLiteral("保存的派生索引不是 JSON 对象"));
}

// One string for each distinct id of the text: a note's id comes in every
// entry of it and as a key, a tag's in each of its entries. Lanes look ids
// up together, so the table is cut into shards of a lock each. The views
// point into the parser's buffer, which outlives the read.
class Ids {
public:
    explicit Ids(size_t expected) {
        size_t room = 16;
        while (room < 2 * expected / kShards) room *= 2;
        for (Shard& s : shards_) s.table.resize(room);
    }

    QString of(std::string_view key) {
        const size_t hash = std::hash<std::string_view>{}(key);
        Shard& shard = shards_[hash % kShards];
        // A lock that sleeps: a lane that spun on a busy machine could spin
        // away the time slice of the one holding it.
        const std::lock_guard lock(shard.mutex);
        Slot& slot = find(shard, key, hash);
        if (slot.key.data()) return slot.id;
        slot = Slot{hash, key, sharedText(key)};
        if (++shard.used * 2 <= shard.table.size()) return slot.id;
        grow(shard);
        return find(shard, key, hash).id;
    }

private:
    static constexpr size_t kShards = 64;
    struct Slot {
        size_t hash = 0;
        std::string_view key;  // no data while free
        QString id;
    };
    struct alignas(64) Shard {
        std::mutex mutex;
        size_t used = 0;
        std::vector<Slot> table;
    };

    static Slot& find(Shard& shard, std::string_view key, size_t hash) {
        const size_t mask = shard.table.size() - 1;
        for (size_t i = (hash / kShards) & mask;; i = (i + 1) & mask) {
            Slot& s = shard.table[i];
            if (!s.key.data() || (s.hash == hash && s.key == key)) return s;
        }
    }

    static void grow(Shard& shard) {
        std::vector<Slot> old(shard.table.size() * 2);
        old.swap(shard.table);
        for (Slot& s : old) {
            if (s.key.data()) find(shard, s.key, s.hash) = std::move(s);
        }
    }

    Shard shards_[kShards];
};

// The typed member reads of json_read, on a value of the text. A null value
// reads as a missing one.
std::optional<QString> optString(dom::element v, const char* key) {
    const Type type = v.type();
    if (type == Type::NULL_VALUE) return std::nullopt;
    if (type != Type::STRING) typeError(key, "a string");
    return sharedText(v.get_string().value_unsafe());
}

// The key of the list or entry being read, which most of its entries name
// again (a link's target, a tag's id, a note's own id).
struct Owner {
    std::string_view text;
    const QString* id = nullptr;
};

// optString(), as one of the shared ids.
std::optional<QString> optId(dom::element v, const char* key, Ids& ids, const Owner& owner) {
    const Type type = v.type();
    if (type == Type::NULL_VALUE) return std::nullopt;
    if (type != Type::STRING) typeError(key, "a string");
    const std::string_view s = v.get_string().value_unsafe();
    if (owner.id && s == owner.text) return *owner.id;
    return ids.of(s);
}

std::optional<qint64> optInteger(dom::element v, const char* key) {
    switch (v.type()) {
    case Type::NULL_VALUE: return std::nullopt;
    case Type::INT64: return v.get_int64().value_unsafe();
    case Type::UINT64: return static_cast<qint64>(v.get_uint64().value_unsafe());
    default: typeError(key, "an integer");
    }
}

std::optional<double> optReal(dom::element v, const char* key) {
    switch (v.type()) {
    case Type::NULL_VALUE: return std::nullopt;
    case Type::INT64: return double(v.get_int64().value_unsafe());
    case Type::UINT64: return double(v.get_uint64().value_unsafe());
    case Type::DOUBLE: return v.get_double().value_unsafe();
    default: typeError(key, "a number");
    }
}

std::optional<bool> optBool(dom::element v, const char* key) {
    const Type type = v.type();
    if (type == Type::NULL_VALUE) return std::nullopt;
    if (type != Type::BOOL) typeError(key, "a boolean");
    return v.get_bool().value_unsafe();
}

// Whether `v` holds `type`; false for null when `allowNull`.
bool expect(dom::element v, Type type, const char* key, const char* expected, bool allowNull = false) {
    const Type actual = v.type();
    if (allowNull && actual == Type::NULL_VALUE) return false;
    if (actual != type) typeError(key, expected);
    return true;
}

// What a lane reads an entry with.
struct Reader {
    Ids& ids;
    // The search text being read, decoded once for both its compact form
    // and its fold.
    QString& text;
    bool hasText = false;
};

// A later repeat of a member overrides the earlier one, as in a parsed tree.
bool readBase(IndexEntry& e, std::string_view key, dom::element v, Reader& r, const Owner& owner) {
    if (key == "note_id") {
        e.noteId = optId(v, "note_id", r.ids, owner).value_or(QString());
    } else if (key == "updated_at") {
        e.updatedAt = optInteger(v, "updated_at").value_or(0);
    } else {
        return false;
    }
    return true;
}

void readMember(SearchIndexEntry& e, std::string_view key, dom::element v, Reader& r, const Owner& owner) {
    if (readBase(e, key, v, r, owner)) return;
    if (key == "title") {
        e.title = optString(v, "title").value_or(QString());
    } else if (key == "plain_text") {
        const Type type = v.type();
        r.hasText = type != Type::NULL_VALUE;
        if (type == Type::NULL_VALUE) return;
        if (type != Type::STRING) typeError("plain_text", "a string");
        stored_note_entries::decodeUtf8Into(r.text, v.get_string().value_unsafe());
    } else if (key == "headings") {
        e.headings.reset();
        if (!expect(v, Type::ARRAY, "headings", "an array", true)) return;
        QStringList list;
        for (dom::element h : dom::array(v.get_array().value_unsafe())) {
            if (h.type() == Type::STRING) {
                list << sharedText(h.get_string().value_unsafe());
            } else {
                // Written by no version of the app; kept as its compact text.
                const std::string raw = simdjson::minify(h);
                list << json::dumpString(json::parse(QByteArray(raw.data(), qsizetype(raw.size()))).value_or(Json()));
            }
        }
        e.headings = std::move(list);
    }
}

// Entries of a list name its key in these members: they take the key's string.
void readMember(TagIndexEntry& e, std::string_view key, dom::element v, Reader& r, const Owner& owner) {
    if (readBase(e, key, v, r, {})) return;
    if (key == "tag_id") {
        e.tagId = optId(v, "tag_id", r.ids, owner).value_or(QString());
    } else if (key == "is_static") {
        e.isStatic = optBool(v, "is_static").value_or(true);
    } else if (key == "confidence") {
        e.confidence = optReal(v, "confidence");
    }
}

void readMember(ResourceIndexEntry& e, std::string_view key, dom::element v, Reader& r, const Owner& owner) {
    if (readBase(e, key, v, r, {})) return;
    if (key == "resource_id") {
        e.resourceId = optId(v, "resource_id", r.ids, owner).value_or(QString());
    } else if (key == "resource_type") {
        e.resourceType = optId(v, "resource_type", r.ids, {}).value_or(QStringLiteral("unknown"));
    } else if (key == "block_id") {
        e.blockId = optString(v, "block_id");
    }
}

void readMember(BacklinkIndexEntry& e, std::string_view key, dom::element v, Reader& r, const Owner& owner) {
    if (readBase(e, key, v, r, {})) return;
    if (key == "target_note_id") {
        e.targetNoteId = optId(v, "target_note_id", r.ids, owner).value_or(QString());
    } else if (key == "target_block_id") {
        e.targetBlockId = optString(v, "target_block_id");
    } else if (key == "ref_id") {
        e.refId = optString(v, "ref_id").value_or(QString());
    } else if (key == "context") {
        e.context = optString(v, "context");
    }
}

template <class E>
E readEntry(dom::element v, Reader& r, const Owner& owner) {
    E e;
    if constexpr (std::is_same_v<E, ResourceIndexEntry>) e.resourceType = QStringLiteral("unknown");
    for (dom::key_value_pair kv : dom::object(v.get_object().value_unsafe())) readMember(e, kv.key, kv.value, r, owner);
    return e;
}

// The four maps in the order of DerivedIndex's members.
enum Section : int { kBacklinks, kResources, kTags, kSearch, kSections };
constexpr const char* kSectionKeys[kSections] = {"backlinks", "resources", "tags", "search"};

struct Member {
    std::string_view key;
    dom::element value;
};

// A run of one map's keys, made on whichever lane takes it.
struct Chunk {
    size_t reading = 0;
    size_t first = 0;
    size_t last = 0;
    // 0 while open, 1 once made (its entries, or its failure).
    std::atomic<int> made{0};
    std::exception_ptr failure;
    std::vector<QString> keys;
    std::vector<QList<BacklinkIndexEntry>> backlinks;
    std::vector<QList<ResourceIndexEntry>> resources;
    std::vector<QList<TagIndexEntry>> tags;
    std::vector<SearchIndexEntry> search;
};

// One of the four maps as the text gives it; a map given twice is read twice,
// the second reading replacing the first, as in a parsed tree.
struct Reading {
    Section section = kSearch;
    std::exception_ptr failure;
    std::vector<Member> members;
    size_t firstChunk = 0;
    size_t chunkEnd = 0;
};

// Every check is made where one thread reading the text in order makes it,
// so that a chunk's first fault is the one that thread would meet.
template <class E>
void makeLists(const std::vector<Member>& members, Chunk& c, std::vector<QList<E>>& out, Reader& r, const char* key) {
    for (size_t i = c.first; i < c.last; ++i) {
        const Member& m = members[i];
        expect(m.value, Type::ARRAY, key, "an object of arrays");
        c.keys.push_back(r.ids.of(m.key));
        QList<E>& list = out.emplace_back();
        const Owner owner{m.key, &c.keys.back()};
        dom::array items = m.value.get_array().value_unsafe();
        list.reserve(qsizetype(items.size()));
        for (dom::element item : items) {
            expect(item, Type::OBJECT, key, "an object of arrays of objects");
            list.append(readEntry<E>(item, r, owner));
        }
    }
}

void makeChunk(const Reading& reading, Chunk& c, Reader& r) {
    const std::vector<Member>& members = reading.members;
    const char* const key = kSectionKeys[reading.section];
    c.keys.reserve(c.last - c.first);
    switch (reading.section) {
    case kBacklinks: makeLists(members, c, c.backlinks, r, key); break;
    case kResources: makeLists(members, c, c.resources, r, key); break;
    case kTags: makeLists(members, c, c.tags, r, key); break;
    case kSearch:
        c.search.reserve(c.last - c.first);
        for (size_t i = c.first; i < c.last; ++i) {
            const Member& m = members[i];
            expect(m.value, Type::OBJECT, key, "an object of objects");
            c.keys.push_back(r.ids.of(m.key));
            r.hasText = false;
            SearchIndexEntry& e = c.search.emplace_back(readEntry<SearchIndexEntry>(m.value, r, Owner{m.key, &c.keys.back()}));
            // Its room is kept for the next entry.
            if (!r.hasText) r.text.truncate(0);
            if (!r.text.isEmpty()) e.plainText = stored_note_entries::sharedCompact(r.text);
            e.prepareFold(r.text);
        }
        break;
    default: break;
    }
}

// A reading's members, on the calling thread. A map of the wrong type fails
// in its turn: the maps before it fail first.
Reading readingOf(Section section, dom::element value) {
    Reading reading;
    reading.section = section;
    try {
        if (!expect(value, Type::OBJECT, kSectionKeys[section], "an object", true)) return reading;
        dom::object object = value.get_object().value_unsafe();
        reading.members.reserve(object.size());
        for (dom::key_value_pair kv : object) reading.members.push_back(Member{kv.key, kv.value});
    } catch (...) {
        reading.failure = std::current_exception();
    }
    return reading;
}

// How much making a member takes, roughly: a search entry is a few texts and
// a fold, a list one small entry an item.
size_t weightOf(Section section, const Member& m) {
    if (section == kSearch || !m.value.is_array()) return 4;
    return 1 + m.value.get_array().value_unsafe().size();
}

constexpr size_t kChunkWeight = 1024;
// Below this many chunks the text is read on the calling thread alone.
constexpr size_t kChunksForLanes = 4;
constexpr int kMostLanes = 4;
// A text from this size on is let go on the release worker.
constexpr qsizetype kReleasedApartFrom = 1 << 20;

// The helpers that take chunks beside the calling thread. One that starts
// after the read is over leaves at once; the read waits for those still
// making a chunk before it returns or throws.
class Lanes {
public:
    Lanes(int helpers, std::function<void()> work) : gate_(std::make_shared<Gate>()), work_(std::move(work)) {
        QThreadPool* pool = derivedWorkerPool();
        for (int i = 0; i < helpers; ++i) {
            pool->start(thread_hand_over::job([gate = gate_, work = &work_] {
                {
                    const std::lock_guard lock(gate->mutex);
                    if (gate->closed) return;
                    ++gate->running;
                }
                (*work)();
                {
                    const std::lock_guard lock(gate->mutex);
                    --gate->running;
                }
                gate->ended.notify_all();
            }));
        }
    }
    ~Lanes() {
        std::unique_lock lock(gate_->mutex);
        gate_->closed = true;
        gate_->ended.wait(lock, [this] { return gate_->running == 0; });
    }
    Lanes(const Lanes&) = delete;
    Lanes& operator=(const Lanes&) = delete;

private:
    struct Gate {
        std::mutex mutex;
        std::condition_variable ended;
        int running = 0;
        bool closed = false;
    };
    std::shared_ptr<Gate> gate_;
    std::function<void()> work_;
};

}  // namespace detail_derived_index_read

DerivedIndex DerivedIndex::fromJsonText(QByteArray utf8) {
    using namespace detail_derived_index_read;
    // The parser reads some bytes past the end of the text.
    if (utf8.capacity() - utf8.size() < qsizetype(simdjson::SIMDJSON_PADDING)) {
        utf8.reserve(utf8.size() + qsizetype(simdjson::SIMDJSON_PADDING));
    }
    dom::parser parser;
    dom::element root;
    if (parser.parse(utf8.constData(), size_t(utf8.size()), false).get(root) != simdjson::SUCCESS) notAnIndex();
    if (root.type() != Type::OBJECT) notAnIndex();
    DerivedIndex index = fromParsedText(root);
    // Tens of megabytes for a large vault, unmapped a page at a time: the
    // caller waits for the index, not for that.
    if (utf8.size() >= kReleasedApartFrom) {
        releaseOnWorker(std::move(parser));
        releaseOnWorker(std::move(utf8));
    }
    return index;
}

DerivedIndex DerivedIndex::fromParsedText(const simdjson::dom::element& root) {
    using namespace detail_derived_index_read;
    DerivedIndex index(0);
    std::vector<Reading> readings;
    size_t idCount = 0;
    for (dom::key_value_pair field : dom::object(root.get_object().value_unsafe())) {
        const std::string_view key = field.key;
        if (key == "version") {
            index.version_ = static_cast<int>(optInteger(field.value, "version").value_or(1));
            continue;
        }
        if (key == "built_at") {
            index.builtAt_ = optInteger(field.value, "built_at").value_or(0);
            continue;
        }
        for (int s = 0; s < kSections; ++s) {
            if (key != kSectionKeys[s]) continue;
            readings.push_back(readingOf(Section(s), field.value));
            // Nearly every id is a note's, and every note has a search entry.
            if (s == kSearch) idCount = readings.back().members.size();
        }
    }

    // Chunks of about the same work, each within one reading.
    std::vector<size_t> cuts;  // [reading, first, last] triples
    for (size_t r = 0; r < readings.size(); ++r) {
        Reading& reading = readings[r];
        size_t weight = 0;
        size_t first = 0;
        for (size_t i = 0; i < reading.members.size(); ++i) {
            weight += weightOf(reading.section, reading.members[i]);
            if (weight >= kChunkWeight || i + 1 == reading.members.size()) {
                cuts.insert(cuts.end(), {r, first, i + 1});
                first = i + 1;
                weight = 0;
            }
        }
    }
    const size_t chunkCount = cuts.size() / 3;
    std::unique_ptr<Chunk[]> chunks(new Chunk[chunkCount]);
    for (size_t c = 0; c < chunkCount; ++c) {
        chunks[c].reading = cuts[3 * c];
        chunks[c].first = cuts[3 * c + 1];
        chunks[c].last = cuts[3 * c + 2];
        Reading& reading = readings[chunks[c].reading];
        if (reading.chunkEnd == 0) reading.firstChunk = c;
        reading.chunkEnd = c + 1;
    }

    Ids ids(idCount + idCount / 8 + 64);
    std::atomic<size_t> next{0};
    // Takes chunks until none is left; false when there was none to take.
    const auto takeChunks = [&](bool one) {
        bool took = false;
        QString text;
        Reader reader{ids, text};
        for (size_t c; (c = next.fetch_add(1, std::memory_order_relaxed)) < chunkCount;) {
            took = true;
            Chunk& chunk = chunks[c];
            try {
                makeChunk(readings[chunk.reading], chunk, reader);
            } catch (...) {
                chunk.failure = std::current_exception();
            }
            chunk.made.store(1, std::memory_order_release);
            chunk.made.notify_all();
            if (one) break;
        }
        stored_note_entries::wipeBuffer(text);
        return took;
    };
    const auto lane = [&] {
        const stored_note_entries::SharedTextBlocks blocks;
        takeChunks(false);
    };
    const int helpers = chunkCount < kChunksForLanes ? 0 : std::min(QThread::idealThreadCount(), kMostLanes) - 1;
    const stored_note_entries::SharedTextBlocks blocks;
    const Lanes lanes(std::max(0, helpers), lane);

    bool seen[kSections] = {};
    for (const Reading& reading : readings) {
        // A map read twice keeps only its last reading, as in a parsed tree.
        if (std::exchange(seen[reading.section], true)) {
            switch (reading.section) {
            case kBacklinks: index.backlinks_ = BacklinkMap(); break;
            case kResources: index.resources_ = ResourceMap(); break;
            case kTags: index.tags_ = TagMap(); break;
            default: index.search_ = SearchMap(); break;
            }
        }
        if (reading.failure) {
            next.store(chunkCount);
            std::rethrow_exception(reading.failure);
        }
        const qsizetype count = qsizetype(reading.members.size());
        switch (reading.section) {
        case kBacklinks: index.backlinks_.reserve(count, qsizetype(idCount)); break;
        case kResources: index.resources_.reserve(count, count); break;
        case kTags: index.tags_.reserve(count, qsizetype(idCount)); break;
        default: index.search_.reserve(count); break;
        }
        for (size_t c = reading.firstChunk; c < reading.chunkEnd; ++c) {
            Chunk& chunk = chunks[c];
            // The calling thread makes chunks of its own while this one is made.
            while (chunk.made.load(std::memory_order_acquire) == 0) {
                if (!takeChunks(true)) chunk.made.wait(0, std::memory_order_acquire);
            }
            if (chunk.failure) {
                next.store(chunkCount);
                std::rethrow_exception(chunk.failure);
            }
            for (size_t i = 0; i < chunk.keys.size(); ++i) {
                switch (reading.section) {
                case kBacklinks: index.backlinks_.putList(chunk.keys[i], std::move(chunk.backlinks[i])); break;
                case kResources: index.resources_.putList(chunk.keys[i], std::move(chunk.resources[i])); break;
                case kTags: index.tags_.putList(chunk.keys[i], std::move(chunk.tags[i])); break;
                default: index.search_.insert(chunk.keys[i], std::move(chunk.search[i])); break;
                }
            }
        }
    }
    return index;
}
