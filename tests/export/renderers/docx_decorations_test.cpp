#include "export/renderers/docx_decoration_helpers.h"

#include "export/export_fixture.h"
#include "export/export_service.h"
#include "export/renderers/docx_fixture.h"
#include "models/ink/ink_entity_codec.h"
#include "models/ink/ink_stroke.h"
#include "support/coro.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <numbers>

namespace docx_decorations_test {

using namespace docx_fixture;
using namespace export_decorations;

Json sticker(const char* id, double scale, std::optional<std::pair<double, double>> pos, const char* rel = "after",
             double rotation = 0, double opacity = 1) {
    Json j{{"id", id}, {"kind", "sticker"}, {"resource_id", "star"},
           {"anchor", Json{{"block_id", "p1"}, {"rel", rel}, {"dx", 5}, {"dy", 7}}},
           {"transform", Json{{"scale", scale}, {"rotation", rotation}, {"z_index", 0}, {"opacity", opacity}}}, {"locked", false}};
    if (pos) j["_export_doc_pos"] = Json{{"x", pos->first}, {"y", pos->second}};
    return j;
}

TEST(DocxDecorations, StickersArePlacedWhereTheEditorMeasuredThem) {
    const QList<Json> objects{sticker("s1", 2, std::pair{100.0, 200.0}), sticker("unmeasured", 1, std::nullopt),
                              sticker("free", 1, std::nullopt, "free"), Json{{"id", "bad"}, {"kind", "balloon"}},
                              sticker("broken", 1, std::pair{1.0, 1.0})};
    const QList<DocxDecoration> word = coro::waitFor(prepareDocxDecorations(objects, 60, 40, 1, fakeRasterizer()));
    ASSERT_EQ(word.size(), 2);
    EXPECT_EQ(word[0].id, QStringLiteral("s1"));
    EXPECT_EQ(word[0].label, QStringLiteral("Sticker: star"));
    EXPECT_EQ(word[0].width, 72);
    EXPECT_EQ(word[0].left, 142);
    EXPECT_EQ(word[0].top, 222);
    EXPECT_EQ(word[1].id, QStringLiteral("free")) << "a free decoration falls back to its anchor offsets";
    EXPECT_EQ(word[1].left, 65);
    EXPECT_EQ(word[1].top, 47);
    const QString html = coro::waitFor(buildDecorationHtmlOverlay(objects, 1, fakeRasterizer()));
    EXPECT_TRUE(html.startsWith(QStringLiteral("<div class=\"tessik-decoration-overlay\" aria-hidden=\"true\">\n  <img src=\"data:image/png;base64,")));
    EXPECT_TRUE(html.contains(QStringLiteral("\" style=\"left: 82px; top: 137px; width: 72px; height: 72px\" alt=\"\">\n")));
    EXPECT_TRUE(html.contains(QStringLiteral("style=\"left: 5px; top: -38px; width: 36px; height: 36px\"")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("</div>\n")));
    // Decorations that read but none that draws: an empty overlay in HTML, nothing in Word.
    const QList<Json> undrawable{sticker("broken1", 1, std::pair{1.0, 1.0})};
    EXPECT_EQ(coro::waitFor(buildDecorationHtmlOverlay(undrawable, 1, fakeRasterizer())),
              QStringLiteral("<div class=\"tessik-decoration-overlay\" aria-hidden=\"true\">\n</div>\n"));
    EXPECT_EQ(coro::waitFor(buildDecorationHtmlOverlay({Json{{"kind", "sticker"}}}, 1, fakeRasterizer())), QString());
    ExportDocument doc = renderer_fixture::document({renderer_fixture::para(QStringLiteral("text"))});
    doc.decorations = undrawable;
    DocxRenderer r;
    r.setDecorationRasterizer(fakeRasterizer());
    EXPECT_FALSE(render(r, doc, renderer_fixture::context(ExportFormat::doc)).body().contains(QStringLiteral("wp:anchor")));
}

TEST(DocxDecorations, RotationOpacityAndLabels) {
    struct Case {
        double radians;
        QString rot;      // in the Word markup, empty for none
        QString rotate;   // the HTML declaration, empty for none
    };
    for (const Case& c : {Case{std::numbers::pi / 2, QStringLiteral(" rot=\"5400000\""), QStringLiteral("; transform: rotate(90deg)")},
                          Case{-std::numbers::pi / 2, QStringLiteral(" rot=\"16200000\""), QStringLiteral("; transform: rotate(-90deg)")},
                          Case{0, QString(), QString()}}) {
        const QString xml = anchorDrawingXml(100, 200, 3, QStringLiteral("Sticky note: a<b & \"c\""), 10, 20, c.radians, QStringLiteral("rId9"));
        EXPECT_EQ(xml.contains(QStringLiteral("<a:xfrm") + c.rot + QStringLiteral("><a:off")), true) << c.radians;
        EXPECT_EQ(xml.contains(QStringLiteral(" rot=")), !c.rot.isEmpty());
        const QString img = renderDecorationImgTag({png(2, 2), 10, 10, c.radians, 1, 10, 10}, 1, 2);
        EXPECT_TRUE(img.contains(QStringLiteral("height: 10px") + c.rotate + u'"')) << img.toStdString();
    }
    const QString xml = anchorDrawingXml(100, 200, 3, QStringLiteral("a<b & \"c\""), 10, 20, 0, QStringLiteral("rId9"));
    EXPECT_TRUE(xml.contains(QStringLiteral("<wp:anchor distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" simplePos=\"0\" relativeHeight=\"3\" behindDoc=\"0\"")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<wp:positionH relativeFrom=\"page\"><wp:posOffset>10</wp:posOffset></wp:positionH>"
                                            "<wp:positionV relativeFrom=\"page\"><wp:posOffset>20</wp:posOffset></wp:positionV><wp:extent cx=\"100\" cy=\"200\"/>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<wp:docPr id=\"3\" name=\"a&lt;b &amp; &quot;c&quot;\"/>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<a:blip r:embed=\"rId9\"/>")));
    EXPECT_EQ(xmlError(QStringLiteral("<w:r xmlns:w=\"w\" xmlns:wp=\"wp\" xmlns:r=\"r\">") + xml + QStringLiteral("</w:r>")), QString());

