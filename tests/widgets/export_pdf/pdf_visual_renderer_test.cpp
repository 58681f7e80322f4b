// The PDF that prints notes as the editor shows them, read back with
// poppler (pdfinfo, pdfimages, pdftotext, pdftoppm): pages, their size,
// one page picture each, page numbers restarting per note, a known picture
// at its place on the page, the paper colour; and the page geometry, paper
// colour, dates and decoration choices as tables.
#include "export/renderers/pdf_visual_renderer.h"

#include "../../export/renderers/renderer_fixture.h"
#include "support/missing_package.h"
#include "support/program_output.h"
#include "utils/coro.h"
#include "utils/errors.h"
#include "utils/json.h"
#include "widgets/decorations/decoration_export_pictures.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QCoro/QCoroTimer>
#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace tessik::detail_pdf_visual_renderer_test {

using renderer_fixture::block;

QByteArray png(QColor c, int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// No title, so no note header: the red picture opens the first page.
ExportDocument pictureNote(int paragraphs) {
    QList<ExportBlock> blocks{block(ExportBlockType::image, {}, {}, Json{{"resourceId", "red"}})};
    for (int i = 0; i < paragraphs; ++i)
        blocks << renderer_fixture::para(QStringLiteral("Paragraph %1 of the garden note, long enough to wrap across the page's width "
                                                        "once or twice, 第%1段。").arg(i + 1));
    ExportDocument doc = renderer_fixture::document(blocks, QString());
    doc.resources.insert(QStringLiteral("red"), ResolvedResource(QStringLiteral("red"), png(Qt::red, 300, 150), QStringLiteral("image/png"), 300, 150));
    return doc;
}

ExportContext context() {
    ExportContext c = renderer_fixture::context(ExportFormat::pdf);
    c.options.pdf.showHeaderOnFirstPage = true;
    return c;
}

struct Written {
    QString path;
    QByteArray bytes;
};

Written write(const QList<ExportDocument>& docs, const QString& name, const ExportContext& ctx = context()) {
    static QTemporaryDir dir;
    PdfVisualRenderer renderer;
    const QByteArray bytes = coro::waitFor(renderer.renderDocuments(docs, ctx));
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    if (!qEnvironmentVariableIsEmpty("TESSIK_SAVE_GRABS")) QFile::copy(path, QDir(qEnvironmentVariable("TESSIK_SAVE_GRABS")).filePath(name));
    return {path, bytes};
}

QString info(const QString& path, const QString& key) {
    for (const QString& line : programOutput(QStringLiteral("pdfinfo"), {path}).split(u'\n'))
        if (line.startsWith(key + u':')) return line.mid(key.size() + 1).trimmed();
    return {};
}

// Page `page` (from 1) at 72 dots per inch: one pixel per point.
QImage pageAt72(const QString& pdf, int page) {
    static QTemporaryDir dir;
    const QString stem = dir.filePath(QStringLiteral("p%1").arg(page));
    programOutput(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                               QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), pdf, stem},
                  60000);
    return QImage(stem + QStringLiteral(".png"));
}

