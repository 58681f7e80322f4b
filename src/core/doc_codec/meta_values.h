#pragma once
// Node metadata holds plain values (texts, numbers) and, for data that a
// block carries through drafts unchanged (whiteboards, decks, diagram
// options), the stored JSON itself, so member order and integer/real survive.
#include "core/doc_editor/nodes.h"
#include "utils/json.h"

#include <QtCore/QMetaType>
#include <QtCore/QVariant>

#include <optional>

Q_DECLARE_METATYPE(Json)

namespace doc_codec {

inline QVariant jsonVariant(const Json& value) { return QVariant::fromValue(value); }

// A JSON value to a metadata value: strings, numbers (integer or real, as
// stored) and booleans become plain values; objects and arrays stay JSON.
QVariant metaValueFromJson(const Json& value);
// Back to JSON; integers stay integers. A QVariantMap or list is converted.
Json jsonFromMetaValue(const QVariant& value);

bool metaIsNumber(const QVariant& value);
bool metaIsInteger(const QVariant& value);
// An object held as JSON or as a QVariantMap.
std::optional<Json> metaObject(const QVariant& value);

std::optional<QString> metaString(const docedit::DocumentNode& node, const QString& key);
std::optional<double> metaNumber(const docedit::DocumentNode& node, const QString& key);

// "blockType" names a block kind by a named attribution; older code stored
// the bare id, which counts the same.
bool blockTypeIs(const docedit::DocumentNode& node, const QString& id);
bool hasBlockType(const docedit::DocumentNode& node);

}  // namespace doc_codec
