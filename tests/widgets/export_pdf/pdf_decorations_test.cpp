// Decorations over the pages of a vector and of an image PDF, read back as pixels with
// pdftoppm at 72 dpi (a pixel a point): a measured one at its editor place,
// a free one by its anchor, one after its block below where that block
// landed, one on the second editor page only on the second page, and the
// ones that cannot be drawn left out without taking the others along.
#include "export/renderers/pdf_semantic_renderer.h"
#include "export/renderers/pdf_visual_renderer.h"
#include "export/theme/export_theme_options.h"
#include "core/sticker/material_library_service.h"
#include "widgets/decorations/decoration_export_pictures.h"
#include "widgets/decorations/user_sticker_images.h"

#include "../../export/renderers/renderer_fixture.h"
#include "support/coro.h"
#include "support/image_bytes.h"
#include "support/missing_package.h"
#include "support/program_output.h"
#include "utils/coro.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace pdf_decorations_test {

Json decoration(const char* id, const char* rel, std::optional<const char*> block, double dx, double dy) {
    Json anchor{{"rel", rel}, {"dx", dx}, {"dy", dy}};
    if (block) anchor["block_id"] = *block;
    return Json{{"id", id}, {"kind", "sticker"}, {"resource_id", "star"}, {"anchor", anchor},
                {"transform", Json{{"scale", 1.0}, {"rotation", 0.0}, {"z_index", 0}, {"opacity", 1.0}}}};
}

// The bounding box of the pixels near a colour.
QRect boxOf(const QImage& image, QColor want) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - want.red()) < 30 && std::abs(c.green() - want.green()) < 30 && std::abs(c.blue() - want.blue()) < 30)
                box = box.united(QRect(x, y, 1, 1));
        }
    return box;
}

// The colour each test decoration is drawn in; one without is not drawn.
QHash<QString, QColor> markColours() {
    return {{QStringLiteral("red"), QColor(0xE5, 0x39, 0x35)},
            {QStringLiteral("blue"), QColor(0x1E, 0x40, 0xC0)},
            {QStringLiteral("amber"), QColor(0xFF, 0xA0, 0x00)},
            {QStringLiteral("green"), QColor(0x2E, 0x9D, 0x32)}};
}

// Each decoration a 40 px square of its colour on white paper; `asked`
// lists what was asked for.
export_decorations::DecorationRasterizer colouredSquares(const QHash<QString, QColor>& colours, QStringList& asked) {
    return [&colours, &asked](const Decoration& d, const QString& paper, double) -> std::optional<export_decorations::DecorationImageEntry> {
        asked << d.id;
        EXPECT_EQ(paper, QStringLiteral("#FFFFFF"));
        if (!colours.contains(d.id)) return std::nullopt;
        export_decorations::DecorationImageEntry e;
        e.png = test_images::solid(QSize(80, 80), colours[d.id]);
        e.displayWidth = e.displayHeight = e.baseWidth = e.baseHeight = 40;
        return e;
    };
}

