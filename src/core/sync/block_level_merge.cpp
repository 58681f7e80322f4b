#include "core/sync/block_level_merge.h"

#include "utils/errors.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tessik::detail_block_level_merge {

using Blocks = std::vector<std::pair<std::string, Json>>;

TypeError wrong(const char* what) {
    return TypeError(QStringLiteral("Block merge: \"%1\" has an unexpected type").arg(QLatin1String(what)),
                     QStringLiteral("块级合并：\"%1\" 类型异常").arg(QLatin1String(what)));
}

// Member names ordered by their UTF-16 code units.
std::vector<std::string> sortedKeys(const Json& obj) {
    std::vector<std::string> keys;
    for (auto it = obj.begin(); it != obj.end(); ++it) keys.push_back(it.key());
    std::sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
        return QString::fromStdString(a) < QString::fromStdString(b);
    });
    return keys;
}

const Json* docOf(const Json& note) {
    if (!note.is_object()) return nullptr;
    auto it = note.find("doc");
    if (it == note.end() || it->is_null()) return nullptr;
    if (!it->is_object()) throw wrong("doc");
    return &*it;
}

Blocks extractBlocks(const Json* doc) {
    Blocks out;
    if (!doc) return out;
    auto it = doc->find("blocks");
    if (it == doc->end() || !it->is_object()) return out;
    for (auto b = it->begin(); b != it->end(); ++b) {
        if (b.value().is_object()) out.emplace_back(b.key(), b.value());
    }
    return out;
}

std::vector<std::string> extractRoot(const Json* doc) {
    std::vector<std::string> out;
    if (!doc) return out;
    auto it = doc->find("root");
    if (it == doc->end() || !it->is_array()) return out;
    for (const Json& v : *it) out.push_back(v.is_string() ? v.get<std::string>() : json::dump(v).toStdString());
    return out;
}

const Json* findBlock(const Blocks& blocks, const std::string& id) {
    for (const auto& b : blocks) {
        if (b.first == id) return &b.second;
    }
    return nullptr;
}

qint64 timeOf(const Json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return 0;
    if (!it->is_number()) throw wrong(key);
    if (it->is_number_integer() && !it->is_number_unsigned()) return it->get<qint64>();
    const double d = it->get<double>();
    return std::isfinite(d) && std::fabs(d) < 9.2e18 ? static_cast<qint64>(d) : 0;
}

const Json* metaOf(const Json& note) {
    auto it = note.find("meta");
    if (it == note.end() || it->is_null()) return nullptr;
    if (!it->is_object()) throw wrong("meta");
    return &*it;
}

qint64 effectiveTime(const Json& note) {
    qint64 t = timeOf(note, "updated_at");
    if (const Json* meta = metaOf(note)) t = std::max(t, timeOf(*meta, "updated_at"));
    return t;
}

std::optional<Json> metaDecorations(const Json* note) {
    if (!note) return std::nullopt;
    const Json* meta = metaOf(*note);
    if (!meta) return std::nullopt;
    auto it = meta->find("decorations");
    if (it == meta->end() || !it->is_array()) return std::nullopt;
    return *it;
}

// Decorations (or tag assignments) by their identity member; a later element
// of the same id replaces an earlier one.
std::map<std::string, Json> indexBy(const std::optional<Json>& list, const char* key) {
    std::map<std::string, Json> out;
    if (!list) return out;
    for (const Json& v : *list) {
        if (!v.is_object()) continue;
        auto id = v.find(key);
        if (id == v.end() || !id->is_string()) continue;
        out[id->get<std::string>()] = v;
    }
    return out;
}

std::vector<std::string> idsOf(const std::optional<Json>& list, const char* key) {
    std::vector<std::string> out;
    if (!list) return out;
    for (const Json& v : *list) {
        if (!v.is_object()) continue;
        auto id = v.find(key);
        if (id != v.end() && id->is_string()) out.push_back(id->get<std::string>());
    }
    return out;
}

QByteArray canonicalWithout(const Json& v, const char* key) {
    Json copy = v;
    copy.erase(key);
    return json::dump(block_merge::deepCanonical(copy));
}

