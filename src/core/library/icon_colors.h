#pragma once
// Colours of a note's icon and icon badge, derived from its paper colour so
// the two stay readable on either theme.
#include <QtCore/QString>
#include <QtGui/QColor>

#include <optional>

class AppSettings;
class NoteMeta;

namespace library {

QColor deriveBadgeBg(const QColor& base, bool dark);
QColor deriveIconColor(const QColor& base, bool dark);
// "#RRGGBB" as an opaque colour; null for anything else.
std::optional<QColor> parsePaperHex(const QString& text);

// A note's paper colour text: its own style override, else the hint stored
// for it, else its kind's theme, else the editor's setting. Empty levels
// count as unset.
QString resolveNotePaperHex(const NoteMeta& meta, const std::optional<QString>& styleHint, const AppSettings& settings);

// The leading icon's colour and its disc from a paper colour text; none
// when the text is not "#RRGGBB" (the view falls back to its theme).
struct IconColors {
    QColor icon;
    QColor badge;
};
std::optional<IconColors> iconColorsForPaper(const QString& paperHex, bool dark);

}  // namespace library
