// Reading the saved text of the derived index. It is parsed once (the
// parser picks the processor's vector instructions at run time; a large
// text in pieces side by side), and the entries are then made straight from
// the parse on a few lanes, a chunk of keys each, and filled into the maps
// in the text's order by the lane that made the next chunk of a map (the
// four maps side by side): a tree of the whole index would
// hold several times the text's size at once, and one thread making every
// string of a large vault's index held up the launch.
#include "core/derived/derived_index.h"

#include "core/derived/json_read.h"
#include "core/derived/note_index_entries.h"
#include "core/derived/stored_note_entries.h"
#include "foundation/io/process_pools.h"
#include "utils/thread_hand_over.h"

#include <QtCore/QThread>
#include <QtCore/QThreadPool>

#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <cstring>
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

// Copies of the shared ids for one lane. An id's string is a piece of a
// block of many ids, which share one count: every lane copying ids of the
// same few blocks changed that count at nearly every entry, and the lanes
// took turns at its cache line. A lane takes references a batch at once
// and hands them out one by one; what is left goes back at its end. An
// id's block holds the other texts read beside it too, so a lane meets a
// few hundred blocks: with fewer places than that, each copy gave a batch
// back and took the next.
class Lender {
public:
    Lender() : held_(new Held[kHeld]) {}
    ~Lender() {
        for (size_t i = 0; i < kHeld; ++i) giveBack(held_[i]);
    }
    Lender(const Lender&) = delete;
    Lender& operator=(const Lender&) = delete;

    QString copy(const QString& s) {
        QArrayData* const d = const_cast<QString::DataPointer&>(s.data_ptr()).d_ptr();
        // Static text has no count.
        if (!d) return s;
        // Blocks lie a block's size apart, which the low bits of their
        // places alone would map to a few entries.
        Held& h = held_[(reinterpret_cast<std::uintptr_t>(d) * 0x9E3779B97F4A7C15ull) >> (64 - kHeldBits)];
        if (h.d != d) {
            giveBack(h);
            h.d = d;
        }
        if (h.left == 0) {
            d->ref_.fetchAndAddRelaxed(kBatch);
            h.left = kBatch;
        }
        --h.left;
        // Adopts one of those references.
        return QString(QString::DataPointer(static_cast<QTypedArrayData<char16_t>*>(d),
                                            const_cast<char16_t*>(s.data_ptr().data()), s.size()));
    }

private:
    static constexpr int kBatch = 64;
    static constexpr int kHeldBits = 10;
    static constexpr size_t kHeld = size_t(1) << kHeldBits;
    struct Held {
        QArrayData* d = nullptr;
        int left = 0;
    };
    // The string the references were taken through still holds its own,
    // so giving them back never ends the block.
    static void giveBack(Held& h) {
        if (h.d && h.left > 0) h.d->ref_.fetchAndSubRelease(h.left);
        h.left = 0;
    }
    std::unique_ptr<Held[]> held_;
};

// One string for each distinct id of the text: a note's id comes in every
// entry of it and as a key, a tag's in each of its entries. Lanes look ids
// up together, and a lock over the table (or a shard of it) had them wait
// on each other at nearly every entry, so the table takes no lock: an id
// is filed by one compare-and-swap of its slot, made only once its node is
// complete, and a lookup that meets the id's slot reads a finished node.
// Two lanes filing one id at once both make a node; the slot takes one of
// them, and the other is never handed out. Past the room it was made with,
// an id is made unshared.
class Ids {
public:
    explicit Ids(size_t expected) {
        size_t room = 64;
        while (room < 4 * expected) room *= 2;
        mask_ = room - 1;
        slots_.reset(new std::atomic<uint64_t>[room]());
        capacity_ = room / 2;
        nodes_ = std::allocator<Node>().allocate(capacity_);
    }
    ~Ids() {
        const size_t made = std::min(made_.load(std::memory_order_relaxed), capacity_);
        for (size_t i = 0; i < made; ++i) std::destroy_at(&nodes_[i]);
        std::allocator<Node>().deallocate(nodes_, capacity_);
    }
    Ids(const Ids&) = delete;
    Ids& operator=(const Ids&) = delete;