// Three lists of identified objects, merged: a side's change against the base
// wins, both changed (or no base) the newer side's; a removal on one side
// holds when the other side left the element as it was.
Json mergeIdentified(const std::optional<Json>& newer, const std::optional<Json>& older, const std::optional<Json>& base,
                     bool newerIsLocal, const char* key) {
    const auto n = indexBy(newer, key);
    const auto o = indexBy(older, key);
    const auto b = indexBy(base, key);
    std::vector<std::string> order;
    std::set<std::string> seen;
    for (const auto* list : {&newer, &older, &base}) {
        for (const std::string& id : idsOf(*list, key)) {
            if (seen.insert(id).second) order.push_back(id);
        }
    }
    Json out = Json::array();
    for (const std::string& id : order) {
        auto ni = n.find(id);
        auto oi = o.find(id);
        auto bi = b.find(id);
        const Json* nv = ni == n.end() ? nullptr : &ni->second;
        const Json* ov = oi == o.end() ? nullptr : &oi->second;
        const Json* bv = bi == b.end() ? nullptr : &bi->second;
        // Rows are written for local (l) and remote (r); map the sides.
        const Json* l = newerIsLocal ? nv : ov;
        const Json* r = newerIsLocal ? ov : nv;
        auto eq = [key](const Json* x, const Json* y) { return canonicalWithout(*x, key) == canonicalWithout(*y, key); };
        const Json* pick = nullptr;
        if (l && r) {
            if (eq(l, r)) pick = l;
            else if (bv && eq(l, bv)) pick = r;
            else if (bv && eq(r, bv)) pick = l;
            else pick = nv;
        } else if (l) {
            pick = bv && eq(l, bv) ? nullptr : l;
        } else if (r) {
            pick = bv && eq(r, bv) ? nullptr : r;
        }
        if (pick) out.push_back(*pick);
    }
    return out;
}

// Ids of `other` missing from `primary` go after their nearest earlier
// neighbour of `other` that is in the result; one with no earlier neighbour
// there stays in front.
std::vector<std::string> mergeRootOrder(const std::vector<std::string>& primary, const std::vector<std::string>& other,
                                        const std::set<std::string>& present) {
    std::vector<std::string> result;
    for (const std::string& id : primary) {
        if (present.count(id)) result.push_back(id);
    }
    const std::set<std::string> before(result.begin(), result.end());
    std::vector<std::string> missing;
    std::set<std::string> queued;
    for (const std::string& id : other) {
        if (present.count(id) && !before.count(id) && queued.insert(id).second) missing.push_back(id);
    }
    for (const std::string& id : missing) {
        const auto pos = std::find(other.begin(), other.end(), id);
        auto at = result.end();
        bool placed = false;
        for (auto it = std::make_reverse_iterator(pos); it != other.rend(); ++it) {
            auto found = std::find(result.begin(), result.end(), *it);
            if (found != result.end()) {
                at = found + 1;
                placed = true;
                break;
            }
        }
        result.insert(placed ? at : result.begin(), id);
    }
    return result;
}

void insertBlockNearBase(std::vector<std::string>& order, const std::vector<std::string>& baseRoot,
                         const std::string& id) {
    if (std::find(order.begin(), order.end(), id) != order.end()) return;
    const auto pos = std::find(baseRoot.begin(), baseRoot.end(), id);
    if (pos == baseRoot.end()) {
        order.push_back(id);
        return;
    }
    for (auto it = std::make_reverse_iterator(pos); it != baseRoot.rend(); ++it) {
        auto found = std::find(order.begin(), order.end(), *it);
        if (found != order.end()) {
            order.insert(found + 1, id);
            return;
        }
    }
    order.insert(order.begin(), id);
}

// "tags" as a list of names: the newer side's, then the other side's new ones.
std::optional<Json> mergeTagList(const Json* newer, const Json* other) {
    if (!other || !other->is_array() || other->empty()) return std::nullopt;
    if (newer && !newer->is_array()) return std::nullopt;
    std::vector<std::string> names;
    std::set<std::string> seen;
    auto add = [&](const Json& list) {
        for (const Json& v : list) {
            const std::string s = v.is_string() ? v.get<std::string>() : json::dump(v).toStdString();
            if (seen.insert(s).second) names.push_back(s);
        }
    };
    if (newer) add(*newer);
    add(*other);
    Json out = Json::array();
    for (const std::string& s : names) out.push_back(s);
    return out;
}

const Json* member(const Json* obj, const char* key) {
    if (!obj || !obj->is_object()) return nullptr;
    auto it = obj->find(key);
    return it == obj->end() ? nullptr : &*it;
}

std::optional<Json> listMember(const Json* obj, const char* key) {
    const Json* v = member(obj, key);
    if (!v || !v->is_array()) return std::nullopt;
    return *v;
}

// A side's page ink: the blob its strokes are in and their anchors, as one
// object holding whichever of the two meta keys the side has.
Json pageInkOf(const Json* note) {
    Json ink = Json::object();
    const Json* meta = note ? metaOf(*note) : nullptr;
    for (const char* key : {"page_ink_blob_id", "page_ink_anchors"}) {
        const Json* v = member(meta, key);
        if (v && !v->is_null()) ink[key] = *v;
    }
    return ink;
}

