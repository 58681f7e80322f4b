#pragma once
// Reading what the model answers to an organizer prompt. Models wrap their
// JSON in fences and prose, or in an object; whatever cannot be used gives
// nothing rather than an error.
#include "utils/json.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <initializer_list>
#include <optional>

namespace knowledge {

// The objects of the reply's JSON array, in order; other elements dropped.
QList<Json> parseJsonArray(const QString& reply);
// An integer written as text: optional spaces and sign, decimal digits or
// hexadecimal ones after 0x.
std::optional<qint64> parseIntText(const QString& text);
// The first key whose value is a number (its integer part) or such a text.
std::optional<qint64> extractInt(const Json& object, std::initializer_list<const char*> keys);

}  // namespace knowledge
