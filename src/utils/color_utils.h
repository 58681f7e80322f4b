#pragma once
// Colours derived from a note's paper and ink. Stored colours are "#" texts;
// everything drawn over a page takes its readable ink from here.
#include <QtCore/QString>
#include <QtGui/QColor>

#include <optional>

struct QVHsl {
    double hue = 0;         // degrees, 0 up to but excluding 360
    double saturation = 0;  // 0..1
    double lightness = 0;   // 0..1
};

// "#abc", "#RRGGBB" or "#AARRGGBB" (every "#" ignored, spaces trimmed);
// black for anything else.
QColor QVcolorFromHex(const std::optional<QString>& text);
inline QColor QVcolorFromHex(const QString& text) { return QVcolorFromHex(std::optional<QString>(text)); }
// Looser reader of the stored seed: no length check, no three-digit form.
QColor QVparseHexColor(const QString& text);
QColor QVcolorWithFallback(const std::optional<QString>& text, const QColor& fallback);

// WCAG 2.0 relative luminance (alpha ignored) and contrast ratio.
double QVrelativeLuminance(const QColor& color);
double QVcontrastRatio(const QColor& a, const QColor& b);

bool QVisLightColor(const QColor& color);
QColor QVgetHighContrastInkColor(const QColor& paper);
QColor QVgetSubtleInkColor(const QColor& paper);
QColor QVgetMutedInkColor(const QColor& paper);

QVHsl QVcolorToHSL(const QColor& color);
QColor QVcolorFromHSL(double hue, double saturation, double lightness);

// A link colour that reads on the background and stands apart from the text.
QColor QVcomputeAdaptiveLinkColor(const QColor& text, const QColor& background);
QColor QVadaptiveHighlightBg(const QColor& highlight, const QColor& paper);

// The colour with its alpha replaced (0..1, rounded to 8 bits).
QColor QVwithOpacity(const QColor& color, double opacity);
// Source-over composite of an opaque or translucent colour onto another.
QColor QValphaBlend(const QColor& foreground, const QColor& background);
