// A new user copies a range with merged cells from a spreadsheet program into
// a note and prints the note to a PDF from the editor's right-click menu,
// then to the system's printer (a CUPS queue of the test's own that writes
// PDF files); then, editing Markdown, prints it again from the note's header
// menu. The pasted table keeps its merged cells on screen, in the vault and
// on paper, under the note's title, and every PDF is an A4 page that holds
// the table's text. In English and in Chinese.
#include "journeys/journey.h"
#include "support/cups_print_queue.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>
#include <QtGui/QImage>
#include <gtest/gtest.h>

#include <iostream>

namespace journeys::html_paste_print {

const QString kPassword = QStringLiteral("ledger-merged-4");

struct Look {
    const char* locale;
    QString title;
    QString region;  // the header cell over two rows
    QString sales;   // the header cell over two columns
    QString north;
    QString printNote;
};

// A range as a spreadsheet program offers it: its styles, column widths and
// the fragment comments inside the table.
QByteArray rangeHtml(const Look& look) {
    return QStringLiteral(
               "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\"><head><meta http-equiv=Content-Type "
               "content=\"text/html; charset=utf-8\"><style><!--.xl65 {font-weight:700;}--></style></head><body>"
               "<table border=0 cellpadding=0 cellspacing=0 width=256 style='border-collapse:collapse'>"
               "<col width=64 span=4 style='width:48pt'><!--StartFragment-->"
               "<tr height=20><td rowspan=2 class=xl65>%1</td><td colspan=2 class=xl65>%2</td><td>Total</td></tr>"
               "<tr height=20><td>Q1</td><td>Q2</td><td>Sum</td></tr>"
               "<tr height=20><td>%3</td><td align=right x:num>10</td><td align=right x:num>12</td>"
               "<td align=right x:num x:fmla=\"=SUM(B3:C3)\">22</td></tr>"
               "<!--EndFragment--></table></body></html>")
        .arg(look.region, look.sales, look.north)
        .toUtf8();
}

void shot(Journey& j, const QString& name) {
    j.desktop().screenshot(QDir(j.shotsFolder()).filePath(name + QStringLiteral(".png")));
}

QString runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    check(p.waitForFinished(30000) && p.exitCode() == 0, program + QStringLiteral(" failed on ") + args.join(u' '));
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct WordBox {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

std::optional<WordBox> wordBox(const QString& pdf, const QString& word) {
    const QString html = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const QRegularExpression re(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                                               "yMax=\"([\\d.]+)\">%1</word>")
                                    .arg(QRegularExpression::escape(word)));
    const auto m = re.match(html);
    if (!m.hasMatch()) return std::nullopt;
    return WordBox{m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble()};
}

// The rich print draws the table as the editor does: "Sales" over two
// columns has no rule where the second column starts, while the row below
// has one there; and the note's title heads the page above the first line.
void checkPrintedLayout(Journey& j, const QString& pdf, const Look& look) {
    const std::optional<WordBox> sales = wordBox(pdf, look.sales);
    const std::optional<WordBox> q1 = wordBox(pdf, QStringLiteral("Q1"));
    const std::optional<WordBox> q2 = wordBox(pdf, QStringLiteral("Q2"));
    const std::optional<WordBox> title = wordBox(pdf, look.title);
    const std::optional<WordBox> yields = wordBox(pdf, QStringLiteral("Yields"));
    check(sales && q1 && q2 && title && yields, QStringLiteral("words missing from the printed page"));
    check(title->yMax < yields->yMin, QStringLiteral("the title does not head the page"));
    // At 72 dots per inch a pixel is a point of the word boxes.
    const QString base = QDir(j.shotsFolder()).filePath(QStringLiteral("printed-page"));
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-gray"),
                                         QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, base});
    const QImage page(base + QStringLiteral(".png"));
    check(!page.isNull(), QStringLiteral("the printed page did not render"));
    auto darkest = [&](double y) {
        int least = 255;
        for (int x = int(q2->xMin) - 14; x <= int(q2->xMin) - 2; ++x) least = std::min(least, qGray(page.pixel(x, int(y))));
        return least;
    };
    const int underSales = darkest((sales->yMin + sales->yMax) / 2);
    const int besideQ1 = darkest((q1->yMin + q1->yMax) / 2);
    check(besideQ1 < 215, QStringLiteral("no rule between Q1 and Q2 (%1)").arg(besideQ1));
    check(underSales > 225, QStringLiteral("a rule cuts the merged cell (%1)").arg(underSales));
}

