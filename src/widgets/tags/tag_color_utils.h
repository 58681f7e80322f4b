#pragma once
// Colour functions of the tag chips.
#include <QtCore/QString>
#include <QtGui/QColor>

#include <optional>

namespace TagColorUtils {

// Unset or empty gives grey; "#" removed; six digits become opaque; any other
// text is read as one hexadecimal number whose low 32 bits are ARGB (three
// digits therefore give a transparent colour); text that is not hexadecimal
// gives grey.
QColor parseHex(const std::optional<QString>& text);

struct ProColors {
    QColor bg;
    QColor text;
    QColor border;
};
// Softened colours of a tag colour for soft chips.
ProColors getProColors(const QColor& color, bool dark);

// The colour with its alpha replaced.
QColor withAlpha(const QColor& c, double alpha);
// WCAG relative luminance, 0 to 1.
double relativeLuminance(const QColor& c);
// Black on light colours, white on dark ones.
QColor contrastColor(const QColor& c);
// HSL lightness moved by `delta` and clamped to [lo, hi]; the result is opaque.
QColor shiftLightness(const QColor& c, double delta, double lo, double hi);

}  // namespace TagColorUtils
