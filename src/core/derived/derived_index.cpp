#include "core/derived/derived_index.h"

#include "core/derived/json_read.h"
#include "core/derived/list_pool.h"
#include "utils/json_fast_write.h"
#include "utils/thread_hand_over.h"

#include <QtCore/QFuture>

#include <simdjson.h>

#include <algorithm>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace derived::jsonread;

namespace {

template <class E>
Json listsToJson(const derived::EntryLists<E>& lists) {
    Json out = Json::object();
    lists.forEach([&](const QString& key, const QList<E>& list) {
        Json arr = Json::array();
        for (const E& e : list) arr.push_back(e.toJson());
        appendNew(out, key.toStdString(), std::move(arr));
    });
    return out;
}

// The saved text reads every string of the index once, each in its own
// block that is seldom in the cache any more: they are fetched a few slots
// ahead of the writing, which otherwise waited on memory most of its time.
inline void prefetch(const void* p) { __builtin_prefetch(p, 0, 0); }
inline void prefetch(const QString& s) { prefetch(s.constData()); }
inline void prefetch(const std::optional<QString>& s) {
    if (s) prefetch(*s);
}

void prefetchStrings(const BacklinkIndexEntry& e) {
    prefetch(e.targetNoteId);
    prefetch(e.refId);
    prefetch(e.context);
}
void prefetchStrings(const ResourceIndexEntry& e) {
    prefetch(e.resourceId);
    prefetch(e.resourceType);
}
void prefetchStrings(const TagIndexEntry& e) { prefetch(e.tagId); }

// Slots ahead of the one written whose entries, then whose strings, are fetched.
constexpr qsizetype kListsAhead = 8;
constexpr qsizetype kStringsAhead = 3;

// Each entry of a map's slots [first, last), each after a comma.
template <class E>
void appendListsText(QByteArray& text, const derived::EntryLists<E>& lists, qsizetype first, qsizetype last) {
    json_fast::Writer out(text);
    for (qsizetype i = first; i < first + kStringsAhead && i < last; ++i) {
        if (const QList<E>* l = lists.listAt(i)) prefetch(l->constData());
    }
    lists.forEachSlotIn(first, last, [&](qsizetype slot, const QString& key, const QList<E>& list) {
        if (slot + kListsAhead < last) {
            if (const QList<E>* l = lists.listAt(slot + kListsAhead)) prefetch(l->constData());
        }
        if (slot + kStringsAhead < last) {
            if (const QList<E>* l = lists.listAt(slot + kStringsAhead)) {
                for (const E& e : *l) prefetchStrings(e);
            }
        }
        out.put(',');
        out.text(key);
        out.literal(":[");
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i) out.put(',');
            list[i].appendJsonText(out);
        }
        out.put(']');
    });
}

void appendSearchText(QByteArray& text, const DerivedIndex::SearchMap& search, qsizetype first, qsizetype last) {
    json_fast::Writer out(text);
    search.forEachSlotIn(first, last, [&](qsizetype slot, const QString& key, const SearchIndexEntry& e) {
        if (slot + kStringsAhead < last) {
            if (const SearchIndexEntry* ahead = search.valueAt(slot + kStringsAhead)) {
                prefetch(ahead->title);
                prefetch(ahead->plainText.constData());
            }
        }
        out.put(',');
        out.text(key);
        out.put(':');
        e.appendJsonText(out);
    });
}

// Slots written as one part of the saved text.
constexpr qsizetype kSlotsPerPart = 512;

// ---- Reading the saved text ----
// The text is read straight into the maps: a tree of the whole index would
// hold several times the text's size at once.

namespace od = simdjson::ondemand;

[[noreturn]] void notAnIndex() {
    throw TypeError(QStringLiteral("The saved derived index is not a JSON object"),
                    QStringLiteral("保存的派生索引不是 JSON 对象"));
}

QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// One string for each distinct id of the text: a note's id comes in every
// entry of it and as a key, a tag's in each of its entries. The views point
// into the reader's buffer, which outlives the read.
class Ids {
public:
    QString of(std::string_view s) {
        auto [it, added] = strings_.try_emplace(s);
        if (added) it->second = text(s);
        return it->second;
    }

private:
    std::unordered_map<std::string_view, QString> strings_;
};

