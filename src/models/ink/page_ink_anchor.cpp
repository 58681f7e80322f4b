#include "models/ink/page_ink_anchor.h"

#include <cmath>

Json encodePageInkAnchors(const PageInkAnchors& anchors) {
    Json out = Json::array();
    for (const auto& [id, anchor] : anchors) {
        Json o = Json::object();
        o["id"] = id;
        o["block"] = json::toStd(anchor.block);
        o["dy"] = anchor.dy;
        out.push_back(std::move(o));
    }
    return out;
}

PageInkAnchors decodePageInkAnchors(const Json& value) {
    PageInkAnchors out;
    if (!value.is_array()) return out;
    for (const Json& e : value) {
        if (!e.is_object()) continue;
        auto id = e.find("id");
        auto block = e.find("block");
        auto dy = e.find("dy");
        if (id == e.end() || !id->is_number() || block == e.end() || !block->is_string() || dy == e.end() ||
            !dy->is_number()) {
            continue;
        }
        const double raw = id->get<double>();
        if (!std::isfinite(raw)) continue;
        const qint64 strokeId = id->is_number_integer() ? id->get<qint64>() : static_cast<qint64>(std::trunc(raw));
        out.insert(strokeId, PageInkAnchor{json::toQ(block->get_ref<const std::string&>()), dy->get<double>()});
    }
    return out;
}
