#include "models/canvas/canvas_data.h"

#include "utils/errors.h"
#include "utils/json_read.h"

#include <initializer_list>

namespace {

enum class Kind { string, number, flag, array, object };

const char* kindName(Kind k) {
    switch (k) {
        case Kind::string:
            return "a string";
        case Kind::number:
            return "a number";
        case Kind::flag:
            return "a boolean";
        case Kind::array:
            return "an array";
        case Kind::object:
            return "an object";
    }
    return "";
}

[[noreturn]] void typeError(const char* key, Kind expected) {
    const QString k = QString::fromLatin1(key);
    const QString want = QString::fromLatin1(kindName(expected));
    throw TypeError(QStringLiteral("Canvas: \"%1\" is not %2").arg(k, want),
                    QStringLiteral("画布：\"%1\" 的类型不正确（应为 %2）").arg(k, want), QStringLiteral("canvas_type"));
}

// The member, or null when absent or JSON null (null counts as absent).
const Json* member(const Json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return nullptr;
    return &*it;
}

bool matches(const Json& v, Kind k) {
    switch (k) {
        case Kind::string:
            return v.is_string();
        case Kind::number:
            return v.is_number();
        case Kind::flag:
            return v.is_boolean();
        case Kind::array:
            return v.is_array();
        case Kind::object:
            return v.is_object();
    }
    return false;
}

struct KeyType {
    const char* key;
    Kind kind;
};

void checkTypes(const Json& obj, std::initializer_list<KeyType> keys) {
    for (const KeyType& k : keys) {
        const Json* v = member(obj, k.key);
        if (v && !matches(*v, k.kind)) typeError(k.key, k.kind);
    }
}

std::optional<QString> optString(const Json& obj, const char* key) {
    const Json* v = member(obj, key);
    if (!v) return std::nullopt;
    return json::toQ(v->get_ref<const std::string&>());
}

}  // namespace

CanvasNode CanvasNode::fromJson(const Json& obj) {
    checkTypes(obj, {{"id", Kind::string},
                     {"type", Kind::string},
                     {"x", Kind::number},
                     {"y", Kind::number},
                     {"width", Kind::number},
                     {"height", Kind::number},
                     {"z_index", Kind::number},
                     {"text", Kind::string},
                     {"color", Kind::string},
                     {"target_note_id", Kind::string},
                     {"target_title", Kind::string},
                     {"label", Kind::string},
                     {"children", Kind::array},
                     {"resource_id", Kind::string},
                     {"mime", Kind::string},
                     {"shape", Kind::string},
                     {"border_style", Kind::string},
                     {"collapsed", Kind::flag},
                     {"emoji_badge", Kind::string},
                     {"expanded_height", Kind::number},
                     {"url", Kind::string},
                     {"embed_title", Kind::string},
                     {"embed_description", Kind::string},
                     {"embed_site_name", Kind::string},
                     {"embed_thumbnail_resource_id", Kind::string},
                     {"is_frame", Kind::flag},
                     {"pinned", Kind::flag}});
    if (const Json* children = member(obj, "children")) {
        for (const Json& c : *children) {
            if (!c.is_string()) typeError("children", Kind::string);
        }
    }
    CanvasNode n;
    n.id = optString(obj, "id").value_or(QString());
    n.type = optString(obj, "type").value_or(QStringLiteral("text"));
    n.text = optString(obj, "text");
    n.targetNoteId = optString(obj, "target_note_id");
    n.targetTitle = optString(obj, "target_title");
    n.label = optString(obj, "label");
    return n;
}

CanvasEdge CanvasEdge::fromJson(const Json& obj) {
    checkTypes(obj, {{"id", Kind::string},
                     {"from", Kind::string},
                     {"from_node", Kind::string},
                     {"to", Kind::string},
                     {"to_node", Kind::string},
                     {"from_side", Kind::string},
                     {"to_side", Kind::string},
                     {"label", Kind::string},
                     {"color", Kind::string},
                     {"arrow_mode", Kind::string},
                     {"style", Kind::string},
                     {"stroke_width", Kind::number},
                     {"dashed", Kind::flag}});
    // A waypoint list that is not an array is ignored; inside it, only a
    // coordinate of another type than number or null fails the read.
    if (const Json* points = member(obj, "waypoints"); points && points->is_array()) {
        for (const Json& p : *points) {
            if (!p.is_array() || p.size() < 2) continue;
            for (int i = 0; i < 2; ++i) {
                if (!p[i].is_null() && !p[i].is_number()) typeError("waypoints", Kind::number);
            }
        }
    }
    CanvasEdge e;
    e.id = optString(obj, "id").value_or(QString());
    e.fromNode = optString(obj, "from").value_or(optString(obj, "from_node").value_or(QString()));
    e.toNode = optString(obj, "to").value_or(optString(obj, "to_node").value_or(QString()));
    e.label = optString(obj, "label");
    return e;
}

CanvasData CanvasData::fromJson(const Json& obj) {
    if (!obj.is_object()) typeError("canvas_data", Kind::object);
    checkTypes(obj, {{"version", Kind::number},
                     {"nodes", Kind::array},
                     {"edges", Kind::array},
                     {"decorations", Kind::array},
                     {"viewport", Kind::object}});
    if (const Json* vp = member(obj, "viewport")) {
        checkTypes(*vp, {{"x", Kind::number},
                         {"y", Kind::number},
                         {"zoom", Kind::number},
                         {"embed_height", Kind::number},
                         {"snap_to_grid", Kind::flag},
                         {"default_edge_style", Kind::string}});
    }
    CanvasData d;
    const Json* version = member(obj, "version");
    d.version = version ? json_read::truncatedInt(*version, 1) : 1;
    if (const Json* nodes = member(obj, "nodes")) {
        for (const Json& n : *nodes) {
            if (n.is_object()) d.nodes.append(CanvasNode::fromJson(n));
        }
    }
    if (const Json* edges = member(obj, "edges")) {
        for (const Json& e : *edges) {
            if (e.is_object()) d.edges.append(CanvasEdge::fromJson(e));
        }
    }
    // Decorations are dropped one by one when unreadable, so they never fail a canvas.
    return d;
}

CanvasData CanvasData::tryFromJson(const Json& obj) {
    try {
        return fromJson(obj);
    } catch (const std::exception&) {
        return CanvasData();
    }
}

const CanvasNode* CanvasData::nodeById(const QString& id) const {
    for (const CanvasNode& n : nodes) {
        if (n.id == id) return &n;
    }
    return nullptr;
}

const CanvasEdge* CanvasData::edgeById(const QString& id) const {
    for (const CanvasEdge& e : edges) {
        if (e.id == id) return &e;
    }
    return nullptr;
}
