#include "export/layout/pdf_layout.h"
#include "export/renderers/pdf_text_spans.h"
#include "export/typography/typography_service.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessik::detail_pdf_layout_test {

using namespace pdf_layout;

std::shared_ptr<TextNode> paragraph(const QString& text, Qt::Alignment align = Qt::AlignLeft) {
    const PdfFontSet fonts = TypographyService::instance().loadFontsForTheme(ExportTheme::professional());
    pdf_text_spans::SpanStyle style;
    style.face = fonts.bodyRegular;
    style.size = 11;
    RichText rt = pdf_text_spans::toRichText(pdf_text_spans::cjkBreakSpans(text, style), fonts);
    rt.align = align;
    return std::make_shared<TextNode>(rt);
}

}  // namespace tessik::detail_pdf_layout_test

TEST(PdfLayoutTest, LinesNeverEndOnAnOpeningMarkNorStartOnAClosingOne) {
    namespace d = tessik::detail_pdf_layout_test;
    const QString text = QStringLiteral("排版（括号）与「引号」，句号。逗号，顿号、问号？感叹号！书名《书》和【注】以及中文English混排。");
    for (double width = 40; width < 320; width += 7) {
        auto node = d::paragraph(text.repeated(2));
        node->layout(width);
        const QStringList lines = node->lineTexts();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.join(QString()), text.repeated(2)) << "text lost or reordered at width " << width;
        for (int i = 0; i < lines.size(); ++i) {
            const QString line = lines[i].trimmed();
            for (QChar open : QStringLiteral("（「『【《〔｛")) EXPECT_FALSE(line.endsWith(open)) << width << " " << line.toStdString();
            if (i > 0)
                for (QChar close : QStringLiteral("。，、；：！？）」』】》〕｝．…％"))
                    EXPECT_FALSE(line.startsWith(close)) << width << " " << line.toStdString();
            EXPECT_LE(node->lines()[i].width, width + 0.01) << width << " " << line.toStdString();
        }
    }
}

TEST(PdfLayoutTest, TextIsMeasuredInPointsOfItsSize) {
    namespace d = tessik::detail_pdf_layout_test;
    // Eleven ideographs of 11 pt are 121 pt wide, whatever the screen's resolution.
    auto node = d::paragraph(QStringLiteral("中文中文中文中文中文中"));
    node->layout(1000);
    ASSERT_EQ(node->lines().size(), 1);
    EXPECT_NEAR(node->lines()[0].width, 121, 0.5);
}

TEST(PdfLayoutTest, LongWordsBreakBetweenCharactersAndJustifiedLinesFillTheWidth) {
    namespace d = tessik::detail_pdf_layout_test;
    auto word = d::paragraph(QStringLiteral("Supercalifragilisticexpialidocious"));
    word->layout(60);
    EXPECT_GT(word->lines().size(), 2);
    for (const auto& line : word->lines()) EXPECT_LE(line.width, 60.01);
    EXPECT_EQ(word->lineTexts().join(QString()), QStringLiteral("Supercalifragilisticexpialidocious"));

    auto justified = d::paragraph(QStringLiteral("The abstract is set justified so that every line but the last one reaches the right edge."),
                                  Qt::AlignJustify);
    justified->layout(150);
    ASSERT_GT(justified->lines().size(), 2);
    for (int i = 0; i + 1 < justified->lines().size(); ++i) EXPECT_NEAR(justified->lines()[i].width, 150, 0.01) << i;
    EXPECT_LT(justified->lines().last().width, 150);
}

TEST(PdfLayoutTest, TextAndGroupsContinueOnTheNextPageWhereOthersMoveWhole) {
    namespace d = tessik::detail_pdf_layout_test;
    using namespace pdf_layout;
    auto text = d::paragraph(QStringLiteral("Line after line of text. ").repeated(40));
    text->layout(100);
    const double h = text->lines()[0].height;
    auto [first, rest] = text->split(h * 3.5);
    ASSERT_TRUE(first && rest);
    const auto* a = static_cast<TextNode*>(first.get());
    const auto* b = static_cast<TextNode*>(rest.get());
    EXPECT_EQ(a->lines().size(), 3);
    EXPECT_EQ(a->lines().size() + b->lines().size(), text->lines().size());
    EXPECT_EQ(a->lineTexts() + b->lineTexts(), text->lineTexts());
    EXPECT_DOUBLE_EQ(b->lines()[0].top, 0);

    // A heading group parts only between its members.
    auto heading = d::paragraph(QStringLiteral("Heading"));
    auto body = d::paragraph(QStringLiteral("Body text that must not be split. ").repeated(6));
    VGroupNode group({heading, body}, Qt::AlignLeft, false);
    group.layout(100);
    auto [top, below] = group.split(heading->height() + body->height() / 2);
    ASSERT_TRUE(top && below);
    EXPECT_DOUBLE_EQ(top->height(), heading->height());
    EXPECT_DOUBLE_EQ(below->height(), body->height());
    // A shape moves whole.
    ShapeNode shape(ShapeKind::filledSquare, 20);
    shape.layout(100);
    auto [s1, s2] = shape.split(10);
    EXPECT_FALSE(s1 || s2);

    // Through pages: 60 paragraphs on small pages, each page's text inside its content.
    FlowSection section;
    section.page.pageSize = QSizeF(300, 400);
    section.page.margins = QMarginsF(30, 30, 30, 30);
    double total = 0;
    for (int i = 0; i < 60; ++i) {
        auto p = d::paragraph(QStringLiteral("Paragraph %1 with a few words in it, and a few more.").arg(i));
        p->layout(240);
        total += p->height();
        section.items.append(p);
    }
    const LayoutResult result = renderDocument({section}, {QStringLiteral("T"), {}, QStringLiteral("C")});
    // Pages are filled: no more than one page beyond what the text needs.
    const int needed = int(std::ceil(total / 340));
    EXPECT_GE(result.pageCount, needed);
    EXPECT_LE(result.pageCount, needed + 1);
    EXPECT_GT(needed, 3);
    EXPECT_TRUE(result.pdf.startsWith("%PDF"));
}
