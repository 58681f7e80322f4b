#pragma once
// JSON reads of the derived index: the shared typed member reads and appends.
#include "utils/json_read.h"

#include <QtCore/QString>

#include <optional>

namespace derived::jsonread {

using namespace json_read;

inline QString qstr(const Json& v) { return QString::fromStdString(v.get_ref<const std::string&>()); }
inline Json jstr(const QString& s) { return Json(s.toStdString()); }

// Any JSON number, as a real.
inline std::optional<double> optNumber(const Json& obj, const char* key) { return optReal(obj, key); }

}  // namespace derived::jsonread
