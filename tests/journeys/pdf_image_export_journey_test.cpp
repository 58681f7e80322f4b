// A new user exports a note as the editor shows it: a right-click on the
// note in the library, More..., "Export...", PDF, render mode "Image",
// Export and the save dialog's Save. The saved file is read back with
// poppler: A4 pages, one picture per page at four pixels per logical pixel,
// the page numbers in the footer, ink on every page and the paper white
// round it. In English and in Chinese, with screenshots of the panel, the
// progress dialog and the first page.
#include "journeys/journey.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QImage>
#include <gtest/gtest.h>

namespace journeys::pdf_image_export {

const QString kPassword = QStringLiteral("meadow-lantern-58");
const QString kTitle = QStringLiteral("Harvest 收获");

struct Look {
    const char* name;
    const char* locale;
    QString more, exportRow, save, completed, image, imageHint;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english", "en", QStringLiteral("More..."), QStringLiteral("Export..."), QStringLiteral("Save"), QStringLiteral("Export Completed"),
         QStringLiteral("Image"), QStringLiteral("Screenshot-based, matches editor style")},
        {"chinese", "zh", QStringLiteral("更多..."), QStringLiteral("导出..."), QStringLiteral("保存"), QStringLiteral("导出完成"), QStringLiteral("图片"),
         QStringLiteral("截图渲染，样式与编辑器一致")},
    };
    return all;
}

QString runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    check(p.waitForFinished(120000) && p.exitCode() == 0, program + QStringLiteral(" failed on ") + args.join(u' '));
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString infoOf(const QString& pdf, const QString& key) {
    for (const QString& line : runTool(QStringLiteral("pdfinfo"), {pdf}).split(u'\n'))
        if (line.startsWith(key + u':')) return line.mid(key.size() + 1).trimmed();
    return {};
}

// Dark pixels: the note's text drawn into the page picture.
int darkPixels(const QImage& page) {
    int dark = 0;
    for (int y = 0; y < page.height(); y += 2)
        for (int x = 0; x < page.width(); x += 2)
            if (qGray(page.pixel(x, y)) < 110) ++dark;
    return dark;
}

void checkFile(Journey& j, const Look& look, const QString& pdf) {
    check(infoOf(pdf, QStringLiteral("Title")) == kTitle, QStringLiteral("title ") + infoOf(pdf, QStringLiteral("Title")));
    check(infoOf(pdf, QStringLiteral("Page size")).startsWith(QStringLiteral("595 x 842")), QStringLiteral("not A4: ") + infoOf(pdf, QStringLiteral("Page size")));
    const int pages = infoOf(pdf, QStringLiteral("Pages")).toInt();
    check(pages >= 2, QStringLiteral("pages: %1").arg(pages));
    // One page picture per page, 384 dots per inch: four pixels per logical pixel.
    const QStringList images = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    check(images.size() == pages, QStringLiteral("%1 pictures on %2 pages").arg(images.size()).arg(pages));
    for (int i = 0; i < images.size(); ++i) {
        const QStringList cols = images[i].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        check(cols.value(0).toInt() == i + 1, QStringLiteral("picture on the wrong page: ") + images[i]);
        check(std::abs(cols.value(12).toInt() - 384) <= 1, QStringLiteral("not at ratio 4: ") + images[i]);
    }
    // The text of a page is pixels; only the page numbers are text.
    const QString text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    for (int p = 1; p <= pages; ++p) {
        check(text.contains(QRegularExpression(QStringLiteral("\\b%1\\s*/\\s*%2\\b").arg(p).arg(pages))), QStringLiteral("no page text %1").arg(p));
    }
    check(!text.contains(QStringLiteral("Rows of beans")), QStringLiteral("the note's text is selectable"));
    QTemporaryDir dir;
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), pdf, dir.filePath(QStringLiteral("p"))});
    for (int p = 1; p <= pages; ++p) {
        const QString name = dir.filePath(QStringLiteral("p-%1.png").arg(p, pages >= 10 ? 2 : 1, 10, QLatin1Char('0')));
        const QImage page(name);
        check(!page.isNull(), QStringLiteral("page %1 not drawn").arg(p));
        check(qGray(page.pixel(4, 4)) > 245, QStringLiteral("the paper's corner is not white on page %1").arg(p));
        check(darkPixels(page) > 200, QStringLiteral("page %1 holds no text").arg(p));
    }
    QFile::copy(dir.filePath(QStringLiteral("p-1.png")),
                QDir(j.shotsFolder()).filePath(QString::fromLatin1(look.name) + QStringLiteral("-page1.png")));
}

class PdfImageExportJourney : public ::testing::TestWithParam<Look> {};

TEST_P(PdfImageExportJourney, ANoteFromTheLibrarysMenuAsImagePdf) {
    const Look& look = GetParam();
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", look.locale}});
    j.run([&] {
        const QString folder = j.folders().vault(QStringLiteral("Garden"));
        AppRun* app = &j.start();
        j.step("create the vault, then the fixture note goes in", [&] {
            createVault(*app, QStringLiteral("Garden"), kPassword);
            EXPECT_EQ(quit(*app), 0);
            fillVaultWith(QStringLiteral("pdf_vault_fixture_helper"), folder, kPassword);
        });
        app = &j.start();
        j.step("unlock; the library's menu, More..., Export...", [&] {
            unlockAtLaunch(*app, kPassword);
            const Item row = waitForTitleRow(*app, kTitle);
            app->rightClickAt(row, row.centre() - row.rect.topLeft());
            chooseMenuRow(*app, look.more);
            app->waitUntil([&](const ItemMap& m) { return shownWithText(m, QStringLiteral("rowLabel"), look.exportRow).has_value(); },
                           QStringLiteral("the More submenu"));
            chooseMenuRow(*app, look.exportRow);
            app->waitFor(QStringLiteral("exportPanel"));
            app->waitFor(QStringLiteral("exportStart"), [](const Item& i) { return i.enabled; });
        });
        j.step("PDF, Image", [&] {
            app->click(QStringLiteral("exportFormat_pdf"));
            const Item image = app->waitFor(QStringLiteral("exportRender_visual"));
            check(image.text == look.image || image.text.isEmpty(), QStringLiteral("the render mode reads ") + image.text);
            app->click(image);
            app->waitFor(QStringLiteral("exportRenderHint"), [&](const Item& i) { return i.text == look.imageHint; });
            app->waitFor(QStringLiteral("exportPaperSize"));
            j.desktop().screenshot(QDir(j.shotsFolder()).filePath(QString::fromLatin1(look.name) + QStringLiteral("-panel.png")));
        });
        j.step("Export and Save: the file passes the outside checks", [&] {
            const QString path = exportAndSaveToDocuments(
                j, *app, kTitle + QStringLiteral(".pdf"), look.save, look.completed,
                [&] {
                    j.desktop().screenshot(
                        QDir(j.shotsFolder()).filePath(QString::fromLatin1(look.name) + QStringLiteral("-progress.png")));
                },
                240000);
            checkFile(j, look, path);
            app->click(QStringLiteral("exportDone"));
            app->waitGone(QStringLiteral("exportProgressDialog"));
            app->waitGone(QStringLiteral("exportPanel"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, PdfImageExportJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::pdf_image_export
