// What the print renderer draws for numbering styles, tasks, missing
// pictures and handwriting canvases, looked at in the laid-out page.
#include "core/blocks/list_numbering.h"
#include "core/print/print_document_renderer.h"
#include "models/ink/ink_canvas_attrs.h"
#include "support/coro.h"

#include <gtest/gtest.h>

#include <QtCore/QRegularExpression>

namespace print_renderer_media_test {

using namespace docedit;

PrintContent renderNodes(RichPrintDocument doc, double width = 600) {
    return runSync(print_render::renderDocument(std::move(doc), QString(), {}, width));
}

TEST(PrintRendererMedia, OrderedNumeralsPerStyleAndLevel) {
    using S = OrderedListHierarchyStyle;
    struct Case {
        qint64 n;
        int level;
        S style;
        const char* text;
    };
    const Case cases[] = {
        {4, 0, S::simple, "4."},     {4, 1, S::simple, "4)"},    {4, 2, S::simple, "(4)"},     {4, 3, S::simple, "4."},
        {4, 0, S::academic, "4."},   {4, 1, S::academic, "d)"},  {4, 2, S::academic, "iv."},   {4, 3, S::academic, "4."},
        {28, 1, S::academic, "b)"},  {4000, 2, S::academic, "4000."}, {1994, 2, S::academic, "mcmxciv."},
        {4, 0, S::chinese, "四、"},  {4, 1, S::chinese, "（四）"}, {4, 2, S::chinese, "4."},     {4, 3, S::chinese, "四、"},
        {10, 0, S::chinese, "十、"}, {21, 0, S::chinese, "二十一、"}, {100, 0, S::chinese, "100、"},
        {4, 1, S::numeric, "4."},    {4, 2, S::outline, "4."},   {7, -1, S::simple, "7."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(print_render::orderedMarker(c.n, c.level, c.style), QString::fromUtf8(c.text)) << c.n << " at " << c.level;
}

// The pictures the page holds, in order.
QList<QImage> pictures(const PrintContent& content) {
    QList<QImage> out;
    static const QRegularExpression src(QStringLiteral("src=\"(printimg:\\d+)\""));
    for (auto it = src.globalMatch(content.html); it.hasNext();) out << content.images.value(it.next().captured(1));
    return out;
}

TEST(PrintRendererMedia, ATasksBoxIsFilledWithAMarkWhenDoneAndOpenOtherwise) {
    for (const QColor& ink : {QColor(0, 0, 0, 222), QColor(250, 250, 250)}) {
        RichPrintDocument doc;
        doc.textColor = ink;
        doc.nodes = {std::make_shared<TaskNode>(newNodeId(), AttributedText(QStringLiteral("sow")), true),
                     std::make_shared<TaskNode>(newNodeId(), AttributedText(QStringLiteral("weed")), false)};
        const QList<QImage> boxes = pictures(renderNodes(doc));
        ASSERT_EQ(boxes.size(), 2);
        const QImage done = boxes[0], open = boxes[1];
        const QPoint centre(done.width() / 2, done.height() / 2);
        const QPoint fill(done.width() / 5, done.height() * 4 / 5);  // inside the box, off the mark
        // Done: the box is filled with the ink and the mark contrasts with it.
        EXPECT_GT(qAlpha(done.pixel(fill)), 200);
        const int fillGray = qGray(done.pixel(fill)), markGray = qGray(done.pixel(QPoint(done.width() * 6 / 14, done.height() * 9 / 14)));
        EXPECT_GT(std::abs(fillGray - markGray), 100) << "the check mark stands out of the box";
        // Open: nothing inside the border.
        EXPECT_EQ(qAlpha(open.pixel(centre)), 0);
        EXPECT_GT(qAlpha(open.pixel(QPoint(open.width() / 2, 2))), 100) << "the border";
    }
}

TEST(PrintRendererMedia, AMissingPictureIsAFramedBoxWithItsCaptionOrImage) {
    RichPrintDocument doc;
    doc.nodes = {std::make_shared<ImageNode>(newNodeId(), QStringLiteral("att://gone.png")),
                 std::make_shared<ImageNode>(newNodeId(), QStringLiteral("att://gone.png"), QStringLiteral("Lost one"))};
    const PrintContent content = renderNodes(doc);
    EXPECT_TRUE(content.html.contains(QStringLiteral("[Image]")));
    EXPECT_TRUE(content.html.contains(QStringLiteral("Lost one")));
    EXPECT_EQ(content.html.count(QStringLiteral("border=\"1\"")), 2);
}

TEST(PrintRendererMedia, AHandwritingCanvasPrintsItsDrawingOrAnEmptyBoxOfItsProportions) {
    InkCanvasAttrs attrs;
    attrs.width = 800;
    attrs.height = 400;
    auto canvas = [](const QVariant& a) {
        return std::make_shared<ParagraphNode>(newNodeId(), AttributedText(QString()),
                                               Metadata{{QStringLiteral("qvBlockType"), QStringLiteral("ink_canvas")},
                                                        {QStringLiteral("qvInkCanvasAttrs"), a}});
    };
    const NodePtr drawn = canvas(QVariant::fromValue(attrs));
    const NodePtr bare = canvas(QVariant());
    const NodePtr mapped = canvas(QVariantMap{{QStringLiteral("width"), 1000}, {QStringLiteral("height"), QStringLiteral("x")}});
    RichPrintDocument doc;
    doc.nodes = {drawn, bare, mapped};
    QImage drawing(800, 400, QImage::Format_RGB32);
    drawing.fill(Qt::red);
    doc.inkCanvasImages.insert(drawn->id(), drawing);
    const PrintContent content = renderNodes(doc, 600);
    static const QRegularExpression size(QStringLiteral("width=\"(\\d+)\" height=\"(\\d+)\""));
    QList<QSize> sizes;
    for (auto it = size.globalMatch(content.html); it.hasNext();) {
        const auto m = it.next();
        sizes << QSize(m.captured(1).toInt(), m.captured(2).toInt());
    }
    ASSERT_EQ(sizes.size(), 3);
    EXPECT_EQ(sizes[0], QSize(600, 300)) << "the drawing at the canvas's proportions";
    EXPECT_EQ(sizes[1], QSize(600, 450)) << "2000 x 1500 without attributes";
    EXPECT_EQ(sizes[2], QSize(600, 900)) << "a height that is no number is 1500";
    const QList<QImage> images = pictures(content);
    EXPECT_EQ(images[0].pixel(10, 10), QColor(Qt::red).rgb());
    EXPECT_EQ(images[1].pixel(images[1].width() / 2, images[1].height() / 2), QColor(Qt::white).rgb());

    // The canvases drawn beforehand: its paper, by node id, without strokes
    // when there is no resolver.
    const QHash<QString, QImage> prepared = runSync(print_render::prepareInkCanvases({drawn, bare, mapped}, {}));
    ASSERT_TRUE(prepared.contains(drawn->id()));
    EXPECT_FALSE(prepared.contains(bare->id()));
    EXPECT_NEAR(double(prepared[drawn->id()].height()) / prepared[drawn->id()].width(), 0.5, 0.01);
}

TEST(PrintRendererMedia, ATextColourReplacesTheBaseInk) {
    RichPrintDocument doc;
    doc.baseTextStyle.color = QColor(10, 10, 10);
    doc.textColor = QColor(0x12, 0x34, 0x56);
    doc.nodes = {std::make_shared<ParagraphNode>(newNodeId(), AttributedText(QStringLiteral("ink")))};
    const PrintContent content = renderNodes(doc);
    EXPECT_TRUE(content.html.contains(QStringLiteral("color:#123456"))) << qPrintable(content.html.left(300));
}

}  // namespace print_renderer_media_test
