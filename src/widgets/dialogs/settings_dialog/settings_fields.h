#pragma once
// The settings fields the panes edit, by their field names, so a view reads
// and writes them without a property per field.
#include "core/app_settings/app_settings.h"

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantMap>

namespace settings_fields {

// Every editable field by name: bools, integers, reals and texts (an unset
// optional text reads as empty).
QVariantMap toMap(const AppSettings& s);
// A copy with one field replaced; an unknown name or a value of the wrong
// kind gives nullopt. Optional texts take the value as given.
std::optional<AppSettings> withField(const AppSettings& s, const QString& name, const QVariant& value);
bool isKnown(const QString& name);

}  // namespace settings_fields
