#include "core/ink/ink_raster_exporter.h"
#include "core/ink/ink_svg_exporter.h"
#include "core/ink/ink_golden.h"
#include "support/image_bytes.h"
#include "support/missing_package.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace tessik::detail_ink_export_test {

InkStroke stroke(qint64 id, int layer, QList<QPointF> pts, quint32 color = 0xFFFF0000, double width = 6,
                 InkTool tool = InkTool::pen) {
    InkStroke s;
    s.id = id;
    s.layerId = layer;
    s.tool = tool;
    s.color = color;
    s.width = width;
    for (QPointF p : pts) s.points.append(InkPoint(p.x(), p.y()));
    return s;
}

InkCanvasAttrs attrs(double w, double h, const QString& paper = "line") {
    InkCanvasAttrs a;
    a.width = w;
    a.height = h;
    a.paperStyle = paper;
    a.lineColorHex = "#3050A0";
    return a;
}

QString run(const QString& program, const QStringList& args, int* code = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(30000);
    if (code) *code = p.exitCode();
    return QString::fromUtf8(p.readAll()).trimmed();
}

QString save(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

}  // namespace tessik::detail_ink_export_test

using namespace tessik::detail_ink_export_test;

TEST(InkRasterExport, PngJpegAndPageInkCheckedByImageMagick) {
    QTemporaryDir dir;
    const QList<InkStroke> strokes{stroke(1, 0, {{20, 20}, {200, 120}, {380, 40}})};
    const InkCanvasAttrs a = attrs(400.4, 200.6);

    const InkExportResult transparent = InkRasterExporter::exportToPng(a, {}, Qt::white, strokes);
    ASSERT_TRUE(transparent.ok()) << transparent.error.toStdString();
    const QString png = save(dir, "t.png", transparent.bytes);
    // 400.4 × 200.6 rounds to 400 × 201; the bare background stays transparent.
    EXPECT_EQ(run("identify", {"-format", "%w %h %[channels]", png}).left(11), "400 201 srg");
    EXPECT_EQ(run("convert", {png, "-format", "%[pixel:p{5,5}]", "info:"}), "srgba(0,0,0,0)");

    const InkExportResult paper = InkRasterExporter::exportToPng(a, {}, Qt::white, strokes, {}, false);
    ASSERT_TRUE(paper.ok());
    const QString onPaper = save(dir, "p.png", paper.bytes);
    EXPECT_EQ(run("convert", {onPaper, "-format", "%[pixel:p{5,5}]", "info:"}), "srgba(255,255,255,1)");
    EXPECT_NE(run("convert", {onPaper, "-format", "%[pixel:p{100,28}]", "info:"}), "srgba(255,255,255,1)");

    const InkExportResult jpg = InkRasterExporter::exportToJpg(a, {}, {}, Qt::white, strokes);
    ASSERT_TRUE(jpg.ok());
    const QString jpeg = save(dir, "j.jpg", jpg.bytes);
    EXPECT_EQ(run("identify", {"-format", "%m %w %h %Q", jpeg}), "JPEG 400 201 92");
    // The JPEG shows what the opaque PNG shows, within its compression.
    int code = 0;
    const QString rmse = run("compare", {"-metric", "PSNR", onPaper, jpeg, "null:"}, &code);
    EXPECT_GT(rmse.toDouble(), 30.0) << rmse.toStdString();

    const InkExportResult page = InkRasterExporter::exportPageInkToPng(QSizeF(595, 842), strokes, 2);
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(run("identify", {"-format", "%w %h", save(dir, "page.png", page.bytes)}), "1190 1684");
}

TEST(InkRasterExport, OversizeImagesFailCleanlyBeforeAllocating) {
    const QList<InkStroke> strokes{stroke(1, 0, {{20, 20}, {200, 120}})};
    const InkExportResult big = InkRasterExporter::exportToPng(attrs(10000, 10000), {}, Qt::white, strokes);
    EXPECT_FALSE(big.ok());
    EXPECT_TRUE(big.bytes.isEmpty());
    EXPECT_TRUE(big.error.contains("10000 × 10000")) << big.error.toStdString();
    EXPECT_FALSE(InkRasterExporter::exportToJpg(attrs(8000, 20000), {}, {}, Qt::white, strokes).ok());
    EXPECT_FALSE(InkRasterExporter::exportPageInkToPng(QSizeF(595, 20000), strokes, 3).ok());
    EXPECT_FALSE(InkRasterExporter::exportToPng(attrs(0, 100), {}, Qt::white, strokes).ok());
    EXPECT_FALSE(InkRasterExporter::exportToPng(attrs(qQNaN(), 100), {}, Qt::white, strokes).ok());
    EXPECT_FALSE(InkRasterExporter::exportToPng(attrs(1e300, 1e300), {}, Qt::white, strokes).ok());
    EXPECT_FALSE(InkRasterExporter::sampleArgbAt(attrs(qInf(), 100), {}, QPointF(1, 1), Qt::white, strokes));
    EXPECT_FALSE(InkRasterExporter::sampleArgbAt(attrs(100, 100), {}, QPointF(qQNaN(), 1), Qt::white, strokes));
}

