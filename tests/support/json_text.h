#pragma once
// JSON text in tests, read and written by the app's own functions (the JSON
// parser and serialiser are compiled once, in utils/json.cpp).
#include "utils/json.h"

#include <stdexcept>
#include <string>
#include <string_view>

// A value from JSON text that the test itself wrote; malformed text fails the test.
inline Json parseJson(std::string_view text) {
    std::optional<Json> value = json::parse(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    if (!value) throw std::invalid_argument("malformed JSON in a test: " + std::string(text));
    return std::move(*value);
}

// Compact text of a value, as the app writes it.
inline std::string jsonText(const Json& value) { return json::dump(value).toStdString(); }
