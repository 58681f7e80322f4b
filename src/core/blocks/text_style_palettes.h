#pragma once
// The colour palettes of the text-colour and highlight menus, the names the
// menus show for a colour, and the reading of the "RRGGBB" texts that colour
// attributions carry.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <optional>

namespace blocks {

struct PaletteEntry {
    QString name;
    QString hex;  // "#RRGGBB", upper case
};

const QList<PaletteEntry>& textColorPalette();
const QList<PaletteEntry>& highlightColorPalette();

// The palette name of "#RRGGBB" in any letter case; none when no entry has
// that colour (a text without "#" never matches).
std::optional<QString> getTextColorName(const QString& hex);
std::optional<QString> getHighlightColorName(const QString& hex);

// "RRGGBB" or "AARRGGBB", with or without one leading "#". Any other text
// has no colour.
std::optional<QColor> parseColorHex(const QString& text);

// What the repeat-last-colour commands apply before a colour was chosen.
inline const QString kDefaultTextColor = QStringLiteral("F44336");
inline const QString kDefaultHighlightColor = QStringLiteral("FFEB3B");

}  // namespace blocks
