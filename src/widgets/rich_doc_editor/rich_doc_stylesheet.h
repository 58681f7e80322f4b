#pragma once
// The rich editor's stylesheet: block styles from an ordered list of rules
// and the inline styler that turns a run's attributions into a text style.
//
// Styles are partial: a field no rule set is inherited. Rules merge unlike
// the framework's "later wins": text styles field by field and paddings side
// by side (later values win), every other key keeps the first value set.
#include "core/doc_editor/document.h"
#include "widgets/rich_doc_editor/framework/stylesheet.h"

#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtGui/QColor>

#include <functional>
#include <limits>
#include <optional>

struct RichTextStyle {
    std::optional<QColor> color{};
    std::optional<double> fontSize{};
    std::optional<double> lineHeight{};  // multiple of the font size
    std::optional<int> weight{};         // 100..900
    std::optional<bool> italic{};
    std::optional<double> letterSpacing{};
    std::optional<double> wordSpacing{};
    // Set with an empty text: no family of its own, the fallback applies.
    std::optional<QString> family{};
    QStringList familyFallback{};
    std::optional<QMap<QString, int>> features{};
    std::optional<bool> underline{};
    std::optional<bool> lineThrough{};
    std::optional<QColor> decorationColor{};
    std::optional<Qt::PenStyle> decorationStyle{};
    std::optional<double> decorationThickness{};
    std::optional<QColor> background{};
    // Takes no room and is not drawn (markers, wiki brackets).
    bool collapsed = false;

    // Fields `later` sets win.
    void mergeFrom(const RichTextStyle& later);
    bool operator==(const RichTextStyle&) const = default;
};

struct RichPadding {
    std::optional<double> left, right, top, bottom;
    void mergeFrom(const RichPadding& later);
    QMarginsF resolved() const { return QMarginsF(left.value_or(0), top.value_or(0), right.value_or(0), bottom.value_or(0)); }
};

struct RichBlockStyle {
    static constexpr double kUnbounded = std::numeric_limits<double>::infinity();
    std::optional<double> maxWidth;  // absent: unbounded
    RichPadding padding;
    std::optional<RichTextStyle> textStyle;
    std::optional<Qt::Alignment> textAlign;
    std::optional<QColor> backgroundColor;
    std::optional<double> borderRadius;

    // The merge of one more matching rule.
    void mergeRule(const RichBlockStyle& rule);
    double resolvedMaxWidth() const { return maxWidth.value_or(kUnbounded); }
};

// What the stylesheet is built from. `lined`, the titles and the link colour
// are read when rules and styler run, so they change without a rebuild.
struct RichDocStyleInputs {
    double runtimeFontSize = 16;
    QString fontFamily;
    double lineHeight = 1.6;
    bool ligature = true;
    QString fontColorHex;
    QString paperColorHex;
    QString textAlign;
    std::function<bool()> lined;
    std::function<bool(const QString& lowerTitle)> titleExists;
    std::function<QColor()> linkColor;

    // The seven values a built stylesheet depends on.
    bool sameKey(const RichDocStyleInputs& o) const {
        return runtimeFontSize == o.runtimeFontSize && fontFamily == o.fontFamily && lineHeight == o.lineHeight &&
               ligature == o.ligature && fontColorHex == o.fontColorHex && paperColorHex == o.paperColorHex &&
               textAlign == o.textAlign;
    }
};

// "#RRGGBB", "RRGGBB" (blanks trimmed) or eight digits with alpha; opaque
// black for anything that is not hexadecimal.
QColor parseHexColor(const QString& text);
// Every "#" removed; six digits get full alpha; empty or malformed: white.
QColor colorFromHex(const QString& text);
// The same with a fallback for empty or unreadable text; another length reads
// as opaque white.
QColor colorFromHex(const QString& text, const QColor& fallback);
// Black ink on light paper, white on dark; without paper the font colour.
QColor inkColorFor(const QString& paperHex, const QString& fontColorHex);
// The configured font colour while it reads on the paper; on a paper too close
// to it (dark text kept after the paper turned dark) the paper's own ink.
QString readableFontColorHex(const QString& paperHex, const QString& fontColorHex);

class RichDocStylesheet {
public:
    explicit RichDocStylesheet(RichDocStyleInputs inputs);

    const RichDocStyleInputs& inputs() const { return in_; }
    const RichTextStyle& baseStyle() const { return base_; }
    double baseSize() const { return s_; }
    double lineUnit() const { return r_; }
    QColor ink() const { return ink_; }
    Qt::Alignment baseTextAlign() const;

    RichBlockStyle blockStyle(const docedit::Document& doc, int index) const;
    // Heading level of a paragraph for the heading rule: its metadata 1..6,
    // else a prefix of full-width number signs and a space.
    static std::optional<int> headingLevelOf(const docedit::DocumentNode& node);
    RichTextStyle styleRun(const docedit::AttributionList& attributions, const RichTextStyle& blockText) const;
    RichTextStyle headingStyle(int level) const;
    // Heading sizes inside list items and tasks.
    double headingSizeForLevel(int level) const;

    // The framework's form: one rule that applies blockStyle, and the styler.
    docedit::Stylesheet toFramework(std::function<RichTextStyle(const docedit::AttributionList&, RichTextStyle)>
                                        outerStyler = {}) const;

    static QTextCharFormat toCharFormat(const RichTextStyle& style);
    static RichTextStyle fromCharFormat(const QTextCharFormat& format);
    static docedit::BlockStyle toBlockStyle(const RichBlockStyle& style);

private:
    bool lined() const { return in_.lined && in_.lined(); }
    RichTextStyle monospace() const;

    RichDocStyleInputs in_;
    RichTextStyle base_;
    double s_ = 16;
    double l_ = 1.6;
    double r_ = 25.6;
    QColor ink_;
};
