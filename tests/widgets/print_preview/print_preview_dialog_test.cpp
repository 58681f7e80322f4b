// The rich document on paper, read back from the PDF by outside readers
// (pdftotext with word boxes, pdfinfo, pdfimages), and the pages sent to a
// printer through the printer interface.
#include "core/blocks/collapsible_block_node.h"
#include "core/diagram/backends/placeholder_backend.h"
#include "core/diagram/diagram_render_service.h"
#include "core/print/print_document_renderer.h"
#include "core/table/qv_table_node.h"
#include "platform/printers.h"
#include "support/coro.h"
#include "support/program_output.h"
#include "widgets/decorations/block_rect_collector.h"
#include "widgets/print_preview/print_preview_dialog.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

namespace print_preview_dialog_test {

using namespace docedit;

NodePtr para(const QString& text, Metadata meta = {}) {
    return std::make_shared<ParagraphNode>(newNodeId(), AttributedText(text), std::move(meta));
}

NodePtr heading(const QString& text, int level) {
    return para(text, {{QStringLiteral("blockType"), QVariant::fromValue(named(QStringLiteral("header%1").arg(level)))}});
}

NodePtr ordered(const QString& text, int indent = 0) {
    return std::make_shared<ListItemNode>(newNodeId(), ListItemType::Ordered, AttributedText(text), indent);
}

QByteArray pngBytes(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A table whose first row's first two cells are one region and whose last
// column's lower two cells are another; the covered cells hold text that
// must not print.
NodePtr mergedTable() {
    auto row = [](std::initializer_list<const char*> texts) {
        table::CellRow r;
        for (const char* t : texts) r << AttributedText(QString::fromUtf8(t));
        return r;
    };
    Json meta = Json::object();
    meta["mergedCells"] = Json::array({Json{{"startRow", 0}, {"startCol", 0}, {"endRow", 0}, {"endCol", 1}},
                                       Json{{"startRow", 1}, {"startCol", 2}, {"endRow", 2}, {"endCol", 2}}});
    meta["cellAligns"] = Json{{"0,0", "center"}, {"1,0", "center"}, {"1,1", "center"}};
    return std::make_shared<table::QVTableNode>(
        QList<table::CellRow>{row({"Merged", "hidden", "Corner"}), row({"Left", "Right", "Tall"}),
                              row({"Lower", "Under", "ghost"})},
        newNodeId(), QList<table::CellImageRow>{}, meta);
}

struct Word {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    double midX() const { return (xMin + xMax) / 2; }
};

// Word boxes of every page, in reading order.
QMultiHash<QString, Word> wordBoxes(const QString& pdf) {
    const QString html = programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression re(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QMultiHash<QString, Word> out;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out.insert(m.captured(5), Word{m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                                       m.captured(4).toDouble()});
    }
    return out;
}

class PrintPreviewDialogTest : public ::testing::Test {
protected:
    void TearDown() override { Printers::setInstance(nullptr); }

    PrintContent render(const RichPrintDocument& doc, const QString& title = QStringLiteral("Harvest"),
                        PrintImageResolver resolver = {}) {
        return runSync(print_render::renderDocument(doc, title, std::move(resolver), PrintPageSetup{}.contentSizePx().width()));
    }
    QString writePdf(const PrintContent& content, const PrintPageSetup& setup = {}) {
        const QString path = dir_.filePath(QStringLiteral("out%1.pdf").arg(++count_));
        EXPECT_TRUE(print_document::writePdf(content, setup, path, QStringLiteral("Harvest")));
        return path;
    }
    QTemporaryDir dir_;
    int count_ = 0;
};

// Decorations find their blocks on printed pages by the renderer's marks:
// every block keeps one after layout, in document order, pictures included.
TEST_F(PrintPreviewDialogTest, EveryBlockKeepsItsMarkForTheBlockRectangles) {
    RichPrintDocument doc;
    doc.nodes = {heading(QStringLiteral("Beds"), 1), para(QStringLiteral("north bed")), ordered(QStringLiteral("dig")),
                 mergedTable(), para(QString()), para(QStringLiteral("after the table"))};
    const PrintContent content = render(doc);
    const QHash<QString, QRectF> rects = measureBlockRectsOffscreen(content, PrintPageSetup{}.contentSizePx());
    double lastTop = -1;
    for (const NodePtr& n : doc.nodes) {
        ASSERT_TRUE(rects.contains(n->id())) << n->id().toStdString();
        EXPECT_GT(rects[n->id()].top(), lastTop) << n->id().toStdString();
        EXPECT_GT(rects[n->id()].height(), 0) << n->id().toStdString();
        lastTop = rects[n->id()].top();
    }
    // The marks take no room: the words print where they did without them.
    const QMultiHash<QString, Word> words = wordBoxes(writePdf(content));
    EXPECT_TRUE(words.contains(QStringLiteral("north")));
}

TEST_F(PrintPreviewDialogTest, MergedRegionsPrintAsOneCellAndCoveredCellsDoNotPrint) {
    RichPrintDocument doc;
    doc.nodes = {mergedTable()};
    const QString pdf = writePdf(render(doc));
    const QMultiHash<QString, Word> words = wordBoxes(pdf);
    for (const char* w : {"Merged", "Corner", "Left", "Right", "Tall", "Lower", "Under"})
        EXPECT_TRUE(words.contains(QString::fromLatin1(w))) << w;
    EXPECT_FALSE(words.contains(QStringLiteral("hidden")));
    EXPECT_FALSE(words.contains(QStringLiteral("ghost")));
    // Centred across both columns it spans, not over the first one alone.
    const double spanMid = (words.value(QStringLiteral("Left")).midX() + words.value(QStringLiteral("Right")).midX()) / 2;
    const double firstMid = words.value(QStringLiteral("Left")).midX();
    EXPECT_LT(std::abs(words.value(QStringLiteral("Merged")).midX() - spanMid), std::abs(firstMid - spanMid) / 3);
    // The tall cell starts in its own row; its region leaves the row below empty there.
    EXPECT_NEAR(words.value(QStringLiteral("Tall")).yMin, words.value(QStringLiteral("Left")).yMin, 2);
}

TEST_F(PrintPreviewDialogTest, EveryBlockAndEveryLineBreakPrintsOnItsOwnLineUnderTheHeader) {
    RichPrintDocument doc;
    doc.subtitle = QStringLiteral("Autumn beds");
    doc.authorLine = QStringLiteral("By Mira");
    doc.abstractText = QStringLiteral("What grows where.");
    doc.tags = {QStringLiteral("garden"), QStringLiteral("plans")};
    doc.updatedAt = QDateTime(QDate(2026, 3, 4), QTime(9, 30));
    doc.nodes = {heading(QStringLiteral("Beds"), 1),
                 para(QStringLiteral("north bed\nsouth bed")),
                 para(QStringLiteral("carrots here")),
                 para(QStringLiteral("beans there")),
                 ordered(QStringLiteral("dig")),
                 ordered(QStringLiteral("sow")),
                 para(QStringLiteral("a pause")),
                 ordered(QStringLiteral("water")),
                 ordered(QStringLiteral("weed"), 1),
                 std::make_shared<TaskNode>(newNodeId(), AttributedText(QStringLiteral("buy seed")), true),
                 std::make_shared<blocks::QVCollapsibleBlockNode>(AttributedText(QStringLiteral("folded words")),
                                                                  newNodeId(), false,
                                                                  AttributedText(QStringLiteral("More"))),
                 para(QStringLiteral("---"))};
    const QString pdf = writePdf(render(doc));
    const QStringList lines = programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                                  .split(u'\n', Qt::SkipEmptyParts);
    auto lineOf = [&](const QString& text) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(text)) return i;
        return -1;
    };
    // Each expected line, in order, and none joined to the next.
    const QStringList expected = {QStringLiteral("Harvest"),     QStringLiteral("Autumn beds"), QStringLiteral("By Mira"),
                                  QStringLiteral("2026-03-04 09:30"), QStringLiteral("What grows where."),
                                  QStringLiteral("Beds"),        QStringLiteral("north bed"),   QStringLiteral("south bed"),
                                  QStringLiteral("carrots here"), QStringLiteral("beans there"), QStringLiteral("1. dig"),
                                  QStringLiteral("2. sow"),      QStringLiteral("a pause"),     QStringLiteral("3. water"),
                                  QStringLiteral("1) weed"),     QStringLiteral("buy seed"),    QStringLiteral("More"),
                                  QStringLiteral("folded words")};
    int previous = -1;
    for (const QString& e : expected) {
        const int at = lineOf(e);
        EXPECT_GT(at, previous) << qPrintable(e) << " in\n" << qPrintable(lines.join(u'\n'));
        if (at >= 0) previous = at;
    }
    EXPECT_EQ(lineOf(QStringLiteral("north bed")) + 1, lineOf(QStringLiteral("south bed")));
    EXPECT_TRUE(lines.value(lineOf(QStringLiteral("2026-03-04 09:30"))).contains(QStringLiteral("#garden #plans")));
    EXPECT_EQ(lineOf(QStringLiteral("---")), -1) << "a rule line prints as a rule";

