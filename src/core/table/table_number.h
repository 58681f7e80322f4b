#pragma once
// Numbers as table cells hold them: a decimal with optional sign, fraction
// and exponent (a leading or trailing point allowed), or NaN or Infinity
// spelt exactly so, with white space around.
#include <QtCore/QString>

#include <optional>

namespace table {

std::optional<double> parseTableNumber(QStringView text);

// A whole number without a point when the value is whole, else exactly two
// decimals; NaN and the infinities as "NaN", "Infinity", "-Infinity". Never
// goes through an integer type, so huge values are written as they are.
QString formatTableNumber(double value);

}  // namespace table
