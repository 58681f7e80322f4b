#include "models/canvas/canvas_data.h"

#include "utils/bilingual.h"
#include "utils/errors.h"
#include "utils/json_read.h"

namespace tessik::detail_canvas_data {

using json_read::member;

void putString(Json& out, const char* key, const std::optional<QString>& value) {
    if (value) out[key] = json::toStd(*value);
}

void putReal(Json& out, const char* key, const std::optional<double>& value) {
    if (value) out[key] = *value;
}

double real(const Json& obj, const char* key, double fallback) { return json_read::optReal(obj, key).value_or(fallback); }

// A number read into an integer field: truncated toward zero, held to int.
int truncated(const Json& v, const char* key) {
    if (!v.is_number()) json_read::typeError(key, "a number");
    return json_read::truncatedInt(v, 0);
}

bool flag(const Json& obj, const char* key) { return json_read::optBool(obj, key).value_or(false); }

std::optional<QStringList> strings(const Json& obj, const char* key) {
    const Json* list = json_read::optArray(obj, key);
    if (!list) return std::nullopt;
    QStringList out;
    for (const Json& s : *list) {
        if (!s.is_string()) json_read::typeError(key, "a list of strings");
        out << json::toQ(s.get_ref<const std::string&>());
    }
    return out;
}

// A list that is not an array is ignored; inside it, an element that is not a
// pair is skipped, a pair with a null coordinate too, and only a coordinate of
// another type fails the read.
std::optional<QList<QPointF>> waypoints(const Json& obj) {
    const Json* list = member(obj, "waypoints");
    if (!list || !list->is_array()) return std::nullopt;
    QList<QPointF> out;
    for (const Json& p : *list) {
        if (!p.is_array() || p.size() < 2) continue;
        bool skip = false;
        for (int i = 0; i < 2; ++i) {
            if (p[i].is_null()) skip = true;
            else if (!p[i].is_number()) json_read::typeError("waypoints", "a number");
        }
        if (!skip) out << QPointF(p[0].get<double>(), p[1].get<double>());
    }
    if (out.isEmpty()) return std::nullopt;
    return out;
}

// The element's id for the report, when it has a readable one.
QString idOf(const Json& element) { return json_read::lenientString(element, "id"); }

CanvasDropped dropped(CanvasDropped::Kind kind, int index, const QString& id, const AppError& why) {
    CanvasDropped d;
    d.kind = kind;
    d.index = index;
    d.id = id;
    d.reasonEn = why.en();
    d.reasonZh = why.zh();
    return d;
}

// The document's lists and viewport. Strict, it throws at the first value of
// the wrong type; given a report, it leaves that part out and says so.
CanvasData read(const Json& obj, QList<CanvasDropped>* report) {
    using Kind = CanvasDropped::Kind;
    if (!obj.is_object()) {
        const TypeError why(QStringLiteral("The board is not a JSON object"), QStringLiteral("白板不是 JSON 对象"),
                            QStringLiteral("type_error"));
        if (!report) throw why;
        report->append(dropped(Kind::document, -1, QString(), why));
        return CanvasData();
    }
    // A part of the document: strict, its failure is the document's.
    const auto part = [&](Kind kind, int index, const QString& id, const auto& readPart) {
        if (!report) {
            readPart();
            return;
        }
        try {
            readPart();
        } catch (const AppError& why) {
            report->append(dropped(kind, index, id, why));
        }
    };
    CanvasData d;
    d.version = 1;
    part(Kind::version, -1, QString(), [&] {
        if (const Json* v = member(obj, "version")) d.version = truncated(*v, "version");
    });
    const Json* nodes = nullptr;
    const Json* edges = nullptr;
    const Json* decorations = nullptr;
    part(Kind::nodeList, -1, QString(), [&] { nodes = json_read::optArray(obj, "nodes"); });
    part(Kind::edgeList, -1, QString(), [&] { edges = json_read::optArray(obj, "edges"); });
    part(Kind::decorationList, -1, QString(), [&] { decorations = json_read::optArray(obj, "decorations"); });
    part(Kind::viewport, -1, QString(), [&] {
        if (const Json* vp = json_read::optObject(obj, "viewport")) d.viewport = CanvasViewport::fromJson(*vp);
    });
    if (const Json* align = member(obj, "align"); align && align->is_string()) {
        const std::string& a = align->get_ref<const std::string&>();
        if (a == "left" || a == "right") d.align = json::toQ(a);
    }
    if (nodes) {
        int i = 0;
        for (const Json& n : *nodes) {
            if (n.is_object()) part(Kind::node, i, idOf(n), [&] { d.nodes.append(CanvasNode::fromJson(n)); });
            ++i;
        }
    }
    if (edges) {
        int i = 0;
        for (const Json& e : *edges) {
            if (e.is_object()) part(Kind::edge, i, idOf(e), [&] { d.edges.append(CanvasEdge::fromJson(e)); });
            ++i;
        }
    }
    if (decorations) {
        int i = 0;
        for (const Json& element : *decorations) {
            // Even the strict read drops an unreadable decoration alone.
            if (element.is_object()) {
                try {
                    d.decorations.append(Decoration::fromJson(element));
                } catch (const AppError& why) {
                    if (report) report->append(dropped(Kind::decoration, i, idOf(element), why));
                } catch (const std::exception&) {
                    if (report) {
                        report->append(dropped(Kind::decoration, i, idOf(element),
                                               AppError(QStringLiteral("unreadable"), QStringLiteral("无法读取"))));
                    }
                }
            }
            ++i;
        }
    }
    if (const Json* pending = member(obj, "pending_auto_layout"); pending && pending->is_boolean()) {
        d.pendingAutoLayout = pending->get<bool>();
    }
    return d;
}

}  // namespace tessik::detail_canvas_data

