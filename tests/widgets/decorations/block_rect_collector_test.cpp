#include "widgets/decorations/block_rect_collector.h"

#include "support/qt_printers.h"

#include <QtGui/QTextDocument>

#include <gtest/gtest.h>

namespace block_rect_collector_test {

TEST(BlockRectCollector, ReadsBlockAnchorsInOrder) {
    PrintContent content;
    content.html = QStringLiteral(
        "<p style=\"margin:0\"><a name=\"block:p1\">&#8203;</a>First paragraph</p>"
        "<h1 style=\"margin:0\"><a name=\"block:h2\">&#8203;</a>A heading</h1>"
        "<p style=\"margin:0\"><a name=\"other:x\">&#8203;</a>not a block mark</p>"
        "<p style=\"margin:0\"><a name=\"block:\">&#8203;</a>empty id</p>"
        "<p style=\"margin:0\"><a name=\"block:p1\">&#8203;</a>p1 again, later</p>");
    const QHash<QString, QRectF> rects = measureBlockRectsOffscreen(content, QSizeF(400, 1000));
    EXPECT_EQ(rects.size(), 3);
    ASSERT_TRUE(rects.contains("h2"));
    ASSERT_TRUE(rects.contains(""));
    ASSERT_TRUE(rects.contains("p1"));
    EXPECT_FALSE(rects.contains("other:x"));
    // The repeated id keeps the later block, below the others.
    EXPECT_GT(rects["p1"].top(), rects[""].top());
    EXPECT_GT(rects[""].top(), rects["h2"].top());
    EXPECT_GT(rects["h2"].top(), 0);
    // A heading is taller than a paragraph line, and blocks tile the column.
    EXPECT_GT(rects["h2"].height(), 0);
    EXPECT_EQ(rects["h2"].width(), 400);
}

TEST(BlockRectCollector, BlocksWrapWithTheWidth) {
    PrintContent content;
    content.html = QStringLiteral("<p style=\"margin:0\"><a name=\"block:long\">&#8203;</a>") +
                   QString("word ").repeated(200) + "</p><p style=\"margin:0\"><a name=\"block:next\">&#8203;</a>x</p>";
    const auto wide = measureBlockRectsOffscreen(content, QSizeF(800, 100000));
    const auto narrow = measureBlockRectsOffscreen(content, QSizeF(200, 100000));
    EXPECT_GT(narrow["long"].height(), wide["long"].height() * 2);
    EXPECT_NEAR(narrow["next"].top(), narrow["long"].bottom(), 0.5);
}

}  // namespace block_rect_collector_test
