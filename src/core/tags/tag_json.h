#pragma once
// Typed reads of the tag files: the shared JSON member reads, plus the string
// conversions the tag code uses.
#include "utils/json_read.h"

namespace tag_json {

using namespace json_read;

inline Json str(const QString& s) { return Json(s.toStdString()); }
inline QString qstr(const std::string& s) { return QString::fromStdString(s); }

}  // namespace tag_json