bool near(QColor a, QColor b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

bool toolsPresent() {
    for (const char* tool : {"pdfinfo", "pdfimages", "pdftotext", "pdftoppm"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) return false;
    return true;
}

Json decoration(const QString& id, Json anchor, std::optional<QPointF> docPos = std::nullopt) {
    Json d{{"id", json::toStd(id)}, {"kind", "sticker"}, {"resource_id", "star"}, {"anchor", std::move(anchor)},
           {"transform", Json{{"scale", 1.0}, {"rotation", 0.0}, {"z_index", 0}, {"opacity", 1.0}}}, {"locked", false}, {"extras", Json::object()}};
    if (docPos) d["_export_doc_pos"] = Json{{"x", docPos->x()}, {"y", docPos->y()}};
    return d;
}

}  // namespace tessik::detail_pdf_visual_renderer_test

namespace dvt = tessik::detail_pdf_visual_renderer_test;

TEST(PdfVisualRendererTest, PagesReadBackWithTheirSizePictureNumbersAndAKnownBlockInPlace) {
    if (!dvt::toolsPresent()) GTEST_SKIP() << missingPackage("poppler-utils", QStringLiteral("PDF checks"));
    const dvt::Written w = dvt::write({dvt::pictureNote(40)}, QStringLiteral("visual.pdf"));
    ASSERT_TRUE(w.bytes.startsWith("%PDF"));
    EXPECT_EQ(dvt::info(w.path, QStringLiteral("Creator")), QStringLiteral("Tessik Notes Export"));
    EXPECT_TRUE(dvt::info(w.path, QStringLiteral("Page size")).startsWith(QStringLiteral("595 x 842"))) << dvt::info(w.path, "Page size").toStdString();
    const int pages = dvt::info(w.path, QStringLiteral("Pages")).toInt();
    ASSERT_GE(pages, 3);

    // One picture per page, at four device pixels per logical pixel of the content width.
    const PdfVisualRenderer::Geometry g = PdfVisualRenderer::geometryFor(dvt::pictureNote(0), PdfExportOptions{});
    const QStringList images = programOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), w.path}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_EQ(images.size(), pages);
    for (int i = 0; i < images.size(); ++i) {
        const QStringList cols = images[i].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        EXPECT_EQ(cols.value(0).toInt(), i + 1);
        EXPECT_EQ(cols.value(3).toInt(), qRound(g.contentPx.width() * 4)) << images[i].toStdString();
        EXPECT_EQ(cols.value(4).toInt(), qRound(g.contentPx.height() * 4)) << images[i].toStdString();
    }

    // The page texts are real text in the footer: "1 / N" to "N / N".
    const QString text = programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), w.path, QStringLiteral("-")});
    for (int p = 1; p <= pages; ++p)
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\b%1\\s*/\\s*%2\\b").arg(p).arg(pages)))) << p;
    EXPECT_TRUE(text.contains(QStringLiteral("Tessik Notes")));

    // The picture opens the content, centred, below the 32 pt header band and its 8 px top margin.
    const QImage first = dvt::pageAt72(w.path, 1);
    ASSERT_FALSE(first.isNull());
    const double left = g.marginsPt.left() + (g.contentPx.width() - 300) / 2 * 0.75;
    const double top = g.marginsPt.top() + PdfVisualRenderer::kHeaderBandPt + 8 * 0.75;
    const QPoint inside(qRound(left + 300 * 0.75 / 2), qRound(top + 150 * 0.75 / 2));
    EXPECT_TRUE(dvt::near(first.pixelColor(inside), Qt::red)) << first.pixelColor(inside).name().toStdString();
    EXPECT_TRUE(dvt::near(first.pixelColor(qRound(left + 4), qRound(top + 4)), Qt::red));
    EXPECT_TRUE(dvt::near(first.pixelColor(qRound(left - 6), inside.y()), Qt::white)) << "left of the picture";
    EXPECT_TRUE(dvt::near(first.pixelColor(inside.x(), qRound(top + 150 * 0.75 + 5)), Qt::white)) << "below the picture";
    EXPECT_TRUE(dvt::near(first.pixelColor(5, 5), Qt::white));
}

TEST(PdfVisualRendererTest, ABatchStartsEveryNoteOnANewPageNumberedFromOne) {
    if (!dvt::toolsPresent()) GTEST_SKIP() << missingPackage("poppler-utils", QStringLiteral("PDF checks"));
    ExportDocument a = dvt::pictureNote(2), b = dvt::pictureNote(30), c = dvt::pictureNote(1);
    a.metadata.title = QStringLiteral("Alpha");
    b.metadata.title = QStringLiteral("Beta");
    c.metadata.title = QStringLiteral("Gamma");
    PdfVisualRenderer renderer;
    const std::optional<ExportArtifact> artifact = coro::waitFor(renderer.renderBatch({a, b, c}, dvt::context()));
    ASSERT_TRUE(artifact && artifact->bytes);
    EXPECT_EQ(artifact->title, QStringLiteral("3 Notes"));
    EXPECT_TRUE(artifact->fileName.endsWith(QStringLiteral(".pdf")));
    const dvt::Written w = dvt::write({a, b, c}, QStringLiteral("batch.pdf"));
    const int pages = dvt::info(w.path, QStringLiteral("Pages")).toInt();
    ASSERT_GE(pages, 4);
    QStringList firsts;
    for (int p = 1; p <= pages; ++p) {
        const QString t = programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(p), QStringLiteral("-l"),
                                                                       QString::number(p), QStringLiteral("-layout"), w.path, QStringLiteral("-")});
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("(\\d+)\\s*/\\s*(\\d+)")).match(t);
        ASSERT_TRUE(m.hasMatch()) << "page " << p;
        if (m.captured(1) == u"1") firsts << t.section(u'\n', 0, 0).trimmed();
    }
    ASSERT_EQ(firsts.size(), 3);
    // The header on a note's first page shows its own title and date.
    EXPECT_TRUE(firsts[0].startsWith(QStringLiteral("Alpha")) && firsts[0].endsWith(QStringLiteral("2024-03-07"))) << firsts[0].toStdString();
    EXPECT_TRUE(firsts[1].startsWith(QStringLiteral("Beta")));
    EXPECT_TRUE(firsts[2].startsWith(QStringLiteral("Gamma")));
}

