// A new user exports a note with stickers, tape, a stamp, a sticky note and
// handwriting as a vector PDF from the note's editor: right-click in its
// text, "Export...", PDF, "Vector", "Include handwriting", Export and Save. The file read back at
// 72 dots per inch (a pixel a point) shows each decoration and each stroke
// where the editor shows it on its page, within 2 pixels; pdftotext finds
// the long table's header row on every page it runs onto and the captions
// of a picture, of one that does not decode and of an attached one in
// order; pdfimages counts the two pictures that decode; qpdf finds the file
// clean. In English and in Chinese, every page kept.
#include "journeys/journey.h"
#include "journeys/pdf_export_steps.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <cstdio>

namespace journeys::pdf_overlay_export {

const QString kPassword = QStringLiteral("orchard-window-31");
const QString kTitle = QStringLiteral("Garden plan 花园计划");

struct Look {
    const char* name;
    const char* locale;
    QString save, completed, vector, unavailable;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english", "en", QStringLiteral("Save"), QStringLiteral("Export Completed"), QStringLiteral("Vector"),
         QStringLiteral("Image unavailable")},
        {"chinese", "zh", QStringLiteral("保存"), QStringLiteral("导出完成"), QStringLiteral("矢量"), QStringLiteral("图片不可用")},
    };
    return all;
}

// What the fixture put over the note, with the hue only it has there.
struct Mark {
    QString item;  // its item in the editor
    double hue;    // degrees
};

const QList<Mark>& marks() {
    static const QList<Mark> all{
        {QStringLiteral("decoration_heart"), 2},      {QStringLiteral("decoration_tape"), 262},
        {QStringLiteral("decoration_done"), 123},     {QStringLiteral("decoration_memo"), 199},
        {QStringLiteral("pageInkStroke_200"), 26},    {QStringLiteral("pageInkStroke_201"), 26},
        {QStringLiteral("pageInkStroke_202"), 26},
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

// The box of the strongly coloured pixels of that hue within `window`.
QRectF hueBox(const QImage& image, double hue, const QRect& window) {
    QRect box;
    const QRect area = window.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y).toHsv();
            if (c.hsvSaturationF() < 0.45 || c.valueF() < 0.3 || c.hsvHueF() < 0) continue;
            const double d = std::abs(c.hsvHueF() * 360 - hue);
            if (std::min(d, 360 - d) <= 9) box = box.united(QRect(x, y, 1, 1));
        }
    return box.isEmpty() ? QRectF() : QRectF(box.left(), box.top(), box.width(), box.height());
}

// Where the editor shows each mark: its box on the editor's page, in
// points at 100 % (0.75 of a pixel).
QHash<QString, QRectF> editorPlaces(const ItemMap& m) {
    const std::optional<Item> page = m.shown(QStringLiteral("editorPage"));
    check(page.has_value(), QStringLiteral("no editor page"));
    const double scale = 0.75;
    QHash<QString, QRectF> out;
    for (const Mark& mark : marks()) {
        const std::optional<Item> item = m.shown(mark.item);
        check(item.has_value(), mark.item + QStringLiteral(" not shown in the editor"));
        const QRectF box = QRectF(item->rect).translated(-QPointF(page->rect.topLeft()));
        out.insert(mark.item, QRectF(box.topLeft() * scale, box.size() * scale));
    }
    return out;
}

