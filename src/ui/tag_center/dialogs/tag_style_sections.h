#pragma once
// The fixed choices of the tag style editor's sections (gradients, swatches,
// sliders, typography rows, the icon categories and the emoji set) and the
// colour-text rules they share. Pure tables and functions, no state.
#include "core/tags/tag_style.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>

#include <optional>

namespace tag_style_sections {

QString variantLabel(PillVariant v);
QString shapeLabel(PillShape s);

// The five linear 135° tiles of the gradient section.
QList<GradientSpec> gradientPresets();
// The eight swatches of the colour row.
QList<SemanticColor> colorRowSwatches();
// The unset circle (none) and danger, warning, success, info.
QList<std::optional<SemanticColor>> miniPickerChoices();
// The twelve preset circles of the custom colour dialog.
QStringList customColorPresets();

// "#" and six hexadecimal digits, nothing else.
bool isValidHex(const QString& text);
// The first "#" removed, the rest read as a number, fully opaque; grey when
// it does not read.
QColor parseHexColor(const QString& text);
// An override row's text: every "#" removed, six digits made opaque, up to
// eight read as ARGB; none when it does not read.
std::optional<QColor> parseOverrideColor(const QString& text);
// Black on colours whose WCAG relative luminance is above 0.5, else white.
QColor checkColorOn(const QColor& fill);
// The colour of a semantic colour in the app theme's brightness.
QColor semanticColor(SemanticColor c, bool dark);

enum class SliderField { glow, elevation, borderRadius, opacity, borderWidth, depthDarken, completedOpacity };
struct SliderSpec {
    SliderField field;
    QString key;
    QString icon;
    double min = 0;
    double max = 1;
    int divisions = 10;
    double defaultValue = 0;
};
// The effects rows in order, then the two sliders of the dynamic rules.
const QList<SliderSpec>& sliderSpecs();
const SliderSpec* sliderSpec(const QString& key);
QString sliderLabel(SliderField f);
// What a move to `value` stores: none where the row treats it as its default.
std::optional<double> sliderStores(SliderField f, double value);
QString sliderValueText(SliderField f, double shown);
// A slider's value on its grid, with the float noise of the steps taken off.
double snapToGrid(const SliderSpec& spec, double value);

enum class ChoiceField { fontScale, fontWeight, letterSpacing };
struct Choice {
    QString label;
    std::optional<double> value;
};
struct ChoiceSpec {
    ChoiceField field;
    QString key;
    QString icon;
    QString label;
    QList<Choice> choices;
};
QList<ChoiceSpec> choiceSpecs();
// The middle segment for none, the matching one, or -1.
int choiceIndex(const ChoiceSpec& spec, std::optional<double> value);

// The quick emoji set; membership is by exact text.
const QStringList& builtInEmojis();
struct IconCategory {
    QString key;
    QStringList names;
};
// Thirteen categories, 121 icon names, in the selector's order.
const QList<IconCategory>& iconCategories();
// The category chip's text; the key itself where there is no label.
QString categoryLabel(const QString& key);

}  // namespace tag_style_sections