QImage pageImage(Journey& j, const QString& pdf, const QString& name) {
    const QString base = QDir(j.shotsFolder()).filePath(name);
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("36"), QStringLiteral("-gray"),
                                         QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, base});
    return QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

// Two PDFs of one page drawn alike: same size, ink on the page, and on
// average within a few grey levels of each other.
bool samePage(Journey& j, const QString& a, const QString& b) {
    const QImage one = pageImage(j, a, QStringLiteral("page-saved"));
    const QImage two = pageImage(j, b, QStringLiteral("page-printed"));
    if (one.isNull() || one.size() != two.size()) return false;
    double diff = 0;
    int ink = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            const int p = qGray(two.pixel(x, y));
            diff += std::abs(qGray(one.pixel(x, y)) - p);
            if (p < 128) ++ink;
        }
    }
    diff /= double(one.width()) * one.height();
    std::cout << "printed page: mean difference " << diff << ", " << ink << " dark pixels" << std::endl;
    return ink > 40 && diff < 6;
}

// Save as PDF in the print preview: the save dialog offers the title's name
// in Documents; the PDF must be an A4 page holding the table.
QString saveAsPdf(Journey& j, AppRun& app, const Look& look, const QString& name, bool rich = false) {
    app.waitFor(QStringLiteral("printPreviewDialog"));
    app.waitFor(QStringLiteral("printPageImage"), [](const Item& i) { return i.rect.height() > 200; });
    app.waitFor(QStringLiteral("printSavePdf"), [](const Item& i) { return i.enabled; });
    shot(j, name);
    const QString pdf = j.folders().home + QStringLiteral("/Documents/") + look.title + QStringLiteral(".pdf");
    QFile::remove(pdf);
    app.click(QStringLiteral("printSavePdf"));
    app.waitFor(QStringLiteral("fileNameTextField"),
                [&](const Item& i) { return i.text == look.title + QStringLiteral(".pdf"); });
    shot(j, name + QStringLiteral("-save"));
    // Return would open the folder the list has selected: the Save button.
    std::optional<Item> save;
    app.waitUntil(
        [&](const ItemMap& m) {
            save = shownWithText(m, QStringLiteral("label"), QStringLiteral("Save"));
            if (!save) save = shownWithText(m, QStringLiteral("label"), QStringLiteral("保存"));
            return save.has_value();
        },
        QStringLiteral("the save dialog's Save button"));
    app.click(*save);
    for (Deadline written(60000); !endsAsPdf(pdf) && !written.passed();) QThread::msleep(200);
    check(endsAsPdf(pdf), QStringLiteral("no whole PDF at ") + pdf);
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    check(info.contains(QStringLiteral("595 x 842 pts (A4)")), QStringLiteral("not an A4 page: ") + info);
    const QString text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    for (const QString& word : {look.region, look.sales, look.north, QStringLiteral("Q1"), QStringLiteral("22")})
        check(text.contains(word), QStringLiteral("the PDF lacks \"%1\": %2").arg(word, text));
    if (rich) checkPrintedLayout(j, pdf, look);
    app.click(QStringLiteral("printClose"));
    app.waitGone(QStringLiteral("printPreviewDialog"));
    return text;
}

