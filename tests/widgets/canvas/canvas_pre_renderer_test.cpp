// Whiteboards pictured before an export: which boards, under what ids, with
// which paper, and the cards' pictures fetched through the export.
#include "support/coro.h"
#include "support/image_bytes.h"
#include "support/json_text.h"
#include "widgets/canvas/canvas_pre_renderer.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtGui/QImage>

namespace tessik::test_canvas_pre_renderer {

Json board(const QString& cardColor, bool withImage = false) {
    Json nodes = Json::array({Json{{"id", "a"}, {"type", "text"}, {"x", 0}, {"y", 0}, {"width", 300}, {"height", 200},
                                   {"text", "Plan"}, {"color", cardColor.toStdString()}}});
    if (withImage)
        nodes.push_back(Json{{"id", "i"}, {"type", "image"}, {"x", 400}, {"y", 0}, {"width", 300}, {"height", 200}, {"resource_id", "pic.png"}});
    return Json{{"version", 2}, {"nodes", nodes}, {"edges", Json::array()}, {"viewport", Json{{"x", 0}, {"y", 0}, {"zoom", 1}}}};
}

ExportBlock canvasBlock(const QString& id, Json data) {
    ExportBlock b;
    b.id = id;
    b.type = ExportBlockType::canvas;
    b.attrs["canvasData"] = std::move(data);
    return b;
}

TEST(CanvasPreRenderer, BoardsBecomePicturesUnderTheirIds) {
    ExportDocument doc;
    doc.noteId = QStringLiteral("N");
    doc.blocks = {canvasBlock(QStringLiteral("A"), board(QStringLiteral("#FFCDD2"), true)),
                  canvasBlock(QStringLiteral("B"), board(QStringLiteral("#C8E6C9"))),
                  canvasBlock(QStringLiteral("E"), Json{{"version", 2}, {"nodes", Json::array()}, {"edges", Json::array()}}),
                  canvasBlock(QStringLiteral("T"), Json("not a board"))};
    QList<ExportDocument> docs{doc};
    ExportContext ctx;
    QStringList asked;
    ctx.resolveResource = [&](QString noteId, QString id) -> QCoro::Task<std::optional<QByteArray>> {
        asked << noteId + u'/' + id;
        co_return id == u"pic.png" ? std::optional(test_images::solid(QSize(60, 40), QColor(0x1E, 0x88, 0xE5))) : std::nullopt;
    };
    waitFor(canvas_pre_renderer::preRenderAll(docs, ctx));
    const ExportDocument& out = docs.front();
    EXPECT_EQ(asked, QStringList{QStringLiteral("N/pic.png")});
    ASSERT_EQ(out.resources.size(), 2);
    for (const char* block : {"A", "B"}) {
        const QString id = QStringLiteral("canvas_N_") + QString::fromLatin1(block);
        const ResolvedResource* res = out.resources.find(id);
        ASSERT_TRUE(res) << block;
        EXPECT_EQ(res->mimeType(), QStringLiteral("image/png"));
        EXPECT_EQ(res->suggestedFileName(), id + QStringLiteral(".png"));
        const QImage image = QImage::fromData(res->data(), "PNG");
        EXPECT_EQ(image.size(), QSize(4800, 3000)) << "1600 x 1000 at three pixels a point";
    }
    EXPECT_EQ(out.blocks[0].attrs["resourceId"], "canvas_N_A");
    EXPECT_EQ(out.blocks[0].attrs["mime"], "image/png");
    EXPECT_EQ(out.blocks[0].attrs["align"], "center");
    EXPECT_TRUE(out.blocks[0].attrs.contains("canvasData"));
    EXPECT_FALSE(out.blocks[2].attrs.contains("resourceId")) << "a board without cards is not drawn";
    EXPECT_EQ(out.blocks[3].attrs, canvasBlock(QStringLiteral("T"), Json("not a board")).attrs);
    // The card's colour and the image card's picture show in the drawing.
    const QImage a = QImage::fromData(out.resources.find(QStringLiteral("canvas_N_A"))->data(), "PNG");
    if (!qEnvironmentVariableIsEmpty("TESSIK_SAVE_GRABS")) a.save(qEnvironmentVariable("TESSIK_SAVE_GRABS") + QStringLiteral("/board.png"));
    int pink = 0, blue = 0;
    for (int y = 0; y < a.height(); y += 7)
        for (int x = 0; x < a.width(); x += 7) {
            const QColor c = a.pixelColor(x, y);
            if (c.red() > 240 && c.green() > 190 && c.green() < 215 && c.blue() > 200 && c.blue() < 220) ++pink;
            if (c.red() < 60 && c.green() > 120 && c.green() < 150 && c.blue() > 210) ++blue;
        }
    EXPECT_GT(pink, 1000);
    EXPECT_GT(blue, 1000);
}

TEST(CanvasPreRenderer, ThePaperIsTheEditorsOnlyInItsColours) {
    ExportOptions options;
    options.paperColorHex = QStringLiteral("#FFF8E1");
    options.editorFontFamily = QStringLiteral("Noto Serif");
    options.editorFontSize = 17;
    options.colorMode = ExportColorMode::standard;
    const auto standard = canvas_pre_renderer::appearanceFor(options);
    EXPECT_EQ(standard.paperColorHex, QStringLiteral("#FFFFFF"));
    EXPECT_FALSE(standard.fontFamily);
    EXPECT_EQ(standard.fontSize, 13);
    options.colorMode = ExportColorMode::asEditor;
    const auto editor = canvas_pre_renderer::appearanceFor(options);
    EXPECT_EQ(editor.paperColorHex, QStringLiteral("#FFF8E1"));
    EXPECT_EQ(editor.fontFamily, QStringLiteral("Noto Serif"));
    EXPECT_EQ(editor.fontSize, 17);
    options.paperColorHex.reset();
    options.editorFontSize.reset();
    EXPECT_EQ(canvas_pre_renderer::appearanceFor(options).paperColorHex, QStringLiteral("#FFFFFF"));
    EXPECT_EQ(canvas_pre_renderer::appearanceFor(options).fontSize, 13);
}

}  // namespace tessik::test_canvas_pre_renderer
