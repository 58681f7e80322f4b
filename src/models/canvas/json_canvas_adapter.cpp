#include "models/canvas/json_canvas_adapter.h"

#include "utils/errors.h"
#include "utils/json_read.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>
#include <cmath>
#include <functional>

namespace tessik::detail_json_canvas {

using json_read::member;
using json_read::optString;

// Integer geometry, halves away from zero; a value past 64 bits stays a
// whole real, which readers still take for an integer.
Json rounded(double v) {
    if (!std::isfinite(v)) return 0;
    const double r = std::round(v);
    if (std::fabs(r) < 9.0e18) return static_cast<qint64>(r);
    return r;
}

bool isSide(const QString& s) {
    return s == u"top" || s == u"right" || s == u"bottom" || s == u"left";
}

// "#AARRGGBB": the format holds "#RRGGBB" only.
bool isArgb(const QString& c) {
    if (c.size() != 9 || c[0] != u'#') return false;
    for (qsizetype i = 1; i < c.size(); ++i) {
        const char16_t ch = c[i].unicode();
        const bool hex = (ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f') || (ch >= u'A' && ch <= u'F');
        if (!hex) return false;
    }
    return true;
}

void putColor(Json& out, const std::optional<QString>& color) {
    if (!color) return;
    if (isArgb(*color)) {
        out["color"] = json::toStd(QStringLiteral("#") + color->mid(3));
        out["tessik:color"] = json::toStd(*color);
    } else {
        out["color"] = json::toStd(*color);
    }
}

// Our colour with its alpha, unless another tool changed or removed the colour.
std::optional<QString> readColor(const Json& obj) {
    const std::optional<QString> color = optString(obj, "color");
    const std::optional<QString> ours = optString(obj, "tessik:color");
    if (color && ours && isArgb(*ours) && color->compare(QStringLiteral("#") + ours->mid(3), Qt::CaseInsensitive) == 0) {
        return ours;
    }
    return color;
}

// Rectangles compared and joined by their coordinates: QRectF's own treat a
// rectangle without width and height as nothing.
bool encloses(const QRectF& outer, const QRectF& inner) {
    const QRectF a = outer.normalized();
    const QRectF b = inner.normalized();
    return a.left() <= b.left() && b.right() <= a.right() && a.top() <= b.top() && b.bottom() <= a.bottom();
}

QRectF joined(const QRectF& a, const QRectF& b) {
    const QRectF p = a.normalized();
    const QRectF q = b.normalized();
    return QRectF(QPointF(std::min(p.left(), q.left()), std::min(p.top(), q.top())),
                  QPointF(std::max(p.right(), q.right()), std::max(p.bottom(), q.bottom())));
}

// Node rectangles as written, by position in the list: a group takes in its
// members, which the format knows only by where they lie.
QList<QRectF> writtenExtents(const CanvasData& data) {
    QHash<QString, qsizetype> firstWithId;
    for (qsizetype i = data.nodes.size() - 1; i >= 0; --i) firstWithId.insert(data.nodes[i].id, i);
    QList<std::optional<QRectF>> done(data.nodes.size());
    QList<bool> visiting(data.nodes.size(), false);
    std::function<QRectF(qsizetype)> extent = [&](qsizetype i) -> QRectF {
        const CanvasNode& n = data.nodes[i];
        if (!n.isGroup() || !n.children || n.children->isEmpty()) return n.bounds();
        if (done[i]) return *done[i];
        if (visiting[i]) return n.bounds();
        visiting[i] = true;
        QRectF r = n.bounds();
        for (const QString& child : *n.children) {
            const qsizetype c = firstWithId.value(child, -1);
            if (c >= 0 && c != i) r = joined(r, extent(c));
        }
        visiting[i] = false;
        done[i] = r;
        return r;
    };
    QList<QRectF> out;
    for (qsizetype i = 0; i < data.nodes.size(); ++i) out << extent(i);
    return out;
}

Json exportNode(const CanvasNode& n, const QRectF& r) {
    Json j = Json::object();
    j["id"] = json::toStd(n.id);
    j["x"] = rounded(r.x());
    j["y"] = rounded(r.y());
    j["width"] = rounded(r.width());
    j["height"] = rounded(r.height());
    const auto textOf = [&] { return json::toStd(n.text.value_or(QString())); };
    if (n.type == u"note_ref") {
        j["type"] = "file";
        j["file"] = json::toStd(n.targetNoteId.value_or(QString()));
        if (n.targetTitle) j["label"] = json::toStd(*n.targetTitle);
    } else if (n.type == u"image") {
        j["type"] = "file";
        j["file"] = json::toStd(QStringLiteral("att://") + n.resourceId.value_or(QString()));
    } else if (n.type == u"group") {
        j["type"] = "group";
        if (n.label) j["label"] = json::toStd(*n.label);
    } else if (n.type == u"web_embed" && n.url) {
        j["type"] = "link";
        j["url"] = json::toStd(*n.url);
    } else {
        // Text nodes, web embeds without an address and types the format
        // lacks; the format requires "text".
        j["type"] = "text";
        j["text"] = textOf();
    }
    putColor(j, n.color);
    if (n.shape) j["tessik:shape"] = json::toStd(*n.shape);
    if (n.borderStyle) j["tessik:borderStyle"] = json::toStd(*n.borderStyle);
    if (n.emojiBadge) j["tessik:emojiBadge"] = json::toStd(*n.emojiBadge);
    if (n.pinned) j["tessik:pinned"] = true;
    return j;
}

Json exportEdge(const CanvasEdge& e) {
    Json j = Json::object();
    j["id"] = json::toStd(e.id);
    j["fromNode"] = json::toStd(e.fromNode);
    j["toNode"] = json::toStd(e.toNode);
    if (e.fromSide && isSide(*e.fromSide)) j["fromSide"] = json::toStd(*e.fromSide);
    if (e.toSide && isSide(*e.toSide)) j["toSide"] = json::toStd(*e.toSide);
    // The format's ends default to no arrow at the start and one at the end,
    // which is our forward.
    const QString mode = e.arrowMode.value_or(QStringLiteral("forward"));
    if (mode == u"backward" || mode == u"both") j["fromEnd"] = "arrow";
    if (mode != u"forward" && mode != u"both") j["toEnd"] = "none";
    if (e.label) j["label"] = json::toStd(*e.label);
    putColor(j, e.color);
    return j;
}

// The arrow mode the ends give; forward, the default, stays absent.
std::optional<QString> arrowModeOf(const Json& edge) {
    const std::optional<QString> fromEnd = optString(edge, "fromEnd");
    const std::optional<QString> toEnd = optString(edge, "toEnd");
    const bool start = fromEnd && *fromEnd == u"arrow";
    const bool end = !(toEnd && *toEnd == u"none");
    if (start && end) return QStringLiteral("both");
    if (start) return QStringLiteral("backward");
    if (!end) return QStringLiteral("none");
    return std::nullopt;
}

double real(const Json& obj, const char* key, double fallback) { return json_read::optReal(obj, key).value_or(fallback); }

// Ids as the importer keeps them: unique within the board. An element read
// without one, or with one an earlier element took, gets the time, counted
// upward past every id the file uses.
class IdSource {
public:
    IdSource(const char* prefix, qint64 start, QSet<QString> inFile)
        : prefix_(QLatin1String(prefix)), next_(start), inFile_(std::move(inFile)) {}
    QString take(const std::optional<QString>& given) {
        if (given && !used_.contains(*given)) {
            used_.insert(*given);
            return *given;
        }
        QString id;
        do id = prefix_ + QString::number(next_++);
        while (inFile_.contains(id) || used_.contains(id));
        used_.insert(id);
        return id;
    }

private:
    QString prefix_;
    qint64 next_;
    QSet<QString> inFile_;
    QSet<QString> used_;
};

QSet<QString> idsOf(const Json* list) {
    QSet<QString> out;
    if (!list) return out;
    for (const Json& e : *list) {
        if (const Json* id = e.is_object() ? member(e, "id") : nullptr; id && id->is_string()) {
            out.insert(json::toQ(id->get_ref<const std::string&>()));
        }
    }
    return out;
}

CanvasNode importNode(const Json& obj, IdSource& ids) {
    CanvasNode n;
    n.id = ids.take(optString(obj, "id"));
    const QString type = optString(obj, "type").value_or(QStringLiteral("text"));
    n.x = real(obj, "x", 0);
    n.y = real(obj, "y", 0);
    n.width = real(obj, "width", 200);
    n.height = real(obj, "height", 120);
    n.color = readColor(obj);
    n.shape = optString(obj, "tessik:shape");
    n.borderStyle = optString(obj, "tessik:borderStyle");
    n.emojiBadge = optString(obj, "tessik:emojiBadge");
    n.pinned = json_read::optBool(obj, "tessik:pinned").value_or(false);
    n.type = QStringLiteral("text");
    if (type == u"text") {
        n.text = optString(obj, "text");
    } else if (type == u"file") {
        const QString file = optString(obj, "file").value_or(QString());
        const std::optional<QString> label = optString(obj, "label");
        if (const std::optional<QString> name = JsonCanvasAdapter::attachmentName(file)) {
            n.type = QStringLiteral("image");
            n.resourceId = name;
            n.mime = JsonCanvasAdapter::guessMimeFromName(*name);
        } else {
            n.text = label.value_or(file);
        }
    } else if (type == u"group") {
        n.type = QStringLiteral("group");
        n.label = optString(obj, "label");
    } else if (type == u"link") {
        const std::optional<QString> url = optString(obj, "url");
        const std::optional<QString> label = optString(obj, "label");
        n.text = url ? url : label.value_or(QString());
    } else {
        n.text = optString(obj, "text").value_or(QStringLiteral("[") + type + QStringLiteral("]"));
    }
    return n;
}

CanvasEdge importEdge(const Json& obj, IdSource& ids) {
    CanvasEdge e;
    e.id = ids.take(optString(obj, "id"));
    const std::optional<QString> from = optString(obj, "from");
    const std::optional<QString> to = optString(obj, "to");
    e.fromNode = optString(obj, "fromNode").value_or(from.value_or(QString()));
    e.toNode = optString(obj, "toNode").value_or(to.value_or(QString()));
    const std::optional<QString> fromSide = optString(obj, "from_side");
    const std::optional<QString> toSide = optString(obj, "to_side");
    e.fromSide = optString(obj, "fromSide");
    if (!e.fromSide) e.fromSide = fromSide;
    e.toSide = optString(obj, "toSide");
    if (!e.toSide) e.toSide = toSide;
    e.label = optString(obj, "label");
    e.color = readColor(obj);
    e.arrowMode = arrowModeOf(obj);
    return e;
}

// Membership by geometry: a node lying wholly inside a group's rectangle
// belongs to the smallest such group. A group never holds one as large as
// itself that comes earlier in the file, so two equal groups make no circle.
void assignGroupMembers(QList<CanvasNode>& nodes) {
    const auto area = [](const CanvasNode& n) { return std::fabs(n.width * n.height); };
    QList<qsizetype> groups;
    for (qsizetype g = 0; g < nodes.size(); ++g) {
        if (nodes[g].isGroup()) groups << g;
    }
    if (groups.isEmpty()) return;
    QHash<qsizetype, QStringList> members;
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const CanvasNode& n = nodes[i];
        qsizetype best = -1;
        for (qsizetype g : groups) {
            const CanvasNode& group = nodes[g];
            if (g == i || !encloses(group.bounds(), n.bounds())) continue;
            if (n.isGroup() && !(area(group) > area(n) || (area(group) == area(n) && g < i))) continue;
            if (best < 0 || area(group) <= area(nodes[best])) best = g;
        }
        if (best >= 0) members[best] << n.id;
    }
    for (auto it = members.cbegin(); it != members.cend(); ++it) nodes[it.key()].children = it.value();
}

}  // namespace tessik::detail_json_canvas

