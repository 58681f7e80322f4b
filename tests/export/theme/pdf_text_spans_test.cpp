#include "export/renderers/pdf_text_spans.h"

#include "../renderers/renderer_fixture.h"

#include <gtest/gtest.h>

namespace tessik::detail_pdf_text_spans_test {

QStringList texts(const QList<pdf_text_spans::Piece>& pieces) {
    QStringList out;
    for (const auto& p : pieces) out.append((p.unit ? QStringLiteral("U:") : QStringLiteral("T:")) + p.text);
    return out;
}

PdfFontSet fonts() {
    PdfFontSet f;
    auto face = [](const char* name) { return PdfFont{QString::fromLatin1(name), 400, false, {}}; };
    f.bodyRegular = face("regular");
    f.bodyBold = face("bold");
    f.bodyItalic = face("italic");
    f.bodyBoldItalic = face("bolditalic");
    f.headingRegular = face("hregular");
    f.headingBold = face("hbold");
    f.codeRegular = face("code");
    f.codeBold = face("codebold");
    return f;
}

}  // namespace tessik::detail_pdf_text_spans_test

TEST(PdfTextSpansTest, CjkUnitsKeepOpeningAndClosingMarksWithTheirNeighbours) {
    namespace d = tessik::detail_pdf_text_spans_test;
    struct Case {
        const char* text;
        QStringList want;
    };
    const Case cases[] = {
        {"你好，世界。", {"U:你", "U:好，", "U:世", "U:界。"}},
        {"（注）", {"U:（注）"}},
        {"abc中文", {"T:abc", "U:中", "U:文"}},
        {"。开始", {"T:。", "U:开", "U:始"}},
        {"中abc。", {"U:中", "T:abc。"}},
        {"中「」", {"U:中", "T:「」"}},
        {"见【图1】。", {"U:见", "U:【图", "T:1】。"}},
        {"《书》和", {"U:《书》", "U:和"}},
        {"𠀀字", {"U:𠀀", "U:字"}},  // outside the plane, one unit
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(d::texts(pdf_text_spans::cjkBreakSpans(QString::fromUtf8(c.text), {})), c.want) << c.text;
    const auto units = pdf_text_spans::cjkBreakSpans(QStringLiteral("a中"), {});
    EXPECT_FALSE(units[0].style.cjk);
    EXPECT_TRUE(units[1].style.cjk);
}

TEST(PdfTextSpansTest, SpansResolveToOneStylePerStretch) {
    namespace d = tessik::detail_pdf_text_spans_test;
    using renderer_fixture::span;
    const PdfFontSet f = d::fonts();
    const ExportTheme theme = ExportTheme::professional();
    auto pieces = [&](const QString& text, QList<ExportSpan> spans) {
        return pdf_text_spans::buildTextSpan(ExportTextRun{text, spans}, f, theme, 10).pieces;
    };
    // Bold over "ab", italic over "b".
    auto p = pieces(QStringLiteral("ab"), {span(ExportSpanType::bold, 0, 1), span(ExportSpanType::italic, 1, 1)});
    ASSERT_EQ(p.size(), 2);
    EXPECT_EQ(p[0].style.face.family, QStringLiteral("bold"));
    EXPECT_EQ(p[1].style.face.family, QStringLiteral("bolditalic"));
    EXPECT_TRUE(p[1].style.italic);
    // Code inside a superscript: 0.7 x 0.9 in the code face.
    p = pieces(QStringLiteral("x2"), {span(ExportSpanType::superscript, 1, 1), span(ExportSpanType::code, 1, 1)});
    EXPECT_DOUBLE_EQ(p[1].style.size, 10 * 0.7 * 0.9);
    EXPECT_EQ(p[1].style.face.family, QStringLiteral("code"));
    // The first background wins; the last colour wins.
    struct Order {
        QList<ExportSpan> spans;
        QColor background;
    };
    const Json yellow = Json{{"color", "ffeb3b"}};
    const Order orders[] = {
        {{span(ExportSpanType::highlight, 0, 0, yellow), span(ExportSpanType::code, 0, 0)}, QColor(0xFF, 0xEB, 0x3B)},
        {{span(ExportSpanType::code, 0, 0), span(ExportSpanType::highlight, 0, 0, yellow)}, QColor(0xF0, 0xF0, 0xF0)},
        {{span(ExportSpanType::highlight, 0, 0, Json{{"color", "#ffeb3b80"}})}, QColor(0xFF, 0xF3, 0xCD)},
        {{span(ExportSpanType::highlight, 0, 0)}, QColor(0xFF, 0xF3, 0xCD)},
    };
    for (const Order& o : orders) EXPECT_EQ(pieces(QStringLiteral("x"), o.spans)[0].style.background, o.background);
    const Json red = Json{{"color", "#ff0000"}};
    p = pieces(QStringLiteral("x"), {span(ExportSpanType::link, 0, 0, Json{{"url", "https://a.example"}}), span(ExportSpanType::textColor, 0, 0, red)});
    EXPECT_EQ(p[0].style.color, QColor(Qt::red));
    EXPECT_TRUE(p[0].style.underline);
    p = pieces(QStringLiteral("x"), {span(ExportSpanType::textColor, 0, 0, red), span(ExportSpanType::wikilink, 0, 0)});
    EXPECT_EQ(p[0].style.color, theme.colors.link);
    p = pieces(QStringLiteral("x"), {span(ExportSpanType::textColor, 0, 0, Json{{"color", "#abc"}})});
    EXPECT_FALSE(p[0].style.color);
    // Neighbouring equal spans are one stretch; invisible characters go.
    p = pieces(QStringLiteral("ab\u200Bcd\u00AD"), {span(ExportSpanType::bold, 0, 1), span(ExportSpanType::bold, 2, 5)});
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p[0].text, QStringLiteral("abcd"));
    EXPECT_TRUE(pieces(QStringLiteral("\u200B\uFEFF"), {span(ExportSpanType::bold, 0, 1)}).isEmpty());
    EXPECT_TRUE(pdf_text_spans::buildTextSpan(ExportTextRun{QStringLiteral("\u200D"), {}}, f, theme, 10).pieces.isEmpty());
    // Spans outside the text are held to it.
    p = pieces(QStringLiteral("ab"), {span(ExportSpanType::bold, -5, 99)});
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p[0].style.face.family, QStringLiteral("bold"));
}