TEST(PdfDecorations, EachIsDrawnWhereTheEditorShowsIt) {
    for (const char* tool : {"pdftoppm", "pdftotext"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) GTEST_SKIP() << missingPackage("poppler-utils", tool);
    QList<ExportBlock> blocks{renderer_fixture::para(QStringLiteral("Anchor paragraph for the sticker below it."))};
    blocks.front().id = QStringLiteral("p1");
    for (int i = 0; i < 60; ++i) blocks << renderer_fixture::para(QStringLiteral("Filler line %1 of the long note.").arg(i));
    ExportDocument doc = renderer_fixture::document(blocks, QStringLiteral("Stickers"));
    doc.editorMarginLeftPx = 72;
    doc.editorMarginTopPx = 96;
    doc.editorPageHeightPx = 1123;
    Json measured = decoration("red", "free", std::nullopt, 0, 0);
    measured["_export_doc_pos"] = Json{{"x", 100}, {"y", 50}};
    Json second = decoration("green", "free", std::nullopt, 0, 0);
    second["_export_doc_pos"] = Json{{"x", 100}, {"y", 1123 + 40}};
    doc.decorations = {measured, decoration("blue", "after", "p1", 0, 8), decoration("amber", "free", std::nullopt, 40, 20),
                       decoration("nopicture", "free", std::nullopt, 0, 0), second, Json{{"id", "broken"}, {"kind", "nothing"}}};
    const QHash<QString, QColor> colours = markColours();
    QStringList asked;
    PdfSemanticRenderer renderer;
    renderer.setDecorationRasterizer(colouredSquares(colours, asked));
    const QByteArray bytes = coro::waitFor(renderer.renderDocuments({doc}, renderer_fixture::context(ExportFormat::pdf)));
    EXPECT_EQ(asked.size(), 5) << "the decoration that does not read is left out";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.pdf"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    programOutput(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), QStringLiteral("-f"),
                                               QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("2"), path, dir.filePath(QStringLiteral("p"))});
    const QImage one(dir.filePath(QStringLiteral("p-1.png")));
    const QImage two(dir.filePath(QStringLiteral("p-2.png")));
    ASSERT_FALSE(one.isNull());
    ASSERT_FALSE(two.isNull());
    const MarginSpec m = export_theme_options::layoutFor(ExportOptions().pdf).margins;
    // Measured: its editor place, 0.75 of a pixel a point.
    const QRect red = boxOf(one, colours[QStringLiteral("red")]);
    EXPECT_NEAR(red.left(), (100 + 72) * 0.75, 2);
    EXPECT_NEAR(red.top(), (50 + 96) * 0.75, 2);
    EXPECT_NEAR(red.width(), 30, 2);
    // Free without a measure: its anchor from the content's corner.
    const QRect amber = boxOf(one, colours[QStringLiteral("amber")]);
    EXPECT_NEAR(amber.left(), m.inner + 40 * 0.75, 2);
    EXPECT_NEAR(amber.top(), m.top + 20 * 0.75, 2);
    // After its block: at the block's left, 6 points below where it ends.
    const QString boxes = programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                                                    QStringLiteral("-l"), QStringLiteral("1"), path, QStringLiteral("-")});
    const QRegularExpressionMatch below = QRegularExpression(QStringLiteral("yMax=\"([0-9.]+)\"[^>]*>below<")).match(boxes);
    ASSERT_TRUE(below.hasMatch());
    const QRect blue = boxOf(one, colours[QStringLiteral("blue")]);
    EXPECT_NEAR(blue.left(), m.inner, 2);
    EXPECT_GT(blue.top(), below.captured(1).toDouble() + 6 - 2);
    EXPECT_LT(blue.top(), below.captured(1).toDouble() + 6 + 30) << "below its block, not anywhere";
    // The one measured on the second editor page: on the second page only.
    EXPECT_TRUE(boxOf(one, colours[QStringLiteral("green")]).isEmpty());
    const QRect green = boxOf(two, colours[QStringLiteral("green")]);
    EXPECT_NEAR(green.top(), (40 + 96) * 0.75, 2);
    EXPECT_TRUE(boxOf(two, colours[QStringLiteral("red")]).isEmpty());
}

TEST(PdfDecorations, ANoteWithoutDecorationsDrawsNone) {
    PdfSemanticRenderer renderer;
    bool asked = false;
    renderer.setDecorationRasterizer([&](const Decoration&, const QString&, double) -> std::optional<export_decorations::DecorationImageEntry> {
        asked = true;
        return std::nullopt;
    });
    const QByteArray bytes = coro::waitFor(renderer.renderDocuments(
        {renderer_fixture::document({renderer_fixture::para(QStringLiteral("Plain"))})}, renderer_fixture::context(ExportFormat::pdf)));
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_FALSE(asked);
}

