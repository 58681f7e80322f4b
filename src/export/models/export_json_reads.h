#pragma once
// Typed reads of the stored note and of block attributes for the export. An
// absent or null key gives none; a value of another kind raises TypeError
// (never the JSON library's own error), which fails that note alone.
#include "utils/json.h"

#include <QtCore/QString>

#include <optional>

namespace export_json {

std::optional<QString> text(const Json& obj, const char* key);
// Whole numbers only; values beyond the range of int are held at its ends.
std::optional<int> integer(const Json& obj, const char* key);
std::optional<double> number(const Json& obj, const char* key);
// The object under the key, or null when absent.
const Json* object(const Json& obj, const char* key);
const Json* array(const Json& obj, const char* key);
// The value under the key, or null when absent or null.
const Json* present(const Json& obj, const char* key);
// A number as an int, held at the ends of the range, fractions cut off.
int clampToInt(double v);

}  // namespace export_json
