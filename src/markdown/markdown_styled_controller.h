#pragma once
// The styling of the Markdown source field. Styling never hides, replaces or
// moves characters: it gives ranges of the text a colour, weight, slant,
// monospace face, underline, strike or spacing. Offsets are UTF-16 units.
// The whole-text pass is the reference; the per-line pass gives the same
// styles (no pattern crosses a line end, and a line needs only to know
// whether it stands inside a fence), so an editor can restyle one line per
// keystroke.
#include "core/doc_codec/ecma_regex.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <optional>

namespace mdsource {

// One style, as a change of the field's base style: unset members keep the
// base's value.
struct MdTextStyle {
    QColor color;  // always set (the palette resolves every colour)
    std::optional<QColor> background;
    int weight = 0;  // CSS weight; 0 keeps the base weight
    bool italic = false;
    bool monospace = false;
    bool underline = false;
    std::optional<QColor> underlineColor;
    bool strike = false;
    double letterSpacing = 0;
    double lineHeight = 0;  // 0 keeps the base line height
    bool operator==(const MdTextStyle&) const = default;
};

struct RangeStyle {
    int start = 0;
    int end = 0;  // after the range
    MdTextStyle style;
};

struct FenceBlock {
    int start = 0;
    int end = 0;
    std::optional<QString> lang;
};

// The colours of one request, from the base colour of the field.
struct MdPalette {
    explicit MdPalette(const QColor& base);
    QColor base;
    bool lightPage = true;
    QColor strong;
    QColor muted;
    MdTextStyle plain() const;
    MdTextStyle with(const QColor& color) const;
    MdTextStyle inlineCode() const;
    MdTextStyle fence() const;
    MdTextStyle table() const;
    MdTextStyle link() const;
    QColor pick(const char* light, const char* dark) const;
};

// A colour with its alpha replaced (not multiplied).
QColor withAlpha(const QColor& c, double alpha);
// x of the way from a to b, each channel (alpha included) linearly.
QColor lerpColor(const QColor& a, const QColor& b, double x);
// W3C relative luminance of the sRGB colour.
double relativeLuminance(const QColor& c);

// The language word of a fence line, when it is one: outer optional empty
// for no fence line, inner empty for a fence without a word.
std::optional<std::optional<QString>> parseFenceLine(const QString& line);
bool isHrLine(const QString& line);
// Spaces then ">": the prefix length, or 0.
int quotePrefixLen(const QString& line);

// Every range of the text in the order of the reference algorithm, before
// sorting; `fences` receives the recorded code blocks.
QList<RangeStyle> styleRanges(const QString& text, const QColor& base, QList<FenceBlock>* fences = nullptr);

// One line's ranges (offsets into the line) given whether a fence is open
// before it; `insideAfter` says whether one is open after it.
QList<RangeStyle> styleLine(const QString& line, bool insideBefore, const MdPalette& palette, bool* insideAfter);

struct StyledPiece {
    QString text;
    MdTextStyle style;
    bool operator==(const StyledPiece&) const = default;
};

// The field's value: text, selection and composing range.
struct MdTextValue {
    QString text;
    int base = 0;
    int extent = 0;
    int composeStart = -1;
    int composeEnd = -1;

    int start() const { return std::min(base, extent); }
    int end() const { return std::max(base, extent); }
    bool isValid() const { return base >= 0 && extent >= 0; }
    bool isCollapsed() const { return base == extent; }
    bool composingValid() const { return composeStart >= 0 && composeEnd >= 0 && composeStart != composeEnd; }
    bool operator==(const MdTextValue&) const = default;
};

// The controller of the source field: its value and the styled pieces the
// field lays out; it keeps no styling between requests.
class MarkdownStyledController {
public:
    const MdTextValue& value() const { return value_; }
    void setValue(const MdTextValue& value) { value_ = value; }
    const QString& text() const { return value_.text; }

    // Pieces that concatenate to the text; unstyled stretches carry the
    // palette's plain style, the composing range underlined when asked.
    QList<StyledPiece> buildPieces(const QColor& baseColor, bool withComposing) const;

private:
    MdTextValue value_;
};

// The patterns of the styling by name, for comparing with an ECMAScript engine.
const QList<doc_codec::NamedPattern>& sourceStylePatterns();

}  // namespace mdsource