    // Fetches into the cache what of(key) reads first: its slot, or (`node`,
    // once that slot came) the node it names. The table and its nodes are
    // larger than a core's cache, and most lookups waited on both.
    void prefetch(std::string_view key, bool node) const {
        const size_t at = std::hash<std::string_view>{}(key) & mask_;
        if (!node) {
            __builtin_prefetch(&slots_[at], 0, 1);
            return;
        }
        const uint64_t slot = slots_[at].load(std::memory_order_relaxed);
        if (slot != 0 && (slot & 0xffffffffu) <= capacity_) __builtin_prefetch(&nodes_[(slot & 0xffffffffu) - 1], 0, 1);
    }

    // The id's string, and in `keyH` its keyHash(), made once with it.
    QString of(std::string_view key, Lender& lend, uint32_t& keyH) {
        const uint64_t hash = std::hash<std::string_view>{}(key);
        size_t at = hash & mask_;
        // Most ids were filed before: found without writing anything.
        for (;; at = (at + 1) & mask_) {
            const uint64_t slot = slots_[at].load(std::memory_order_acquire);
            if (slot == 0) break;
            if (const Node* n = match(slot, hash, key)) return handOut(*n, lend, keyH);
        }
        QString id = sharedText(key);
        keyH = derived::keyHash(id);
        const size_t mine = made_.fetch_add(1, std::memory_order_relaxed);
        if (mine >= capacity_) return id;
        Node* node = std::construct_at(&nodes_[mine], hash, key, keyH, std::move(id));
        const uint64_t filed = (hash >> 32 << 32) | (mine + 1);
        for (;; at = (at + 1) & mask_) {
            uint64_t slot = 0;
            if (slots_[at].compare_exchange_strong(slot, filed, std::memory_order_acq_rel, std::memory_order_acquire)) {
                return lend.copy(node->id);
            }
            if (const Node* n = match(slot, hash, key)) return handOut(*n, lend, keyH);
        }
    }

private:
    static constexpr size_t kInline = 40;
    struct Node {
        Node(uint64_t h, std::string_view k, uint32_t kh, QString i)
            : hash(h), key(k), size(uint32_t(k.size())), keyHash(kh), id(std::move(i)) {
            if (!k.empty() && k.size() <= kInline) std::memcpy(text, k.data(), k.size());
        }
        uint64_t hash;
        // Into the parser's buffer, which outlives the read; an id that
        // fits is compared with its own copy, which sits beside the hash
        // and not in another lane's buffer.
        std::string_view key;
        uint32_t size;
        uint32_t keyHash;
        char text[kInline];
        QString id;
    };

    static QString handOut(const Node& n, Lender& lend, uint32_t& keyH) {
        keyH = n.keyHash;
        return lend.copy(n.id);
    }

    const Node* match(uint64_t slot, uint64_t hash, std::string_view key) const {
        if ((slot >> 32) != (hash >> 32)) return nullptr;
        const Node& n = nodes_[(slot & 0xffffffffu) - 1];
        if (n.hash != hash || n.size != key.size()) return nullptr;
        const bool same = n.size <= kInline ? n.size == 0 || std::memcmp(n.text, key.data(), n.size) == 0 : n.key == key;
        return same ? &n : nullptr;
    }

    std::unique_ptr<std::atomic<uint64_t>[]> slots_;
    size_t mask_ = 0;
    Node* nodes_ = nullptr;
    size_t capacity_ = 0;
    // On a line of its own: every new id bumps it, every lookup reads the
    // members above.
    alignas(64) std::atomic<size_t> made_{0};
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
    uint32_t hash = 0;  // keyHash() of *id
};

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
    Lender& lend;
    // The search text being read, decoded once for both its compact form
    // and its fold.
    QString& text;
    bool hasText = false;
    // keyHash() of the note id of the entry being read, as the id is found.
    uint32_t noteHash = 0;
    // keyHash() of an empty id, which an entry without one names.
    uint32_t emptyHash = derived::keyHash(QString());
    // Its headings, kept against the text once the entry is read.
    std::optional<QStringList> headings = std::nullopt;
};

// optString(), as one of the shared ids; `keyH` is keyHash() of the id,
// left alone when there is none.
std::optional<QString> optId(dom::element v, const char* key, Reader& r, const Owner& owner, uint32_t& keyH) {
    const Type type = v.type();
    if (type == Type::NULL_VALUE) return std::nullopt;
    if (type != Type::STRING) typeError(key, "a string");
    const std::string_view s = v.get_string().value_unsafe();
    if (owner.id && s == owner.text) {
        keyH = owner.hash;
        return r.lend.copy(*owner.id);
    }
    return r.ids.of(s, r.lend, keyH);
}

std::optional<QString> optId(dom::element v, const char* key, Reader& r, const Owner& owner) {
    uint32_t unused = 0;
    return optId(v, key, r, owner, unused);
}

