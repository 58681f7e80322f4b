#include "export/layout/pdf_layout.h"
#include "export/renderers/pdf_text_spans.h"
#include "export/typography/typography_service.h"
#include "support/program_output.h"

#include <QtCore/QTemporaryFile>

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
    // Header, footer and foreground are built per page, knowing the page count.
    QStringList built;
    section.header = [&built](const PageContext& p) -> NodePtr {
        built.append(QStringLiteral("h%1/%2").arg(p.pageNumber).arg(p.totalPages));
        return std::make_shared<SpacerNode>(10);
    };
    section.foreground = [&built](const PageContext& p) -> NodePtr {
        built.append(QStringLiteral("f%1").arg(p.pageNumber));
        return std::make_shared<RuleNode>(1, Qt::red);
    };
    const LayoutResult result = renderDocument({section}, {QStringLiteral("T"), {}, QStringLiteral("C")});
    QStringList painted;
    for (const QString& b : built)
        if (!b.contains(QStringLiteral("/999"))) painted.append(b);  // measuring calls before the count is known
    QStringList want;
    for (int i = 1; i <= result.pageCount; ++i) want << QStringLiteral("h%1/%2").arg(i).arg(result.pageCount) << QStringLiteral("f%1").arg(i);
    EXPECT_EQ(painted, want);
    // Pages are filled: no more than one page beyond what the text needs.
    const int needed = int(std::ceil(total / 330));
    EXPECT_GE(result.pageCount, needed);
    EXPECT_LE(result.pageCount, needed + 1);
    EXPECT_GT(needed, 3);
    EXPECT_TRUE(result.pdf.startsWith("%PDF"));
}

TEST(PdfLayoutTest, ATableRepeatsItsHeaderRowOnEveryPageItContinuesOn) {
    namespace d = tessik::detail_pdf_layout_test;
    using namespace pdf_layout;
    QList<QList<NodePtr>> rows{{d::paragraph(QStringLiteral("Name")), d::paragraph(QStringLiteral("Value")), d::paragraph(QStringLiteral("Id"))}};
    for (int i = 0; i < 80; ++i)
        rows.append({d::paragraph(QStringLiteral("Row %1").arg(i)), d::paragraph(QStringLiteral("A value of row %1 that wraps in its column").arg(i)),
                     d::paragraph(QStringLiteral("%1").arg(i))});
    TableNode::Style style;
    style.headerFill = QColor(0xF5, 0xF5, 0xF5);
    auto table = std::make_shared<TableNode>(rows, QList<TableNode::Column>{{TableNode::Column::proportional, 1}, {TableNode::Column::proportional, 2},
                                                                             {TableNode::Column::fixed, 40}},
                                             1, style);
    table->layout(300);
    ASSERT_EQ(table->columnWidths().size(), 3);
    EXPECT_DOUBLE_EQ(table->columnWidths()[2], 40);
    EXPECT_NEAR(table->columnWidths()[1], 2 * table->columnWidths()[0], 1e-9);
    EXPECT_NEAR(table->columnWidths()[0] + table->columnWidths()[1] + 40, 300, 1e-9);

    auto [first, rest] = table->split(200);
    ASSERT_TRUE(first && rest);
    const auto* a = static_cast<TableNode*>(first.get());
    const auto* b = static_cast<TableNode*>(rest.get());
    EXPECT_LE(a->height(), 200);
    EXPECT_EQ(a->rowCount() + b->rowCount(), table->rowCount() + 1);  // the header twice

    auto content = std::make_shared<TableNode>(QList<QList<NodePtr>>{{d::paragraph(QStringLiteral("Short"))},
                                                                     {d::paragraph(QStringLiteral("A longer cell text"))}},
                                               QList<TableNode::Column>{{TableNode::Column::content, 0}}, 0, style);
    content->layout(500);
    EXPECT_GT(content->columnWidths()[0], 60);
    EXPECT_LT(content->columnWidths()[0], 200);

    FlowSection section;
    section.page.pageSize = QSizeF(400, 400);
    section.page.margins = QMarginsF(30, 30, 30, 30);
    section.items = {table};
    const LayoutResult result = renderDocument({section}, {QStringLiteral("T"), {}, QStringLiteral("C")});
    ASSERT_GT(result.pageCount, 2);
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(result.pdf);
    file.flush();
    for (int page = 1; page <= result.pageCount; ++page) {
        const QString text = programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                                        QString::number(page), file.fileName(), QStringLiteral("-")});
        EXPECT_TRUE(text.trimmed().startsWith(QStringLiteral("Name"))) << "page " << page << ": " << text.left(40).toStdString();
    }
}