bool hasPageInk(const Json& ink) {
    const Json* blob = member(&ink, "page_ink_blob_id");
    return blob && blob->is_string() && !blob->get<std::string>().empty();
}

// The handwriting lives in a blob only the meta names, so taking the newer
// side's meta whole would leave the other side's strokes in a blob no note
// names. A change on one side wins; both drawing on one blob keep both sides'
// anchors; two different blobs are a conflict the newer side wins, counted so
// that the caller keeps the other side as a conflict copy.
Json mergePageInk(const Json& newer, const Json& older, const std::optional<Json>& base, BlockMergeResult& result) {
    const Json n = pageInkOf(&newer);
    const Json o = pageInkOf(&older);
    if (n == o) return n;
    if (base) {
        const Json b = pageInkOf(&*base);
        if (n == b) return o;
        if (o == b) return n;
    }
    if (!hasPageInk(o)) return n;
    if (!hasPageInk(n)) return o;
    if (n["page_ink_blob_id"] != o["page_ink_blob_id"]) {
        ++result.resolvedConflictCount;
        result.pageInkConflict = true;
        return n;
    }
    const std::optional<Json> newerAnchors = listMember(&n, "page_ink_anchors");
    const std::optional<Json> olderAnchors = listMember(&o, "page_ink_anchors");
    Json anchors = newerAnchors ? *newerAnchors : Json::array();
    std::set<std::string> ids;
    for (const std::string& id : idsOf(newerAnchors, "id")) ids.insert(id);
    if (olderAnchors) {
        for (const Json& a : *olderAnchors) {
            const Json* id = member(&a, "id");
            if (id && id->is_string() && ids.insert(id->get<std::string>()).second) anchors.push_back(a);
        }
    }
    Json out = n;
    if (!anchors.empty()) out["page_ink_anchors"] = std::move(anchors);
    return out;
}

}  // namespace tessik::detail_block_level_merge

namespace block_merge {

Json deepCanonical(const Json& value) {
    namespace d = tessik::detail_block_level_merge;
    if (value.is_object()) {
        Json out = Json::object();
        for (const std::string& k : d::sortedKeys(value)) out[k] = deepCanonical(value.at(k));
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json& v : value) out.push_back(deepCanonical(v));
        return out;
    }
    return value;
}

QByteArray canonicalBlockJson(const Json& block) {
    namespace d = tessik::detail_block_level_merge;
    Json out = Json::object();
    if (block.is_object()) {
        for (const std::string& k : d::sortedKeys(block)) {
            if (k != "id") out[k] = block.at(k);
        }
    }
    return json::dump(out);
}

Json pageInkOf(const Json& note) { return tessik::detail_block_level_merge::pageInkOf(&note); }

void setPageInk(Json& note, const Json& ink) {
    auto meta = note.find("meta");
    if (meta == note.end() || !meta->is_object()) note["meta"] = Json::object();
    Json& m = note["meta"];
    m.erase("page_ink_blob_id");
    m.erase("page_ink_anchors");
    for (auto it = ink.begin(); it != ink.end(); ++it) m[it.key()] = it.value();
}

