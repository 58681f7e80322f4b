#include "models/decoration.h"

#include "utils/errors.h"
#include "utils/json_read.h"

#include <QtCore/QHashFunctions>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessik::detail_decoration {

TypeError missing(const char* key) {
    return TypeError(QStringLiteral("Decoration: \"%1\" is missing or has the wrong type").arg(QLatin1String(key)),
                     QStringLiteral("装饰：“%1”缺失或类型错误").arg(QLatin1String(key)),
                     QStringLiteral("bad_decoration"));
}

const char* kindName(DecorationKind k) {
    switch (k) {
        case DecorationKind::sticker: return "sticker";
        case DecorationKind::tape: return "tape";
        case DecorationKind::stamp: return "stamp";
        case DecorationKind::stickyNote: return "sticky_note";
    }
    return "sticker";
}

const char* relName(AnchorRelation r) {
    switch (r) {
        case AnchorRelation::before: return "before";
        case AnchorRelation::after: return "after";
        case AnchorRelation::overlay: return "overlay";
        case AnchorRelation::free: return "free";
    }
    return "free";
}

QString requiredText(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) throw missing(key);
    return json::toQ(it->get_ref<const std::string&>());
}

double numberOr(const Json& j, const char* key, double fallback) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return fallback;
    if (!it->is_number()) throw missing(key);
    return it->get<double>();
}

QString number(double v) { return QString::number(v, 'g', 17); }

// Equal JSON values hash alike: numbers by value (1 and 1.0 are equal),
// object members in any order.
size_t jsonHash(const Json& v, size_t seed) {
    switch (v.type()) {
        case Json::value_t::null: return qHash(0x6e756c6cU, seed);
        case Json::value_t::boolean: return qHash(v.get<bool>(), seed);
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: {
            const double d = v.get<double>();
            return qHash(d == 0 ? 0.0 : d, seed);
        }
        case Json::value_t::string: return qHash(json::toQ(v.get_ref<const std::string&>()), seed);
        case Json::value_t::array: {
            size_t h = seed;
            for (const Json& e : v) h = qHashMulti(h, jsonHash(e, 0));
            return h;
        }
        case Json::value_t::object: {
            size_t h = 0;
            for (auto it = v.begin(); it != v.end(); ++it) {
                h ^= qHashMulti(0, QString::fromStdString(it.key()), jsonHash(it.value(), 0));
            }
            return qHashMulti(seed, h);
        }
        default: return seed;
    }
}

}  // namespace tessik::detail_decoration

namespace dd = tessik::detail_decoration;

QString toString(DecorationKind k) {
    switch (k) {
        case DecorationKind::sticker: return QStringLiteral("DecorationKind.sticker");
        case DecorationKind::tape: return QStringLiteral("DecorationKind.tape");
        case DecorationKind::stamp: return QStringLiteral("DecorationKind.stamp");
        case DecorationKind::stickyNote: return QStringLiteral("DecorationKind.stickyNote");
    }
    return {};
}

QString toString(AnchorRelation r) { return QStringLiteral("AnchorRelation.") + QLatin1String(dd::relName(r)); }

QString toString(DecorationZOrderOp op) {
    switch (op) {
        case DecorationZOrderOp::forward: return QStringLiteral("DecorationZOrderOp.forward");
        case DecorationZOrderOp::backward: return QStringLiteral("DecorationZOrderOp.backward");
        case DecorationZOrderOp::toFront: return QStringLiteral("DecorationZOrderOp.toFront");
        case DecorationZOrderOp::toBack: return QStringLiteral("DecorationZOrderOp.toBack");
    }
    return {};
}

DecorationAnchor DecorationAnchor::copyWith(const Changes& c) const {
    DecorationAnchor a = *this;
    if (c.rel) a.rel = *c.rel;
    if (c.dx) a.dx = *c.dx;
    if (c.dy) a.dy = *c.dy;
    if (c.clearBlockId) a.blockId.reset();
    return a;
}

Json DecorationAnchor::toJson() const {
    Json a = Json::object();
    a["block_id"] = blockId ? Json(json::toStd(*blockId)) : Json();
    a["rel"] = dd::relName(rel);
    a["dx"] = dx;
    a["dy"] = dy;
    return a;
}

DecorationAnchor DecorationAnchor::fromJson(const Json& j) {
    if (!j.is_object()) throw dd::missing("anchor");
    DecorationAnchor a;
    if (auto b = j.find("block_id"); b != j.end() && !b->is_null()) {
        if (!b->is_string()) throw dd::missing("block_id");
        a.blockId = json::toQ(b->get_ref<const std::string&>());
    }
    const QString rel = dd::requiredText(j, "rel");
    bool known = false;
    for (AnchorRelation r : {AnchorRelation::before, AnchorRelation::after, AnchorRelation::overlay,
                             AnchorRelation::free}) {
        if (rel == QLatin1String(dd::relName(r))) {
            a.rel = r;
            known = true;
        }
    }
    if (!known) throw ArgumentError(QStringLiteral("unknown AnchorRelation: ") + rel);
    a.dx = dd::numberOr(j, "dx", 0);
    a.dy = dd::numberOr(j, "dy", 0);
    return a;
}