TEST(InkRasterExport, EyedropperReadsOnlyItsWindowAndPicksTheInk) {
    const QList<InkStroke> strokes{stroke(1, 0, {{100, 50}, {300, 50}}, 0xFFFF0000, 6)};
    InkCanvasAttrs a = attrs(400, 200, "line");
    // The window holds the pixels of the whole rendering.
    QImage whole;
    ASSERT_TRUE(whole.loadFromData(InkRasterExporter::exportToPng(a, {}, Qt::white, strokes, {}, false).bytes));
    for (QPointF at : {QPointF(200, 53), QPointF(99, 47), QPointF(300, 84), QPointF(10, 150)}) {
        QRgb most = 0;
        int bestColour = -1, bestSpatial = 0;
        for (int j = -6; j <= 6; ++j) {
            for (int i = -6; i <= 6; ++i) {
                const QRgb v = whole.pixel(int(at.x()) + i, int(at.y()) + j);
                const int c = (255 - qRed(v)) * (255 - qRed(v)) + (255 - qGreen(v)) * (255 - qGreen(v)) +
                              (255 - qBlue(v)) * (255 - qBlue(v));
                if (c > bestColour || (c == bestColour && i * i + j * j < bestSpatial)) {
                    bestColour = c, bestSpatial = i * i + j * j, most = v;
                }
            }
        }
        EXPECT_EQ(InkRasterExporter::sampleArgbAt(a, {}, at, Qt::white, strokes), quint32(most)) << at.x();
    }
    a.paperStyle = "blank";
    // Two pixels from the line: the line's red, not the paper.
    const std::optional<quint32> red = InkRasterExporter::sampleArgbAt(a, {}, QPointF(200, 53), Qt::white, strokes);
    ASSERT_TRUE(red.has_value());
    EXPECT_EQ(*red, 0xFFFF0000u);
    EXPECT_EQ(InkRasterExporter::sampleArgbAt(a, {}, QPointF(200, 150), Qt::white, strokes), 0xFFFFFFFFu);
    // Off the canvas it samples around pixel (0, 0).
    const QList<InkStroke> corner{stroke(2, 0, {{2, 2}}, 0xFF0000FF, 3)};
    EXPECT_EQ(InkRasterExporter::sampleArgbAt(a, {}, QPointF(-20, -20), Qt::white, corner), 0xFF0000FFu);
    // A canvas far beyond any image budget still answers at once.
    a.width = 10000;
    a.height = 20000;
    EXPECT_EQ(InkRasterExporter::sampleArgbAt(a, {}, QPointF(200, 51), Qt::white, strokes), 0xFFFF0000u);
}

TEST(InkRasterExport, HiddenLayersAndStrokesOfUnlistedLayers) {
    InkCanvasAttrs a = attrs(300, 100, "blank");
    a.layers = {InkLayer{0, "A", true, 1.0, false}, InkLayer{1, "B", false, 0.5, false}};
    const QList<InkStroke> strokes{stroke(1, 0, {{20, 20}, {280, 20}}), stroke(2, 1, {{20, 50}, {280, 50}}),
                                   stroke(3, 7, {{20, 80}, {280, 80}})};
    const QList<InkStroke> shown = InkRasterExporter::visibleStrokes(a, strokes);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].id, 1);
    EXPECT_EQ(shown[1].id, 3);  // of no layer: drawn as layer 0
    const InkExportResult r = InkRasterExporter::exportToPng(a, {}, Qt::white, strokes, {}, false);
    QImage img;
    ASSERT_TRUE(img.loadFromData(r.bytes));
    EXPECT_EQ(img.pixel(150, 20), 0xFFFF0000u);
    EXPECT_EQ(img.pixel(150, 50), 0xFFFFFFFFu);
    EXPECT_EQ(img.pixel(150, 80), 0xFFFF0000u);
}

TEST(InkRasterExport, DecorationsAreDrawnOverTheInkInZOrder) {
    InkCanvasAttrs a = attrs(100, 100, "blank");
    Decoration under;
    under.id = "u";
    under.anchor.dx = 10;
    under.anchor.dy = 10;
    under.transform.zIndex = 1;
    Decoration over = under;
    over.id = "o";
    over.transform.zIndex = 2;
    Decoration broken = under;
    broken.id = "b";
    QString seenHex;
    auto renderer = [&seenHex](const QList<Decoration>& list, const QString& hex) {
        seenHex = hex;
        QHash<QString, InkDecorationImageEntry> out;
        for (const Decoration& d : list) {
            QImage img(4, 4, QImage::Format_ARGB32);
            img.fill(d.id == "u" ? Qt::green : Qt::blue);
            out.insert(d.id, InkDecorationImageEntry{d.id == "b" ? QByteArray("x") : test_images::encode(img, "PNG"), QSizeF(20, 20), 0});
        }
        return out;
    };
    const InkExportResult r = InkRasterExporter::exportToPng(a, {over, broken, under}, QColor(0x12, 0xAB, 0xEF),
                                                             {}, {}, false, renderer);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(seenHex, "#12ABEF");
    QImage img;
    ASSERT_TRUE(img.loadFromData(r.bytes));
    EXPECT_EQ(img.pixel(20, 20), 0xFF0000FFu);
    EXPECT_EQ(img.pixel(50, 50), 0xFF12ABEFu);
}