CanvasNode CanvasNode::copyWith(const Changes& c) const {
    CanvasNode n = *this;
    if (c.id) n.id = *c.id;
    if (c.x) n.x = *c.x;
    if (c.y) n.y = *c.y;
    if (c.color) n.color = c.color;
    if (c.clearColor) n.color.reset();
    if (c.label) n.label = c.label;
    if (c.children) n.children = c.children;
    if (c.shape) n.shape = c.shape;
    if (c.borderStyle) n.borderStyle = c.borderStyle;
    if (c.emojiBadge) n.emojiBadge = c.emojiBadge;
    if (c.clearEmojiBadge) n.emojiBadge.reset();
    if (c.embedTitle) n.embedTitle = c.embedTitle;
    if (c.embedDescription) n.embedDescription = c.embedDescription;
    if (c.embedSiteName) n.embedSiteName = c.embedSiteName;
    if (c.embedThumbnailResourceId) n.embedThumbnailResourceId = c.embedThumbnailResourceId;
    if (c.isFrame) n.isFrame = *c.isFrame;
    return n;
}

void CanvasNode::collapse() {
    if (isGroup() || collapsed) return;
    expandedHeight = height;
    collapsed = true;
    height = kCollapsedHeight;
}

void CanvasNode::expand() {
    if (!collapsed) return;
    height = expandedHeight.value_or(kExpandedFallbackHeight);
    collapsed = false;
    expandedHeight.reset();
}

Json CanvasNode::toJson() const {
    using namespace tessik::detail_canvas_data;
    Json j = Json::object();
    j["id"] = json::toStd(id);
    j["type"] = json::toStd(type);
    j["x"] = x;
    j["y"] = y;
    j["width"] = width;
    j["height"] = height;
    if (zIndex != 0) j["z_index"] = zIndex;
    putString(j, "text", text);
    putString(j, "color", color);
    putString(j, "target_note_id", targetNoteId);
    putString(j, "target_title", targetTitle);
    putString(j, "label", label);
    if (children && !children->isEmpty()) j["children"] = json::fromStringList(*children);
    putString(j, "resource_id", resourceId);
    putString(j, "mime", mime);
    putString(j, "shape", shape);
    putString(j, "border_style", borderStyle);
    if (collapsed) j["collapsed"] = true;
    putString(j, "emoji_badge", emojiBadge);
    putReal(j, "expanded_height", expandedHeight);
    putString(j, "url", url);
    putString(j, "embed_title", embedTitle);
    putString(j, "embed_description", embedDescription);
    putString(j, "embed_site_name", embedSiteName);
    putString(j, "embed_thumbnail_resource_id", embedThumbnailResourceId);
    if (isFrame) j["is_frame"] = true;
    if (pinned) j["pinned"] = true;
    return j;
}

