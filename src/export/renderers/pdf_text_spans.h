#pragma once
// Running text of the vector PDF: the spans over each character resolved to
// one style, stretches of equal style, invisible characters removed, and CJK
// text cut into units so that a line breaks between ideographs while opening
// marks stay with what follows and closing marks with what precedes.
#include "export/layout/pdf_layout.h"
#include "export/models/export_document.h"
#include "export/models/export_theme.h"
#include "export/typography/pdf_font_set.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <functional>
#include <optional>

namespace pdf_text_spans {

struct SpanStyle {
    PdfFont face;
    double size = 11;
    std::optional<QColor> color;
    bool underline = false;
    bool lineThrough = false;
    std::optional<QColor> background;
    bool italic = false;
    bool cjk = false;  // word spacing 0: sits flush to its neighbours
    bool operator==(const SpanStyle&) const = default;
};

struct Piece {
    QString text;
    SpanStyle style;
    bool unit = false;   // a CJK unit
    QString linkUrl;     // mixed way: a clickable link
    bool codeBox = false;  // mixed way: inline code in a grey box
    std::optional<QString> formula;  // mixed way: the trimmed TeX of an inline formula
    bool operator==(const Piece&) const = default;
};

QString sanitize(const QString& text);
// "#RRGGBB" only.
std::optional<QColor> parseColor(const QString& text);
bool isCjk(char32_t c);
bool isOpeningMark(char32_t c);
bool isClosingMark(char32_t c);

QList<Piece> cjkBreakSpans(const QString& text, const SpanStyle& style);
bool sameSpanSet(const QList<const ExportSpan*>& a, const QList<const ExportSpan*>& b);
SpanStyle mergedStyle(const QList<const ExportSpan*>& spans, const PdfFontSet& fonts, const ExportTheme& theme, bool lineThrough,
                      double size);

struct ParagraphText {
    QList<Piece> pieces;
    std::optional<double> lineSpacing;
};
ParagraphText buildTextSpan(const ExportTextRun& run, const PdfFontSet& fonts, const ExportTheme& theme, double size,
                            bool strikethrough = false);
ParagraphText buildBoldTextSpan(const ExportTextRun& run, const PdfFontSet& fonts, const ExportTheme& theme, double size);
// The mixed way: links clickable, inline code boxed, formulas as pictures.
QList<Piece> buildRichContent(const ExportTextRun& run, const PdfFontSet& fonts, const ExportTheme& theme, double size,
                              bool strikethrough = false);

bool hasLinks(const ExportTextRun& run);
bool hasHighlight(const ExportTextRun& run);
bool hasInlineMath(const ExportTextRun& run);
bool needsMixedWay(const ExportTextRun& run);

// Inline formulas drawn as vector paths: the size of one at a height, and
// what draws it; none when no drawing exists for the TeX.
struct InlineFormula {
    QSizeF size;
    std::function<void(QPainter&, const QRectF&)> draw;
};
using FormulaLookup = std::function<std::optional<InlineFormula>(const QString& tex, double height)>;

pdf_layout::RichText toRichText(const QList<Piece>& pieces, const PdfFontSet& fonts, const FormulaLookup& formulas = {},
                                std::optional<double> lineSpacing = std::nullopt, std::optional<double> firstLineIndent = std::nullopt);

}  // namespace pdf_text_spans
