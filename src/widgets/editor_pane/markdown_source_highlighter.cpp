#include "widgets/editor_pane/markdown_source_highlighter.h"

MarkdownSourceHighlighter::MarkdownSourceHighlighter(QTextDocument* document, const QColor& base)
    : QSyntaxHighlighter(document), palette_(base) {}

void MarkdownSourceHighlighter::setBaseColor(const QColor& base) {
    if (palette_.base == base) return;
    palette_ = mdsource::MdPalette(base);
    rehighlight();
}

QTextCharFormat MarkdownSourceHighlighter::formatFor(const mdsource::MdTextStyle& s) {
    QTextCharFormat f;
    f.setForeground(s.color);
    if (s.background) f.setBackground(*s.background);
    if (s.weight > 0) f.setFontWeight(s.weight);
    if (s.italic) f.setFontItalic(true);
    if (s.monospace) {
        f.setFontFamilies({QStringLiteral("monospace")});
        f.setFontFixedPitch(true);
    }
    if (s.underline) {
        f.setFontUnderline(true);
        if (s.underlineColor) f.setUnderlineColor(*s.underlineColor);
    }
    if (s.strike) f.setFontStrikeOut(true);
    if (s.letterSpacing != 0) {
        f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        f.setFontLetterSpacing(s.letterSpacing);
    }
    return f;
}

void MarkdownSourceHighlighter::highlightBlock(const QString& text) {
    bool after = false;
    const QList<mdsource::RangeStyle> ranges = mdsource::styleLine(text, previousBlockState() == 1, palette_, &after);
    for (const mdsource::RangeStyle& r : ranges) setFormat(r.start, r.end - r.start, formatFor(r.style));
    setCurrentBlockState(after ? 1 : 0);
}