CanvasNode CanvasNode::fromJson(const Json& obj) {
    using namespace tessik::detail_canvas_data;
    using json_read::optString;
    CanvasNode n;
    n.id = optString(obj, "id").value_or(QString());
    n.type = optString(obj, "type").value_or(QStringLiteral("text"));
    n.x = real(obj, "x", 0);
    n.y = real(obj, "y", 0);
    n.width = real(obj, "width", 200);
    n.height = real(obj, "height", 120);
    if (const Json* z = member(obj, "z_index")) n.zIndex = truncated(*z, "z_index");
    n.text = optString(obj, "text");
    n.color = optString(obj, "color");
    n.targetNoteId = optString(obj, "target_note_id");
    n.targetTitle = optString(obj, "target_title");
    n.label = optString(obj, "label");
    n.children = strings(obj, "children");
    n.resourceId = optString(obj, "resource_id");
    n.mime = optString(obj, "mime");
    n.shape = optString(obj, "shape");
    n.borderStyle = optString(obj, "border_style");
    n.collapsed = flag(obj, "collapsed");
    n.emojiBadge = optString(obj, "emoji_badge");
    n.expandedHeight = json_read::optReal(obj, "expanded_height");
    n.url = optString(obj, "url");
    n.embedTitle = optString(obj, "embed_title");
    n.embedDescription = optString(obj, "embed_description");
    n.embedSiteName = optString(obj, "embed_site_name");
    n.embedThumbnailResourceId = optString(obj, "embed_thumbnail_resource_id");
    n.isFrame = flag(obj, "is_frame");
    n.pinned = flag(obj, "pinned");
    return n;
}

CanvasEdge CanvasEdge::copyWith(const Changes& c) const {
    CanvasEdge e = *this;
    if (c.id) e.id = *c.id;
    if (c.fromNode) e.fromNode = *c.fromNode;
    if (c.toNode) e.toNode = *c.toNode;
    if (c.fromSide) e.fromSide = c.fromSide;
    if (c.toSide) e.toSide = c.toSide;
    if (c.waypoints) e.waypoints = c.waypoints;
    return e;
}

Json CanvasEdge::toJson() const {
    using namespace tessik::detail_canvas_data;
    Json j = Json::object();
    j["id"] = json::toStd(id);
    j["from"] = json::toStd(fromNode);
    j["to"] = json::toStd(toNode);
    putString(j, "from_side", fromSide);
    putString(j, "to_side", toSide);
    putString(j, "label", label);
    putString(j, "color", color);
    if (arrowMode && *arrowMode != QLatin1String("forward")) j["arrow_mode"] = json::toStd(*arrowMode);
    if (style && *style != QLatin1String("bezier")) j["style"] = json::toStd(*style);
    if (waypoints && !waypoints->isEmpty()) {
        Json points = Json::array();
        for (const QPointF& p : *waypoints) points.push_back(Json::array({p.x(), p.y()}));
        j["waypoints"] = std::move(points);
    }
    putReal(j, "stroke_width", strokeWidth);
    if (dashed.value_or(false)) j["dashed"] = true;
    return j;
}

CanvasEdge CanvasEdge::fromJson(const Json& obj) {
    using namespace tessik::detail_canvas_data;
    using json_read::optString;
    CanvasEdge e;
    e.id = optString(obj, "id").value_or(QString());
    // The old keys are still checked when the new ones are there.
    const std::optional<QString> fromNode = optString(obj, "from_node");
    const std::optional<QString> toNode = optString(obj, "to_node");
    e.fromNode = optString(obj, "from").value_or(fromNode.value_or(QString()));
    e.toNode = optString(obj, "to").value_or(toNode.value_or(QString()));
    e.fromSide = optString(obj, "from_side");
    e.toSide = optString(obj, "to_side");
    e.label = optString(obj, "label");
    e.color = optString(obj, "color");
    e.arrowMode = optString(obj, "arrow_mode");
    e.style = optString(obj, "style");
    e.waypoints = tessik::detail_canvas_data::waypoints(obj);
    e.strokeWidth = json_read::optReal(obj, "stroke_width");
    e.dashed = json_read::optBool(obj, "dashed");
    return e;
}

CanvasViewport CanvasViewport::copyWith(std::optional<double> newX, std::optional<double> newY,
                                        std::optional<double> newZoom, std::optional<double> newEmbedHeight) const {
    CanvasViewport v = *this;
    if (newX) v.x = *newX;
    if (newY) v.y = *newY;
    if (newZoom) v.zoom = *newZoom;
    v.embedHeight = newEmbedHeight;
    return v;
}