TEST(PdfTextSpansTest, FormulasAndLinksChooseTheWay) {
    namespace d = tessik::detail_pdf_text_spans_test;
    using renderer_fixture::span;
    const PdfFontSet f = d::fonts();
    const ExportTheme theme = ExportTheme::professional();
    const ExportTextRun math{QStringLiteral("a x b"), {span(ExportSpanType::mathInline, 2, 2, Json{{"latex", " x^2 "}})}};
    EXPECT_TRUE(pdf_text_spans::needsMixedWay(math));
    const auto paragraph = pdf_text_spans::buildTextSpan(math, f, theme, 10, true).pieces;
    ASSERT_EQ(paragraph.size(), 3);
    EXPECT_EQ(paragraph[1].text, QStringLiteral("$ x^2 $"));
    EXPECT_FALSE(paragraph[1].style.lineThrough);  // placeholders are not struck
    EXPECT_TRUE(paragraph[0].style.lineThrough);
    const auto mixed = pdf_text_spans::buildRichContent(math, f, theme, 10);
    ASSERT_EQ(mixed.size(), 3);
    EXPECT_EQ(mixed[1].formula, QStringLiteral("x^2"));
    const ExportTextRun noLatex{QStringLiteral("x"), {span(ExportSpanType::mathInline, 0, 0)}};
    EXPECT_FALSE(pdf_text_spans::needsMixedWay(noLatex));
    const ExportTextRun wiki{QStringLiteral("x"), {span(ExportSpanType::link, 0, 0)}};
    EXPECT_FALSE(pdf_text_spans::needsMixedWay(wiki));
    const ExportTextRun link{QStringLiteral("see 中文 here"), {span(ExportSpanType::link, 4, 5, Json{{"url", "https://a.example"}})}};
    const auto linked = pdf_text_spans::buildRichContent(link, f, theme, 10);
    QStringList urls;
    for (const auto& p : linked) urls.append(p.text + u'=' + p.linkUrl);
    EXPECT_EQ(urls, (QStringList{"see =", "中=https://a.example", "文=https://a.example", " here="}));
}