void runJourney(const Look& look) {
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", look.locale}});
    CupsPrintQueue queue;
    const QString noQueue = CupsPrintQueue::unavailable();
    const bool printer = noQueue.isEmpty();
    QString why;
    if (printer) ASSERT_TRUE(queue.start(&why)) << why.toStdString();
    QMap<QString, QString> env;
    if (printer) env.insert(QStringLiteral("CUPS_SERVER"), queue.server());
    j.run([&] {
        AppRun* app = &j.start(env);
        j.step("create the vault", [&] { createVault(*app, QStringLiteral("Ledger"), kPassword); });
        j.step("a new note with a title and a line", [&] {
            app->click(QStringLiteral("newNoteButton"));
            app->click(QStringLiteral("titleField"));
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.focus; });
            app->type(look.title);
            app->key(QStringLiteral("Return"));
            waitForTheCaretInANewNotesBody(*app);
            app->type(QStringLiteral("Yields"));
            app->key(QStringLiteral("Return"));
        });
        j.step("a spreadsheet range pasted: a table with its merged cells", [&] {
            j.desktop().offerClipboard(rangeHtml(look), QStringLiteral("text/html"));
            app->key(QStringLiteral("ctrl+v"));
            app->waitUntil(
                [&](const ItemMap& map) {
                    const std::optional<Item> first = map.shown(QStringLiteral("tableCell_0_0"));
                    const std::optional<Item> q1 = map.shown(QStringLiteral("tableCell_1_1"));
                    return first && first->text.contains(look.region) && q1 && q1->text.contains(u"Q1");
                },
                QStringLiteral("the pasted table"));
            // The merged cells are drawn as one (the screenshot) and stored
            // with the note: "Region" over two rows, "Sales" over two columns.
            shot(j, QStringLiteral("paste-table"));
            const QString regions = QStringLiteral(
                R"("mergedCells":[{"startRow":0,"startCol":0,"endRow":1,"endCol":0},{"startRow":0,"startCol":1,"endRow":0,"endCol":2}])");
            QString dumped;
            for (Deadline saved(10000); !dumped.contains(regions) && !saved.passed();) {
                QThread::msleep(500);
                const VaultDump vault = readVault(j.folders().vault(QStringLiteral("Ledger")), kPassword);
                if (!vault.notes().isEmpty()) dumped = json::dumpString(vault.notes().front());
            }
            check(dumped.contains(regions), QStringLiteral("the merged cells are not stored: ") + dumped.left(3000));
        });
        j.step("right click, Print Note: the preview saves an A4 PDF with the table", [&] {
            std::optional<Item> line;
            for (const Item& b : app->map().shownWithPrefix(QStringLiteral("editorBlock")))
                if (b.text == QLatin1String("Yields")) line = b;
            check(line.has_value(), QStringLiteral("the line above the table"));
            app->rightClickAt(*line, QPoint(30, line->rect.height() / 2));
            app->waitFor(QStringLiteral("contextRow_print"));
            shot(j, QStringLiteral("context-menu"));
            app->click(QStringLiteral("contextRow_print"));
            saveAsPdf(j, *app, look, QStringLiteral("print-rich"), true);
        });
        j.step("Print Note again, Print: the system's printer gets the page", [&] {
            // The journey then counts as skipped, with why.
            if (!printer) GTEST_SKIP() << "the printer step: " << noQueue.toStdString();
            std::optional<Item> line;
            for (const Item& b : app->map().shownWithPrefix(QStringLiteral("editorBlock")))
                if (b.text == QLatin1String("Yields")) line = b;
            check(line.has_value(), QStringLiteral("the line above the table"));
            app->rightClickAt(*line, QPoint(30, line->rect.height() / 2));
            app->click(QStringLiteral("contextRow_print"));
            app->waitFor(QStringLiteral("printSend"), [&](const Item& i) {
                return i.enabled && i.text.contains(CupsPrintQueue::printerName());
            });
            shot(j, QStringLiteral("print-printer"));
            app->click(QStringLiteral("printSend"));
            // Sent: the preview closes by itself.
            app->waitGone(QStringLiteral("printPreviewDialog"));
            const QString pdf = queue.waitForPdf(look.title, 90000);
            check(!pdf.isEmpty(), QStringLiteral("the print queue wrote nothing"));
            const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
            check(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12]"))),
                  QStringLiteral("the printer's page is not A4: ") + info);
            // The queue's driver rewrites the PDF without a text layer: the
            // printed page must look like the page saved as PDF just before.
            const QString saved = j.folders().home + QStringLiteral("/Documents/") + look.title + QStringLiteral(".pdf");
            check(samePage(j, saved, pdf), QStringLiteral("the printer's page differs from the saved one"));
            QFile::copy(pdf, QDir(j.shotsFolder()).filePath(QStringLiteral("printer-output.pdf")));
            queue.removeOutput();
        });
        j.step("developer mode from the about dialog's version line", [&] { turnOnDeveloperMode(*app, j.desktop()); });
        j.step("the settings center's Editor section: Markdown, in the classic layout", [&] {
            app->click(QStringLiteral("activitySettings"));
            app->click(QStringLiteral("settingsNav_editor"));
            app->click(scrollSettingsTo(*app, j.desktop(), QStringLiteral("settingsEditorMarkdown")));
            app->click(scrollSettingsTo(*app, j.desktop(), QStringLiteral("settingsEditorClassic")));
            app->click(QStringLiteral("settingsClose"));
            app->waitGone(QStringLiteral("settingsDialog"));
        });
        j.step("the note reopened as source, a numbered formula added", [&] {
            // Its tab was opened in the rich editor: closed, the note reopens as source.
            app->click(QStringLiteral("tab0"));
            app->key(QStringLiteral("ctrl+w"));
            app->waitGone(QStringLiteral("tab0"));
            app->click(waitForTitleRow(*app, look.title));
            const ItemMap shown = app->waitUntil(
                [&](const ItemMap& m) {
                    const std::optional<Item> f = m.shown(QStringLiteral("sourceField"));
                    return f && f->text.contains(look.sales);
                },
                QStringLiteral("the note as Markdown"));
            app->click(*shown.shown(QStringLiteral("sourceField")));
            app->key(QStringLiteral("ctrl+End"));
            app->key(QStringLiteral("Return"));
            app->key(QStringLiteral("Return"));
            app->type(QStringLiteral("$$"));
            app->key(QStringLiteral("Return"));
            app->type(QStringLiteral("a^2+b^2=c^2"));
            app->key(QStringLiteral("Return"));
            app->type(QStringLiteral("$$"));
            app->waitFor(QStringLiteral("sourceField"), [](const Item& i) { return i.text.endsWith(u"$$"); });
        });
        j.step("the header's menu, Print Note: the PDF holds the table and equation (1)", [&] {
            // The classic layout's title row: its menu.
            app->click(QStringLiteral("headerMore"));
            app->waitUntil([&](const ItemMap& m) { return shownWithText(m, QStringLiteral("rowLabel"), look.printNote).has_value(); },
                           QStringLiteral("the header's menu"));
            shot(j, QStringLiteral("header-menu"));
            chooseMenuRow(*app, look.printNote);
            const QString text = saveAsPdf(j, *app, look, QStringLiteral("print-source"));
            check(text.contains(QStringLiteral("(1)")), QStringLiteral("no equation number in: ") + text);
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

TEST(HtmlPastePrintJourney, InEnglish) {
    runJourney({"en", QStringLiteral("Harvest"), QStringLiteral("Region"), QStringLiteral("Sales"),
                QStringLiteral("North"), QStringLiteral("Print Note")});
}

TEST(HtmlPastePrintJourney, InChinese) {
    runJourney({"zh", QStringLiteral("收成"), QStringLiteral("地区"), QStringLiteral("销售"), QStringLiteral("北部"),
                QStringLiteral("打印笔记")});
}

}  // namespace journeys::html_paste_print
