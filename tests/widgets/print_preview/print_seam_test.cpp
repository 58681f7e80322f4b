// What a writer that cuts pages itself hands the print renderer: pictures
// decoded beforehand, list numbers that run on from an earlier page, the
// list style, diagrams drawn beforehand and the drop cap; and the column it
// lays out, measures and paints.
#include "core/print/print_document_renderer.h"
#include "services/print/print_document.h"
#include "support/coro.h"

#include <QtGui/QTextDocument>
#include <gtest/gtest.h>

namespace print_seam_test {

using namespace docedit;

NodePtr plain(const QString& text) { return std::make_shared<ParagraphNode>(newNodeId(), AttributedText(text)); }
NodePtr headed(const QString& text) {
    Metadata m;
    m.insert(QStringLiteral("blockType"), QVariant::fromValue(named(QStringLiteral("header2"))));
    return std::make_shared<ParagraphNode>(newNodeId(), AttributedText(text), m);
}
NodePtr ordered(const QString& text, int indent = 0) {
    return std::make_shared<ListItemNode>(newNodeId(), ListItemType::Ordered, AttributedText(text), indent);
}
NodePtr diagram(const QString& source) {
    Metadata m;
    m.insert(QStringLiteral("blockType"), QVariant::fromValue(named(QStringLiteral("diagram"))));
    return std::make_shared<ParagraphNode>(newNodeId(), AttributedText(source), m);
}

QImage solid(QColor c, int w = 120, int h = 60) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(c);
    return image;
}

PrintContent render(const RichPrintDocument& doc, const QString& title = {}) {
    return runSync(print_render::renderDocument(doc, title, {}, 600));
}

TEST(PrintSeam, ListNumbersRunOnAndTakeTheListStyle) {
    RichPrintDocument doc;
    doc.nodes = {ordered(QStringLiteral("seventh")), ordered(QStringLiteral("eighth")), ordered(QStringLiteral("nested"), 1)};
    doc.listNumbers = QHash<int, qint64>{{0, 7}, {1, 8}, {2, 1}};
    const QString simple = render(doc).html;
    EXPECT_TRUE(simple.contains(QStringLiteral("7.&nbsp;"))) << simple.toStdString();
    EXPECT_TRUE(simple.contains(QStringLiteral("8.&nbsp;")));
    EXPECT_FALSE(simple.contains(QStringLiteral(">1.&nbsp;")));
    // Without numbers the items count from 1 themselves.
    doc.listNumbers.reset();
    EXPECT_TRUE(render(doc).html.contains(QStringLiteral("1.&nbsp;")));
    doc.listNumbers = QHash<int, qint64>{{0, 3}};
    doc.orderedListStyle = OrderedListHierarchyStyle::chinese;
    const QString chinese = render(doc).html;
    EXPECT_TRUE(chinese.contains(blocks::orderedMarkerText(3, 0, blocks::NumeralStyle::arabic, OrderedListHierarchyStyle::chinese)))
        << chinese.toStdString();
}

TEST(PrintSeam, PicturesAndDiagramsDrawnBeforehandNeedNoResolver) {
    RichPrintDocument doc;
    doc.nodes = {std::make_shared<ImageNode>(newNodeId(), QStringLiteral("att://pic%201")), diagram(QStringLiteral("graph TD; A-->B")),
                 diagram(QStringLiteral("graph TD; unknown"))};
    doc.imageMap.insert(QStringLiteral("att://pic%201"), solid(Qt::red));
    doc.diagramMap = QHash<QString, PrintDiagramPicture>{{QStringLiteral("graph TD; A-->B"), {solid(Qt::blue, 200, 100), 2}}};
    const PrintContent content = render(doc);
    QList<QColor> colours;
    for (const QImage& image : content.images) colours << image.pixelColor(0, 0);
    EXPECT_EQ(content.images.size(), 2);
    EXPECT_TRUE(colours.contains(QColor(Qt::red)));
    EXPECT_TRUE(colours.contains(QColor(Qt::blue)));
    // Drawn at its layout size: the picture's pixels over its scale.
    EXPECT_TRUE(content.html.contains(QStringLiteral("width=\"100\""))) << content.html.toStdString();
    // A source the map lacks shows its text instead of asking the service.
    EXPECT_TRUE(content.html.contains(QStringLiteral("graph TD; unknown")));
}