// The typed member reads of json_read, on a value of the text. A null value
// reads as a missing one.
std::optional<QString> optString(od::value& v, const char* key) {
    const od::json_type type = v.type();
    if (type == od::json_type::null) return std::nullopt;
    if (type != od::json_type::string) typeError(key, "a string");
    return text(v.get_string());
}

// optString(), as one of the shared ids.
std::optional<QString> optId(od::value& v, const char* key, Ids& ids) {
    const od::json_type type = v.type();
    if (type == od::json_type::null) return std::nullopt;
    if (type != od::json_type::string) typeError(key, "a string");
    return ids.of(v.get_string());
}

std::optional<qint64> optInteger(od::value& v, const char* key) {
    const od::json_type type = v.type();
    if (type == od::json_type::null) return std::nullopt;
    if (type != od::json_type::number) typeError(key, "an integer");
    switch (v.get_number_type().value()) {
    case od::number_type::signed_integer: return v.get_int64().value();
    case od::number_type::unsigned_integer: return static_cast<qint64>(v.get_uint64().value());
    default: typeError(key, "an integer");
    }
}

std::optional<double> optReal(od::value& v, const char* key) {
    const od::json_type type = v.type();
    if (type == od::json_type::null) return std::nullopt;
    if (type != od::json_type::number) typeError(key, "a number");
    return v.get_double().value();
}

std::optional<bool> optBool(od::value& v, const char* key) {
    const od::json_type type = v.type();
    if (type == od::json_type::null) return std::nullopt;
    if (type != od::json_type::boolean) typeError(key, "a boolean");
    return v.get_bool().value();
}

// Whether `v` holds `type`; null when `allowNull` and the value is null.
bool expect(od::value& v, od::json_type type, const char* key, const char* expected, bool allowNull = false) {
    const od::json_type actual = v.type();
    if (allowNull && actual == od::json_type::null) return false;
    if (actual != type) typeError(key, expected);
    return true;
}

// Calls f(key, value) for each member, keys unescaped.
template <class F>
void forEachMember(od::value& v, F&& f) {
    for (od::field field : v.get_object()) {
        const std::string_view key = field.unescaped_key();
        f(key, field.value());
    }
}

// A later repeat of a member overrides the earlier one, as in a parsed tree.
bool readBase(IndexEntry& e, std::string_view key, od::value& v, Ids& ids) {
    if (key == "note_id") {
        e.noteId = optId(v, "note_id", ids).value_or(QString());
    } else if (key == "updated_at") {
        e.updatedAt = optInteger(v, "updated_at").value_or(0);
    } else {
        return false;
    }
    return true;
}

void readMember(SearchIndexEntry& e, std::string_view key, od::value& v, Ids& ids) {
    if (readBase(e, key, v, ids)) return;
    if (key == "title") {
        e.title = optString(v, "title").value_or(QString());
    } else if (key == "plain_text") {
        const od::json_type type = v.type();
        if (type == od::json_type::null) {
            e.plainText = CompactText();
        } else {
            if (type != od::json_type::string) typeError("plain_text", "a string");
            e.plainText = CompactText::fromUtf8(v.get_string());
        }
    } else if (key == "headings") {
        e.headings.reset();
        if (!expect(v, od::json_type::array, "headings", "an array", true)) return;
        QStringList list;
        for (auto item : v.get_array()) {
            od::value h = item.value();
            if (h.type() == od::json_type::string) {
                list << text(h.get_string());
            } else {
                // Written by no version of the app; kept as its compact text.
                std::string_view raw;
                switch (h.type().value()) {
                case od::json_type::array: raw = od::array(h.get_array()).raw_json(); break;
                case od::json_type::object: raw = od::object(h.get_object()).raw_json(); break;
                default: raw = h.raw_json_token(); break;
                }
                list << json::dumpString(json::parse(QByteArray(raw.data(), qsizetype(raw.size()))).value_or(Json()));
            }
        }
        e.headings = std::move(list);
    }
}

void readMember(TagIndexEntry& e, std::string_view key, od::value& v, Ids& ids) {
    if (readBase(e, key, v, ids)) return;
    if (key == "tag_id") {
        e.tagId = optId(v, "tag_id", ids).value_or(QString());
    } else if (key == "is_static") {
        e.isStatic = optBool(v, "is_static").value_or(true);
    } else if (key == "confidence") {
        e.confidence = optReal(v, "confidence");
    }
}