TEST(InkSvgExport, DocumentShapeNumbersAndLayers) {
    InkCanvasAttrs a = attrs(200, 100.5);
    const QList<InkStroke> strokes{stroke(1, 0, {{10, 12.5}, {20, 30}}, 0x80FF0000, 4, InkTool::highlighter),
                                   stroke(2, 0, {{1, 1}, {2, 2}}, 0xFF000000, 1, InkTool::eraserVector),
                                   stroke(3, 0, {{5, 5}}, 0xFF00FF00, 3)};
    const QString svg = InkSvgExporter::exportToSvg(a, strokes);
    EXPECT_EQ(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100.50\" viewBox=\"0 0 200 100.50\">"
                   "<path d=\"M10 12.50 L20 30\" stroke=\"#FF0000\" stroke-width=\"4\" fill=\"none\" "
                   "stroke-linecap=\"round\" stroke-linejoin=\"round\" opacity=\"0.45\"/>"
                   "<circle cx=\"5\" cy=\"5\" r=\"1.50\" fill=\"#00FF00\"/></svg>");

    a.layers = {InkLayer{0, "A", true, 1.0, false}, InkLayer{1, "B", true, 0.5, false},
                InkLayer{2, "C", false, 0.3, false}};
    const QList<InkStroke> layered{stroke(1, 1, {{0, 0}, {1, 1}}), stroke(2, 0, {{0, 0}, {2, 2}}),
                                   stroke(3, 2, {{0, 0}, {3, 3}}), stroke(4, 9, {{0, 0}, {4, 4}})};
    const QString out = InkSvgExporter::exportToSvg(a, layered);
    // Layer 0 first, without a group, with the stroke of no layer; then layer 1 in a group.
    EXPECT_TRUE(out.contains("<path d=\"M0 0 L2 2\"")) << out.toStdString();
    EXPECT_LT(out.indexOf("L2 2"), out.indexOf("L4 4"));
    EXPECT_LT(out.indexOf("L4 4"), out.indexOf("<g opacity=\"0.50\"><path d=\"M0 0 L1 1\""));
    EXPECT_FALSE(out.contains("L3 3"));
    // Only the translucent layer hidden: no group at all.
    a.layers[1] = InkLayer{1, "B", false, 0.5, false};
    a.layers[2] = InkLayer{2, "C", true, 1.0, false};
    const QString flat = InkSvgExporter::exportToSvg(a, layered);
    EXPECT_FALSE(flat.contains("<g"));
    EXPECT_FALSE(flat.contains("L1 1"));
    EXPECT_TRUE(flat.contains("L3 3"));
}

TEST(InkSvgExport, NumbersOfEveryMagnitudeKeepTheirSign) {
    // A damaged drawing can hold coordinates far past any canvas.
    const struct {
        double value;
        const char* printed;
    } cases[] = {{0, "0"}, {12.5, "12.50"}, {-3, "-3"}, {9007199254740991.0, "9007199254740991"},
                 {1.0e30, "1000000000000000019884624838656.00"}, {-1.0e30, "-1000000000000000019884624838656.00"}};
    for (const auto& c : cases) EXPECT_EQ(InkSvgExporter::number(c.value), QString::fromLatin1(c.printed)) << c.value;
}

TEST(InkSvgExport, ValidForXmllintAndRenderable) {
    for (const auto& [tool, package] : {std::pair{"xmllint", "libxml2-utils"}, std::pair{"rsvg-convert", "librsvg2-bin"}}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            GTEST_SKIP() << missingPackage(package, QString::fromLatin1(tool) + QStringLiteral(" is not installed"));
        }
    }
    QTemporaryDir dir;
    InkCanvasAttrs a = attrs(120, 80);
    a.layers = {InkLayer{0, "A", true, 0.5, false}};
    const QString svg = InkSvgExporter::exportToSvg(
        a, {stroke(1, 0, {{10, 10}, {110, 70}}, 0xFF2040A0, 5, InkTool::pencil), stroke(2, 0, {{60, 20}})});
    const QString path = save(dir, "d.svg", svg.toUtf8());
    int code = -1;
    run("xmllint", {"--noout", path}, &code);
    EXPECT_EQ(code, 0);
    // A separate SVG renderer draws it at the declared size, ink where drawn.
    const QString png = dir.filePath("d.png");
    run("rsvg-convert", {"-o", png, path}, &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(run("identify", {"-format", "%w %h", png}), "120 80");
    const QImage img(png);
    EXPECT_GT(qAlpha(img.pixel(60, 40)), 50);
    EXPECT_GT(qAlpha(img.pixel(60, 20)), 50);  // the dot
    EXPECT_EQ(qAlpha(img.pixel(100, 20)), 0);
}