QString DecorationAnchor::toString() const {
    return QStringLiteral("DecorationAnchor(blockId: %1, rel: %2, dx: %3, dy: %4)")
        .arg(blockId ? *blockId : QStringLiteral("null"), ::toString(rel), dd::number(dx), dd::number(dy));
}

DecorationTransform DecorationTransform::make(double scale, double rotation, int zIndex, double opacity) {
    DecorationTransform t;
    // NaN would pass std::clamp unchanged and poison every later layout.
    t.scale = std::isfinite(scale) ? std::clamp(scale, 0.1, 20.0) : 1.0;
    t.rotation = std::isfinite(rotation) ? rotation : 0.0;
    t.zIndex = zIndex;
    t.opacity = std::isfinite(opacity) ? std::clamp(opacity, 0.15, 1.0) : 1.0;
    return t;
}

DecorationTransform DecorationTransform::copyWith(const Changes& c) const {
    return make(c.scale.value_or(scale), c.rotation.value_or(rotation), c.zIndex.value_or(zIndex),
                c.opacity.value_or(opacity));
}

Json DecorationTransform::toJson() const {
    Json t = Json::object();
    t["scale"] = scale;
    t["rotation"] = rotation;
    t["z_index"] = zIndex;
    t["opacity"] = opacity;
    return t;
}

DecorationTransform DecorationTransform::fromJson(const Json& t) {
    if (!t.is_object()) throw dd::missing("transform");
    int z = 0;
    if (auto it = t.find("z_index"); it != t.end() && !it->is_null()) {
        if (!it->is_number()) throw dd::missing("z_index");
        z = json_read::truncatedInt(*it, 0);
    }
    return make(dd::numberOr(t, "scale", 1.0), dd::numberOr(t, "rotation", 0.0), z, dd::numberOr(t, "opacity", 1.0));
}

QString DecorationTransform::toString() const {
    return QStringLiteral("DecorationTransform(scale: %1, rotation: %2, zIndex: %3, opacity: %4)")
        .arg(dd::number(scale), dd::number(rotation), QString::number(zIndex), dd::number(opacity));
}

Decoration Decoration::copyWith(const Changes& c) const {
    Decoration d = *this;
    if (c.id) d.id = *c.id;
    if (c.anchor) d.anchor = *c.anchor;
    if (c.transform) d.transform = c.transform->copyWith({});
    if (c.clearExtras) d.extras.reset();
    else if (c.extras) d.extras = *c.extras;
    return d;
}

Decoration Decoration::copyWithAnchorMode(double x, double y) const {
    DecorationAnchor a;
    a.rel = AnchorRelation::free;
    a.dx = x;
    a.dy = y;
    return copyWith({.anchor = a});
}

std::optional<QString> Decoration::extraText(const char* key) const {
    if (!extras || !extras->is_object()) return std::nullopt;
    auto it = extras->find(key);
    if (it == extras->end() || !it->is_string()) return std::nullopt;
    return json::toQ(it->get_ref<const std::string&>());
}

std::optional<QString> Decoration::photoFilter() const {
    if (!extras || !extras->is_object()) return std::nullopt;
    // Present but not text still shadows the older key, as a present key does.
    if (extras->contains("photo_filter")) return extraText("photo_filter");
    return extraText("polaroid_filter");
}

Json withPhotoFilter(Json extras, const QString& filter) {
    if (!extras.is_object()) extras = Json::object();
    extras["photo_filter"] = json::toStd(filter);
    extras["polaroid_filter"] = json::toStd(filter);
    return extras;
}

Json Decoration::toJson() const {
    Json j = Json::object();
    j["id"] = json::toStd(id);
    j["kind"] = dd::kindName(kind);
    j["resource_id"] = json::toStd(resourceId);
    j["anchor"] = anchor.toJson();
    j["transform"] = transform.toJson();
    j["locked"] = locked;
    if (extras) j["extras"] = *extras;
    return j;
}

Decoration Decoration::fromJson(const Json& j) {
    if (!j.is_object()) throw dd::missing("decoration");
    Decoration d;
    d.id = dd::requiredText(j, "id");
    const QString kind = dd::requiredText(j, "kind");
    bool known = false;
    for (DecorationKind k : {DecorationKind::sticker, DecorationKind::tape, DecorationKind::stamp,
                             DecorationKind::stickyNote}) {
        if (kind == QLatin1String(dd::kindName(k))) {
            d.kind = k;
            known = true;
        }
    }
    if (!known) throw ArgumentError(QStringLiteral("unknown DecorationKind: ") + kind);
    d.resourceId = dd::requiredText(j, "resource_id");

    auto a = j.find("anchor");
    if (a == j.end() || !a->is_object()) throw dd::missing("anchor");
    d.anchor = DecorationAnchor::fromJson(*a);
    auto t = j.find("transform");
    if (t == j.end() || !t->is_object()) throw dd::missing("transform");
    d.transform = DecorationTransform::fromJson(*t);

    if (auto l = j.find("locked"); l != j.end() && !l->is_null()) {
        if (!l->is_boolean()) throw dd::missing("locked");
        d.locked = l->get<bool>();
    }
    if (auto e = j.find("extras"); e != j.end() && !e->is_null()) {
        if (!e->is_object()) throw dd::missing("extras");
        d.extras = *e;
    }
    return d;
}

