#pragma once
// Colours of a note's icon and icon badge, derived from its paper colour so
// the two stay readable on either theme.
#include <QtGui/QColor>

#include <optional>

namespace library {

QColor deriveBadgeBg(const QColor& base, bool dark);
QColor deriveIconColor(const QColor& base, bool dark);
// "#RRGGBB" as an opaque colour; null for anything else.
std::optional<QColor> parsePaperHex(const QString& text);

}  // namespace library
