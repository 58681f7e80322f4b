// A new user writes a Mermaid fence in a note's Markdown source, goes back to
// the rich editor and prints the note from the tab bar's menu: the preview
// shows the drawn diagram, not its source, and the page the system's printer
// gets (a CUPS queue of the test's own that writes PDF files) holds the
// diagram's picture. In English and in Chinese.
#include "journeys/journey.h"
#include "support/cups_print_queue.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtGui/QImage>
#include <gtest/gtest.h>

#include <iostream>

namespace journeys::diagram_print {

const QString kPassword = QStringLiteral("diagram-print-page-7");

struct Look {
    const char* locale;
    QString title;
    QString printNote;
};

void shot(Journey& j, const QString& name) {
    j.desktop().screenshot(QDir(j.shotsFolder()).filePath(name + QStringLiteral(".png")));
}

QString runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    check(p.waitForFinished(30000) && p.exitCode() == 0, program + QStringLiteral(" failed on ") + args.join(u' '));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Pixels of the modern theme's node fill (#e0e0e0 on white paper) inside `area`
// of a screenshot: the drawn diagram's boxes. The source's fallback is a
// lighter grey (#f5f5f5) with dark text.
int nodeFillPixels(const QImage& screen, const QRect& area) {
    int n = 0;
    const QRect r = area.intersected(screen.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = screen.pixel(x, y);
            if (qAbs(qRed(p) - 224) <= 6 && qAbs(qGreen(p) - 224) <= 6 && qAbs(qBlue(p) - 224) <= 6) ++n;
        }
    }
    return n;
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
        j.step("create the vault", [&] { createVault(*app, QStringLiteral("Sketches"), kPassword); });
        j.step("developer mode from the about dialog's version line", [&] { turnOnDeveloperMode(*app, j.desktop()); });
        j.step("the settings center's Editor section: Markdown", [&] { chooseMarkdownEditing(*app, j.desktop()); });
        j.step("a new note as source: a heading and a mermaid fence", [&] {
            app->click(QStringLiteral("newNoteButton"));
            app->click(app->waitFor(QStringLiteral("sourceField")));
            app->waitFor(QStringLiteral("sourceField"), [](const Item& i) { return i.focus; });
            app->type(QStringLiteral("# ") + look.title);
            app->key(QStringLiteral("Return"));
            app->waitFor(QStringLiteral("tileTitle"), [&](const Item& i) { return i.text == look.title; });
            app->waitFor(QStringLiteral("sourceField"), [](const Item& i) { return i.focus; });
            app->type(QStringLiteral("```mermaid"));
            app->key(QStringLiteral("Return"));
            app->type(QStringLiteral("flowchart LR"));
            app->key(QStringLiteral("Return"));
            app->type(QStringLiteral("Sow --> Grow --> Reap"));
            app->key(QStringLiteral("Return"));
            app->type(QStringLiteral("```"));
            app->waitFor(QStringLiteral("sourceField"), [](const Item& i) { return i.text.endsWith(u"Reap\n```"); });
            shot(j, QStringLiteral("source"));
        });
        j.step("back to the rich editor: the note reopens with its diagram block", [&] {
            app->click(QStringLiteral("activitySettings"));
            app->click(QStringLiteral("settingsNav_editor"));
            app->click(scrollSettingsTo(*app, j.desktop(), QStringLiteral("settingsEditorRich")));
            app->click(QStringLiteral("settingsClose"));
            app->waitGone(QStringLiteral("settingsDialog"));
            // Its tab was opened as source: closed (its text saved), the note reopens rich.
            app->click(QStringLiteral("tab0"));
            app->key(QStringLiteral("ctrl+w"));
            const ItemMap closing = app->waitUntil(
                [](const ItemMap& m) { return !m.shown(QStringLiteral("tab0")) || m.shown(QStringLiteral("tabDialog_save")); },
                QStringLiteral("the tab closing"));
            if (closing.shown(QStringLiteral("tabDialog_save"))) app->click(QStringLiteral("tabDialog_save"));
            app->waitGone(QStringLiteral("tab0"));
            app->click(waitForTitleRow(*app, look.title));
            app->waitUntil(
                [&](const ItemMap& m) {
                    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock")))
                        if (b.text.contains(QLatin1String("Sow --> Grow"))) return true;
                    return false;
                },
                QStringLiteral("the diagram block in the rich editor"));
            shot(j, QStringLiteral("rich"));
        });
        j.step("the tab bar's menu, Print Note: the preview shows the drawn diagram", [&] {
            app->click(QStringLiteral("tabBarMore"));
            chooseMenuRow(*app, look.printNote);
            const Item page = app->waitFor(QStringLiteral("printPageImage"), [](const Item& i) { return i.visible && i.rect.height() > 200; });
            app->waitFor(QStringLiteral("printSavePdf"), [](const Item& i) { return i.enabled; });
            shot(j, QStringLiteral("preview"));
            const QImage shown = j.desktop().grabWindow(page.window);
            check(!shown.isNull(), QStringLiteral("the window could not be grabbed"));
            const int fill = nodeFillPixels(shown, page.rect);
            std::cout << "node fill pixels in the preview: " << fill << std::endl;
            check(fill > 150, QStringLiteral("the preview shows no drawn diagram (%1 node pixels)").arg(fill));
        });
        j.step("Print: the printer's page holds the diagram's picture", [&] {
            if (!printer) GTEST_SKIP() << "the printer step: " << noQueue.toStdString();
            app->waitFor(QStringLiteral("printSend"), [&](const Item& i) {
                return i.enabled && i.text.contains(CupsPrintQueue::printerName());
            });
            shot(j, QStringLiteral("print-printer"));
            app->click(QStringLiteral("printSend"));
            app->waitGone(QStringLiteral("printPreviewDialog"));
            const QString pdf = queue.waitForPdf(look.title, 90000);
            check(!pdf.isEmpty(), QStringLiteral("the print queue wrote nothing"));
            const QString images = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
            std::cout << images.toStdString() << std::endl;
            const QStringList rows = images.split(u'\n', Qt::SkipEmptyParts).filter(QRegularExpression(QStringLiteral("^\\s*1\\s+\\d+\\s+image")));
            check(!rows.isEmpty(), QStringLiteral("no picture on the printed page: ") + images);
            // And the page shows the diagram's boxes, not its source.
            const QString base = QDir(j.shotsFolder()).filePath(QStringLiteral("printed-page"));
            runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-singlefile"),
                                                 QStringLiteral("-png"), pdf, base});
            const QImage printed(base + QStringLiteral(".png"));
            const int fill = nodeFillPixels(printed, printed.rect());
            std::cout << "node fill pixels on the printed page: " << fill << std::endl;
            check(fill > 300, QStringLiteral("the printed page shows no drawn diagram (%1)").arg(fill));
            QFile::copy(pdf, QDir(j.shotsFolder()).filePath(QStringLiteral("printer-output.pdf")));
            queue.removeOutput();
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

TEST(DiagramPrintJourney, InEnglish) { runJourney({"en", QStringLiteral("Seasons"), QStringLiteral("Print Note")}); }

TEST(DiagramPrintJourney, InChinese) { runJourney({"zh", QStringLiteral("四季"), QStringLiteral("打印笔记")}); }

}  // namespace journeys::diagram_print