void readMember(ResourceIndexEntry& e, std::string_view key, od::value& v, Ids& ids) {
    if (readBase(e, key, v, ids)) return;
    if (key == "resource_id") {
        e.resourceId = optId(v, "resource_id", ids).value_or(QString());
    } else if (key == "resource_type") {
        e.resourceType = optId(v, "resource_type", ids).value_or(QStringLiteral("unknown"));
    } else if (key == "block_id") {
        e.blockId = optString(v, "block_id");
    }
}

void readMember(BacklinkIndexEntry& e, std::string_view key, od::value& v, Ids& ids) {
    if (readBase(e, key, v, ids)) return;
    if (key == "target_note_id") {
        e.targetNoteId = optId(v, "target_note_id", ids).value_or(QString());
    } else if (key == "target_block_id") {
        e.targetBlockId = optString(v, "target_block_id");
    } else if (key == "ref_id") {
        e.refId = optString(v, "ref_id").value_or(QString());
    } else if (key == "context") {
        e.context = optString(v, "context");
    }
}

template <class E>
E readEntry(od::value& v, Ids& ids) {
    E e;
    if constexpr (std::is_same_v<E, ResourceIndexEntry>) e.resourceType = QStringLiteral("unknown");
    forEachMember(v, [&](std::string_view key, od::value& member) { readMember(e, key, member, ids); });
    return e;
}

template <class E>
void readLists(od::value& section, const char* key, derived::EntryLists<E>& into, Ids& ids) {
    if (!expect(section, od::json_type::object, key, "an object", true)) return;
    forEachMember(section, [&](std::string_view listKey, od::value& v) {
        expect(v, od::json_type::array, key, "an object of arrays");
        QList<E> list;
        for (auto item : v.get_array()) {
            od::value element = item.value();
            expect(element, od::json_type::object, key, "an object of arrays of objects");
            list.append(readEntry<E>(element, ids));
        }
        into.putList(ids.of(listKey), std::move(list));
    });
}

}  // namespace

DerivedIndex::Spares& DerivedIndex::spares() {
    static Spares* const held = new Spares;  // used by the release worker until the end
    return *held;
}

bool DerivedIndex::dropSpares() {
    Spares& spare = spares();
    bool held = SearchMap::drop(spare.search);
    held = BacklinkMap::drop(spare.backlinks) || held;
    held = TagMap::drop(spare.tags) || held;
    derived::ListPool<BacklinkIndexEntry>::instance().drop();
    derived::ListPool<TagIndexEntry>::instance().drop();
    return held;
}

void DerivedIndex::clearIntoSpares() {
    Spares& spare = spares();
    dropOutgoingCache();
    search_.clearInto(spare.search);
    backlinks_.clearInto(spare.backlinks);
    tags_.clearInto(spare.tags);
    resources_ = ResourceMap();
}

Json DerivedIndex::stats() const {
    Json s = Json::object();
    s["backlink_targets"] = backlinks_.keyCount();
    s["backlink_entries"] = backlinks_.entryCount();
    s["resource_ids"] = resources_.keyCount();
    s["resource_entries"] = resources_.entryCount();
    s["tag_ids"] = tags_.keyCount();
    s["tag_entries"] = tags_.entryCount();
    s["search_entries"] = search_.size();
    return s;
}

Json DerivedIndex::toJson() const {
    Json out = Json::object();
    out["version"] = version_;
    out["built_at"] = builtAt_;
    out["backlinks"] = listsToJson(backlinks_);
    out["resources"] = listsToJson(resources_);
    out["tags"] = listsToJson(tags_);
    Json search = Json::object();
    search_.forEach(
        [&](const QString& key, const SearchIndexEntry& e) { appendNew(search, key.toStdString(), e.toJson()); });
    out["search"] = std::move(search);
    return out;
}

QByteArray DerivedIndex::toJsonText(QThreadPool* pool) const {
    std::vector<QByteArray> parts = toJsonParts(pool);
    qsizetype size = 0;
    for (const QByteArray& part : parts) size += part.size();
    QByteArray out;
    out.reserve(size);
    for (QByteArray& part : parts) {
        out.append(part);
        // Let go of each part once copied: the whole text is megabytes.
        part = QByteArray();
    }
    return out;
}

