// The system printers through the print system: a CUPS daemon of the test's
// own with a PDF-writing queue, listed and printed to as a user's printer
// would be; what reaches the queue is read back with pdfinfo.
#include "platform/printers.h"

#include "support/cups_print_queue.h"
#include "support/program_output.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtGui/QPainter>

namespace {

bool printSupportLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6PrintSupport");
}

// First in the file: the CUPS test below loads the print system for the
// rest of the process.
TEST(SystemPrinters, LoadQtsPrintSupportOnlyWhenFirstAsked) {
    ASSERT_FALSE(printSupportLoaded()) << "linked into the program, it costs every start its loading";
    SystemPrinters printers;
    EXPECT_FALSE(printSupportLoaded());
    // A job of no pages fails before the print system is asked anything
    // (the CUPS test needs its server to be the first one asked).
    PrintJob job;
    job.printerName = QStringLiteral("NoSuchPrinter");
    job.paintPage = [](QPainter&, int) {};
    EXPECT_FALSE(printers.print(job));
    EXPECT_TRUE(printSupportLoaded());
}

TEST(SystemPrinters, AJobReachesARealQueueWithEveryPageOnItsPaper) {
    if (const QString cannot = CupsPrintQueue::unavailable(); !cannot.isEmpty()) GTEST_SKIP() << cannot.toStdString();
    CupsPrintQueue queue;
    QString why;
    ASSERT_TRUE(queue.start(&why)) << why.toStdString();
    // Before the first call into the print system of this process, which
    // keeps the server it first found.
    qputenv("CUPS_SERVER", queue.server().toLocal8Bit());

    SystemPrinters printers;
    const QList<PrinterEntry> listed = printers.available();
    ASSERT_FALSE(listed.isEmpty());
    EXPECT_TRUE(std::any_of(listed.cbegin(), listed.cend(),
                            [](const PrinterEntry& p) { return p.name == CupsPrintQueue::printerName(); }));

    PrintJob job;
    job.printerName = CupsPrintQueue::printerName();
    job.title = QStringLiteral("QueueCheck");
    job.layout = QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Portrait, QMarginsF());
    job.pageCount = 3;
    QList<int> painted;
    job.paintPage = [&painted](QPainter& painter, int page) {
        painted << page;
        painter.fillRect(QRectF(40, 40 + 30 * page, 200, 20), Qt::black);
    };
    ASSERT_TRUE(printers.print(job));
    EXPECT_EQ(painted, (QList<int>{0, 1, 2}));
    const QString pdf = queue.waitForPdf(job.title, 60000);
    ASSERT_FALSE(pdf.isEmpty()) << "the queue wrote no PDF";
    const QString out = programOutput(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\b")))) << qPrintable(out);
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Page size:\\s+4(19|20|21)(\\.\\d+)? x 595(\\.\\d+)? pts \\(A5\\)")))) << qPrintable(out);

    job.printerName = QStringLiteral("NoSuchPrinter");
    EXPECT_FALSE(printers.print(job));
}

}  // namespace