// The image PDF over the editor's own pages: the same places as the
// editor's, each decoration drawn into its page's picture.
TEST(PdfDecorations, EachIsDrawnWhereTheEditorShowsItOnTheImagePdf) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) GTEST_SKIP() << missingPackage("poppler-utils", "pdftoppm");
    const QColor purple(0x80, 0x30, 0xA0);
    QList<ExportBlock> blocks{renderer_fixture::block(ExportBlockType::image, {}, {}, Json{{"resourceId", "pic"}})};
    blocks.front().id = QStringLiteral("p1");
    for (int i = 0; i < 70; ++i) blocks << renderer_fixture::para(QStringLiteral("Filler line %1 of the long note.").arg(i));
    ExportDocument doc = renderer_fixture::document(blocks, QString());
    doc.resources.insert(QStringLiteral("pic"), ResolvedResource(QStringLiteral("pic"), test_images::solid(QSize(300, 100), purple),
                                                                 QStringLiteral("image/png"), 300, 100));
    doc.editorPageWidthPx = 794;
    doc.editorPageHeightPx = 1123;
    doc.editorMarginLeftPx = 72;
    doc.editorMarginTopPx = 96;
    Json measured = decoration("red", "free", std::nullopt, 0, 0);
    measured["_export_doc_pos"] = Json{{"x", 100}, {"y", 300}};
    Json second = decoration("green", "free", std::nullopt, 0, 0);
    second["_export_doc_pos"] = Json{{"x", 100}, {"y", 1123 + 40}};
    doc.decorations = {measured, decoration("nopicture", "free", std::nullopt, 0, 0), decoration("blue", "after", "p1", 0, 8),
                       decoration("amber", "free", std::nullopt, 300, 500), second, Json{{"id", "broken"}, {"kind", "nothing"}}};
    const QHash<QString, QColor> colours = markColours();
    QStringList asked;
    export_decorations::setDefaultDecorationRasterizer(colouredSquares(colours, asked));
    PdfVisualRenderer renderer;
    const QByteArray bytes = coro::waitFor(renderer.renderDocuments({doc}, renderer_fixture::context(ExportFormat::pdf)));
    export_decorations::setDefaultDecorationRasterizer({});
    EXPECT_FALSE(asked.contains(QStringLiteral("broken")));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("v.pdf"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    programOutput(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), QStringLiteral("-f"),
                                               QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("2"), path, dir.filePath(QStringLiteral("p"))},
                  60000);
    const QImage one(dir.filePath(QStringLiteral("p-1.png")));
    const QImage two(dir.filePath(QStringLiteral("p-2.png")));
    ASSERT_FALSE(one.isNull());
    ASSERT_FALSE(two.isNull());
    // Measured: its editor place on the editor's page, 0.75 of a pixel a point.
    const QRect red = boxOf(one, colours[QStringLiteral("red")]);
    EXPECT_NEAR(red.left(), (100 + 72) * 0.75, 2);
    EXPECT_NEAR(red.top(), (300 + 96) * 0.75, 2);
    EXPECT_NEAR(red.width(), 30, 2);
    // Free without a measure: its anchor from the content's corner, drawn
    // though the one before it has no picture.
    const QRect amber = boxOf(one, colours[QStringLiteral("amber")]);
    EXPECT_NEAR(amber.left(), (72 + 300) * 0.75, 2);
    EXPECT_NEAR(amber.top(), (96 + 500) * 0.75, 2);
    // After its block: at the block's left, below the picture it holds.
    const QRect picture = boxOf(one, purple);
    ASSERT_FALSE(picture.isEmpty());
    const QRect blue = boxOf(one, colours[QStringLiteral("blue")]);
    EXPECT_NEAR(blue.left(), 72 * 0.75, 2);
    EXPECT_GE(blue.top(), picture.bottom() + 8 * 0.75 - 2);
    EXPECT_LT(blue.top(), picture.bottom() + 8 * 0.75 + 16) << "below its block, not anywhere";
    // The one measured on the second editor page: on the second page only.
    EXPECT_TRUE(boxOf(one, colours[QStringLiteral("green")]).isEmpty());
    const QRect green = boxOf(two, colours[QStringLiteral("green")]);
    EXPECT_NEAR(green.left(), (100 + 72) * 0.75, 2);
    EXPECT_NEAR(green.top(), (40 + 96) * 0.75, 2);
    EXPECT_TRUE(boxOf(two, colours[QStringLiteral("red")]).isEmpty());
}

// A sticker from the user's own library, in a run where nothing has read it
// yet (the library's memory is empty): its picture is on the page of both
// PDF writers, not the empty box the views draw while its bytes load.
TEST(PdfDecorations, AUsersOwnStickerComesOutInThePixels) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) GTEST_SKIP() << missingPackage("poppler-utils", "pdftoppm");
    const QColor teal(0x10, 0x90, 0x88);
    MaterialLibraryService& library = MaterialLibraryService::instance();
    ASSERT_TRUE(runSync(library.init()));
    const AddPngResult added = runSync(library.addPng(test_images::solid(QSize(64, 64), teal)));
    ASSERT_TRUE(added.item);
    decoration_export_pictures::install();
    Json mine = decoration("mine", "free", std::nullopt, 40, 20);
    mine["resource_id"] = added.item->resourceId.toStdString();
    ExportDocument doc = renderer_fixture::document({renderer_fixture::para(QStringLiteral("My sticker"))}, QStringLiteral("Mine"));
    doc.decorations = {mine};
    QTemporaryDir dir;
    auto pageOf = [&](const QByteArray& bytes, const QString& name) {
        const QString path = dir.filePath(name + QStringLiteral(".pdf"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return QImage();
        f.write(bytes);
        f.close();
        programOutput(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), QStringLiteral("-f"),
                                                   QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), path, dir.filePath(name)});
        return QImage(dir.filePath(name + QStringLiteral("-1.png")));
    };
    for (const bool vector : {true, false}) {
        SCOPED_TRACE(vector ? "vector" : "image");
        library.dispose();
        UserStickerImages::instance().reload();
        const ExportContext context = renderer_fixture::context(ExportFormat::pdf);
        const QByteArray bytes = vector ? coro::waitFor(PdfSemanticRenderer().renderDocuments({doc}, context))
                                        : coro::waitFor(PdfVisualRenderer().renderDocuments({doc}, context));
        const QImage page = pageOf(bytes, vector ? QStringLiteral("v") : QStringLiteral("i"));
        ASSERT_FALSE(page.isNull());
        const QRect box = boxOf(page, teal);
        EXPECT_GT(box.width(), 10) << "the sticker's own picture";
        EXPECT_GT(box.height(), 10);
    }
    export_decorations::setDefaultDecorationRasterizer({});
    EXPECT_TRUE(runSync(library.removeItem(added.item->resourceId)));
}

}  // namespace pdf_decorations_test