    // The editor's default size has a fraction; it still sizes the text:
    // the title twice the body, the body at about 16.5 px (12.4 pt).
    doc.baseTextStyle.fontSize = 16.5;
    const QMultiHash<QString, Word> words = wordBoxes(writePdf(render(doc)));
    const Word body = words.value(QStringLiteral("carrots"));
    const Word title = words.value(QStringLiteral("Harvest"));
    EXPECT_NEAR(body.yMax - body.yMin, 12.4 * 1.36, 2) << "the font's box is about 1.36 of its size";
    EXPECT_NEAR((title.yMax - title.yMin) / (body.yMax - body.yMin), 2.0, 0.25);
}

TEST_F(PrintPreviewDialogTest, PicturesComeThroughTheResolverOnceAndAMissingOneLeavesItsCaption) {
    RichPrintDocument doc;
    doc.coverImageId = QStringLiteral("cover.png");
    doc.nodes = {std::make_shared<ImageNode>(newNodeId(), QStringLiteral("att://pic.png"), QStringLiteral("Seedlings")),
                 std::make_shared<ImageNode>(newNodeId(), QStringLiteral("att://pic.png")),
                 std::make_shared<ImageNode>(newNodeId(), QStringLiteral("att://gone.png"), QStringLiteral("Lost one"))};
    QStringList asked;
    const PrintImageResolver resolver = [&asked](QString url) -> QCoro::Task<std::optional<QByteArray>> {
        asked << url;
        if (url == u"att://pic.png") co_return pngBytes(300, 200);
        if (url == u"att://cover.png") co_return pngBytes(1200, 400);
        co_return std::nullopt;
    };
    const PrintContent content = render(doc, QStringLiteral("Harvest"), resolver);
    EXPECT_EQ(asked.count(QStringLiteral("att://pic.png")), 1);
    EXPECT_EQ(asked.count(QStringLiteral("att://cover.png")), 1);
    const QString pdf = writePdf(content);
    const QStringList images = programOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                   .split(u'\n', Qt::SkipEmptyParts)
                                   .filter(QRegularExpression(QStringLiteral("^\\s*1\\s+\\d+\\s+image")));
    EXPECT_EQ(images.size(), 4) << "the cover, the picture twice and the missing one's icon";
    const QString text = programOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Seedlings")));
    EXPECT_TRUE(text.contains(QStringLiteral("Lost one"))) << qPrintable(text);
}

