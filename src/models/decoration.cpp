#include "models/decoration.h"

#include "utils/errors.h"
#include "utils/json_read.h"

#include <QtCore/QHashFunctions>

#include <algorithm>

namespace {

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

}  // namespace

Json Decoration::toJson() const {
    Json a = Json::object();
    a["block_id"] = anchor.blockId ? Json(json::toStd(*anchor.blockId)) : Json();
    a["rel"] = relName(anchor.rel);
    a["dx"] = anchor.dx;
    a["dy"] = anchor.dy;
    Json t = Json::object();
    t["scale"] = transform.scale;
    t["rotation"] = transform.rotation;
    t["z_index"] = transform.zIndex;
    t["opacity"] = transform.opacity;

    Json j = Json::object();
    j["id"] = json::toStd(id);
    j["kind"] = kindName(kind);
    j["resource_id"] = json::toStd(resourceId);
    j["anchor"] = std::move(a);
    j["transform"] = std::move(t);
    j["locked"] = locked;
    if (extras) j["extras"] = *extras;
    return j;
}

Decoration Decoration::fromJson(const Json& j) {
    if (!j.is_object()) throw missing("decoration");
    Decoration d;
    d.id = requiredText(j, "id");
    const QString kind = requiredText(j, "kind");
    bool known = false;
    for (DecorationKind k : {DecorationKind::sticker, DecorationKind::tape, DecorationKind::stamp,
                             DecorationKind::stickyNote}) {
        if (kind == QLatin1String(kindName(k))) {
            d.kind = k;
            known = true;
        }
    }
    if (!known) throw ArgumentError(QStringLiteral("unknown DecorationKind: ") + kind);
    d.resourceId = requiredText(j, "resource_id");

    auto a = j.find("anchor");
    if (a == j.end() || !a->is_object()) throw missing("anchor");
    if (auto b = a->find("block_id"); b != a->end() && b->is_string()) {
        d.anchor.blockId = json::toQ(b->get_ref<const std::string&>());
    }
    const QString rel = requiredText(*a, "rel");
    known = false;
    for (AnchorRelation r : {AnchorRelation::before, AnchorRelation::after, AnchorRelation::overlay,
                             AnchorRelation::free}) {
        if (rel == QLatin1String(relName(r))) {
            d.anchor.rel = r;
            known = true;
        }
    }
    if (!known) throw ArgumentError(QStringLiteral("unknown AnchorRelation: ") + rel);
    d.anchor.dx = numberOr(*a, "dx", 0);
    d.anchor.dy = numberOr(*a, "dy", 0);

    auto t = j.find("transform");
    if (t == j.end() || !t->is_object()) throw missing("transform");
    d.transform.scale = std::clamp(numberOr(*t, "scale", 1.0), 0.1, 20.0);
    d.transform.rotation = numberOr(*t, "rotation", 0.0);
    d.transform.zIndex = 0;
    if (auto z = t->find("z_index"); z != t->end() && !z->is_null()) {
        if (!z->is_number()) throw missing("z_index");
        d.transform.zIndex = json_read::truncatedInt(*z, 0);
    }
    d.transform.opacity = std::clamp(numberOr(*t, "opacity", 1.0), 0.15, 1.0);

    if (auto l = j.find("locked"); l != j.end() && l->is_boolean()) d.locked = l->get<bool>();
    if (auto e = j.find("extras"); e != j.end() && e->is_object()) d.extras = *e;
    return d;
}

size_t qHash(const Decoration& d, size_t seed) {
    return qHashMulti(seed, d.id, static_cast<int>(d.kind), d.resourceId, d.anchor.blockId.has_value(),
                      d.anchor.blockId.value_or(QString()), static_cast<int>(d.anchor.rel), d.anchor.dx, d.anchor.dy,
                      d.transform.scale, d.transform.rotation, d.transform.zIndex, d.transform.opacity, d.locked,
                      // Only the extras' size: equal JSON may be written apart (1 and 1.0).
                      d.extras ? d.extras->size() + 1 : size_t(0));
}
