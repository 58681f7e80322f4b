#pragma once
// JSON reads of the derived index: the shared typed member reads, plus the
// appending writes that keep large maps linear.
#include "utils/json_read.h"

#include <QtCore/QString>

#include <optional>

namespace derived::jsonread {

using namespace json_read;

inline QString qstr(const Json& v) { return QString::fromStdString(v.get_ref<const std::string&>()); }
inline Json jstr(const QString& s) { return Json(s.toStdString()); }

// Appends a member whose key the caller knows to be new. Ordered JSON objects
// look keys up linearly, which is quadratic over maps of many thousand notes.
inline void appendNew(Json& obj, std::string key, Json value) {
    auto& members = static_cast<Json::object_t::Container&>(obj.get_ref<Json::object_t&>());
    members.emplace_back(std::move(key), std::move(value));
}

// Any JSON number, as a real.
inline std::optional<double> optNumber(const Json& obj, const char* key) { return optReal(obj, key); }

}  // namespace derived::jsonread
