#pragma once
// Typed reads of JSON members. A member of the wrong JSON type throws a
// TypeError naming it; a missing (or null) member gives the caller's default.
#include "utils/errors.h"
#include "utils/json.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace json_read {

[[noreturn]] void typeError(const char* key, const char* expected);

// Appends a member whose key the caller knows to be new. Ordered JSON objects
// look keys up linearly, which is quadratic over maps of many thousand entries.
inline void appendNew(Json& obj, std::string key, Json value) {
    auto& members = static_cast<Json::object_t::Container&>(obj.get_ref<Json::object_t&>());
    members.emplace_back(std::move(key), std::move(value));
}

inline const Json* member(const Json& obj, const char* key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return nullptr;
    return &*it;
}

// A string member; throws when present and not a string.
std::optional<QString> optString(const Json& obj, const char* key);
QString string(const Json& obj, const char* key, const QString& fallback = {});
// A JSON integer member; throws for a real or any other type.
std::optional<qint64> optInteger(const Json& obj, const char* key);
// Any JSON number, truncated towards zero.
std::optional<qint64> optTruncated(const Json& obj, const char* key);
// Any JSON number as a real.
std::optional<double> optReal(const Json& obj, const char* key);
std::optional<bool> optBool(const Json& obj, const char* key);
// The string elements of an array member; other elements are skipped, a
// missing member or a non-array gives an empty list.
QStringList lenientStrings(const Json& obj, const char* key);
// An object member; throws when present and not an object.
const Json* optObject(const Json& obj, const char* key);
const Json* optArray(const Json& obj, const char* key);
// Members of another type read as absent: for replies and files of outside
// makers, where one odd value must not cost the rest.
const Json* lenientObject(const Json& obj, const char* key);
const Json* lenientArray(const Json& obj, const char* key);
QString lenientString(const Json& obj, const char* key);

// A whole number, a real one truncated toward zero and held to the range
// (files may carry 1e300 or 2^64; casting those is undefined); nullopt when
// the value is not a number.
std::optional<qint64> truncatedInteger(const Json& v);
// The same, held to int's range, or the fallback when not a number.
int truncatedInt(const Json& v, int fallback);
// Number value (not a member) truncated; throws when not a number.
qint64 truncatedValue(const Json& v, const char* what);

}  // namespace json_read