    EXPECT_EQ(renderDecorationImgTag({png(2, 2), 10, 10, 0, 0.5, 10, 10}, 1.5, 2).contains(QStringLiteral("left: 1.50px; top: 2px; width: 10px; height: 10px; opacity: 0.50\"")), true);
    EXPECT_FALSE(renderDecorationImgTag({png(2, 2), 10, 10, 0, 1, 10, 10}, 0, 0).contains(QStringLiteral("opacity")));
    EXPECT_EQ(fmtNum(12), QStringLiteral("12"));
    EXPECT_EQ(fmtNum(1.0 / 3), QStringLiteral("0.33"));

    auto sticky = [](const QString& text) {
        Decoration d;
        d.kind = DecorationKind::stickyNote;
        if (!text.isNull()) d.extras = Json{{"text", text.toStdString()}};
        return labelForDecoration(d);
    };
    EXPECT_EQ(sticky(QString(40, u'a')), QStringLiteral("Sticky note: ") + QString(40, u'a'));
    EXPECT_EQ(sticky(QString(41, u'a')), QStringLiteral("Sticky note: ") + QString(40, u'a') + QChar(0x2026));
    EXPECT_EQ(sticky(QString()), QStringLiteral("Sticky note"));
    Decoration tape;
    tape.kind = DecorationKind::tape;
    tape.resourceId = QStringLiteral("washi");
    EXPECT_EQ(labelForDecoration(tape), QStringLiteral("Tape: washi"));
}