BlockMergeResult blockLevelMerge(const std::optional<Json>& base, const Json& local, const Json& remote,
                                 qint64 nowMs) {
    namespace d = tessik::detail_block_level_merge;
    BlockMergeResult result;
    const Json* localDoc = d::docOf(local);
    const Json* remoteDoc = d::docOf(remote);
    if (!localDoc || !remoteDoc) return result;
    const Json* baseDoc = base ? d::docOf(*base) : nullptr;

    const bool remoteNewer = d::effectiveTime(remote) >= d::effectiveTime(local);
    result.remoteIsNewer = remoteNewer;
    const Json& newer = remoteNewer ? remote : local;
    const Json& older = remoteNewer ? local : remote;

    const d::Blocks L = d::extractBlocks(localDoc);
    const d::Blocks R = d::extractBlocks(remoteDoc);
    const d::Blocks B = d::extractBlocks(baseDoc);

    std::vector<std::string> visit;
    std::set<std::string> listed;
    for (const d::Blocks* map : {&L, &R, &B}) {
        for (const auto& b : *map) {
            if (listed.insert(b.first).second) visit.push_back(b.first);
        }
    }

    Json blocks = Json::object();
    std::set<std::string> present;
    for (const std::string& id : visit) {
        const Json* l = d::findBlock(L, id);
        const Json* r = d::findBlock(R, id);
        const Json* b = d::findBlock(B, id);
        const QByteArray lc = l ? canonicalBlockJson(*l) : QByteArray();
        const QByteArray rc = r ? canonicalBlockJson(*r) : QByteArray();
        const QByteArray bc = b ? canonicalBlockJson(*b) : QByteArray();
        const Json* pick = nullptr;
        if (l && r) {
            if (lc == rc) {
                pick = l;
                if (b && bc != lc) ++result.identicalCount;
            } else if (b && lc != bc && rc == bc) {
                pick = l;
                ++result.autoMergedCount;
            } else if (b && lc == bc && rc != bc) {
                pick = r;
                ++result.autoMergedCount;
            } else {
                pick = remoteNewer ? r : l;
                ++result.resolvedConflictCount;
            }
        } else if (l) {
            if (!b) {
                pick = l;
            } else if (bc != lc) {
                pick = l;
                ++result.autoMergedCount;
            }
        } else if (r) {
            if (!b) {
                pick = r;
            } else if (bc != rc) {
                pick = r;
                ++result.autoMergedCount;
            }
        }
        if (pick) {
            blocks[id] = *pick;
            present.insert(id);
        }
    }

    const std::vector<std::string> localRoot = d::extractRoot(localDoc);
    const std::vector<std::string> remoteRoot = d::extractRoot(remoteDoc);
    const std::vector<std::string> baseRoot = d::extractRoot(baseDoc);
    std::vector<std::string> order =
        d::mergeRootOrder(remoteNewer ? remoteRoot : localRoot, remoteNewer ? localRoot : remoteRoot, present);

    // Decorations merge with or without a base: without one, both sides'
    // decorations stay (differing ones the newer side's).
    const std::optional<Json> newerDecorations = d::metaDecorations(&newer);
    const std::optional<Json> olderDecorations = d::metaDecorations(&older);
    const std::optional<Json> baseDecorations = base ? d::metaDecorations(&*base) : std::nullopt;
    std::optional<Json> decorations;
    if (newerDecorations || olderDecorations || baseDecorations) {
        decorations = d::mergeIdentified(newerDecorations, olderDecorations, baseDecorations, !remoteNewer, "id");
        for (const Json& deco : *decorations) {
            const Json* anchor = d::member(&deco, "anchor");
            if (!anchor || !anchor->is_object()) continue;
            const Json* rel = d::member(anchor, "rel");
            if (rel && rel->is_string() && rel->get<std::string>() == "free") continue;
            const Json* blockId = d::member(anchor, "block_id");
            if (!blockId || !blockId->is_string()) continue;
            const std::string id = blockId->get<std::string>();
            if (present.count(id)) continue;
            const Json* found = d::findBlock(R, id);
            if (!found) found = d::findBlock(L, id);
            if (!found) found = d::findBlock(B, id);
            if (!found) continue;
            blocks[id] = *found;
            present.insert(id);
            d::insertBlockNearBase(order, baseRoot, id);
        }
    }

    Json merged = newer;
    Json doc = *d::docOf(newer);
    Json rootJson = Json::array();
    for (const std::string& id : order) rootJson.push_back(id);
    doc["root"] = std::move(rootJson);
    doc["blocks"] = std::move(blocks);
    merged["doc"] = std::move(doc);

    const Json* newerTags = d::member(&newer, "tags");
    const Json* olderTags = d::member(&older, "tags");
    if (newerTags && olderTags && newerTags->is_object() && olderTags->is_object()) {
        // The note format's tag section: assignments by tag id, like decorations.
        const Json* baseTags = base ? d::member(&*base, "tags") : nullptr;
        const std::optional<Json> baseAssignments =
            baseTags && baseTags->is_object() ? d::listMember(baseTags, "assignments") : std::nullopt;
        Json tags = *newerTags;
        tags["assignments"] = d::mergeIdentified(d::listMember(newerTags, "assignments"),
                                                 d::listMember(olderTags, "assignments"), baseAssignments,
                                                 !remoteNewer, "tag_id");
        merged["tags"] = std::move(tags);
    } else if (std::optional<Json> names = d::mergeTagList(newerTags, olderTags)) {
        merged["tags"] = std::move(*names);
    }

    if (decorations) {
        if (const Json* meta = d::metaOf(newer)) {
            Json m = *meta;
            if (decorations->empty()) m.erase("decorations");
            else m["decorations"] = std::move(*decorations);
            merged["meta"] = std::move(m);
        }
    }
    const Json ink = d::mergePageInk(newer, older, base, result);
    if (ink != d::pageInkOf(&newer)) setPageInk(merged, ink);
    merged["updated_at"] = nowMs;
    result.merged = std::move(merged);
    return result;
}

}  // namespace block_merge