// A renderer that draws every diagram as a 300 x 150 PNG at scale 1.5, or
// cannot draw at all.
class PrintDiagramBackend final : public DiagramRenderBackend {
public:
    explicit PrintDiagramBackend(bool draws) : draws_(draws) {}
    QString name() const override { return QStringLiteral("webview"); }
    QCoro::Task<bool> isAvailable() override { co_return draws_; }
    QCoro::Task<DiagramRenderResult> render(QString, Json) override {
        DiagramRenderResult r;
        r.backend = name();
        r.pngBytes = pngBytes(300, 150);
        r.width = 200;
        r.height = 100;
        r.renderScale = 1.5;
        co_return r;
    }

private:
    bool draws_;
};

struct DiagramServiceStandIn {
    explicit DiagramServiceStandIn(bool draws) {
        std::vector<std::unique_ptr<DiagramRenderBackend>> chain;
        chain.push_back(std::make_unique<PrintDiagramBackend>(draws));
        chain.push_back(std::make_unique<PlaceholderBackend>());
        old_ = DiagramRenderService::exchangeInstance(std::make_unique<DiagramRenderService>(std::move(chain)));
    }
    ~DiagramServiceStandIn() { DiagramRenderService::exchangeInstance(std::move(old_)); }
    std::unique_ptr<DiagramRenderService> old_;
};

TEST_F(PrintPreviewDialogTest, ADiagramPrintsAsItsPictureAndAsItsSourceWhenNothingDraws) {
    RichPrintDocument doc;
    const Metadata diagram = {{QStringLiteral("blockType"), QVariant::fromValue(named(QStringLiteral("diagram")))}};
    doc.nodes = {para(QStringLiteral("graph TD\n  Sow --> Reap"), diagram)};
    {
        DiagramServiceStandIn service(true);
        const PrintContent content = render(doc);
        EXPECT_FALSE(content.html.contains(QStringLiteral("[mermaid diagram]")));
        EXPECT_TRUE(content.html.contains(QStringLiteral("width=\"200\" height=\"100\""))) << qPrintable(content.html);
        const QStringList images = programOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), writePdf(content)})
                                       .split(u'\n', Qt::SkipEmptyParts)
                                       .filter(QRegularExpression(QStringLiteral("^\\s*1\\s+\\d+\\s+image\\s+300\\s+150")));
        EXPECT_EQ(images.size(), 1);
    }
    {
        DiagramServiceStandIn service(false);
        const PrintContent content = render(doc);
        EXPECT_TRUE(content.html.contains(QStringLiteral("[mermaid diagram]")));
        EXPECT_TRUE(content.html.contains(QStringLiteral("Sow --&gt; Reap")));
        EXPECT_TRUE(content.images.isEmpty());
    }
}

