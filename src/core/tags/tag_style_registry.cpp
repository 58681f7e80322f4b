#include "core/tags/tag_style_registry.h"

#include "core/tags/tag_json.h"
#include "core/tags/tag_style_presets.h"

void TagStyleRegistry::registerStyle(const QString& tagId, const TagStyle& style) { styles_.insert(tagId, style); }

void TagStyleRegistry::remove(const QString& tagId) { styles_.remove(tagId); }

TagStyle TagStyleRegistry::getStyle(const QString& tagId, const std::optional<QString>& parentId,
                                    const std::optional<QString>& name) const {
    if (const TagStyle* own = styles_.find(tagId)) return *own;
    if (parentId) {
        if (const TagStyle* parent = styles_.find(*parentId); parent && parent->dynamic &&
                                                              parent->dynamic->hierarchyBased &&
                                                              parent->dynamic->hierarchyBased->inheritFromParent) {
            return *parent;
        }
    }
    return SmartPresets::suggestForName(name.value_or(tagId));
}

Json TagStyleRegistry::toJson() const {
    Json j = Json::object();
    for (const auto& [id, style] : styles_) tag_json::addNew(j, id, style.toJson());
    return j;
}

TagStyleRegistry TagStyleRegistry::fromJson(const Json& obj) {
    TagStyleRegistry r;
    if (!obj.is_object()) tag_json::typeError("tag_styles_v2", "an object");
    for (const auto& [id, value] : obj.items()) {
        if (value.is_object()) r.styles_.insert(tag_json::qstr(id), TagStyle::fromJson(value));
    }
    return r;
}

TagStyleRegistry TagStyleRegistry::fromLegacyTagStyles(const Json& obj) {
    TagStyleRegistry r;
    if (!obj.is_object()) tag_json::typeError("tag_styles", "an object");
    for (const auto& [name, value] : obj.items()) {
        if (!value.is_object()) continue;
        TagStyle s;
        s.colorHex = tag_json::optString(value, "color").value_or(QStringLiteral("#9E9E9E"));
        s.variant = tag_json::optBool(value, "filled").value_or(true) ? PillVariant::filled : PillVariant::outlined;
        r.styles_.insert(tag_json::qstr(name), s);
    }
    return r;
}