Json JsonCanvasAdapter::toJsonCanvas(const CanvasData& data) {
    using namespace tessik::detail_json_canvas;
    const QList<QRectF> extents = writtenExtents(data);
    // Bottom to top, as the format orders nodes; equal z keeps list order.
    QList<qsizetype> order;
    for (qsizetype i = 0; i < data.nodes.size(); ++i) order << i;
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return data.nodes[a].zIndex < data.nodes[b].zIndex; });
    Json nodes = Json::array();
    for (qsizetype i : order) nodes.push_back(exportNode(data.nodes[i], extents[i]));
    Json edges = Json::array();
    for (const CanvasEdge& e : data.edges) edges.push_back(exportEdge(e));
    Json out = Json::object();
    out["nodes"] = std::move(nodes);
    out["edges"] = std::move(edges);
    return out;
}

CanvasData JsonCanvasAdapter::fromJsonCanvas(const Json& document, qint64 nowUs) {
    using namespace tessik::detail_json_canvas;
    if (!document.is_object()) json_read::typeError("JSON Canvas", "an object");
    const Json* nodes = json_read::optArray(document, "nodes");
    const Json* edges = json_read::optArray(document, "edges");
    IdSource nodeIds("n_", nowUs, idsOf(nodes));
    IdSource edgeIds("e_", nowUs, idsOf(edges));
    CanvasData out;
    if (nodes) {
        for (const Json& n : *nodes) {
            if (n.is_object()) out.nodes.append(importNode(n, nodeIds));
        }
    }
    if (edges) {
        for (const Json& e : *edges) {
            if (e.is_object()) out.edges.append(importEdge(e, edgeIds));
        }
    }
    assignGroupMembers(out.nodes);
    return out;
}