TEST(PdfVisualRendererTest, TheEditorsPaperColourIsBehindThePageAndABadHexIsWhite) {
    if (!dvt::toolsPresent()) GTEST_SKIP() << missingPackage("poppler-utils", QStringLiteral("PDF checks"));
    struct Case {
        const char* what;
        ExportColorMode mode;
        std::optional<QString> hex;
        QColor expected;
    };
    const QList<Case> cases = {
        {"as editor", ExportColorMode::asEditor, QStringLiteral("#F5E9D0"), QColor(0xF5, 0xE9, 0xD0)},
        {"three digits are padded on the left", ExportColorMode::asEditor, QStringLiteral("abc"), QColor(0x00, 0x0a, 0xbc)},
        {"standard is white whatever the paper", ExportColorMode::standard, QStringLiteral("#F5E9D0"), Qt::white},
        {"no hexadecimal: white, and the run goes on", ExportColorMode::asEditor, QStringLiteral("#pa9er!"), Qt::white},
        {"none", ExportColorMode::asEditor, std::nullopt, Qt::white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExportOptions o;
        o.colorMode = c.mode;
        o.paperColorHex = c.hex;
        EXPECT_EQ(PdfVisualRenderer::paperColor(o), c.expected);
    }
    ExportContext ctx = dvt::context();
    ctx.options.colorMode = ExportColorMode::asEditor;
    ctx.options.paperColorHex = QStringLiteral("#F5E9D0");
    const QImage page = dvt::pageAt72(dvt::write({dvt::pictureNote(3)}, QStringLiteral("paper.pdf"), ctx).path, 1);
    ASSERT_FALSE(page.isNull());
    // The margin and the captured content alike.
    EXPECT_TRUE(dvt::near(page.pixelColor(5, 5), QColor(0xF5, 0xE9, 0xD0), 3)) << page.pixelColor(5, 5).name().toStdString();
    EXPECT_TRUE(dvt::near(page.pixelColor(page.width() / 2, page.height() / 2), QColor(0xF5, 0xE9, 0xD0), 3));
    ctx.options.paperColorHex = QStringLiteral("not a colour");
    EXPECT_TRUE(dvt::write({dvt::pictureNote(1)}, QStringLiteral("badpaper.pdf"), ctx).bytes.startsWith("%PDF"));
}

TEST(PdfVisualRendererTest, APageThatCannotBeDrawnFailsTheNoteAndCancellingStopsTheRun) {
    ExportDocument huge = dvt::pictureNote(1);
    // A page no picture can hold: 20000 × 20000 px at ratio 4.
    huge.editorPageWidthPx = 20000;
    huge.editorPageHeightPx = 20000;
    PdfVisualRenderer renderer;
    try {
        coro::waitFor(renderer.renderDocuments({huge}, dvt::context()));
        ADD_FAILURE() << "a note whose page was lost was reported as written";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("page 1 could not be drawn"))) << e.message().toStdString();
    }
    ExportContext cancelled = dvt::context();
    cancelled.cancelToken->cancel();
    EXPECT_THROW(coro::waitFor(renderer.renderDocuments({dvt::pictureNote(1)}, cancelled)), CancelledException);
    EXPECT_THROW(coro::waitFor(renderer.renderDocuments({}, dvt::context())), AppError);
}