void DerivedIndex::appendSlotsText(int map, qsizetype first, qsizetype last, QByteArray& text) const {
    switch (map) {
    case 0: appendListsText(text, backlinks_, first, last); break;
    case 1: appendListsText(text, resources_, first, last); break;
    case 2: appendListsText(text, tags_, first, last); break;
    default: appendSearchText(text, search_, first, last); break;
    }
    // A part grows by doubling: without this the parts of a large vault
    // held up to twice their text while they were sealed. Shrinking a
    // block in place copies nothing.
    if (text.capacity() - text.size() > text.size() / 8) text.squeeze();
}

// The four maps in their order, cut into parts of whole keys between the
// fixed pieces of text; each part writes every one of its entries after a
// comma, and the first comma of a map is dropped.
struct DerivedIndex::TextParts::State {
    struct Piece {
        int map = -1;  // -1: `text` is fixed
        qsizetype first = 0;
        qsizetype last = 0;
        QByteArray text;
        QFuture<void> made;
        bool started = false;
    };
    const DerivedIndex& index;
    QThreadPool* pool = nullptr;
    size_t ahead = 1;
    std::vector<Piece> pieces;
    size_t at = 0;
    size_t started = 0;
    bool firstOfMap = true;

    State(const DerivedIndex& i, QThreadPool* p, int a) : index(i), pool(p), ahead(size_t(std::max(1, a))) {
        const qsizetype slotCounts[] = {index.backlinks_.slotCount(), index.resources_.slotCount(),
                                        index.tags_.slotCount(), index.search_.slotCount()};
        QByteArray head("{\"version\":");
        json_fast::appendInt(head, index.version_);
        head.append(",\"built_at\":");
        json_fast::appendInt(head, index.builtAt_);
        static const char* const kOpen[] = {",\"backlinks\":{", "},\"resources\":{", "},\"tags\":{", "},\"search\":{"};
        for (int map = 0; map < 4; ++map) {
            head.append(kOpen[map]);
            pieces.push_back(Piece{-1, 0, 0, std::exchange(head, QByteArray()), {}, false});
            for (qsizetype first = 0; first < slotCounts[map]; first += kSlotsPerPart) {
                pieces.push_back(Piece{map, first, std::min(slotCounts[map], first + kSlotsPerPart), {}, {}, false});
            }
        }
        pieces.push_back(Piece{-1, 0, 0, QByteArray("}}"), {}, false});
    }

    ~State() {
        // Parts still being made read the index and write into `pieces`.
        for (size_t i = at; i < started; ++i) {
            Piece& p = pieces[i];
            if (!p.started) continue;
            try {
                p.made.waitForFinished();
            } catch (...) {
            }
            thread_hand_over::takenOver(p.made);
        }
    }

    void startUpTo(size_t end) {
        end = std::min(end, pieces.size());
        for (; started < end; ++started) {
            Piece& p = pieces[started];
            if (p.map < 0 || !pool) continue;
            p.made = thread_hand_over::run(pool, [this, &p] { index.appendSlotsText(p.map, p.first, p.last, p.text); });
            p.started = true;
        }
    }

    std::optional<QByteArray> next() {
        while (at < pieces.size()) {
            startUpTo(at + ahead + 1);
            Piece& p = pieces[at];
            if (p.started) {
                p.made.waitForFinished();
                thread_hand_over::takenOver(p.made);
                p.started = false;
                p.made = QFuture<void>();
            } else if (p.map >= 0) {
                index.appendSlotsText(p.map, p.first, p.last, p.text);
            }
            ++at;
            QByteArray text = std::exchange(p.text, QByteArray());
            if (p.map < 0) {
                firstOfMap = true;
                return text;
            }
            if (firstOfMap && !text.isEmpty()) {
                text.remove(0, 1);
                firstOfMap = false;
            }
            if (!text.isEmpty()) return text;
        }
        return std::nullopt;
    }
};

DerivedIndex::TextParts::TextParts(const DerivedIndex& index, QThreadPool* pool, int ahead)
    : state_(std::make_unique<State>(index, pool, ahead)) {}

DerivedIndex::TextParts::~TextParts() = default;

