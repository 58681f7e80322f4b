#pragma once
// Glyphs of the Material Icons font by icon name: the short names the menus
// use, and every name the installed font gives a ligature.
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace material_icons {

QString fontFamily();
// The icon's code point, 0 for a name neither the table nor the font knows
// (logged once per name).
char32_t codePoint(const QString& name);
// The code point as text to draw in fontFamily(); empty when unknown.
QString glyph(const QString& name);
// The names of the table of short names and fixed code points.
QStringList aliasNames();

}  // namespace material_icons