TEST(PdfVisualRendererTest, GeometryComesFromTheEditorPageOrThePaperLessTheBands) {
    PdfExportOptions pdf;
    ExportDocument plain = dvt::pictureNote(0);
    const PdfVisualRenderer::Geometry a4 = PdfVisualRenderer::geometryFor(plain, pdf);
    EXPECT_FALSE(a4.editorGeometry);
    EXPECT_EQ(a4.pagePt, QSizeF(595, 842));
    const double margin = PageMargins::fromPrintMargin(pdf.margin).left * 72 / 25.4;
    EXPECT_NEAR(a4.marginsPt.left(), margin, 1e-9);
    EXPECT_NEAR(a4.contentPx.width(), (595 - 2 * margin) * 4 / 3, 1e-9);
    EXPECT_NEAR(a4.contentPx.height(), (842 - 2 * margin - 64) * 4 / 3, 1e-9);
    EXPECT_EQ(a4.pagePx, QSizeF(595, 842) * 4 / 3);
    pdf.orientation = PrintOrientation::landscape;
    EXPECT_EQ(PdfVisualRenderer::geometryFor(plain, pdf).pagePt, QSizeF(842, 595));

    ExportDocument editor = plain;
    editor.editorPageWidthPx = 800;
    editor.editorPageHeightPx = 1100;
    editor.editorMarginLeftPx = 60;
    editor.editorMarginTopPx = 50;
    const PdfVisualRenderer::Geometry e = PdfVisualRenderer::geometryFor(editor, pdf);
    EXPECT_TRUE(e.editorGeometry);
    EXPECT_EQ(e.pagePt, QSizeF(600, 825));
    EXPECT_EQ(e.marginsPt, QMarginsF(45, 37.5, 45, 37.5));
    EXPECT_EQ(e.contentPx, QSizeF(680, 1000));
    EXPECT_EQ(PdfVisualRenderer::formatDate(QDateTime(QDate(2024, 3, 7), QTime(23, 59))), QStringLiteral("2024-03-07"));
}

TEST(PdfVisualRendererTest, DecorationsGoOnThePageTheirPositionOrBlockPuts) {
    const QList<Json> entries{
        dvt::decoration(QStringLiteral("free"), Json{{"rel", "free"}, {"dx", 10}, {"dy", 2500}}),
        dvt::decoration(QStringLiteral("placed"), Json{{"rel", "free"}, {"dx", 0}, {"dy", 0}}, QPointF(30, 2100)),
        dvt::decoration(QStringLiteral("blockOn0"), Json{{"block_id", "b-0"}, {"rel", "after"}, {"dx", 4}, {"dy", 6}}),
        dvt::decoration(QStringLiteral("blockOn0PosOn1"), Json{{"block_id", "b-0"}, {"rel", "after"}, {"dx", 0}, {"dy", 0}}, QPointF(0, 1200)),
        dvt::decoration(QStringLiteral("noBlock"), Json{{"rel", "after"}, {"dx", 0}, {"dy", 0}}),
        Json{{"id", "broken"}},
    };
    const QHash<QString, QPointF> positions = PdfVisualRenderer::extractDocPositions(entries + QList<Json>{Json{{"id", 3}, {"_export_doc_pos", Json{{"x", 1}, {"y", 2}}}},
                                                                                                          Json{{"id", "text"}, {"_export_doc_pos", Json{{"x", "1"}, {"y", 2}}}}});
    EXPECT_EQ(positions.keys().size(), 2);
    EXPECT_EQ(positions.value(QStringLiteral("placed")), QPointF(30, 2100));

    auto ids = [&](int page, double H, const QSet<QString>& nodes) {
        QStringList out;
        for (const Decoration& d : PdfVisualRenderer::selectDecorationsForPage(entries, positions, nodes, page, 50, H, 1000)) out << d.id;
        return out;
    };
    // H = 1100, T = 50: y 2100 lies on editor page 1, y 1200 on page 1 too.
    EXPECT_EQ(ids(0, 1100, {QStringLiteral("b-0")}), QStringList({QStringLiteral("blockOn0")}));
    EXPECT_EQ(ids(1, 1100, {}), QStringList({QStringLiteral("placed"), QStringLiteral("blockOn0PosOn1")}));
    EXPECT_EQ(ids(2, 1100, {}), QStringList({QStringLiteral("free")}));
    // Without an editor page height the block decides, and free ones by content heights.
    EXPECT_EQ(ids(0, 0, {QStringLiteral("b-0")}),
              QStringList({QStringLiteral("placed"), QStringLiteral("blockOn0"), QStringLiteral("blockOn0PosOn1")}));
    EXPECT_EQ(ids(2, 0, {}), QStringList({QStringLiteral("free")}));

    ExportDocument doc = dvt::pictureNote(0);
    doc.editorPageWidthPx = 800;
    doc.editorPageHeightPx = 1100;
    doc.editorMarginLeftPx = 60;
    doc.editorMarginTopPx = 50;
    const PdfVisualRenderer::Geometry g = PdfVisualRenderer::geometryFor(doc, PdfExportOptions{});
    QList<Decoration> onPage1;
    for (const Json& e : entries)
        if (e["id"] == "placed") onPage1 << Decoration::fromJson(e);
    const QList<DecorationPlacement> placed = PdfVisualRenderer::placeDecorations(onPage1, positions, {}, 1, doc, g);
    ASSERT_EQ(placed.size(), 1);
    // At (x + L − m, y + T − H − o): the margins in pixels are the editor's own here.
    EXPECT_EQ(placed[0].offset, QPointF(30 + 60 - 60, 2150 - 1100 - 50));
    const QList<DecorationPlacement> byBlock = PdfVisualRenderer::placeDecorations(
        {Decoration::fromJson(entries[2])}, {}, {{QStringLiteral("b-0"), QRectF(0, 100, 680, 40)}}, 0, doc, g);
    ASSERT_EQ(byBlock.size(), 1);
    EXPECT_EQ(byBlock[0].offset, QPointF(4, 146)) << "after the block";
    // Scaled twice about the base box's centre.
    EXPECT_EQ(OffscreenDecorationLayer(byBlock, QStringLiteral("#FFFFFF"), 2).boxOf(byBlock[0], QSizeF(36, 36)),
              QRectF(4 - 18, 146 - 18, 72, 72));
}

