#pragma once
// Reading a call's loose JSON parameters. Missing and null are "absent"; a
// present value of another type is an error, which the executor reports as
// "Action failed: ..." so the model sees what it sent wrong.
#include "utils/json.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace action_params {

std::optional<QString> text(const Json& params, const char* key);
QString textOr(const Json& params, const char* key, const QString& fallback = {});
std::optional<qint64> integer(const Json& params, const char* key);
std::optional<double> number(const Json& params, const char* key);
std::optional<QStringList> textList(const Json& params, const char* key);
bool present(const Json& params, const char* key);

// "Found 1 note" / "Found 2 notes".
QString plural(qint64 n, const QString& word);

}  // namespace action_params
