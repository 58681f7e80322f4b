#pragma once
// Typed reads for the derived index: a member of the wrong JSON type throws a
// TypeError naming it; an absent or null member gives the caller's default.
#include "utils/errors.h"
#include "utils/json.h"

#include <QtCore/QString>

#include <optional>

namespace derived::jsonread {

[[noreturn]] void typeError(const char* key, const char* expected);

inline const Json* member(const Json& obj, const char* key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return nullptr;
    return &*it;
}

inline QString qstr(const Json& v) { return QString::fromStdString(v.get_ref<const std::string&>()); }
inline Json jstr(const QString& s) { return Json(s.toStdString()); }

// Appends a member whose key the caller knows to be new. Ordered JSON objects
// look keys up linearly, which is quadratic over maps of many thousand notes.
inline void appendNew(Json& obj, std::string key, Json value) {
    auto& members = static_cast<Json::object_t::Container&>(obj.get_ref<Json::object_t&>());
    members.emplace_back(std::move(key), std::move(value));
}

// Parses a large JSON text whose objects are known to hold each key once (the
// saved index). Members are appended as read instead of being looked up
// first, which keeps maps of many thousand keys linear. Nullopt on a syntax
// error.
std::optional<Json> parseAppending(const QByteArray& utf8);

std::optional<QString> optString(const Json& obj, const char* key);
QString string(const Json& obj, const char* key, const QString& fallback = {});
// A JSON integer (a real fails).
std::optional<qint64> optInteger(const Json& obj, const char* key);
// Any JSON number, as a real.
std::optional<double> optNumber(const Json& obj, const char* key);
std::optional<bool> optBool(const Json& obj, const char* key);
const Json* optObject(const Json& obj, const char* key);
const Json* optArray(const Json& obj, const char* key);

}  // namespace derived::jsonread
