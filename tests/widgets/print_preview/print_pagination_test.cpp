// Pages of a long note read back from the PDF by outside readers: nothing a
// block holds is lost between pages, a table's first row heads every page it
// runs onto, a picture taller than a page is scaled to fit, and every page
// prints.
#include "core/print/print_document_renderer.h"
#include "core/table/qv_table_node.h"
#include "platform/printers.h"
#include "support/coro.h"
#include "support/program_output.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

namespace print_pagination_test {

using namespace docedit;

NodePtr para(const QString& text, Metadata meta = {}) {
    return std::make_shared<ParagraphNode>(newNodeId(), AttributedText(text), std::move(meta));
}

NodePtr heading(const QString& text, int level) {
    return para(text, {{QStringLiteral("blockType"), QVariant::fromValue(named(QStringLiteral("header%1").arg(level)))}});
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

// Words no other block holds: "p7w12" is the twelfth word of paragraph 7.
QString paragraphText(int p, int words) {
    QStringList out;
    for (int w = 0; w < words; ++w) out << QStringLiteral("p%1w%2").arg(p).arg(w);
    return out.join(u' ');
}

NodePtr bigTable(int rows) {
    QList<table::CellRow> cells;
    table::CellRow head;
    head << AttributedText(QStringLiteral("Crop")) << AttributedText(QStringLiteral("Bed")) << AttributedText(QStringLiteral("Week"));
    cells << head;
    for (int r = 1; r < rows; ++r) {
        table::CellRow row;
        row << AttributedText(QStringLiteral("r%1a").arg(r)) << AttributedText(QStringLiteral("r%1b").arg(r))
            << AttributedText(QStringLiteral("r%1c").arg(r));
        cells << row;
    }
    return std::make_shared<table::QVTableNode>(cells, newNodeId());
}

int pdfPages(const QString& pdf) {
    const QString info = programOutput(QStringLiteral("pdfinfo"), {pdf});
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString pageText(const QString& pdf, int page) {
    const QString n = QString::number(page);
    return programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-f"), n, QStringLiteral("-l"), n, pdf, QStringLiteral("-")});
}

class PrintPaginationTest : public ::testing::Test {
protected:
    PrintContent render(RichPrintDocument doc, const PrintPageSetup& setup, PrintImageResolver resolver = {}) {
        doc.pageContentHeight = setup.contentSizePx().height();
        return runSync(print_render::renderDocument(doc, QStringLiteral("Field book"), std::move(resolver),
                                                    setup.contentSizePx().width()));
    }
    QTemporaryDir dir_;
};

TEST_F(PrintPaginationTest, EveryWordOfEveryBlockIsOnSomePageAndTheTableHeadsEachOfItsPages) {
    RichPrintDocument doc;
    QStringList expected;
    for (int p = 0; p < 30; ++p) {
        if (p % 6 == 0) {
            doc.nodes << heading(QStringLiteral("Section h%1").arg(p), 1 + p % 3);
            expected << QStringLiteral("h%1").arg(p);
        }
        // Long paragraphs that must break across pages.
        doc.nodes << para(paragraphText(p, p % 5 == 0 ? 900 : 60));
        for (int w = 0; w < (p % 5 == 0 ? 900 : 60); ++w) expected << QStringLiteral("p%1w%2").arg(p).arg(w);
        if (p == 10) {
            doc.nodes << std::make_shared<ImageNode>(newNodeId(), QStringLiteral("att://tall.png"), QStringLiteral("Tall one"));
            doc.nodes << bigTable(300);
            for (int r = 1; r < 300; ++r)
                for (const char* c : {"a", "b", "c"}) expected << QStringLiteral("r%1%2").arg(r).arg(QLatin1String(c));
        }
    }
    doc.nodes << para(QStringLiteral("秋天的菜园 收获萝卜"));
    const PrintPageSetup setup;
    const PrintImageResolver resolver = [](QString url) -> QCoro::Task<std::optional<QByteArray>> {
        if (url == u"att://tall.png") co_return pngBytes(300, 3000);
        co_return std::nullopt;
    };
    const PrintContent content = render(doc, setup, resolver);
    // The picture is no taller than a page's content.
    const auto m = QRegularExpression(QStringLiteral("width=\"(\\d+)\" height=\"(\\d+)\"/></p>")).match(content.html);
    ASSERT_TRUE(m.hasMatch());
    EXPECT_LE(m.captured(2).toDouble(), setup.contentSizePx().height());
    EXPECT_NEAR(m.captured(1).toDouble() / m.captured(2).toDouble(), 0.1, 0.01) << "its proportions kept";

    const PrintLayout layout(content, setup);
    const QString pdf = dir_.filePath(QStringLiteral("field.pdf"));
    ASSERT_TRUE(print_document::writePdf(layout, pdf, QStringLiteral("Field book")));
    const int pages = pdfPages(pdf);
    ASSERT_EQ(pages, layout.pageCount());
    ASSERT_GT(pages, 10);

    QString all;
    int tablePages = 0;
    for (int i = 1; i <= pages; ++i) {
        const QString text = pageText(pdf, i);
        all += text + u'\n';
        static const QRegularExpression row(QStringLiteral("\\br\\d+a\\b"));
        if (text.contains(row)) {
            ++tablePages;
            EXPECT_TRUE(text.contains(QStringLiteral("Crop"))) << "page " << i << " holds rows without the header";
        }
    }
    EXPECT_GE(tablePages, 5);
    QSet<QString> printed;
    static const QRegularExpression word(QStringLiteral("[^\\s]+"));
    for (auto it = word.globalMatch(all); it.hasNext();) printed.insert(it.next().captured(0));
    QStringList lost;
    for (const QString& w : expected)
        if (!printed.contains(w)) lost << w;
    EXPECT_TRUE(lost.isEmpty()) << lost.size() << " words lost, first: " << qPrintable(lost.mid(0, 10).join(u' '));
    EXPECT_TRUE(all.contains(QStringLiteral("秋天的菜园"))) << "the CJK paragraph";
    EXPECT_TRUE(all.contains(QStringLiteral("Field book"))) << "the note header";
}

TEST_F(PrintPaginationTest, AHundredAndFiftyPagesPrintAHundredAndFiftyAndEveryOneGoesToThePrinter) {
    RichPrintDocument doc;
    PrintPageSetup setup;
    // Each heading starts a page's worth of lines: enough for 150 pages.
    for (int p = 0; p < 150; ++p) {
        for (int l = 0; l < 30; ++l) doc.nodes << para(QStringLiteral("page%1line%2").arg(p).arg(l));
    }
    const PrintContent content = render(doc, setup);
    const PrintLayout layout(content, setup);
    ASSERT_GE(layout.pageCount(), 150);
    const QString pdf = dir_.filePath(QStringLiteral("long.pdf"));
    ASSERT_TRUE(print_document::writePdf(layout, pdf, QStringLiteral("Long")));
    EXPECT_EQ(pdfPages(pdf), layout.pageCount());
    EXPECT_TRUE(pageText(pdf, layout.pageCount()).contains(QStringLiteral("page149line29")));

    auto printers = std::make_unique<MemoryPrinters>(QList<PrinterEntry>{{QStringLiteral("Office"), {}, true}});
    MemoryPrinters* memory = printers.get();
    Printers::setInstance(std::move(printers));
    PrintJob job;
    job.printerName = QStringLiteral("Office");
    job.title = QStringLiteral("Long");
    job.layout = setup.layout();
    job.pageCount = layout.pageCount();
    job.paintPage = [&layout](QPainter& painter, int page) { layout.drawPage(painter, page); };
    EXPECT_EQ(Printers::instance().print(job).status, PrintStatus::printed);
    ASSERT_EQ(memory->sent().size(), 1);
    EXPECT_EQ(memory->sent().first().pages.size(), layout.pageCount());
    Printers::setInstance(nullptr);
}

}  // namespace print_pagination_test
