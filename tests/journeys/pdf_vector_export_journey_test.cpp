// A new user exports a note as a vector PDF: the note opened from the
// library, a right-click in its text, "Export...", PDF, render mode
// "Vector", Export and the save dialog's Save. The saved file is read back
// with poppler and qpdf: its title, author and creator, every font
// embedded, the note's English and Chinese text in order with no opening
// mark at a line's end and no closing mark at a line's start, the formula's
// Chinese text, the running header and the page numbers. In English and in
// Chinese, with screenshots of the panel and of the first two pages.
#include "journeys/journey.h"
#include "journeys/pdf_export_steps.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>
#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace journeys::pdf_vector_export {

const QString kPassword = QStringLiteral("meadow-lantern-58");
const QString kTitle = QStringLiteral("Harvest 收获");

struct Look {
    const char* name;
    const char* locale;
    QString exportRow, save, completed, vector;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english", "en", QStringLiteral("Export..."), QStringLiteral("Save"), QStringLiteral("Export Completed"), QStringLiteral("Vector")},
        {"chinese", "zh", QStringLiteral("导出..."), QStringLiteral("保存"), QStringLiteral("导出完成"), QStringLiteral("矢量")},
    };
    return all;
}

QString runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    check(p.waitForFinished(60000) && p.exitCode() == 0, program + QStringLiteral(" failed on ") + args.join(u' '));
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString infoOf(const QString& pdf, const QString& key) {
    for (const QString& line : runTool(QStringLiteral("pdfinfo"), {pdf}).split(u'\n'))
        if (line.startsWith(key + u':')) return line.mid(key.size() + 1).trimmed();
    return {};
}