void checkFile(Journey& j, const Look& look, const QString& pdf, const QHash<QString, QRectF>& places) {
    check(infoOf(pdf, QStringLiteral("Page size")).startsWith(QStringLiteral("595 x 842")), QStringLiteral("not A4"));
    const int pages = infoOf(pdf, QStringLiteral("Pages")).toInt();
    check(pages >= 4, QStringLiteral("pages: %1").arg(pages));
    // Every page as pixels, to be looked at; the marks on the first are checked below.
    const QString prefix = QDir(j.shotsFolder()).filePath(QString::fromLatin1(look.name) + QStringLiteral("-page"));
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), pdf, prefix});
    const int digits = QString::number(pages).size();
    const QImage first(prefix + QStringLiteral("-%1.png").arg(1, digits, 10, QLatin1Char('0')));
    check(!first.isNull(), QStringLiteral("page 1 not drawn"));
    const QString qpdfCheck = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    check(qpdfCheck.contains(QStringLiteral("No syntax or stream encoding errors")), qpdfCheck);

    // The captions in order: the picture's, then the box of the one that does not decode.
    const QString text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QFile kept(prefix + QStringLiteral(".txt"));
    if (kept.open(QIODevice::WriteOnly)) kept.write(text.toUtf8());
    qsizetype at = 0;
    for (const QString& word : {QStringLiteral("Beds 苗床"), QStringLiteral("图 1: the field 田地"), look.unavailable,
                                QStringLiteral("图 2: the pond 池塘"), QStringLiteral("图 3: the shed 棚屋"), QStringLiteral("crop1"), QStringLiteral("crop120"),
                                QStringLiteral("End of the plan")}) {
        const qsizetype found = text.indexOf(word, at);
        check(found >= 0, word + QStringLiteral(" missing or out of order"));
        at = found;
    }
    // The table's header row heads every page its rows reach.
    int tablePages = 0;
    for (int p = 1; p <= pages; ++p) {
        const QString page = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(p),
                                                                   QStringLiteral("-l"), QString::number(p), pdf, QStringLiteral("-")});
        if (!page.contains(QRegularExpression(QStringLiteral("\\bcrop\\d+\\b")))) continue;
        ++tablePages;
        const QRegularExpression header(QStringLiteral("Crop 作物\\s+Bed 苗床\\s+Week 周"));
        const qsizetype head = page.indexOf(header), row = page.indexOf(QRegularExpression(QStringLiteral("\\bcrop\\d+\\b")));
        check(head >= 0 && head < row, QStringLiteral("no header row above the rows of page %1").arg(p));
    }
    check(tablePages >= 3, QStringLiteral("the table is on %1 pages").arg(tablePages));
    // Two pictures decode, the field's and the attached shed's; the
    // handwriting and the decorations are pictures of their own.
    const QStringList images = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    int field = 0, shed = 0;
    for (const QString& line : images) {
        const QStringList cols = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (cols.size() <= 4 || cols[2] != QStringLiteral("image")) continue;
        if (cols[3].toInt() * 160 == cols[4].toInt() * 320) ++field;
        if (cols[3].toInt() == 200 && cols[4].toInt() == 200) ++shed;
    }
    check(field == 1 && shed == 1, QStringLiteral("not one picture of the field and one of the shed: ") + images.join(u'\n'));
    for (const Mark& mark : marks()) {
        const QRectF box = places.value(mark.item);
        const QPointF want = box.center();
        // Looked for only about its own box: the strokes lie close together.
        const QRectF got = hueBox(first, mark.hue, box.adjusted(-6, -6, 6, 6).toAlignedRect());
        check(!got.isEmpty(), QStringLiteral("%1 not drawn near (%2, %3)").arg(mark.item).arg(want.x()).arg(want.y()));
        const QPointF off = got.center() - want;
        std::printf("%s %s: %+.1f, %+.1f pt from the editor's place\n", look.name, qPrintable(mark.item), off.x(), off.y());
        check(std::abs(off.x()) <= 2 && std::abs(off.y()) <= 2,
              QStringLiteral("%1 at (%2, %3), the editor shows it at (%4, %5)")
                  .arg(mark.item).arg(got.center().x()).arg(got.center().y()).arg(want.x()).arg(want.y()));
    }
    // Kept to be looked at, with TESSIK_SAVE_GRABS.
    if (const QString grabs = qEnvironmentVariable("TESSIK_SAVE_GRABS"); !grabs.isEmpty())
        for (const QFileInfo& f : QDir(j.shotsFolder()).entryInfoList({QString::fromLatin1(look.name) + QStringLiteral("-page*")}, QDir::Files))
            QFile::copy(f.filePath(), QDir(grabs).filePath(QStringLiteral("overlay-") + f.fileName()));
    for (int p = 2; p <= pages; ++p) {
        const QImage page(prefix + QStringLiteral("-%1.png").arg(p, digits, 10, QLatin1Char('0')));
        check(!page.isNull(), QStringLiteral("page %1 not drawn").arg(p));
        for (const Mark& mark : marks())
            check(hueBox(page, mark.hue, page.rect()).isEmpty(), QStringLiteral("%1 on page %2 too").arg(mark.item).arg(p));
    }
}

class PdfOverlayExportJourney : public ::testing::TestWithParam<Look> {};

TEST_P(PdfOverlayExportJourney, DecorationsAndHandwritingLeaveWhereTheEditorShowsThem) {
    const Look& look = GetParam();
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", look.locale}});
    j.run([&] {
        const QString folder = j.folders().vault(QStringLiteral("Orchard"));
        AppRun* app = &j.start();
        j.step("create the vault, then the fixture note goes in", [&] {
            createVault(*app, QStringLiteral("Orchard"), kPassword);
            EXPECT_EQ(quit(*app), 0);
            fillVaultWith(QStringLiteral("pdf_overlay_vault_fixture_helper"), folder, kPassword);
        });
        app = &j.start();
        QHash<QString, QRectF> places;
        j.step("unlock and open the note: its decorations and strokes over the page", [&] {
            unlockAtLaunch(*app, kPassword);
            app->click(waitForTitleRow(*app, kTitle));
            const ItemMap m = app->waitUntil(
                [](const ItemMap& map) {
                    for (const Mark& mark : marks())
                        if (!map.shown(mark.item)) return false;
                    return map.shown(QStringLiteral("editorPage")).has_value();
                },
                QStringLiteral("the decorations and the strokes in the editor"), 60000);
            places = editorPlaces(app->settledMap());
            keepScreen(j, QStringLiteral("overlay-") + QString::fromLatin1(look.name) + QStringLiteral("-editor"));
        });
        j.step("right-click in the text, Export..., PDF, Vector, with the handwriting", [&] {
            pdf_export::openVectorPdfExport(*app, QStringLiteral("Room for the ink"), QStringLiteral("the second line"), look.vector);
            // Handwriting leaves only when asked for.
            app->click(scrollWithin(*app, j.desktop(), QStringLiteral("exportPanel"), QStringLiteral("exportSwitch_includePageInk"), 60, 90));
            app->waitFor(QStringLiteral("exportSwitch_includePageInk"), [](const Item& i) { return i.checked.value_or(false); });
            keepScreen(j, QStringLiteral("overlay-") + QString::fromLatin1(look.name) + QStringLiteral("-panel"));
        });
        j.step("Export and Save: each mark where the editor shows it", [&] {
            const QString path = exportAndSaveToDocuments(j, *app, kTitle + QStringLiteral(".pdf"), look.save, look.completed, [] {}, 180000);
            checkFile(j, look, path, places);
            app->click(QStringLiteral("exportDone"));
            app->waitGone(QStringLiteral("exportProgressDialog"));
            app->waitGone(QStringLiteral("exportPanel"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, PdfOverlayExportJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::pdf_overlay_export
