#include "codec_fixtures.h"

#include "core/doc_codec/inline_markdown_encoder.h"
#include "core/doc_codec/inline_styling.h"

#include <gtest/gtest.h>

namespace inline_markdown_encoder_test {

using namespace codec_fixtures;
using doc_codec::encodeAttributedTextToInlineMarkdown;

AttributedText withPlaceholder(const QString& text, int at, const QString& latex) {
    AttributedText t(text);
    t.insertPlaceholder(at, std::make_shared<InlineMathPlaceholder>(latex));
    return t;
}

TEST(InlineMarkdownEncoder, Encodings) {
    auto link = [](const QString& url) { return std::make_shared<LinkAttribution>(url); };
    auto wiki = [](const QString& t) { return std::make_shared<WikiLinkAttribution>(t); };
    struct Case {
        const char* name;
        AttributedText text;
        const char* expected;
    };
    const Case cases[] = {
        {"bold", at(QStringLiteral("a"), {{nm(attr::kBold), 0, 0}}), "**a**"},
        {"bold outside italic", at(QStringLiteral("a"), {{nm(attr::kBold), 0, 0}, {nm(attr::kItalics), 0, 0}}), "***a***"},
        {"crossing spans cross", at(QStringLiteral("abc"), {{nm(attr::kBold), 0, 1}, {nm(attr::kItalics), 1, 2}}), "**a*b**c*"},
        {"every marker", at(QStringLiteral("uspbc"), {{nm(attr::kUnderline), 0, 0}, {nm(attr::kStrikethrough), 1, 1}, {nm(attr::kSuperscript), 2, 2},
                                                      {nm(attr::kSubscript), 3, 3}, {nm(attr::kCode), 4, 4}}),
         "<u>u</u>~~s~~<sup>p</sup><sub>b</sub>`c`"},
        {"a link spelled out is written once", at(QStringLiteral("[here](u)"), {{link(QStringLiteral("u/")), 1, 4}}), "[here](u)"},
        {"a link on plain text", at(QStringLiteral("here"), {{link(QStringLiteral("u")), 0, 3}}), "[here](u)"},
        {"wiki label equal to target", at(QStringLiteral("Note"), {{wiki(QStringLiteral("Note")), 0, 3}}), "[[Note]]"},
        {"wiki with another label", at(QStringLiteral("alias"), {{wiki(QStringLiteral("Note")), 0, 4}}), "[[Note|alias]]"},
        {"wiki spelled out", at(QStringLiteral("[[Note|alias]]"), {{wiki(QStringLiteral(" Note ")), 7, 11}}), "[[Note|alias]]"},
        {"formula placeholder", withPlaceholder(QStringLiteral("x  y"), 2, QStringLiteral("a^2")), "x $a^2$ y"},
        {"formula mark on U+FFFC", at(QStringLiteral("x\uFFFC"), {{std::make_shared<QvMathInlineAttribution>(QStringLiteral("b")), 1, 1}, {nm(attr::kBold), 0, 0}}), "**x**$b$"},
        {"lone U+FFFC dropped", at(QStringLiteral("a\uFFFCb"), {{nm(attr::kBold), 0, 0}}), "**a**b"},
        {"font size near 1 writes nothing", at(QStringLiteral("ab"), {{std::make_shared<QvFontSizeAttribution>(1.005), 0, 1}}), "ab"},
        {"font size", at(QStringLiteral("ab"), {{std::make_shared<QvFontSizeAttribution>(1.5), 0, 0}}), "<span style=\"font-size:1.5em\">a</span>b"},
        {"whole font size", at(QStringLiteral("a"), {{std::make_shared<QvFontSizeAttribution>(2.0), 0, 0}}), "<span style=\"font-size:2.0em\">a</span>"},
        {"colours", at(QStringLiteral("ab"), {{std::make_shared<QvHighlightAttribution>(QStringLiteral("FFEB3B")), 0, 0},
                                               {std::make_shared<QvTextColorAttribution>(QStringLiteral("F44336")), 1, 1}}),
         "<mark style=\"background:#FFEB3B\">a</mark><span style=\"color:#F44336\">b</span>"},
        {"only markers and U+200B", AttributedText(QStringLiteral("\u2061\u200B\u2062")), ""},
        {"U+2066 pairs are formulas", AttributedText(QStringLiteral("\u2066x+1\u2066=y")), "$x+1$=y"},
        {"read back from inline Markdown", doc_codec::toDisplayWithStyling(QStringLiteral("**b** *i* `c` ~~s~~ $x$ [[N|l]] [t](u)")),
         "**b** *i* `c` ~~s~~ $x$ [[N|l]] [t](u)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encodeAttributedTextToInlineMarkdown(c.text).toStdString(), std::string(c.expected)) << c.name;
    }
}

TEST(InlineMarkdownEncoder, LinePrefixes) {
    struct Case {
        const char* line;
        const char* expected;
    };
    const Case cases[] = {
        {"\u2611 done", "- [x] done"},
        {"  \u2610 open", "  - [ ] open"},
        {"  \u2022 item", "  - item"},
        {"\u25E6 sub", "- sub"},
        {"3) x", "3. x"},
        {"\uFF03\uFF03 Title", "## Title"},
        {"  \uFF03 Indented", "  # Indented"},
        {"> quoted", "quoted"},
        {">> \u2061deep\u2061", "**deep**"},
        {"\u2015\u2015\u2015\u2015\u2015\u2015\u2015\u2015\u2015\u2015", "---"},
        {"\u2015\u2015\u2015\u2015\u2015\u2015", "\u2015\u2015\u2015\u2015\u2015\u2015"},
        {"```js", "```js"},
        {"a\u2062b\u2062 \uE000\uE000 \u2065u\u2065", "a*b* <sup></sup> <u>u</u>"},
        {"3) a\nb", "3) a\nb"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(doc_codec::toMarkdownLine(QString::fromUtf8(c.line)).toStdString(), std::string(c.expected)) << c.line;
    }
}

TEST(InlineMarkdownEncoder, Cells) {
    EXPECT_EQ(doc_codec::escCell(QStringLiteral("a|b")), QStringLiteral("a\\|b"));
    EXPECT_EQ(doc_codec::escCell(QStringLiteral("a\\|b")), QStringLiteral("a\\|b"));
    EXPECT_EQ(doc_codec::escCell(QStringLiteral("one\r\ntwo\rthree\nfour")), QStringLiteral("one two three four"));
}

}  // namespace inline_markdown_encoder_test
