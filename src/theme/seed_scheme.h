#pragma once
// Tonal colour schemes from one seed colour: the content variant of the
// dynamic-colour rules, at standard contrast. The seed itself becomes the
// primary container, and the other roles keep its character.
#include "theme/color_scheme.h"
#include "theme/hct.h"

#include <QtGui/qrgb.h>

#include <optional>
#include <vector>

namespace seed_scheme {

// Every tone of one hue and chroma.
class TonalPalette {
public:
    TonalPalette() = default;
    TonalPalette(double hue, double chroma) : hue_(hue), chroma_(chroma) {}
    static TonalPalette fromArgb(QRgb argb);

    QRgb tone(double tone) const { return hct::solveToArgb(hue_, chroma_, tone); }
    hct::Hct hctAt(double tone) const { return hct::Hct::fromArgb(this->tone(tone)); }
    double hue() const { return hue_; }
    double chroma() const { return chroma_; }

private:
    double hue_ = 0;
    double chroma_ = 0;
};

// Yellow-greens of low tone read as bile; such colours move to tone 70.
bool isDisliked(const hct::Hct& hct);
hct::Hct fixIfDisliked(const hct::Hct& hct);

// Colours of the same tone and chroma spread evenly by warmth around the
// input, for harmonious companions (the tertiary palette).
std::vector<hct::Hct> analogousColors(const hct::Hct& input, int count, int divisions);

// Contrast between tones and the tones that reach a ratio.
double ratioOfTones(double a, double b);
double lighterTone(double tone, double ratio);  // -1 when none
double darkerTone(double tone, double ratio);   // -1 when none

ColorScheme contentScheme(QRgb seed, Brightness brightness);

// The part of a scheme that the seed alone decides: the tertiary palette's
// source, a search once around the hue circle and most of a scheme's cost.
QRgb tertiarySourceOf(QRgb seed);
// That source kept worked out, for the default seed only.
std::optional<QRgb> knownTertiarySource(QRgb seed);

// Starts tertiarySourceOf on a thread of its own; contentScheme of that seed
// then takes it from there, waiting for it when it has not ended. The last
// seed asked for is kept; a seed whose source is known needs no thread.
void prefetch(QRgb seed);

}  // namespace seed_scheme