QString Decoration::toString() const {
    return QStringLiteral("Decoration(id: %1, kind: %2, resource: %3, anchor: %4, transform: %5, locked: %6, extras: %7)")
        .arg(id, ::toString(kind), resourceId, anchor.toString(), transform.toString(),
             locked ? QStringLiteral("true") : QStringLiteral("false"),
             extras ? QString::fromUtf8(json::dump(*extras)) : QStringLiteral("null"));
}

bool Decoration::operator==(const Decoration& o) const {
    if (id != o.id || kind != o.kind || resourceId != o.resourceId || !(anchor == o.anchor) ||
        !(transform == o.transform) || locked != o.locked) {
        return false;
    }
    if (extras.has_value() != o.extras.has_value()) return false;
    if (!extras) return true;
    // Member order does not count: the same entries written apart are equal.
    if (!extras->is_object() || !o.extras->is_object()) return *extras == *o.extras;
    if (extras->size() != o.extras->size()) return false;
    for (auto it = extras->begin(); it != extras->end(); ++it) {
        auto other = o.extras->find(it.key());
        if (other == o.extras->end() || !(*other == it.value())) return false;
    }
    return true;
}

QList<Decoration> readDecorationList(const Json& array) {
    QList<Decoration> out;
    if (!array.is_array()) return out;
    for (const Json& e : array) {
        if (!e.is_object()) continue;
        try {
            out << Decoration::fromJson(e);
        } catch (const AppError&) {
        }
    }
    return out;
}

bool isUserStickerId(const QString& resourceId) { return resourceId.startsWith(QLatin1String("user-")); }

bool isWellFormedUserStickerId(const QString& resourceId) {
    static const QRegularExpression uuid(
        QStringLiteral("\\Auser-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\z"));
    return uuid.match(resourceId).hasMatch();
}

std::optional<int> resolveLayerZIndex(const QList<Decoration>& all, DecorationZOrderOp op, const Decoration& target) {
    const int z = target.transform.zIndex;
    std::optional<int> pick;
    bool anyOther = false;
    int lowest = std::numeric_limits<int>::max();
    int highest = std::numeric_limits<int>::min();
    for (const Decoration& d : all) {
        if (d.id == target.id) continue;
        const int o = d.transform.zIndex;
        anyOther = true;
        lowest = std::min(lowest, o);
        highest = std::max(highest, o);
        if (op == DecorationZOrderOp::forward && o >= z && (!pick || o < *pick)) pick = o;
        if (op == DecorationZOrderOp::backward && o <= z && (!pick || o > *pick)) pick = o;
    }
    // Held off the int range's ends, where +1 / -1 would overflow.
    switch (op) {
        case DecorationZOrderOp::forward:
            if (!pick || *pick == std::numeric_limits<int>::max()) return std::nullopt;
            return *pick + 1;
        case DecorationZOrderOp::backward:
            if (!pick || *pick == std::numeric_limits<int>::min()) return std::nullopt;
            return *pick - 1;
        case DecorationZOrderOp::toFront:
            if (!anyOther || highest == std::numeric_limits<int>::max() || highest + 1 <= z) return std::nullopt;
            return highest + 1;
        case DecorationZOrderOp::toBack:
            if (!anyOther || lowest == std::numeric_limits<int>::min() || lowest - 1 >= z) return std::nullopt;
            return lowest - 1;
    }
    return std::nullopt;
}

size_t qHash(const DecorationAnchor& a, size_t seed) {
    return qHashMulti(seed, a.blockId.has_value(), a.blockId.value_or(QString()), static_cast<int>(a.rel),
                      a.dx == 0 ? 0.0 : a.dx, a.dy == 0 ? 0.0 : a.dy);
}

size_t qHash(const DecorationTransform& t, size_t seed) {
    return qHashMulti(seed, t.scale, t.rotation == 0 ? 0.0 : t.rotation, t.zIndex, t.opacity);
}

size_t qHash(const Decoration& d, size_t seed) {
    const size_t extras = d.extras ? dd::jsonHash(*d.extras, 1) : size_t(0x9e3779b9U);
    return qHashMulti(seed, d.id, static_cast<int>(d.kind), d.resourceId, qHash(d.anchor), qHash(d.transform),
                      d.locked, extras);
}