// Handwriting of a page, in coordinates of the whole PDF page: a stroke
// hung on a block measured on the page follows it, any other goes by the
// editor page it starts on, and the header band lies above the content
// unless the page is the editor's own.
TEST(PdfVisualRendererTest, HandwritingGoesWhereItsBlockOrEditorPagePutsIt) {
    auto stroke = [](qint64 id, double y) {
        InkStroke s;
        s.id = id;
        s.points = {InkPoint(40, y), InkPoint(80, y + 6)};
        return s;
    };
    PageInkExportData ink;
    ink.strokes = {stroke(1, 500), stroke(2, 1200), stroke(3, 20), InkStroke{}};
    ink.anchors.insert(1, PageInkAnchor{QStringLiteral("b"), 10});
    ink.anchors.insert(3, PageInkAnchor{QStringLiteral("gone"), 0});
    ExportDocument doc = dvt::pictureNote(0);
    doc.editorPageWidthPx = 800;
    doc.editorPageHeightPx = 1100;
    doc.editorMarginLeftPx = 60;
    doc.editorMarginTopPx = 50;
    const PdfVisualRenderer::Geometry editor = PdfVisualRenderer::geometryFor(doc, PdfExportOptions{});
    ASSERT_TRUE(editor.editorGeometry);
    const QHash<QString, QRectF> rects{{QStringLiteral("b"), QRectF(0, 300, 680, 40)}};
    const double m = editor.marginsPt.left() * 4 / 3, o = editor.marginsPt.top() * 4 / 3;

    const QList<InkStroke> first = PdfVisualRenderer::strokesForPage(ink, rects, 0, doc, editor);
    ASSERT_EQ(first.size(), 2);
    // By its block: the block's top + dy on the content, then onto the page.
    EXPECT_EQ(first[0].points[0], InkPoint(40 + m, 300 + 10 + o));
    // Editor page 0, moved as it sat on its editor page.
    EXPECT_EQ(first[1].points[0], InkPoint(40 + 60, 20 + 50));
    const QList<InkStroke> second = PdfVisualRenderer::strokesForPage(ink, {}, 1, doc, editor);
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second[0].points[0], InkPoint(40 + 60, 1200 + 50 - 1100));
    EXPECT_EQ(second[0].points[1], InkPoint(80 + 60, 1206 + 50 - 1100));

    // Without the editor's page the band's 32 points lie above the content.
    ExportDocument paper = doc;
    paper.editorPageWidthPx = 0;
    const PdfVisualRenderer::Geometry g = PdfVisualRenderer::geometryFor(paper, PdfExportOptions{});
    ASSERT_FALSE(g.editorGeometry);
    const QList<InkStroke> banded = PdfVisualRenderer::strokesForPage(ink, rects, 0, paper, g);
    ASSERT_EQ(banded.size(), 2);
    EXPECT_DOUBLE_EQ(banded[0].points[0].y(), 300 + 10 + g.marginsPt.top() * 4 / 3 + 42.666666666666664);
    // Without an editor page height only the stroke on a measured block is drawn.
    paper.editorPageHeightPx = 0;
    const QList<InkStroke> unpaged = PdfVisualRenderer::strokesForPage(ink, rects, 0, paper, g);
    ASSERT_EQ(unpaged.size(), 1);
    EXPECT_EQ(unpaged[0].id, 1);
}

