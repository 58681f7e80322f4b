// A new user prints a note with a table, a picture and page ink: right click
// in the editor, "Print Note", then Letter, Landscape, Narrow margins and
// "Include handwriting" in the preview. The saved PDF and the page the
// system's printer gets (a CUPS queue of the test's own that writes PDF
// files) are Letter landscape sheets, as many as the preview counts, with
// every row of the table and the strokes drawn at three pixels a point. A
// window narrower than 600 shows the preview and the settings in two tabs.
// In English and in Chinese.
#include "journeys/journey.h"
#include "support/cups_print_queue.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>
#include <gtest/gtest.h>

#include <iostream>

namespace journeys::print_settings {

const QString kPassword = QStringLiteral("print-settings-page-3");
const QString kTitle = QStringLiteral("Seed plan 播种计划");

struct Look {
    const char* locale;
    const char* name;
    QString printNote;
    QString save;
    QString openInNewWindow;
};

void shot(Journey& j, const Look& look, const QString& name) {
    j.desktop().screenshot(QDir(j.shotsFolder()).filePath(QString::fromLatin1(look.name) + u'-' + name + QStringLiteral(".png")));
}

QString runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    check(p.waitForFinished(60000) && p.exitCode() == 0, program + QStringLiteral(" failed on ") + args.join(u' '));
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString& info) {
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// "Page 1 of 3" or "第 1 页，共 3 页": the count.
int shownPageCount(const Item& text) {
    const auto m = QRegularExpression(QStringLiteral("(?:of|共)\\s*(\\d+)")).match(text.text);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Pictures of the handwriting's sheet at three pixels a point: 792 x 612 pt
// is 1056 x 816 layout pixels, 3168 x 2448 at ratio 3.
int inkOverlays(const QString& pdf) {
    const QString list = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    return int(list.split(u'\n').filter(QRegularExpression(QStringLiteral("\\s3168\\s+2448\\s"))).size());
}

void openPreview(WindowDriver& app) {
    std::optional<Item> line;
    app.waitUntil(
        [&](const ItemMap& m) {
            for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock")))
                if (b.text.contains(QLatin1String("What goes where"))) line = b;
            return line.has_value();
        },
        QStringLiteral("the note's first paragraph in the editor"));
    app.rightClickAt(*line, QPoint(30, line->rect.height() / 2));
    app.click(QStringLiteral("contextRow_print"));
    app.waitFor(QStringLiteral("printPreviewDialog"));
    app.waitFor(QStringLiteral("printSavePdf"), [](const Item& i) { return i.enabled; }, 60000);
}

// A change lays the pages out again: Save and Print wait until it is done.
void waitForPages(AppRun& app) {
    app.waitFor(QStringLiteral("printSavePdf"), [](const Item& i) { return i.enabled; }, 60000);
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
        const QString folder = j.folders().vault(QStringLiteral("Plot"));
        AppRun* app = &j.start(env);
        j.step("create the vault, then the fixture note goes in", [&] {
            createVault(*app, QStringLiteral("Plot"), kPassword);
            EXPECT_EQ(quit(*app), 0);
            fillVaultWith(QStringLiteral("print_vault_fixture_helper"), folder, kPassword);
        });
        app = &j.start(env);
        int pages = -1;
        j.step("unlock, open the note, right click, Print Note: the preview on the stored paper", [&] {
            unlockAtLaunch(*app, kPassword);
            app->click(waitForTitleRow(*app, kTitle));
            openPreview(*app);
            app->waitFor(QStringLiteral("printPaper_0"));
            app->waitFor(QStringLiteral("printIncludeHandwriting"));
            shot(j, look, QStringLiteral("preview-a4"));
        });
        j.step("Letter, Landscape, Narrow, Include handwriting: the pages are laid out again", [&] {
            const Item before = app->waitFor(QStringLiteral("printPageImage"));
            app->click(QStringLiteral("printPaper_1"));
            waitForPages(*app);
            app->click(QStringLiteral("printOrientation_1"));
            waitForPages(*app);
            app->waitFor(QStringLiteral("printPageImage"), [&](const Item& i) { return i.rect.width() > i.rect.height(); });
            app->click(QStringLiteral("marginChip_1"));
            waitForPages(*app);
            app->click(QStringLiteral("printIncludeHandwriting"));
            app->waitFor(QStringLiteral("printIncludeHandwriting"), [](const Item& i) { return i.checked.value_or(false); });
            waitForPages(*app);
            const Item count = app->waitFor(QStringLiteral("printPageText"), [](const Item& i) { return shownPageCount(i) > 0; });
            pages = shownPageCount(count);
            std::cout << "the preview counts " << pages << " pages (" << count.text.toStdString() << "), the sheet was "
                      << before.rect.width() << " x " << before.rect.height() << std::endl;
            check(pages >= 2, QStringLiteral("a 40-row table on Letter landscape takes more than a page: ") + count.text);
            shot(j, look, QStringLiteral("preview-letter-landscape"));
        });
        j.step("Save as PDF: a Letter landscape sheet per counted page, every row, the strokes", [&] {
            const QString pdf = j.folders().home + QStringLiteral("/Documents/") + kTitle + QStringLiteral(".pdf");
            QFile::remove(pdf);
            app->click(QStringLiteral("printSavePdf"));
            app->waitFor(QStringLiteral("fileNameTextField"), [&](const Item& i) { return i.text == kTitle + QStringLiteral(".pdf"); });
            std::optional<Item> save;
            app->waitUntil(
                [&](const ItemMap& m) {
                    save = shownWithText(m, QStringLiteral("label"), look.save);
                    return save.has_value();
                },
                QStringLiteral("the save dialog's Save button"));
            app->click(*save);
            for (Deadline written(60000); !endsAsPdf(pdf) && !written.passed();) QThread::msleep(200);
            check(endsAsPdf(pdf), QStringLiteral("no whole PDF at ") + pdf);
            const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
            check(info.contains(QStringLiteral("792 x 612 pts")), QStringLiteral("not a Letter landscape sheet: ") + info);
            check(pdfPages(info) == pages, QStringLiteral("the PDF has other pages than the preview: ") + info);
            const QString text = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
            QStringList lost;
            for (int r = 1; r <= 40; ++r)
                for (const char* c : {"crop", "bed", "week"})
                    if (!text.contains(QRegularExpression(QStringLiteral("\\b%1%2\\b").arg(QLatin1String(c)).arg(r))))
                        lost << QStringLiteral("%1%2").arg(QLatin1String(c)).arg(r);
            check(lost.isEmpty(), QStringLiteral("cells lost on paper: ") + lost.join(u' '));
            for (const QString& w : {QStringLiteral("Spring beds"), QStringLiteral("Water twice"), QStringLiteral("播种计划")})
                check(text.contains(w), QStringLiteral("the PDF lacks ") + w);
            check(text.count(QStringLiteral("Crop")) >= 2, QStringLiteral("the table's header does not head its second page"));
            check(inkOverlays(pdf) >= 1, QStringLiteral("no handwriting at ratio 3 in the PDF"));
            QFile::copy(pdf, QDir(j.shotsFolder()).filePath(QString::fromLatin1(look.name) + QStringLiteral("-saved.pdf")));
            waitForPages(*app);
        });
        j.step("Print: the printer's pages are Letter landscape, as many, with the strokes", [&] {
            if (!printer) GTEST_SKIP() << "the printer step: " << noQueue.toStdString();
            app->waitFor(QStringLiteral("printSend"), [&](const Item& i) {
                return i.enabled && i.text.contains(CupsPrintQueue::printerName());
            });
            app->click(QStringLiteral("printSend"));
            app->waitGone(QStringLiteral("printPreviewDialog"), 60000);
            const QString pdf = queue.waitForPdf(kTitle.left(9), 90000);
            check(!pdf.isEmpty(), QStringLiteral("the print queue wrote nothing"));
            const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
            std::cout << info.toStdString() << std::endl;
            // The queue's driver feeds Letter as a printer does, short edge
            // first, with the landscape page turned onto it.
            check(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+(792(\\.\\d+)? x 612|612(\\.\\d+)? x 792)"))),
                  QStringLiteral("the printer's sheet is not Letter: ") + info);
            check(pdfPages(info) == pages, QStringLiteral("the printer got other pages than the preview: ") + info);
            const QString base = QDir(j.shotsFolder()).filePath(QString::fromLatin1(look.name) + QStringLiteral("-printed"));
            runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("48"), QStringLiteral("-f"), QStringLiteral("1"),
                                                 QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
                                                 QStringLiteral("-png"), pdf, base});
            // The strokes are red: the printed first page shows them.
            const QImage page(base + QStringLiteral(".png"));
            int red = 0;
            for (int y = 0; y < page.height(); ++y)
                for (int x = 0; x < page.width(); ++x) {
                    const QRgb p = page.pixel(x, y);
                    if (qRed(p) > 170 && qGreen(p) < 90 && qBlue(p) < 90) ++red;
                }
            std::cout << "red stroke pixels on the printed page: " << red << " on " << page.width() << " x " << page.height() << std::endl;
            check(red > 30, QStringLiteral("the printed page shows no handwriting"));
            queue.removeOutput();
        });
        j.step("the note in a window of its own, narrowed below 600: preview and settings in two tabs", [&] {
            const Item tab = app->waitFor(QStringLiteral("tab0"));
            app->rightClickAt(tab, tab.centre() - tab.rect.topLeft());
            chooseMenuRow(*app, look.openInNewWindow);
            std::unique_ptr<SubWindowRun> editor = app->subWindow(QStringLiteral("editor1"));
            const Item pane = editor->waitFor(QStringLiteral("editorPane"));
            const ToolResult r = j.desktop().xdo({QStringLiteral("windowsize"), QString::number(pane.window), QStringLiteral("560"),
                                                  QStringLiteral("820")});
            check(r.code == 0, QStringLiteral("xdotool could not size the window: ") + QString::fromUtf8(r.err));
            editor->waitFor(QStringLiteral("editorPane"), [](const Item& i) { return i.windowGeometry.width() < 600; });
            openPreview(*editor);
            editor->waitFor(QStringLiteral("printTabs"), [](const Item& i) { return i.visible; });
            check(!editor->map().shown(QStringLiteral("printPaper_0")), QStringLiteral("the settings show beside the sheet"));
            editor->waitFor(QStringLiteral("printPageImage"), [](const Item& i) { return i.visible && i.rect.height() > 100; });
            shot(j, look, QStringLiteral("narrow-preview"));
            editor->click(QStringLiteral("printTabSettings"));
            editor->waitFor(QStringLiteral("printPaper_3"), [](const Item& i) { return i.visible; });
            check(!editor->map().shown(QStringLiteral("printPageImage")), QStringLiteral("the sheet shows beside the settings"));
            shot(j, look, QStringLiteral("narrow-settings"));
            editor->click(QStringLiteral("printClose"));
            editor->waitGone(QStringLiteral("printPreviewDialog"));
            editor->key(QStringLiteral("alt+F4"));
            for (Deadline closed(10000); editor->running() && !closed.passed();) QThread::msleep(50);
            check(!editor->running(), QStringLiteral("the editor window did not end"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

TEST(PrintSettingsJourney, InEnglish) { runJourney({"en", "en", QStringLiteral("Print Note"), QStringLiteral("Save"), QStringLiteral("Open in New Window")}); }

TEST(PrintSettingsJourney, InChinese) { runJourney({"zh", "zh", QStringLiteral("打印笔记"), QStringLiteral("保存"), QStringLiteral("在新窗口中打开")}); }

}  // namespace journeys::print_settings
