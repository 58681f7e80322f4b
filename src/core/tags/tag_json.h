#pragma once
// Typed reads of the tag files: the shared JSON member reads, plus the string
// conversions the tag code uses.
#include "utils/json_read.h"

namespace tag_json {

using namespace json_read;

inline Json str(const QString& s) { return Json(s.toStdString()); }
inline QString qstr(const std::string& s) { return QString::fromStdString(s); }

// Adds a member under a key the object does not hold yet (a map's own keys),
// without the search of every earlier key an ordered object makes on each
// insert: over 5,000 tags that search was most of a save.
inline void addNew(Json& object, const QString& key, Json value) {
    object.get_ref<Json::object_t&>().emplace_back(key.toStdString(), std::move(value));
}

}  // namespace tag_json
