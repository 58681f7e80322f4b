#include "core/derived/derived_index.h"

#include "core/derived/json_read.h"
#include "core/derived/list_pool.h"
#include "utils/json_fast_write.h"
#include "utils/thread_hand_over.h"

#include <QtCore/QFuture>

#include <algorithm>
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
