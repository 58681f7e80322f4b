#include "export/renderers/pdf_semantic_renderer.h"

#include "../renderers/renderer_fixture.h"

#include <gtest/gtest.h>

TEST(PdfBlocksTest, DropCapGoesToTheFirstParagraphOfTwoUnitsNotAfterAHeading) {
    using renderer_fixture::block;
    using renderer_fixture::para;
    struct Case {
        QList<ExportBlock> blocks;
        int want;
    };
    const ExportBlock heading = block(ExportBlockType::heading, QStringLiteral("H"), {}, Json{{"level", 1}});
    const Case cases[] = {
        {{para(QStringLiteral("X")), para(QStringLiteral("Two"))}, 1},
        {{heading, para(QStringLiteral("After the heading")), para(QStringLiteral("Capped"))}, 2},
        {{heading, heading, para(QStringLiteral("Capped"))}, 2},  // two headings: the second is grouped, not what follows
        {{block(ExportBlockType::blockquote, QStringLiteral("quote")), para(QStringLiteral("Yes"))}, 1},
        {{para(QStringLiteral("A"))}, -1},
    };
    for (const Case& c : cases) {
        ExportDocument doc = renderer_fixture::document(c.blocks);
        doc.metadata.dropCap = true;
        EXPECT_EQ(PdfSemanticRenderer::dropCapBlock(doc), c.want);
        doc.metadata.dropCap = false;
        EXPECT_EQ(PdfSemanticRenderer::dropCapBlock(doc), -1);
    }
}

TEST(PdfBlocksTest, DropCapRestMovesSpansOneToTheLeft) {
    using renderer_fixture::span;
    // Bold over the first letter alone: nothing of the rest is bold.
    const ExportTextRun letterOnly = PdfSemanticRenderer::dropCapRest({QStringLiteral("Hello"), {span(ExportSpanType::bold, 0, 0)}});
    EXPECT_EQ(letterOnly.text, QStringLiteral("ello"));
    EXPECT_TRUE(letterOnly.spans.isEmpty());
    // Bold over the first three letters: the next two of the rest.
    const ExportTextRun three = PdfSemanticRenderer::dropCapRest({QStringLiteral("Hello"), {span(ExportSpanType::bold, 0, 2)}});
    ASSERT_EQ(three.spans.size(), 1);
    EXPECT_EQ(three.spans[0].start, 0);
    EXPECT_EQ(three.spans[0].end, 1);
    const ExportTextRun past = PdfSemanticRenderer::dropCapRest({QStringLiteral("Hey"), {span(ExportSpanType::italic, 2, 40)}});
    ASSERT_EQ(past.spans.size(), 1);
    EXPECT_EQ(past.spans[0].end, 1);  // held to the rest
}

TEST(PdfBlocksTest, ListMarkersAndHeadingLevels) {
    using pdf_layout::ShapeKind;
    const ShapeKind want[] = {ShapeKind::filledCircle, ShapeKind::hollowCircle, ShapeKind::filledSquare, ShapeKind::filledTriangle,
                              ShapeKind::hollowTriangle, ShapeKind::filledCircle};
    for (int level = 0; level < 6; ++level) EXPECT_EQ(PdfSemanticRenderer::bulletShape(level), want[level]) << level;
    EXPECT_EQ(PdfSemanticRenderer::bulletShape(-1), ShapeKind::hollowTriangle);
    EXPECT_NEAR(PdfSemanticRenderer::bulletSize(ExportTheme::professional(), 11), 3.35, 0.01);
    EXPECT_DOUBLE_EQ(PdfSemanticRenderer::bulletSize(ExportTheme::professional(), 40), 8);
    EXPECT_DOUBLE_EQ(PdfSemanticRenderer::bulletSize(ExportTheme::professional(), 5), 3);
    EXPECT_EQ(PdfSemanticRenderer::numberMarker(renderer_fixture::item(QStringLiteral("x"), 0)), QStringLiteral("1."));
    EXPECT_EQ(PdfSemanticRenderer::numberMarker(renderer_fixture::item(QStringLiteral("x"), 0, 12)), QStringLiteral("12."));
    EXPECT_EQ(PdfSemanticRenderer::headingLevelOf(renderer_fixture::block(ExportBlockType::heading)), 1);
    EXPECT_EQ(PdfSemanticRenderer::headingLevelOf(renderer_fixture::block(ExportBlockType::heading, {}, {}, Json{{"level", "x"}})), 1);
    EXPECT_EQ(PdfSemanticRenderer::dateText(QDateTime(QDate(2024, 3, 5), QTime(1, 2))), QStringLiteral("2024.03.05"));
}
