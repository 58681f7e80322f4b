#pragma once
// Turning a model's loose decoration parameters into decoration values, or
// a short English refusal that the action returns as its message.
#include "models/decoration.h"
#include "utils/json.h"

#include <QtCore/QString>

#include <optional>
#include <utility>

namespace decoration_params {

std::optional<QString> validateKind(const QString& kind);
std::optional<QString> validateResourceId(const QString& resourceId);
// Exactly one of the two is present.
std::pair<std::optional<DecorationAnchor>, std::optional<QString>> parseAnchor(const Json& value);
// (message, transform); neither for null.
std::pair<std::optional<QString>, std::optional<DecorationTransform>> parseTransform(const Json& value);
// (message, extras object); neither for null.
std::pair<std::optional<QString>, std::optional<Json>> validateExtras(const Json& value);
// The catalogue's defaults under the given extras; none when empty.
std::optional<Json> mergeStickerDefaults(const QString& resourceId, const std::optional<Json>& extras);
// "deco-" and a random version-4 UUID.
QString generateDecorationId();
DecorationKind kindOf(const QString& name);

}  // namespace decoration_params