// A later repeat of a member overrides the earlier one, as in a parsed tree.
bool readBase(IndexEntry& e, std::string_view key, dom::element v, Reader& r, const Owner& owner) {
    if (key == "note_id") {
        r.noteHash = r.emptyHash;
        e.noteId = optId(v, "note_id", r, owner, r.noteHash).value_or(QString());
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
        r.headings.reset();
        if (!expect(v, Type::ARRAY, "headings", "an array", true)) return;
        QStringList list;
        for (dom::element h : dom::array(v.get_array().value_unsafe())) {
            if (h.type() == Type::STRING) {
                // Not in the lane's shared block: most are kept as places
                // in the plain text, and their room there would stay.
                const std::string_view text = h.get_string().value_unsafe();
                list << QString::fromUtf8(text.data(), qsizetype(text.size()));
            } else {
                // Written by no version of the app; kept as its compact text.
                const std::string raw = simdjson::minify(h);
                list << json::dumpString(json::parse(QByteArray(raw.data(), qsizetype(raw.size()))).value_or(Json()));
            }
        }
        r.headings = std::move(list);
    }
}

// Entries of a list name its key in these members: they take the key's string.
void readMember(TagIndexEntry& e, std::string_view key, dom::element v, Reader& r, const Owner& owner) {
    if (readBase(e, key, v, r, {})) return;
    if (key == "tag_id") {
        e.tagId = optId(v, "tag_id", r, owner).value_or(QString());
    } else if (key == "is_static") {
        e.isStatic = optBool(v, "is_static").value_or(true);
    } else if (key == "confidence") {
        e.confidence = optReal(v, "confidence");
    }
}

void readMember(ResourceIndexEntry& e, std::string_view key, dom::element v, Reader& r, const Owner& owner) {
    if (readBase(e, key, v, r, {})) return;
    if (key == "resource_id") {
        e.resourceId = optId(v, "resource_id", r, owner).value_or(QString());
    } else if (key == "resource_type") {
        e.resourceType = optId(v, "resource_type", r, {}).value_or(QStringLiteral("unknown"));
    } else if (key == "block_id") {
        e.blockId = optString(v, "block_id");
    }
}

