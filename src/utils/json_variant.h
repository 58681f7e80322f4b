#pragma once
// JSON values as the plain Qt values QML reads.
#include "utils/json.h"

#include <QtCore/QVariant>

namespace json {

// Maps, lists, texts, numbers and booleans, without writing the value out as
// text; integers stay integers.
QVariant toVariant(const Json& value);

}  // namespace json