TEST(PdfVisualRendererTest, EveryBlockKindPrints) {
    using renderer_fixture::span;
    using renderer_fixture::block;
    const QList<ExportBlock> blocks{
        block(ExportBlockType::heading, QStringLiteral("Overview 概览"), {}, Json{{"level", 1}}),
        renderer_fixture::para(QStringLiteral("Mixed 混合 text with an emoji 😀 and a link to the site."),
                               {span(ExportSpanType::link, 42, 52, Json{{"url", "https://tessik.example/docs"}}),
                                span(ExportSpanType::bold, 0, 4), span(ExportSpanType::highlight, 6, 7)}),
        renderer_fixture::para(QStringLiteral("Euler: e and words after."),
                               {span(ExportSpanType::mathInline, 7, 7, Json{{"latex", "e^{i\\pi}+1=0"}})}),
        renderer_fixture::item(QStringLiteral("First bullet"), 0),
        renderer_fixture::item(QStringLiteral("Numbered one"), 0, 1),
        block(ExportBlockType::todoItem, QStringLiteral("Done task"), {}, Json{{"checked", true}}),
        block(ExportBlockType::blockquote, QStringLiteral("A quote with a highlight."), {span(ExportSpanType::highlight, 13, 21)}),
        block(ExportBlockType::hr),
        block(ExportBlockType::mathBlock, {}, {}, Json{{"latex", "\\text{中文} = \\sum_{k=1}^{n} k"}}),
        block(ExportBlockType::codeBlock, QStringLiteral("let x = 1;"), {}, Json{{"language", "rust"}}),
        block(ExportBlockType::table, {}, {},
              Json{{"cells", Json::array({Json::array({Json{{"text", "Crop"}}, Json{{"text", "Yield 产量"}}}),
                                          Json::array({Json{{"text", "Beans"}}, Json{{"text", "12 kg"}}})})}}),
    };
    ExportDocument doc = renderer_fixture::document(blocks, QStringLiteral("Every 每"));
    doc.metadata.dropCap = true;
    doc.metadata.tags = {QStringLiteral("alpha")};
    doc.editorPageWidthPx = 794;
    doc.editorPageHeightPx = 1123;
    doc.editorMarginLeftPx = 72;
    doc.editorMarginTopPx = 72;
    doc.decorations << dvt::decoration(QStringLiteral("s1"), Json{{"block_id", blocks[1].id.toStdString()}, {"rel", "after"}, {"dx", 0}, {"dy", 0}});
    EXPECT_TRUE(dvt::write({doc}, QStringLiteral("every.pdf")).bytes.startsWith("%PDF"));
}