void readMember(BacklinkIndexEntry& e, std::string_view key, dom::element v, Reader& r, const Owner& owner) {
    if (readBase(e, key, v, r, {})) return;
    if (key == "target_note_id") {
        e.targetNoteId = optId(v, "target_note_id", r, owner).value_or(QString());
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
    r.noteHash = r.emptyHash;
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
    // Its lists' blocks (allocateLists): 0 not begun, 1 being made, 2 made;
    // a failure there is the chunk's.
    std::atomic<int> listsReady{0};
    std::exception_ptr listsFailure;
    std::vector<QString> keys;
    // keyHash() of each key, and of each list entry's note in order: made
    // where the texts were just made, not on the thread that files them.
    std::vector<uint32_t> keyHashes;
    std::vector<uint32_t> noteHashes;
    std::vector<QList<BacklinkIndexEntry>> backlinks;
    std::vector<QList<ResourceIndexEntry>> resources;
    std::vector<QList<TagIndexEntry>> tags;
    std::vector<SearchIndexEntry> search;
};

// Where one reading's chunks are filed up to. Only the thread that set
// `busy` files, and only a kept reading (its map's last) is filed.
struct Filing {
    bool kept = false;
    std::atomic<bool> busy{false};
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    size_t failedAt = 0;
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
// How many members ahead a lane fetches the ids' slots, and their nodes.
constexpr size_t kIdSlotsAhead = 4;
constexpr size_t kIdNodesAhead = 2;

// Ids::prefetch() of member i's key and of the note ids its first entries
// name first (as every version writes them); nothing is checked here.
void prefetchIds(const std::vector<Member>& members, size_t i, size_t end, Ids& ids, bool node) {
    if (i >= end) return;
    const Member& m = members[i];
    ids.prefetch(m.key, node);
    if (!m.value.is_array()) return;
    int left = 8;
    for (dom::element item : dom::array(m.value.get_array().value_unsafe())) {
        if (--left < 0) break;
        if (!item.is_object()) continue;
        for (dom::key_value_pair kv : dom::object(item.get_object().value_unsafe())) {
            if (kv.key == "note_id" && kv.value.is_string()) ids.prefetch(kv.value.get_string().value_unsafe(), node);
            break;
        }
    }
}

template <class E>
void makeLists(const std::vector<Member>& members, Chunk& c, std::vector<QList<E>>& out, Reader& r, const char* key) {
    for (size_t i = c.first; i < c.last; ++i) {
        prefetchIds(members, i + kIdSlotsAhead, c.last, r.ids, false);
        prefetchIds(members, i + kIdNodesAhead, c.last, r.ids, true);
        const Member& m = members[i];
        expect(m.value, Type::ARRAY, key, "an object of arrays");
        uint32_t keyH = 0;
        c.keys.push_back(r.ids.of(m.key, r.lend, keyH));
        c.keyHashes.push_back(keyH);
        // Made with its room by allocateLists().
        QList<E>& list = out[i - c.first];
        const Owner owner{m.key, &c.keys.back(), keyH};
        dom::array items = m.value.get_array().value_unsafe();
        list.reserve(qsizetype(items.size()));
        for (dom::element item : items) {
            expect(item, Type::OBJECT, key, "an object of arrays of objects");
            list.emplace_back(readEntry<E>(item, r, owner));
            c.noteHashes.push_back(r.noteHash);
        }
    }
}

// The lists of a chunk of a list map, each with the room its array takes,
// made by one thread ahead of the lanes: made on the lanes, their blocks
// were most of the lanes' allocations, and the lanes (sharing the
// program's two arenas) waited on each other's malloc locks in the kernel.
// A lane that overtakes that thread makes its chunk's lists itself.
template <class E>
void allocateLists(const std::vector<Member>& members, const Chunk& c, std::vector<QList<E>>& out) {
    out.resize(c.last - c.first);
    for (size_t i = c.first; i < c.last; ++i) {
        const dom::element v = members[i].value;
        // A value of another type fails where the lane meets it.
        if (v.is_array()) out[i - c.first].reserve(qsizetype(v.get_array().value_unsafe().size()));
    }
}

// False when another thread began them first.
bool allocateLists(const Reading& reading, Chunk& c) {
    int open = 0;
    if (!c.listsReady.compare_exchange_strong(open, 1)) return false;
    try {
        switch (reading.section) {
        case kBacklinks: allocateLists(reading.members, c, c.backlinks); break;
        case kResources: allocateLists(reading.members, c, c.resources); break;
        case kTags: allocateLists(reading.members, c, c.tags); break;
        default: break;
        }
    } catch (...) {
        c.listsFailure = std::current_exception();
    }
    c.listsReady.store(2, std::memory_order_release);
    c.listsReady.notify_all();
    return true;
}

// Once the chunk's lists are made, by this thread or another.
void awaitLists(const Reading& reading, Chunk& c) {
    if (allocateLists(reading, c)) return;
    for (int state; (state = c.listsReady.load(std::memory_order_acquire)) != 2;) c.listsReady.wait(state, std::memory_order_acquire);
}

void makeChunk(const Reading& reading, Chunk& c, Reader& r) {
    const std::vector<Member>& members = reading.members;
    const char* const key = kSectionKeys[reading.section];
    c.keys.reserve(c.last - c.first);
    c.keyHashes.reserve(c.last - c.first);
    switch (reading.section) {
    case kBacklinks: makeLists(members, c, c.backlinks, r, key); break;
    case kResources: makeLists(members, c, c.resources, r, key); break;
    case kTags: makeLists(members, c, c.tags, r, key); break;
    case kSearch:
        c.search.reserve(c.last - c.first);
        for (size_t i = c.first; i < c.last; ++i) {
            if (i + kIdSlotsAhead < c.last) r.ids.prefetch(members[i + kIdSlotsAhead].key, false);
            if (i + kIdNodesAhead < c.last) r.ids.prefetch(members[i + kIdNodesAhead].key, true);
            const Member& m = members[i];
            expect(m.value, Type::OBJECT, key, "an object of objects");
            uint32_t keyH = 0;
            c.keys.push_back(r.ids.of(m.key, r.lend, keyH));
            c.keyHashes.push_back(keyH);
            r.hasText = false;
            r.headings.reset();
            SearchIndexEntry& e = c.search.emplace_back(readEntry<SearchIndexEntry>(m.value, r, Owner{m.key, &c.keys.back(), keyH}));
            // Its room is kept for the next entry.
            if (!r.hasText) r.text.truncate(0);
            if (!r.text.isEmpty()) e.plainText = stored_note_entries::sharedCompact(r.text);
            e.setHeadings(std::move(r.headings));
            e.prepareFold(r.text);
        }
        break;
    default: break;
    }
}

// The filing reads memory the lanes wrote and the maps' buckets and slots
// all over a table larger than a core's cache: what each list needs is
// fetched a few lists or entries ahead, as a rebuild's filing does.
constexpr size_t kListsAhead = 6;
constexpr size_t kNoteBucketsAhead = 16;
constexpr size_t kNoteSlotsAhead = 8;

template <class Map, class E>
void fileLists(Map& map, Chunk& chunk, std::vector<QList<E>>& lists) {
    const uint32_t* const noteHashes = chunk.noteHashes.data();
    const size_t total = chunk.noteHashes.size();
    // How far the notes' buckets and slots were fetched.
    size_t bucketsTo = 0;
    size_t slotsTo = 0;
    size_t at = 0;
    for (size_t i = 0; i < lists.size(); ++i) {
        if (i + kListsAhead < lists.size()) {
            map.prefetch(chunk.keyHashes[i + kListsAhead]);
            __builtin_prefetch(lists[i + kListsAhead].constData(), 0, 1);
        }
        const size_t end = at + size_t(lists[i].size());
        for (; bucketsTo < std::min(total, end + kNoteBucketsAhead); ++bucketsTo) map.prefetchNote(noteHashes[bucketsTo]);
        for (; slotsTo < std::min(total, end + kNoteSlotsAhead); ++slotsTo) map.prefetchNote(noteHashes[slotsTo], true);
        map.putList(std::move(chunk.keys[i]), chunk.keyHashes[i], std::move(lists[i]), noteHashes + at);
        at = end;
    }
}

void fileSearch(DerivedIndex::SearchMap& map, Chunk& chunk) {
    const size_t n = chunk.keys.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + kListsAhead < n) map.prefetch(chunk.keyHashes[i + kListsAhead]);
        map.insert(std::move(chunk.keys[i]), chunk.keyHashes[i], std::move(chunk.search[i]));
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
// Past four, the lanes had waited on each other's allocations and on the
// one thread that filed every map; with those gone, eight parse and make
// the text of a 10,000-note vault in about two thirds of four's time.
constexpr int kMostLanes = 8;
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


// A large text is parsed in pieces side by side: a launch's parser writes
// its tape into memory it has just been given, a fault a page, and one
// thread doing that for the whole text took several times the parse of the
// same text into warm memory. Each cut is a comma between two keys of one
// of the maps; the piece after it is given to its parser as
// {"":{ <piece> }}, the one before ends in }}. A cut that is anywhere else
// (inside a text, between two maps, inside an entry) leaves one of its two
// pieces no whole object, and the text is then parsed whole, so every text
// reads as one parse of it reads.
constexpr qsizetype kPiecesFrom = 1 << 19;
// How far past its even share a cut is looked for.
constexpr qsizetype kCutSearch = 1 << 16;
constexpr std::string_view kPieceOpen = R"({"":{)";
constexpr std::string_view kPieceClose = "}}";

struct Piece {
    size_t first = 0;  // the piece is text [first, last)
    size_t last = 0;
    simdjson::padded_string bytes;
    dom::parser parser;
    dom::element root;
    bool parsed = false;
    // The members of each of its root's maps that is an object, in order
    // (the wrapping's own first): gathered on the lane that parsed it.
    std::vector<std::vector<Member>> maps;
};

bool isSectionKey(std::string_view key) {
    for (const char* s : kSectionKeys) {
        if (key == s) return true;
    }
    return false;
}

// The first comma from `from` on that looks like one between two keys of a
// map: after the } or ] that ends a value, before a plain key that is no
// map's name and a value that is an object or an array. The text's size
// when there is none before `limit`.
size_t cutAfter(std::string_view text, size_t from, size_t limit) {
    for (size_t at = text.find(",\"", from); at < limit; at = text.find(",\"", at + 1)) {
        if (at == 0 || (text[at - 1] != '}' && text[at - 1] != ']')) continue;
        const size_t end = text.find('"', at + 2);
        if (end == std::string_view::npos || end + 2 >= text.size()) break;
        const std::string_view key = text.substr(at + 2, end - at - 2);
        if (key.find('\\') != std::string_view::npos || isSectionKey(key)) continue;
        if (text[end + 1] == ':' && (text[end + 2] == '{' || text[end + 2] == '[')) return at;
    }
    return text.size();
}

// The text cut into up to `most` pieces, none when no cut was found.
std::vector<Piece> piecesOf(std::string_view text, int most) {
    std::vector<size_t> cuts;
    for (int i = 1; i < most; ++i) {
        const size_t from = std::max(text.size() / size_t(most) * size_t(i), cuts.empty() ? 0 : cuts.back() + 1);
        const size_t cut = cutAfter(text, from, std::min(text.size(), from + size_t(kCutSearch)));
        if (cut < text.size()) cuts.push_back(cut);
    }
    std::vector<Piece> pieces(cuts.empty() ? 0 : cuts.size() + 1);
    for (size_t p = 0; p < pieces.size(); ++p) {
        pieces[p].first = p == 0 ? 0 : cuts[p - 1] + 1;
        pieces[p].last = p == cuts.size() ? text.size() : cuts[p];
    }
    return pieces;
}

void parsePieceOrThrow(std::string_view text, Piece& piece, bool firstPiece, bool lastPiece) {
    const std::string_view body = text.substr(piece.first, piece.last - piece.first);
    const std::string_view open = firstPiece ? std::string_view() : kPieceOpen;
    const std::string_view close = lastPiece ? std::string_view() : kPieceClose;
    piece.bytes = simdjson::padded_string(open.size() + body.size() + close.size());
    char* to = piece.bytes.data();
    if (!to) return;
    // An empty view may hold no pointer at all, which memcpy must not be
    // given even for no bytes.
    if (!open.empty()) std::memcpy(to, open.data(), open.size());
    if (!body.empty()) std::memcpy(to + open.size(), body.data(), body.size());
    if (!close.empty()) std::memcpy(to + open.size() + body.size(), close.data(), close.size());
    piece.parsed = piece.parser.parse(piece.bytes).get(piece.root) == simdjson::SUCCESS && piece.root.type() == Type::OBJECT;
    if (!piece.parsed) return;
    bool wrapping = !firstPiece;
    for (dom::key_value_pair field : dom::object(piece.root.get_object().value_unsafe())) {
        if ((std::exchange(wrapping, false) || isSectionKey(field.key)) && field.value.type() == Type::OBJECT) {
            dom::object object = field.value.get_object().value_unsafe();
            std::vector<Member>& members = piece.maps.emplace_back();
            members.reserve(object.size());
            for (dom::key_value_pair kv : object) members.push_back(Member{kv.key, kv.value});
        }
    }
}

// Parses the piece as the whole object it is wrapped into; one that fails
// (out of memory too) has the text parsed whole.
void parsePiece(std::string_view text, Piece& piece, bool firstPiece, bool lastPiece) noexcept {
    try {
        parsePieceOrThrow(text, piece, firstPiece, lastPiece);
    } catch (...) {
        piece.parsed = false;
    }
}

// The text's members outside the maps, and its maps' members in order.
struct Readings {
    int version = 1;
    qint64 builtAt = 0;
    std::vector<Reading> list;
};

// One member of the text's root object; the place in `list` of the map it
// began, or -1.
qsizetype readRootMember(Readings& readings, std::string_view key, dom::element value, std::vector<Member>* members = nullptr) {
    if (key == "version") {
        readings.version = static_cast<int>(optInteger(value, "version").value_or(1));
    } else if (key == "built_at") {
        readings.builtAt = optInteger(value, "built_at").value_or(0);
    } else {
        for (int s = 0; s < kSections; ++s) {
            if (key != kSectionKeys[s]) continue;
            if (members) {
                // Gathered as readingOf() would.
                Reading& reading = readings.list.emplace_back();
                reading.section = Section(s);
                reading.members = std::move(*members);
            } else {
                readings.list.push_back(readingOf(Section(s), value));
            }
            return qsizetype(readings.list.size()) - 1;
        }
    }
    return -1;
}

// The readings of the pieces' roots joined, as the text's own root reads;
// false when a piece did not parse or does not continue a map the piece
// before it ended in (the text is then parsed whole). The version and time
// fail in their turn as the whole text's would: every piece parsed, so the
// whole text does too.
bool readingsOfPieces(std::vector<Piece>& pieces, Readings& readings) {
    for (const Piece& piece : pieces) {
        if (!piece.parsed) return false;
    }
    qsizetype open = -1;  // the map the piece before ended in
    for (size_t p = 0; p < pieces.size(); ++p) {
        qsizetype last = -1;
        bool continued = p == 0;
        std::vector<std::vector<Member>>& maps = pieces[p].maps;
        size_t map = 0;
        for (dom::key_value_pair field : dom::object(pieces[p].root.get_object().value_unsafe())) {
            if (!std::exchange(continued, true)) {
                // The wrapping's own key, around the rest of the cut map.
                if (open < 0 || readings.list[size_t(open)].failure) return false;
                std::vector<Member>& members = readings.list[size_t(open)].members;
                const std::vector<Member>& rest = maps[map++];
                members.insert(members.end(), rest.begin(), rest.end());
                last = open;
                continue;
            }
            const bool gathered = isSectionKey(field.key) && field.value.type() == Type::OBJECT;
            last = readRootMember(readings, field.key, field.value, gathered ? &maps[map++] : nullptr);
        }
        open = last;
    }
    return true;
}

}  // namespace detail_derived_index_read

DerivedIndex DerivedIndex::fromJsonText(QByteArray utf8) {
    using namespace detail_derived_index_read;
    // The parser reads some bytes past the end of the text.
    if (utf8.capacity() - utf8.size() < qsizetype(simdjson::SIMDJSON_PADDING)) {
        utf8.reserve(utf8.size() + qsizetype(simdjson::SIMDJSON_PADDING));
    }
    const std::string_view text(utf8.constData(), size_t(utf8.size()));
    const int lanes = std::min(QThread::idealThreadCount(), kMostLanes);
    std::vector<Piece> pieces = utf8.size() >= kPiecesFrom && lanes > 1 ? piecesOf(text, lanes) : std::vector<Piece>();
    if (!pieces.empty()) {
        std::atomic<size_t> next{0};
        const auto parse = [&] {
            for (size_t p; (p = next.fetch_add(1, std::memory_order_relaxed)) < pieces.size();) {
                parsePiece(text, pieces[p], p == 0, p + 1 == pieces.size());
            }
        };
        {
            const Lanes helpers(int(pieces.size()) - 1, parse);
            parse();
        }
        Readings readings;
        if (readingsOfPieces(pieces, readings)) {
            DerivedIndex index = fromReadings(readings);
            releaseOnWorker(std::move(pieces));
            releaseOnWorker(std::move(utf8));
            return index;
        }
        releaseOnWorker(std::move(pieces));
    }
    dom::parser parser;
    dom::element root;
    if (parser.parse(utf8.constData(), size_t(utf8.size()), false).get(root) != simdjson::SUCCESS) notAnIndex();
    if (root.type() != Type::OBJECT) notAnIndex();
    Readings readings;
    for (dom::key_value_pair field : dom::object(root.get_object().value_unsafe())) readRootMember(readings, field.key, field.value);
    DerivedIndex index = fromReadings(readings);
    // Tens of megabytes for a large vault, unmapped a page at a time: the
    // caller waits for the index, not for that.
    if (utf8.size() >= kReleasedApartFrom) {
        releaseOnWorker(std::move(parser));
        releaseOnWorker(std::move(utf8));
    }
    return index;
}

DerivedIndex DerivedIndex::fromReadings(detail_derived_index_read::Readings& read) {
    using namespace detail_derived_index_read;
    DerivedIndex index(0);
    index.version_ = read.version;
    index.builtAt_ = read.builtAt;
    std::vector<Reading>& readings = read.list;
    // Nearly every id is a note's, and every note has a search entry.
    size_t idCount = 0;
    for (const Reading& reading : readings) {
        if (reading.section == kSearch) idCount = reading.members.size();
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

    // Only the chunks before the first map that is no object are made:
    // that map's fault is the read's, unless one of theirs comes first.
    size_t chunkLimit = chunkCount;
    for (const Reading& reading : readings) {
        if (!reading.failure) continue;
        chunkLimit = 0;
        for (size_t c = 0; c < chunkCount && &readings[chunks[c].reading] < &reading; ++c) chunkLimit = c + 1;
        break;
    }
    // A map read twice keeps only its last reading, as in a parsed tree:
    // the chunks of the others are made (their faults count) but not filed.
    std::unique_ptr<Filing[]> filings(new Filing[readings.size()]);
    {
        bool seen[kSections] = {};
        for (size_t r = readings.size(); r-- > 0;) {
            filings[r].kept = !std::exchange(seen[readings[r].section], true);
            filings[r].next.store(readings[r].firstChunk);
        }
    }
    // Each map is filled in its text's order by whichever thread made the
    // chunk next in that order, while the others go on making chunks: the
    // four maps fill side by side, each entry where it was just made.
    const auto fileReady = [&](size_t r) {
        Filing& f = filings[r];
        const Reading& reading = readings[r];
        if (!f.kept) return;
        const auto ready = [&](size_t c) {
            return c < reading.chunkEnd && chunks[c].made.load() != 0 && !chunks[c].failure;
        };
        for (;;) {
            if (f.busy.exchange(true)) return;
            size_t c = f.next.load();
            try {
                for (; !f.failure && ready(c); ++c) {
                    Chunk& chunk = chunks[c];
                    const qsizetype count = qsizetype(reading.members.size());
                    if (c == reading.firstChunk) {
                        switch (reading.section) {
                        case kBacklinks: index.backlinks_.reserve(count, qsizetype(idCount)); break;
                        case kResources: index.resources_.reserve(count, count); break;
                        case kTags: index.tags_.reserve(count, qsizetype(idCount)); break;
                        default: index.search_.reserve(count); break;
                        }
                    }
                    switch (reading.section) {
                    case kBacklinks: fileLists(index.backlinks_, chunk, chunk.backlinks); break;
                    case kResources: fileLists(index.resources_, chunk, chunk.resources); break;
                    case kTags: fileLists(index.tags_, chunk, chunk.tags); break;
                    default: fileSearch(index.search_, chunk); break;
                    }
                }
            } catch (...) {
                f.failure = std::current_exception();
                f.failedAt = c;
            }
            // Read while the map is still held: another thread's filing
            // writes it once this one lets go.
            const bool failed = bool(f.failure);
            f.next.store(c);
            f.busy.store(false);
            // A chunk made while this thread held the map is filed by it:
            // its maker found the map busy and left it. Both sides' stores
            // and loads of `made` and `busy` must stay sequentially
            // consistent, or that chunk could be left unfiled.
            if (failed || !ready(c)) return;
        }
    };

    Ids ids(idCount + idCount / 8 + 64);
    std::atomic<size_t> next{0};
    // Takes chunks until none is left, filing each map as far as it is made.
    // Each thread lends from one Lender of its own.
    const auto takeChunks = [&](Lender& lend) {
        QString text;
        Reader reader{ids, lend, text};
        for (size_t c; (c = next.fetch_add(1, std::memory_order_relaxed)) < chunkLimit;) {
            Chunk& chunk = chunks[c];
            awaitLists(readings[chunk.reading], chunk);
            try {
                if (chunk.listsFailure) std::rethrow_exception(chunk.listsFailure);
                makeChunk(readings[chunk.reading], chunk, reader);
            } catch (...) {
                chunk.failure = std::current_exception();
                // The chunks after it are not needed.
                next.store(chunkLimit);
            }
            chunk.made.store(1);
            fileReady(chunk.reading);
        }
        stored_note_entries::wipeBuffer(text);
    };
    const auto lane = [&] {
        const stored_note_entries::SharedTextBlocks blocks;
        Lender lend;
        takeChunks(lend);
    };
    const int helpers = chunkLimit < kChunksForLanes ? 0 : std::min(QThread::idealThreadCount(), kMostLanes) - 1;
    const stored_note_entries::SharedTextBlocks blocks;
    {
        const Lanes lanes(std::max(0, helpers), lane);
        // Gone before the lanes and the ids: what it holds goes back while they stand.
        Lender callerLend;
        // Until a lane overtakes it; alone, each chunk's lists are made as
        // it is taken, while the memory is still in the cache.
        // After a fault no lane takes a chunk to overtake it.
        for (size_t c = 0; helpers > 0 && c < chunkLimit && next.load(std::memory_order_relaxed) < chunkLimit &&
                           allocateLists(readings[chunks[c].reading], chunks[c]);
             ++c) {
        }
        takeChunks(callerLend);
    }

    // The first fault in the text's order is the read's.
    for (size_t r = 0; r < readings.size(); ++r) {
        const Reading& reading = readings[r];
        if (reading.failure) std::rethrow_exception(reading.failure);
        for (size_t c = reading.firstChunk; c < reading.chunkEnd && c < chunkLimit; ++c) {
            if (filings[r].failure && filings[r].failedAt == c) std::rethrow_exception(filings[r].failure);
            if (chunks[c].failure) std::rethrow_exception(chunks[c].failure);
        }
    }
    // A map with a chunk left unfiled would read as a whole one with entries
    // missing: it fails the read instead, as a text no version writes.
    for (size_t r = 0; r < readings.size(); ++r) {
        if (filings[r].kept && filings[r].next.load() != readings[r].chunkEnd) notAnIndex();
    }
    // Moved-from entries and their vectors: no part of the read.
    if (helpers > 0) releaseOnWorker(std::move(chunks));
    return index;
}