TEST(DocxDecorations, PageInkIsOnePictureOverAllItsStrokes) {
    InkStroke dot;
    dot.width = 4;
    dot.points = {InkPoint(50, 60)};
    const QByteArray one = encodeStrokeBlob({dot});
    const auto ink = coro::waitFor(drawPageInk(one, {}));
    ASSERT_TRUE(ink);
    EXPECT_EQ(ink->width, 8);
    EXPECT_EQ(ink->height, 8);
    EXPECT_EQ(ink->left, 46);
    EXPECT_EQ(ink->top, 56);
    EXPECT_EQ(QImage::fromData(ink->png).size(), QSize(16, 16));
    const QString html = coro::waitFor(buildPageInkHtmlOverlay({}, one));
    EXPECT_TRUE(html.contains(QStringLiteral("\" style=\"left: 46px; top: 11px; width: 8px; height: 8px\" alt=\"\">\n</div>"))) << html.toStdString();
    EXPECT_FALSE(html.endsWith(u'\n'));
    EXPECT_FALSE(coro::waitFor(drawPageInk(QByteArray(), {})));
    EXPECT_FALSE(coro::waitFor(drawPageInk(QByteArray("not a blob"), {})));
    EXPECT_EQ(coro::waitFor(buildPageInkHtmlOverlay({}, std::nullopt)), QString());

    // In Word: decorations first, then the ink, in the body's first paragraph, plus the editor's margins.
    InkStroke line;
    line.width = 2;
    line.points = {InkPoint(10, 10), InkPoint(110, 60)};
    ExportDocument doc = renderer_fixture::document({renderer_fixture::para(QStringLiteral("text"))});
    doc.decorations = {sticker("s1", 1, std::pair{0.0, 0.0})};
    doc.pageInkBytes = encodeStrokeBlob({line});
    doc.editorMarginLeftPx = 60;
    doc.editorMarginTopPx = 40;
    DocxRenderer r;
    r.setDecorationRasterizer(fakeRasterizer());
    const Rendered out = render(r, doc, renderer_fixture::context(ExportFormat::doc));
    EXPECT_EQ(out.names().mid(10), (QStringList{"word/media/decoration_0.png", "word/media/pageink_1.png"}));
    const QString body = out.body();
    EXPECT_TRUE(body.startsWith(QStringLiteral("<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"0\" w:lineRule=\"auto\"/></w:pPr><w:r><w:drawing><wp:anchor")));
    EXPECT_TRUE(body.contains(QStringLiteral("relativeHeight=\"1\"")));
    EXPECT_TRUE(body.contains(QStringLiteral("<wp:posOffset>571500</wp:posOffset></wp:positionH><wp:positionV relativeFrom=\"page\"><wp:posOffset>381000</wp:posOffset>")));
    // The ink: 104 × 54 px at (8 + 60, 8 + 40).
    EXPECT_TRUE(body.contains(QStringLiteral("relativeHeight=\"2\"")));
    EXPECT_TRUE(body.contains(QStringLiteral("<wp:posOffset>647700</wp:posOffset></wp:positionH><wp:positionV relativeFrom=\"page\"><wp:posOffset>457200</wp:posOffset>"
                                             "</wp:positionV><wp:extent cx=\"990600\" cy=\"514350\"/>")));
    EXPECT_TRUE(body.contains(QStringLiteral("name=\"Handwriting annotations\"")));
    EXPECT_TRUE(out.rels().contains(QStringLiteral("Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"media/decoration_0.png\"")));
    EXPECT_TRUE(out.rels().contains(QStringLiteral("Id=\"rId6\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"media/pageink_1.png\"")));
    EXPECT_EQ(xmlError(out.document()), QString());
}

// The HTML page of a note lays its decorations over the article through the
// rasterizer the application installs; without one nothing is drawn.
TEST(DocxDecorations, TheHtmlPageLaysTheInstalledPicturesOverItsArticle) {
    using namespace export_fixture;
    ExportService service;
    service.registerDocumentWriters();
    auto vault = everyBlockVault();
    vault->addRecord(QStringLiteral("n1"), QStringLiteral("Every block"));
    Json primary = fixtureJson(QStringLiteral("every_block.primary.json"));
    primary["meta"]["decorations"] = Json::array({sticker("free1", 1, std::nullopt, "free"), sticker("m1", 1, std::pair{10.0, 100.0})});
    vault->primary.insert(QStringLiteral("n1"), primary);
    auto pageOf = [&] {
        const QList<ExportProgress> events = runAll(service, contextFor(vault, {QStringLiteral("n1")}, ExportFormat::html));
        const auto* done = std::get_if<ExportProgressCompleted>(&events.last());
        return done && done->result.artifacts.size() == 1 ? done->result.artifacts[0].text.value_or(QString()) : QString();
    };
    const QString bare = pageOf();
    EXPECT_TRUE(bare.contains(QStringLiteral("<div class=\"tessik-decoration-overlay\" aria-hidden=\"true\">\n</div>\n</article>")))
        << bare.right(400).toStdString();
    setDefaultDecorationRasterizer(fakeRasterizer());
    const QString drawn = pageOf();
    setDefaultDecorationRasterizer({});
    EXPECT_TRUE(drawn.contains(QStringLiteral("style=\"left: 5px; top: -38px; width: 36px; height: 36px\" alt=\"\">\n")));
    EXPECT_TRUE(drawn.contains(QStringLiteral("style=\"left: 10px; top: 55px; width: 36px; height: 36px\" alt=\"\">\n</div>\n</article>")))
        << drawn.right(400).toStdString();
}

}  // namespace docx_decorations_test