// The loader answers on a later turn of the event loop, as the vault's
// does: the note given to renderToBytes must outlive that wait.
TEST(PdfVisualRendererTest, APictureTheContextLoadsLaterPrints) {
    if (!dvt::toolsPresent()) GTEST_SKIP() << missingPackage("poppler-utils", QStringLiteral("PDF checks"));
    ExportDocument doc = dvt::pictureNote(2);
    doc.resources.clear();
    ExportContext ctx = dvt::context();
    int asked = 0;
    ctx.resolveResource = [&asked](QString, QString id) -> QCoro::Task<std::optional<QByteArray>> {
        ++asked;
        QTimer later;
        later.setSingleShot(true);
        later.start(0);
        co_await later;
        co_return id == u"red" ? std::optional<QByteArray>(dvt::png(Qt::red, 300, 150)) : std::nullopt;
    };
    PdfVisualRenderer renderer;
    const QByteArray bytes = coro::waitFor(renderer.renderToBytes(doc, ctx));
    EXPECT_EQ(asked, 1);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("later.pdf"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    const PdfVisualRenderer::Geometry g = PdfVisualRenderer::geometryFor(doc, PdfExportOptions{});
    const QImage page = dvt::pageAt72(path, 1);
    const QPoint inside(qRound(g.marginsPt.left() + g.contentPx.width() / 2 * 0.75),
                        qRound(g.marginsPt.top() + PdfVisualRenderer::kHeaderBandPt + (8 + 75) * 0.75));
    EXPECT_TRUE(dvt::near(page.pixelColor(inside), Qt::red)) << page.pixelColor(inside).name().toStdString();
}

// Measured alone the nodes fitted; laid out together a page is taller and
// would be clipped, its last lines lost.
TEST(PdfVisualRendererTest, APageTallerTogetherHandsItsLastNodesOn) {
    struct Case {
        const char* what;
        QList<QList<int>> pages;
        QList<QList<int>> settled;
    };
    const QList<Case> cases = {
        {"fits", {{0, 1}, {2}}, {{0, 1}, {2}}},
        {"one over: the last node goes on", {{0, 1, 2}, {3}}, {{0, 1}, {2, 3}}},
        {"and that page overflows in turn", {{0, 1, 2}, {3, 4}}, {{0, 1}, {2, 3}, {4}}},
        {"the last page gets a new one", {{0, 1, 2, 3}}, {{0, 1}, {2, 3}}},
        {"a node alone stays", {{9}}, {{9}}},
    };
    // A page holds two nodes, a node 9 is taller than a page on its own.
    const PdfVisualRenderer::PageHeight height = [](QList<int> nodes, int) -> QCoro::Task<double> {
        co_return nodes.contains(9) ? 5000.0 : 400.0 * nodes.size();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(coro::waitFor(PdfVisualRenderer::settlePages(c.pages, height, 1000)), c.settled);
    }
}

// A sticky note drawn by the application's decoration pictures lands on the
// page where its anchor puts it, over the empty paper below the text.
TEST(PdfVisualRendererTest, ADecorationIsDrawnWhereItsAnchorPutsIt) {
    if (!dvt::toolsPresent()) GTEST_SKIP() << missingPackage("poppler-utils", QStringLiteral("PDF checks"));
    decoration_export_pictures::install();
    ExportDocument doc = renderer_fixture::document({renderer_fixture::para(QStringLiteral("One short line."))}, QString());
    Json sticky = dvt::decoration(QStringLiteral("note1"), Json{{"rel", "free"}, {"dx", 300}, {"dy", 400}});
    sticky["kind"] = "sticky_note";
    sticky["extras"] = Json{{"bg_color", "#FF8A80"}, {"text", "Water at six"}};
    doc.decorations << sticky;
    const dvt::Written w = dvt::write({doc}, QStringLiteral("sticky.pdf"));
    export_decorations::setDefaultDecorationRasterizer({});
    const PdfVisualRenderer::Geometry g = PdfVisualRenderer::geometryFor(doc, PdfExportOptions{});
    const QImage page = dvt::pageAt72(w.path, 1);
    ASSERT_FALSE(page.isNull());
    // The 120 × 120 px note at (300, 400) of the content, in points on the page.
    const double x = g.marginsPt.left() + 300 * 0.75, y = g.marginsPt.top() + PdfVisualRenderer::kHeaderBandPt + 400 * 0.75;
    const QColor centre = page.pixelColor(qRound(x + 45), qRound(y + 45));
    EXPECT_FALSE(dvt::near(centre, Qt::white, 30)) << centre.name().toStdString();
    EXPECT_TRUE(dvt::near(page.pixelColor(qRound(x - 20), qRound(y + 45)), Qt::white)) << "left of the note";
    EXPECT_TRUE(dvt::near(page.pixelColor(qRound(x + 45), qRound(y - 20)), Qt::white)) << "above the note";
}