// The file as an outside reader sees it.
void checkFile(Journey& j, const Look& look, const QString& pdf) {
    check(infoOf(pdf, QStringLiteral("Title")) == kTitle, QStringLiteral("title ") + infoOf(pdf, QStringLiteral("Title")));
    check(infoOf(pdf, QStringLiteral("Author")) == QStringLiteral("Tessik Notes"), QStringLiteral("no author"));
    check(infoOf(pdf, QStringLiteral("Creator")) == QStringLiteral("Tessik Notes Export"), QStringLiteral("no creator"));
    check(infoOf(pdf, QStringLiteral("Page size")).startsWith(QStringLiteral("595 x 842")), QStringLiteral("not A4"));
    const int pages = infoOf(pdf, QStringLiteral("Pages")).toInt();
    check(pages >= 2, QStringLiteral("pages: %1").arg(pages));
    const QStringList fonts = runTool(QStringLiteral("pdffonts"), {pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    check(!fonts.isEmpty(), QStringLiteral("no fonts"));
    for (const QString& line : fonts) {
        const QStringList cols = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        check(cols.size() >= 7 && cols[cols.size() - 5] == QStringLiteral("yes"), QStringLiteral("not embedded: ") + line);
    }
    const QString text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    qsizetype at = 0;
    for (const QString& word : {kTitle, QStringLiteral("Field notes 田间记录"), QStringLiteral("Rows of beans and 豆角"),
                                QStringLiteral("中文排版"), QStringLiteral("Water the beans"), QStringLiteral("浇水两次"),
                                QStringLiteral("A garden is a grand teacher."), QStringLiteral("def water(rows):"),
                                QStringLiteral("\"twice a day\""),
                                QStringLiteral("# evenings"), QStringLiteral("Yield 产量"), QStringLiteral("产量")}) {
        const qsizetype found = text.indexOf(word, at);
        check(found >= 0, word + QStringLiteral(" missing or out of order"));
        at = found;
    }
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        check(!line.endsWith(u'（') && !line.endsWith(u'「'), QStringLiteral("an opening mark ends: ") + line);
        check(!line.startsWith(u'。') && !line.startsWith(u'，') && !line.startsWith(u'）'), QStringLiteral("a closing mark starts: ") + line);
    }
    // The whiteboard as one picture of its 1600 x 1000 view.
    const QString images = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    int boards = 0;
    for (const QString& line : images.split(u'\n').mid(2)) {
        const QStringList cols = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (cols.size() > 4 && cols[2] == QStringLiteral("image") && std::abs(cols[3].toDouble() / cols[4].toDouble() - 1.6) < 0.01) ++boards;
    }
    check(boards == 1, QStringLiteral("not one whiteboard picture: ") + images);
    const QString qpdfCheck = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    check(qpdfCheck.contains(QStringLiteral("No syntax or stream encoding errors")), qpdfCheck);
    // Page 2: the running header (the title) at its top, its number at its foot.
    const QString boxes = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("2"),
                                                                QStringLiteral("-l"), QStringLiteral("2"), pdf, QStringLiteral("-")});
    const QRegularExpressionMatch header = QRegularExpression(QStringLiteral("yMin=\"([0-9.]+)\"[^>]*>Harvest<")).match(boxes);
    check(header.hasMatch() && header.captured(1).toDouble() < 90, QStringLiteral("no running header on page 2"));
    const QRegularExpressionMatch footer = QRegularExpression(QStringLiteral("yMin=\"([0-9.]+)\"[^>]*>2</word>")).match(boxes);
    check(footer.hasMatch() && footer.captured(1).toDouble() > 740, QStringLiteral("no page number at the foot of page 2"));
    // The pages as pictures, for the eye.
    const QString pagesPrefix = QDir(j.shotsFolder()).filePath(QString::fromLatin1(look.name) + QStringLiteral("-page"));
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-png"), QStringLiteral("-f"), QStringLiteral("1"),
                                         QStringLiteral("-l"), QStringLiteral("2"), pdf, pagesPrefix});
    // The note's sticker over the first page, above its heading as in the editor, and not on the second.
    auto stickerPixels = [&](int page, int* top) {
        const QImage image(pagesPrefix + QStringLiteral("-%1.png").arg(page));
        int n = 0;
        *top = image.height();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 90 && c.blue() < 90) {
                    ++n;
                    *top = std::min(*top, y);
                }
            }
        return n;
    };
    int top = 0, unused = 0;
    check(stickerPixels(1, &top) > 300, QStringLiteral("no sticker on page 1"));
    check(top < 100, QStringLiteral("the sticker is not above the heading: %1").arg(top));
    check(stickerPixels(2, &unused) == 0, QStringLiteral("a sticker on page 2"));
}

class PdfVectorExportJourney : public ::testing::TestWithParam<Look> {};

TEST_P(PdfVectorExportJourney, ANoteFromTheEditorsMenuAsVectorPdf) {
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
        j.step("unlock and open the note", [&] {
            unlockAtLaunch(*app, kPassword);
            app->click(waitForTitleRow(*app, kTitle));
            app->waitUntil([](const ItemMap& m) { return editorShows(m, QStringLiteral("Field notes 田间记录")); },
                           QStringLiteral("the note's heading in the editor"));
        });
        j.step("right-click in the text, Export..., PDF, Vector", [&] {
            pdf_export::openVectorPdfExport(*app, QStringLiteral("Rows of beans"), QStringLiteral("the mixed paragraph"), look.vector);
            j.desktop().screenshot(QDir(j.shotsFolder()).filePath(QString::fromLatin1(look.name) + QStringLiteral("-panel.png")));
        });
        j.step("Export and Save: the file passes the outside checks", [&] {
            const QString path = exportAndSaveToDocuments(
                j, *app, kTitle + QStringLiteral(".pdf"), look.save, look.completed,
                [&] {
                    j.desktop().screenshot(
                        QDir(j.shotsFolder()).filePath(QString::fromLatin1(look.name) + QStringLiteral("-progress.png")));
                },
                180000);
            checkFile(j, look, path);
            app->click(QStringLiteral("exportDone"));
            app->waitGone(QStringLiteral("exportProgressDialog"));
            app->waitGone(QStringLiteral("exportPanel"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, PdfVectorExportJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::pdf_vector_export