std::optional<QByteArray> DerivedIndex::TextParts::next() { return state_->next(); }

std::vector<QByteArray> DerivedIndex::toJsonParts(QThreadPool* pool) const {
    // Every part at once, side by side: the caller holds them all anyway.
    TextParts parts(*this, pool, int(search_.slotCount() / kSlotsPerPart + backlinks_.slotCount() / kSlotsPerPart +
                                     resources_.slotCount() / kSlotsPerPart + tags_.slotCount() / kSlotsPerPart + 8));
    std::vector<QByteArray> out;
    while (std::optional<QByteArray> part = parts.next()) out.push_back(std::move(*part));
    return out;
}

DerivedIndex DerivedIndex::fromJson(const Json& obj) {
    if (!obj.is_object()) typeError("derived_index", "an object");
    return fromJsonText(json::dump(obj));
}

DerivedIndex DerivedIndex::fromJsonText(QByteArray utf8) {
    // The reader looks some bytes past the end of the text.
    if (utf8.capacity() - utf8.size() < qsizetype(simdjson::SIMDJSON_PADDING)) {
        utf8.reserve(utf8.size() + qsizetype(simdjson::SIMDJSON_PADDING));
    }
    DerivedIndex index(0);
    try {
        Ids ids;
        od::parser parser;
        od::document doc = parser.iterate(
            simdjson::padded_string_view(utf8.constData(), size_t(utf8.size()), size_t(utf8.capacity())));
        if (doc.type() != od::json_type::object) notAnIndex();
        // A map read twice keeps only its last reading, as in a parsed tree.
        bool seen[4] = {};
        const auto fresh = [&seen](int map) { return std::exchange(seen[map], true) == false; };
        for (od::field field : doc.get_object()) {
            const std::string_view key = field.unescaped_key();
            od::value& v = field.value();
            if (key == "version") {
                index.version_ = static_cast<int>(optInteger(v, "version").value_or(1));
            } else if (key == "built_at") {
                index.builtAt_ = optInteger(v, "built_at").value_or(0);
            } else if (key == "backlinks") {
                if (!fresh(0)) index.backlinks_ = BacklinkMap();
                readLists(v, "backlinks", index.backlinks_, ids);
            } else if (key == "resources") {
                if (!fresh(1)) index.resources_ = ResourceMap();
                readLists(v, "resources", index.resources_, ids);
            } else if (key == "tags") {
                if (!fresh(2)) index.tags_ = TagMap();
                readLists(v, "tags", index.tags_, ids);
            } else if (key == "search") {
                if (!fresh(3)) index.search_ = SearchMap();
                if (!expect(v, od::json_type::object, "search", "an object", true)) continue;
                forEachMember(v, [&](std::string_view noteKey, od::value& entry) {
                    expect(entry, od::json_type::object, "search", "an object of objects");
                    SearchIndexEntry e = readEntry<SearchIndexEntry>(entry, ids);
                    e.prepareFold();
                    index.search_.insert(ids.of(noteKey), std::move(e));
                });
            }
        }
        // Anything after the object makes the text no JSON at all.
        if (doc.current_location().error() != simdjson::OUT_OF_BOUNDS) notAnIndex();
    } catch (const simdjson::simdjson_error&) {
        notAnIndex();
    }
    return index;
}

const DerivedIndex::OutgoingMap& DerivedIndex::outgoing() const {
    if (!outgoing_) {
        auto map = std::make_shared<OutgoingMap>();
        backlinks_.forEach([&](const QString&, const QList<BacklinkIndexEntry>& list) {
            for (const BacklinkIndexEntry& e : list) (*map)[e.noteId].append(e);
        });
        outgoing_ = std::move(map);
    }
    return *outgoing_;
}

QList<BacklinkIndexEntry> DerivedIndex::getOutgoingLinksFrom(const QString& noteId) const {
    return outgoing().value(noteId);
}

int DerivedIndex::getInDegree(const QString& noteId) const {
    const QList<BacklinkIndexEntry>* list = backlinks_.find(noteId);
    return list ? static_cast<int>(list->size()) : 0;
}

int DerivedIndex::getOutDegree(const QString& noteId) const {
    const auto& map = outgoing();
    auto it = map.constFind(noteId);
    return it == map.constEnd() ? 0 : static_cast<int>(it->size());
}
