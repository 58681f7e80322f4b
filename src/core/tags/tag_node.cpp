#include "core/tags/tag_node.h"

#include "core/tags/tag_json.h"

TagNode TagNode::copyWith(const Changes& c) const {
    TagNode out(tagId, name);
    out.parents = parents;
    out.styleId = styleId;
    out.createdAt = createdAt;
    out.aliases = c.aliases ? *c.aliases : aliases;
    out.description = c.description ? c.description : description;
    out.lastUsedAt = c.lastUsedAt ? c.lastUsedAt : lastUsedAt;
    out.deletedAt = c.deletedAt ? c.deletedAt : deletedAt;
    out.sortOrder = c.sortOrder ? c.sortOrder : sortOrder;
    if (c.clearDeletedAt) out.deletedAt.reset();
    if (c.clearSortOrder) out.sortOrder.reset();
    return out;
}

Json TagNode::toJson() const {
    Json j = Json::object();
    j["tag_id"] = tag_json::str(tagId);
    j["name"] = tag_json::str(name);
    if (!parents.isEmpty()) j["parents"] = json::fromStringList(parents);
    if (styleId) j["style_id"] = tag_json::str(*styleId);
    if (createdAt) j["created_at"] = *createdAt;
    if (lastUsedAt) j["last_used_at"] = *lastUsedAt;
    if (!aliases.isEmpty()) j["aliases"] = json::fromStringList(aliases);
    if (description) j["description"] = tag_json::str(*description);
    if (deletedAt) j["deleted_at"] = *deletedAt;
    if (sortOrder) j["sort_order"] = *sortOrder;
    return j;
}

TagNode TagNode::fromJson(const Json& obj) {
    TagNode n(tag_json::string(obj, "tag_id"), tag_json::string(obj, "name"));
    n.parents = tag_json::lenientStrings(obj, "parents");
    n.parents.removeDuplicates();
    n.styleId = tag_json::optString(obj, "style_id");
    n.createdAt = tag_json::optInteger(obj, "created_at");
    n.lastUsedAt = tag_json::optInteger(obj, "last_used_at");
    n.aliases = tag_json::lenientStrings(obj, "aliases");
    n.description = tag_json::optString(obj, "description");
    n.deletedAt = tag_json::optInteger(obj, "deleted_at");
    n.sortOrder = tag_json::optInteger(obj, "sort_order");
    return n;
}