TEST(PrintSeam, TheDropCapOpensTheFirstPlainParagraphNotAfterAHeading) {
    struct Case {
        const char* what;
        QList<NodePtr> nodes;
        int expected;
    };
    const QList<Case> cases = {
        {"the first paragraph", {plain(QStringLiteral("Once")), plain(QStringLiteral("Twice"))}, 0},
        {"not right after a heading", {headed(QStringLiteral("Title")), plain(QStringLiteral("Under")), plain(QStringLiteral("Later"))}, 2},
        {"one letter is too short", {plain(QStringLiteral("A")), plain(QStringLiteral("Longer"))}, 1},
        {"none", {headed(QStringLiteral("Only"))}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(print_render::dropCapNode(c.nodes), c.expected);
    }
    RichPrintDocument doc;
    doc.nodes = {plain(QStringLiteral("Winter & spring"))};
    doc.dropCapEnabled = true;
    const QString html = render(doc).html;
    EXPECT_TRUE(html.contains(QStringLiteral("<span style=\"font-size:48px; font-weight:700;\">"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("</a>W</span>inter &amp; spring"))) << html.toStdString();
    doc.dropCapEnabled = false;
    EXPECT_FALSE(render(doc).html.contains(QStringLiteral(">W</span>")));
}

TEST(PrintSeam, TheColumnIsMeasuredWithItsBlocksAndPaintedClippedOnItsPaper) {
    RichPrintDocument doc;
    doc.nodes = {plain(QStringLiteral("first")), std::make_shared<ImageNode>(QStringLiteral("pic"), QStringLiteral("att://red"))};
    doc.imageMap.insert(QStringLiteral("att://red"), solid(Qt::red, 200, 400));
    const auto column = print_document::layOutColumn(render(doc), 600);
    const QHash<QString, QRectF> rects = print_document::blockRects(*column);
    ASSERT_TRUE(rects.contains(QStringLiteral("pic")));
    EXPECT_GT(print_document::columnHeight(*column), 400);
    const QRectF pic = rects.value(QStringLiteral("pic"));
    const QColor paper(0xF5, 0xE9, 0xD0);
    const QImage painted = print_document::paintColumn(*column, QSizeF(600, pic.top() + 100), 2, paper);
    ASSERT_EQ(painted.size(), QSize(1200, qRound((pic.top() + 100) * 2)));
    EXPECT_EQ(painted.pixelColor(4, 4), paper);
    // The picture's middle column, 50 px into it, is red at ratio 2.
    EXPECT_EQ(painted.pixelColor(600, qRound((pic.top() + 58) * 2)), QColor(Qt::red));
    EXPECT_TRUE(print_document::paintColumn(*column, QSizeF(0, 10), 2, paper).isNull());
}

// The export's inline formula marks one letter and carries its TeX; the
// letter alone was typeset before.
TEST(PrintSeam, AnInlineFormulaOfTheExportIsSetFromItsTex) {
    auto withMath = [](const QString& tex) {
        AttributedText text(QStringLiteral("e"));
        text.addAttribution(std::make_shared<ValueAttribution>(QStringLiteral("math_inline"), tex), 0, 0);
        RichPrintDocument doc;
        doc.nodes = {std::make_shared<ParagraphNode>(newNodeId(), text)};
        return render(doc);
    };
    const PrintContent tex = withMath(QStringLiteral("x^{2}+y^{2}+z^{2}"));
    const PrintContent letter = withMath(QString());
    if (tex.images.isEmpty()) {
        // No typesetter: the TeX stands in as text.
        EXPECT_TRUE(tex.html.contains(QStringLiteral("x^{2}+y^{2}+z^{2}"))) << tex.html.toStdString();
    } else {
        ASSERT_EQ(letter.images.size(), 1);
        EXPECT_GT(tex.images.begin()->width(), 3 * letter.images.begin()->width());
    }
}

}  // namespace print_seam_test
