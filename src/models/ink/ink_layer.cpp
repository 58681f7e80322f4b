#include "models/ink/ink_layer.h"

#include "utils/json_read.h"

#include <QtCore/QHashFunctions>

#include <algorithm>

InkLayer InkLayer::copyWith(const Changes& c) const {
    InkLayer l = *this;
    if (c.name) l.name = *c.name;
    if (c.visible) l.visible = *c.visible;
    if (c.opacity) l.opacity = *c.opacity;
    if (c.locked) l.locked = *c.locked;
    return l;
}

InkLayer InkLayer::fromJson(const Json& obj) {
    InkLayer l;
    if (!obj.is_object()) return l;
    if (auto it = obj.find("id"); it != obj.end()) l.id = json_read::truncatedInt(*it, 0);
    if (auto it = obj.find("name"); it != obj.end() && it->is_string()) {
        l.name = json::toQ(it->get_ref<const std::string&>());
    } else {
        l.name = QStringLiteral("Layer %1").arg(l.id);
    }
    if (auto it = obj.find("visible"); it != obj.end() && it->is_boolean()) l.visible = it->get<bool>();
    if (auto it = obj.find("opacity"); it != obj.end() && it->is_number()) {
        l.opacity = std::clamp(it->get<double>(), 0.0, 1.0);
    }
    if (auto it = obj.find("locked"); it != obj.end() && it->is_boolean()) l.locked = it->get<bool>();
    return l;
}

Json InkLayer::toJson() const {
    Json o = Json::object();
    o["id"] = id;
    o["name"] = json::toStd(name);
    o["visible"] = visible;
    if (opacity != 1.0) o["opacity"] = opacity;
    if (locked) o["locked"] = true;
    return o;
}

size_t qHash(const InkLayer& l, size_t seed) { return qHashMulti(seed, l.id, l.name, l.visible, l.opacity, l.locked); }
