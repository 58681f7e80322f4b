#include "core/derived/derived_index.h"

#include "core/derived/json_read.h"
#include "utils/json_fast_write.h"

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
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

// Each entry of a map's slots [first, last), each after a comma.
template <class E>
void appendListsText(QByteArray& out, const derived::EntryLists<E>& lists, qsizetype first, qsizetype last) {
    lists.forEachIn(first, last, [&](const QString& key, const QList<E>& list) {
        out.append(',');
        json_fast::appendText(out, key);
        out.append(":[");
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i) out.append(',');
            list[i].appendJsonText(out);
        }
        out.append(']');
    });
}

void appendSearchText(QByteArray& out, const DerivedIndex::SearchMap& search, qsizetype first, qsizetype last) {
    search.forEachIn(first, last, [&](const QString& key, const SearchIndexEntry& e) {
        out.append(',');
        json_fast::appendText(out, key);
        out.append(':');
        e.appendJsonText(out);
    });
}

// Slots written as one part of the saved text.
constexpr qsizetype kSlotsPerPart = 512;

template <class E>
void listsFromJson(const Json& obj, const char* key, derived::EntryLists<E>& into) {
    const Json* section = optObject(obj, key);
    if (!section) return;
    for (auto it = section->begin(); it != section->end(); ++it) {
        if (!it->is_array()) typeError(key, "an object of arrays");
        QList<E> list;
        list.reserve(static_cast<qsizetype>(it->size()));
        for (const Json& element : *it) {
            if (!element.is_object()) typeError(key, "an object of arrays of objects");
            list.append(E::fromJson(element));
        }
        into.putList(QString::fromStdString(it.key()), std::move(list));
    }
}

}  // namespace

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
    // The four maps in their order, cut into parts of whole keys; each part
    // writes every one of its entries after a comma, and the first comma of a
    // map is dropped when the parts are joined.
    struct Part {
        int map;
        qsizetype first;
        qsizetype last;
        QByteArray text;
    };
    const qsizetype slotCounts[] = {backlinks_.slotCount(), resources_.slotCount(), tags_.slotCount(), search_.slotCount()};
    std::vector<Part> parts;
    for (int map = 0; map < 4; ++map) {
        for (qsizetype first = 0; first < slotCounts[map]; first += kSlotsPerPart) {
            parts.push_back({map, first, std::min(slotCounts[map], first + kSlotsPerPart), {}});
        }
    }
    const auto write = [this](Part& part) {
        switch (part.map) {
        case 0: appendListsText(part.text, backlinks_, part.first, part.last); break;
        case 1: appendListsText(part.text, resources_, part.first, part.last); break;
        case 2: appendListsText(part.text, tags_, part.first, part.last); break;
        default: appendSearchText(part.text, search_, part.first, part.last); break;
        }
    };
    if (pool && parts.size() > 1) {
        QtConcurrent::blockingMap(pool, parts, write);
    } else {
        for (Part& part : parts) write(part);
    }

    qsizetype size = 128;
    for (const Part& part : parts) size += part.text.size();
    QByteArray out;
    out.reserve(size);
    out.append("{\"version\":");
    json_fast::appendInt(out, version_);
    out.append(",\"built_at\":");
    json_fast::appendInt(out, builtAt_);
    static const char* const kOpen[] = {",\"backlinks\":{", "},\"resources\":{", "},\"tags\":{", "},\"search\":{"};
    size_t at = 0;
    for (int map = 0; map < 4; ++map) {
        out.append(kOpen[map]);
        bool first = true;
        for (; at < parts.size() && parts[at].map == map; ++at) {
            QByteArrayView text(parts[at].text);
            if (first && !text.isEmpty()) {
                text = text.sliced(1);
                first = false;
            }
            out.append(text);
            // Let go of each part once copied: the whole text is megabytes.
            parts[at].text = QByteArray();
        }
    }
    out.append("}}");
    return out;
}

DerivedIndex DerivedIndex::fromJson(const Json& obj) {
    if (!obj.is_object()) typeError("derived_index", "an object");
    const int version = static_cast<int>(optInteger(obj, "version").value_or(1));
    const qint64 builtAt = optInteger(obj, "built_at").value_or(0);
    DerivedIndex index(builtAt, version);
    listsFromJson(obj, "backlinks", index.backlinks_);
    listsFromJson(obj, "resources", index.resources_);
    listsFromJson(obj, "tags", index.tags_);
    if (const Json* search = optObject(obj, "search")) {
        for (auto it = search->begin(); it != search->end(); ++it) {
            if (!it->is_object()) typeError("search", "an object of objects");
            index.search_.insert(QString::fromStdString(it.key()), SearchIndexEntry::fromJson(*it));
        }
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
