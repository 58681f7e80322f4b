#include "models/ink/ink_canvas_attrs.h"

#include <QtCore/QStringList>

namespace detail_ink_canvas_attrs {

const QStringList kPaperStyles = {QStringLiteral("blank"), QStringLiteral("line"),  QStringLiteral("grid"),
                                  QStringLiteral("dotgrid"), QStringLiteral("cornell"), QStringLiteral("todo"),
                                  QStringLiteral("cream"), QStringLiteral("kraft")};

std::optional<QString> stringAt(const Json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return std::nullopt;
    return json::toQ(it->get_ref<const std::string&>());
}

std::optional<double> numberAt(const Json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// Paper names of the first ink format.
QString paperFromLegacyBg(const QString& bg) {
    if (bg == u"dot") return QStringLiteral("dotgrid");
    if (bg == u"grid") return QStringLiteral("grid");
    if (bg == u"lines") return QStringLiteral("line");
    if (bg == u"blank") return QStringLiteral("blank");
    return QStringLiteral("dotgrid");
}

}  // namespace detail_ink_canvas_attrs

Json InkCanvasAttrs::toJson() const {
    Json o = Json::object();
    o["width"] = width;
    o["height"] = height;
    o["paper_style"] = json::toStd(paperStyle);
    o["line_style"] = json::toStd(lineStyle);
    if (!lineColor.isEmpty()) o["line_color"] = json::toStd(lineColor);
    o["line_height"] = lineHeight;
    if (strokeBlobId) o["stroke_blob_id"] = json::toStd(*strokeBlobId);
    o["stroke_count"] = strokeCount;
    o["layer_count"] = layers.is_array() ? layers.size() : 0;
    if (layers.is_array() && !layers.empty()) o["layers"] = layers;
    o["active_layer_id"] = activeLayerId;
    if (shapeSnapEnabled) o["shape_snap_enabled"] = true;
    if (snapToGrid) o["snap_to_grid"] = true;
    if (decorations.is_array() && !decorations.empty()) o["decorations"] = decorations;
    if (embedHeight) o["embed_height"] = *embedHeight;
    if (align != u"center") o["align"] = json::toStd(align);
    if (pageMode != u"fixed") o["page_mode"] = json::toStd(pageMode);
    return o;
}

InkCanvasAttrs InkCanvasAttrs::fromJson(const Json& obj) {
    using namespace detail_ink_canvas_attrs;
    InkCanvasAttrs a;
    if (!obj.is_object()) return a;
    if (auto paper = stringAt(obj, "paper_style"); paper && kPaperStyles.contains(*paper)) {
        a.paperStyle = *paper;
    } else if (auto bg = stringAt(obj, "bg")) {
        a.paperStyle = paperFromLegacyBg(*bg);
    }
    if (auto v = stringAt(obj, "line_style")) a.lineStyle = *v;
    if (auto v = stringAt(obj, "line_color")) a.lineColor = *v;
    if (auto v = numberAt(obj, "line_height")) a.lineHeight = *v;
    if (auto v = numberAt(obj, "width")) a.width = *v;
    if (auto v = numberAt(obj, "height")) a.height = *v;
    a.strokeBlobId = stringAt(obj, "stroke_blob_id");
    if (auto v = numberAt(obj, "stroke_count")) a.strokeCount = qint64(*v);
    if (auto it = obj.find("layers"); it != obj.end() && it->is_array()) a.layers = *it;
    if (auto it = obj.find("active_layer_id"); it != obj.end() && !it->is_null()) a.activeLayerId = *it;
    if (auto it = obj.find("shape_snap_enabled"); it != obj.end()) a.shapeSnapEnabled = (*it == true);
    if (auto it = obj.find("snap_to_grid"); it != obj.end()) a.snapToGrid = (*it == true);
    if (auto it = obj.find("decorations"); it != obj.end() && it->is_array()) a.decorations = *it;
    a.embedHeight = numberAt(obj, "embed_height");
    if (auto v = stringAt(obj, "align")) a.align = *v;
    if (auto v = stringAt(obj, "page_mode")) a.pageMode = *v;
    return a;
}