CanvasData JsonCanvasAdapter::fromJsonCanvas(const Json& document) {
    return fromJsonCanvas(document, QDateTime::currentMSecsSinceEpoch() * 1000);
}

CanvasData JsonCanvasAdapter::readFile(const QString& path, qint64 nowUs) {
    const auto failed = [](const QString& en, const QString& zh) {
        return AppError(QStringLiteral("The JSON Canvas file could not be imported: ") + en,
                        QStringLiteral("无法导入 JSON Canvas 文件：") + zh, QStringLiteral("json_canvas_import"));
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw failed(QStringLiteral("it could not be read (%1).").arg(file.errorString()),
                     QStringLiteral("文件无法读取（%1）。").arg(file.errorString()));
    }
    const std::optional<Json> document = json::parse(file.readAll());
    if (!document) throw failed(QStringLiteral("it is not valid JSON."), QStringLiteral("它不是有效的 JSON。"));
    if (!document->is_object()) {
        throw failed(QStringLiteral("it holds no JSON object."), QStringLiteral("其中没有 JSON 对象。"));
    }
    try {
        return fromJsonCanvas(*document, nowUs);
    } catch (const AppError& e) {
        throw failed(e.en() + u'.', e.zh() + QStringLiteral("。"));
    }
}

std::optional<QString> JsonCanvasAdapter::guessMimeFromName(const QString& name) {
    const QString n = name.toLower();
    if (n.endsWith(u".png")) return QStringLiteral("image/png");
    if (n.endsWith(u".jpg") || n.endsWith(u".jpeg")) return QStringLiteral("image/jpeg");
    if (n.endsWith(u".gif")) return QStringLiteral("image/gif");
    if (n.endsWith(u".webp")) return QStringLiteral("image/webp");
    if (n.endsWith(u".pdf")) return QStringLiteral("application/pdf");
    return std::nullopt;
}

std::optional<QString> JsonCanvasAdapter::attachmentName(const QString& fileValue) {
    if (!fileValue.startsWith(u"att://")) return std::nullopt;
    const QString name = fileValue.mid(6);
    // A file from elsewhere names a path of its own choosing; only a plain
    // name stays inside the note's attachments.
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.contains(QLatin1String(".."))) {
        return std::nullopt;
    }
    return name;
}