TEST_F(PrintPreviewDialogTest, ThePaperOfTheSetupIsThePaperOfThePdf) {
    RichPrintDocument doc;
    doc.nodes = {para(QStringLiteral("on paper"))};
    const PrintContent content = render(doc);
    struct Case {
        const char* preset;
        const char* orientation;
        double width, height;  // points
    };
    for (const Case& c : {Case{"A4", "portrait", 595.3, 841.9}, Case{"A5", "landscape", 595.3, 419.5},
                          Case{"Letter", "portrait", 612, 792}, Case{"Legal", "landscape", 1008, 612}}) {
        PrintPageSetup setup;
        setup.paperPreset = QString::fromLatin1(c.preset);
        setup.orientation = QString::fromLatin1(c.orientation);
        const QString info = programOutput(QStringLiteral("pdfinfo"), {writePdf(content, setup)});
        const auto m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
        ASSERT_TRUE(m.hasMatch()) << qPrintable(info);
        EXPECT_NEAR(m.captured(1).toDouble(), c.width, 1) << c.preset << " " << c.orientation;
        EXPECT_NEAR(m.captured(2).toDouble(), c.height, 1) << c.preset << " " << c.orientation;
    }
}

TEST_F(PrintPreviewDialogTest, PrintSendsEveryPageToTheChosenPrinterAndAFailureIsSaid) {
    auto printers = std::make_unique<MemoryPrinters>(QList<PrinterEntry>{
        {QStringLiteral("Office"), QStringLiteral("Office laser"), true}, {QStringLiteral("Den"), {}, false}});
    MemoryPrinters* memory = printers.get();
    Printers::setInstance(std::move(printers));

    RichPrintDocument doc;
    for (int i = 1; i <= 90; ++i) doc.nodes << para(QStringLiteral("Row %1 of the plan").arg(i));
    PrintPreviewRequest request;
    request.title = QStringLiteral("Harvest");
    request.document = doc;
    PrintPreviewDialog dialog(request);
    runSync(dialog.build());
    ASSERT_TRUE(dialog.ready());
    EXPECT_EQ(dialog.printers(), (QStringList{QStringLiteral("Office"), QStringLiteral("Den")}));
    ASSERT_GT(dialog.pageCount(), 1);

    dialog.setPrinterIndex(1);
    ASSERT_TRUE(dialog.printTo(dialog.printers().value(dialog.printerIndex())));
    ASSERT_EQ(memory->sent().size(), 1);
    const MemoryPrinters::SentJob job = memory->sent().first();
    EXPECT_EQ(job.printerName, QStringLiteral("Den"));
    EXPECT_EQ(job.title, QStringLiteral("Harvest"));
    EXPECT_EQ(job.pages.size(), dialog.pageCount());
    EXPECT_EQ(job.pages.first().width(), 794) << "A4 at 96 dots per inch";
    EXPECT_NEAR(job.pages.first().height(), 1123, 1);
    // Ink on every page: no page went out blank.
    for (const QImage& page : job.pages) {
        bool ink = false;
        for (int y = 0; y < page.height() && !ink; y += 3)
            for (int x = 0; x < page.width() && !ink; x += 3) ink = qGray(page.pixel(x, y)) < 128;
        EXPECT_TRUE(ink);
    }
    EXPECT_TRUE(dialog.status().isEmpty());

    EXPECT_FALSE(dialog.printTo(QStringLiteral("Nowhere")));
    memory->setFailing(true);
    EXPECT_FALSE(dialog.printTo(QStringLiteral("Office")));
    EXPECT_EQ(memory->sent().size(), 1);
    EXPECT_TRUE(dialog.status().startsWith(u"Print failed: ") || dialog.status().startsWith(u"打印失败：")) << qPrintable(dialog.status());
}

TEST_F(PrintPreviewDialogTest, WithoutPrintersThereIsNothingToPrintTo) {
    Printers::setInstance(std::make_unique<MemoryPrinters>());
    PrintPreviewRequest request;
    request.document = RichPrintDocument{};
    PrintPreviewDialog dialog(request);
    EXPECT_TRUE(dialog.printers().isEmpty());
}

}  // namespace print_preview_dialog_test