Json CanvasViewport::toJson() const {
    using namespace tessik::detail_canvas_data;
    Json j = Json::object();
    j["x"] = x;
    j["y"] = y;
    j["zoom"] = zoom;
    putReal(j, "embed_height", embedHeight);
    if (snapToGrid) j["snap_to_grid"] = true;
    if (defaultEdgeStyle && *defaultEdgeStyle != QLatin1String("bezier")) {
        j["default_edge_style"] = json::toStd(*defaultEdgeStyle);
    }
    return j;
}

CanvasViewport CanvasViewport::fromJson(const Json& obj) {
    using namespace tessik::detail_canvas_data;
    CanvasViewport v;
    v.x = real(obj, "x", 0);
    v.y = real(obj, "y", 0);
    v.zoom = real(obj, "zoom", 1);
    v.embedHeight = json_read::optReal(obj, "embed_height");
    v.snapToGrid = flag(obj, "snap_to_grid");
    v.defaultEdgeStyle = json_read::optString(obj, "default_edge_style");
    return v;
}

CanvasData CanvasData::copyWith(const CanvasViewport& newViewport) const {
    CanvasData d = *this;
    d.viewport = newViewport;
    d.pendingAutoLayout = false;
    return d;
}

Json CanvasData::toJson() const {
    Json j = Json::object();
    j["version"] = version;
    Json n = Json::array();
    for (const CanvasNode& node : nodes) n.push_back(node.toJson());
    j["nodes"] = std::move(n);
    Json e = Json::array();
    for (const CanvasEdge& edge : edges) e.push_back(edge.toJson());
    j["edges"] = std::move(e);
    Json decos = Json::array();
    for (const Decoration& deco : decorations) decos.push_back(deco.toJson());
    j["decorations"] = std::move(decos);
    j["viewport"] = viewport.toJson();
    if (align != QLatin1String("center")) j["align"] = json::toStd(align);
    return j;
}

CanvasData CanvasData::fromJson(const Json& obj) { return tessik::detail_canvas_data::read(obj, nullptr); }

CanvasData CanvasData::tryFromJson(const Json& obj) {
    try {
        return fromJson(obj);
    } catch (const std::exception&) {
        return CanvasData();
    }
}

CanvasData::LenientRead CanvasData::readLeniently(const Json& obj) {
    LenientRead out;
    out.data = tessik::detail_canvas_data::read(obj, &out.dropped);
    return out;
}

QString CanvasDropped::describe() const {
    const QString reason = bilingual(reasonEn, reasonZh);
    const QString named = id.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(id);
    const QString place = QString::number(index + 1);
    switch (kind) {
        case Kind::document:
            return reason;
        case Kind::version:
            return bilingual(QStringLiteral("Version: "), QStringLiteral("版本：")) + reason;
        case Kind::viewport:
            return bilingual(QStringLiteral("View settings: "), QStringLiteral("视图设置：")) + reason;
        case Kind::nodeList:
            return bilingual(QStringLiteral("All cards: "), QStringLiteral("全部卡片：")) + reason;
        case Kind::edgeList:
            return bilingual(QStringLiteral("All connections: "), QStringLiteral("全部连线：")) + reason;
        case Kind::decorationList:
            return bilingual(QStringLiteral("All decorations: "), QStringLiteral("全部装饰：")) + reason;
        case Kind::node:
            return bilingual(QStringLiteral("Card %1%2: ").arg(place, named), QStringLiteral("第 %1 张卡片%2：").arg(place, named)) +
                   reason;
        case Kind::edge:
            return bilingual(QStringLiteral("Connection %1%2: ").arg(place, named),
                             QStringLiteral("第 %1 条连线%2：").arg(place, named)) +
                   reason;
        case Kind::decoration:
            return bilingual(QStringLiteral("Decoration %1%2: ").arg(place, named),
                             QStringLiteral("第 %1 个装饰%2：").arg(place, named)) +
                   reason;
    }
    return reason;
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

CanvasNode* CanvasData::nodeById(const QString& id) {
    for (CanvasNode& n : nodes) {
        if (n.id == id) return &n;
    }
    return nullptr;
}

CanvasEdge* CanvasData::edgeById(const QString& id) {
    for (CanvasEdge& e : edges) {
        if (e.id == id) return &e;
    }
    return nullptr;
}
