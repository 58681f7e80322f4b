#include "models/ink/ink_canvas_attrs.h"

#include "utils/json_read.h"

#include <QtCore/QHashFunctions>
#include <QtCore/QStringList>

namespace detail_ink_canvas_attrs {

const QStringList& paperStyles() {
    static const QStringList styles = {QStringLiteral("blank"), QStringLiteral("line"),  QStringLiteral("grid"),
                                       QStringLiteral("dotgrid"), QStringLiteral("cornell"), QStringLiteral("todo"),
                                       QStringLiteral("cream"), QStringLiteral("kraft")};
    return styles;
}

const Json* at(const Json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

std::optional<QString> stringAt(const Json& obj, const char* key) {
    const Json* v = at(obj, key);
    if (!v || !v->is_string()) return std::nullopt;
    return json::toQ(v->get_ref<const std::string&>());
}

std::optional<double> numberAt(const Json& obj, const char* key) {
    const Json* v = at(obj, key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

bool literalTrue(const Json& obj, const char* key) {
    const Json* v = at(obj, key);
    return v && v->is_boolean() && v->get<bool>();
}

// Paper names of the first ink format.
QString paperFromLegacyBg(const std::optional<QString>& bg) {
    if (bg == u"dot") return QStringLiteral("dotgrid");
    if (bg == u"grid") return QStringLiteral("grid");
    if (bg == u"lines") return QStringLiteral("line");
    if (bg == u"blank") return QStringLiteral("blank");
    return QStringLiteral("dotgrid");
}

}  // namespace detail_ink_canvas_attrs

InkCanvasAttrs InkCanvasAttrs::copyWith(const Changes& c) const {
    InkCanvasAttrs a = *this;
    if (c.width) a.width = *c.width;
    if (c.height) a.height = *c.height;
    if (c.paperStyle) a.paperStyle = *c.paperStyle;
    if (c.lineStyle) a.lineStyle = *c.lineStyle;
    if (c.lineColorHex) a.lineColorHex = *c.lineColorHex;
    if (c.lineHeight) a.lineHeight = *c.lineHeight;
    if (c.strokeBlobId) a.strokeBlobId = *c.strokeBlobId;
    if (c.strokeCount) a.strokeCount = *c.strokeCount;
    if (c.layers) a.layers = *c.layers;
    if (c.activeLayerId) a.activeLayerId = *c.activeLayerId;
    if (c.snapToGrid) a.snapToGrid = *c.snapToGrid;
    if (c.decorations) a.decorations = *c.decorations;
    if (c.embedHeight) a.embedHeight = *c.embedHeight;
    if (c.pageMode) a.pageMode = *c.pageMode;
    return a;
}

Json InkCanvasAttrs::toJson() const {
    Json o = Json::object();
    o["width"] = width;
    o["height"] = height;
    o["paper_style"] = json::toStd(paperStyle);
    o["line_style"] = json::toStd(lineStyle);
    if (!lineColorHex.isEmpty()) o["line_color"] = json::toStd(lineColorHex);
    o["line_height"] = lineHeight;
    if (strokeBlobId) o["stroke_blob_id"] = json::toStd(*strokeBlobId);
    o["stroke_count"] = strokeCount;
    o["layer_count"] = layerCount();
    if (!layers.isEmpty()) {
        Json list = Json::array();
        for (const InkLayer& l : layers) list.push_back(l.toJson());
        o["layers"] = std::move(list);
    }
    o["active_layer_id"] = activeLayerId;
    if (shapeSnapEnabled) o["shape_snap_enabled"] = true;
    if (snapToGrid) o["snap_to_grid"] = true;
    if (!decorations.isEmpty()) {
        Json list = Json::array();
        for (const Decoration& d : decorations) list.push_back(d.toJson());
        o["decorations"] = std::move(list);
    }
    if (embedHeight) o["embed_height"] = *embedHeight;
    if (align != u"center") o["align"] = json::toStd(align);
    if (pageMode != u"fixed") o["page_mode"] = json::toStd(pageMode);
    return o;
}

InkCanvasAttrs InkCanvasAttrs::fromJson(const Json& obj) {
    namespace d = detail_ink_canvas_attrs;
    InkCanvasAttrs a;
    if (!obj.is_object()) return a;
    if (auto paper = d::stringAt(obj, "paper_style"); paper && d::paperStyles().contains(*paper)) {
        a.paperStyle = *paper;
    } else {
        a.paperStyle = d::paperFromLegacyBg(d::stringAt(obj, "bg"));
    }
    if (auto v = d::stringAt(obj, "line_style"); v && !v->isEmpty()) a.lineStyle = *v;
    a.lineColorHex = d::stringAt(obj, "line_color").value_or(QString());
    if (auto v = d::numberAt(obj, "width")) a.width = *v;
    if (auto v = d::numberAt(obj, "height")) a.height = *v;
    if (auto v = d::numberAt(obj, "line_height")) a.lineHeight = *v;
    a.embedHeight = d::numberAt(obj, "embed_height");
    a.strokeBlobId = d::stringAt(obj, "stroke_blob_id");
    if (const Json* v = d::at(obj, "stroke_count")) a.strokeCount = json_read::truncatedInteger(*v).value_or(0);
    if (const Json* v = d::at(obj, "active_layer_id")) a.activeLayerId = json_read::truncatedInt(*v, 0);
    if (const Json* list = d::at(obj, "layers"); list && list->is_array()) {
        for (const Json& e : *list) {
            if (e.is_object()) a.layers.push_back(InkLayer::fromJson(e));
        }
    }
    if (const Json* list = d::at(obj, "decorations"); list && list->is_array()) {
        for (const Json& e : *list) {
            if (!e.is_object()) continue;
            try {
                a.decorations.push_back(Decoration::fromJson(e));
            } catch (const std::exception&) {
                // One malformed decoration must not cost the block the others.
            }
        }
    }
    a.shapeSnapEnabled = d::literalTrue(obj, "shape_snap_enabled");
    a.snapToGrid = d::literalTrue(obj, "snap_to_grid");
    if (auto v = d::stringAt(obj, "align"); v == u"left" || v == u"right") a.align = *v;
    if (auto v = d::stringAt(obj, "page_mode"); v == u"auto" || v == u"fixed") a.pageMode = *v;
    return a;
}

bool InkCanvasAttrs::operator==(const InkCanvasAttrs& o) const {
    return width == o.width && height == o.height && paperStyle == o.paperStyle && lineStyle == o.lineStyle &&
           lineColorHex == o.lineColorHex && lineHeight == o.lineHeight && strokeBlobId == o.strokeBlobId &&
           strokeCount == o.strokeCount && layers == o.layers && activeLayerId == o.activeLayerId &&
           shapeSnapEnabled == o.shapeSnapEnabled && snapToGrid == o.snapToGrid && decorations == o.decorations &&
           embedHeight == o.embedHeight;
}

size_t qHash(const InkCanvasAttrs& a, size_t seed) {
    size_t h = qHashMulti(seed, a.width, a.height, a.paperStyle, a.lineStyle, a.lineColorHex, a.lineHeight,
                          a.strokeBlobId.value_or(QString()), a.strokeBlobId.has_value(), a.strokeCount,
                          a.activeLayerId, a.shapeSnapEnabled, a.snapToGrid, a.embedHeight.value_or(0.0),
                          a.embedHeight.has_value());
    h = qHashMulti(h, qHashRange(a.layers.cbegin(), a.layers.cend()));
    for (const Decoration& d : a.decorations) h = qHash(d, h);
    return h;
}
