#include "export/renderers/docx_renderer.h"

#include "export/export_fixture.h"
#include "export/export_service.h"
#include "export/renderers/docx_fixture.h"
#include "export/renderers/renderer_fixture.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QtCore/QRegularExpression>

namespace docx_renderer_test {

using namespace renderer_fixture;
using namespace docx_fixture;
using T = ExportSpanType;
using B = ExportBlockType;

ExportContext wordContext() { return context(ExportFormat::doc); }

// The runs of one paragraph's text as the body writes them.
QString runsOf(const ExportBlock& block) {
    const QString b = render(document({block})).body();
    const qsizetype title = b.indexOf(QStringLiteral("</w:p>")) + 6;  // after the header's title
    const qsizetype meta = b.indexOf(QStringLiteral("</w:p>"), title) + 6;
    const QString rest = b.mid(meta);
    const qsizetype open = rest.indexOf(QStringLiteral("</w:pPr>")) + 8;
    return rest.mid(open, rest.lastIndexOf(QStringLiteral("</w:p>")) - open);
}

TEST(DocxRenderer, ThePackageHoldsItsPartsInOrderAndAnEmptyNoteOnlyTheFixedRelationships) {
    const Rendered r = render(document({}, QStringLiteral("Empty")));
    EXPECT_EQ(r.names(), (QStringList{"[Content_Types].xml", "_rels/.rels", "word/document.xml", "word/styles.xml",
                                      "word/numbering.xml", "word/settings.xml", "word/webSettings.xml",
                                      "word/_rels/document.xml.rels", "docProps/core.xml", "docProps/app.xml"}));
    for (const auto& p : r.parts) {
        EXPECT_TRUE(p.data.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>")) << p.name.toStdString();
        EXPECT_EQ(xmlError(QString::fromUtf8(p.data)), QString()) << p.name.toStdString();
    }
    EXPECT_EQ(count(r.rels(), QStringLiteral("<Relationship ")), 4);
    EXPECT_TRUE(r.rels().contains(QStringLiteral("Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/webSettings\"")));
    EXPECT_EQ(count(r.types(), QStringLiteral("<Default ")), 2);
    EXPECT_TRUE(r.part(QStringLiteral("docProps/app.xml")).contains(QStringLiteral("<Application>Tessik Notes</Application><AppVersion>0.3.0</AppVersion>")));
    const QString core = r.part(QStringLiteral("docProps/core.xml"));
    EXPECT_TRUE(core.contains(QStringLiteral("<dc:creator>Tessik Notes</dc:creator>")));
    EXPECT_TRUE(core.contains(QStringLiteral("<dcterms:created xsi:type=\"dcterms:W3CDTF\">") +
                              QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30)).toUTC().toString(Qt::ISODateWithMs)));
    // A4 portrait with the standard margins, one section.
    EXPECT_TRUE(r.document().contains(QStringLiteral("<w:pgSz w:w=\"11900\" w:h=\"16840\"/>"))) << r.document().toStdString();
}

TEST(DocxRenderer, CoreAndPageFollowTheNoteAndTheOptions) {
    ExportDocument doc = document({}, QStringLiteral("R&D <plan>"));
    doc.metadata.tags = QStringList{QStringLiteral("a&b"), QStringLiteral("c")};
    ExportContext ctx = wordContext();
    ctx.options.word.orientation = PrintOrientation::landscape;
    ctx.options.word.customMargins = PageMargins::uniform(25.4);
    ctx.options.colorMode = ExportColorMode::standard;
    ctx.options.paperColorHex = QStringLiteral("#FFF8E7");
    ctx.options.inkColorHex = QStringLiteral("#333333");
    Rendered r = render(doc, ctx);
    const QString core = r.part(QStringLiteral("docProps/core.xml"));
    EXPECT_TRUE(core.contains(QStringLiteral("<dc:title>R&amp;D &lt;plan&gt;</dc:title><dc:subject>a&amp;b, c</dc:subject>")));
    EXPECT_TRUE(r.document().contains(QStringLiteral("<w:pgSz w:w=\"16840\" w:h=\"11900\" w:orient=\"landscape\"/>"
                                                     "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\"")));
    // The standard colour mode paints nothing of the editor's.
    EXPECT_FALSE(r.document().contains(QStringLiteral("w:background")));
    EXPECT_FALSE(r.part(QStringLiteral("word/settings.xml")).contains(QStringLiteral("displayBackgroundShape")));
    EXPECT_FALSE(r.part(QStringLiteral("word/styles.xml")).contains(QStringLiteral("<w:color w:val=\"333333\"/><w:sz")));
    const QString styles = r.part(QStringLiteral("word/styles.xml"));
    EXPECT_TRUE(styles.contains(QStringLiteral("w:eastAsia=\"Microsoft YaHei\"")));
    EXPECT_TRUE(styles.contains(QStringLiteral("<w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/><w:lang w:val=\"en-US\" w:eastAsia=\"zh-CN\"/>")));
    EXPECT_TRUE(styles.contains(QStringLiteral("<w:spacing w:after=\"83\" w:line=\"352\" w:lineRule=\"atLeast\"/>")));

    // A paper colour Word cannot read paints no background rather than spoil the file.
    ctx.options.colorMode = ExportColorMode::asEditor;
    ctx.options.paperColorHex = QStringLiteral("papaya");
    EXPECT_FALSE(render(doc, ctx).document().contains(QStringLiteral("w:background")));
    ctx.options.paperColorHex = QStringLiteral("#FFF8E7");
    ctx.options.editorFontSize = 16;
    ctx.options.editorFontFamily = QStringLiteral("Noto Serif");
    r = render(doc, ctx);
    EXPECT_TRUE(r.document().contains(QStringLiteral("<w:background w:color=\"FFF8E7\"/>")));
    EXPECT_TRUE(r.part(QStringLiteral("word/settings.xml")).contains(QStringLiteral("<w:displayBackgroundShape/>")));
    const QString editorStyles = r.part(QStringLiteral("word/styles.xml"));
    EXPECT_TRUE(editorStyles.contains(QStringLiteral("<w:rFonts w:ascii=\"Noto Serif\" w:eastAsia=\"Noto Serif\" w:hAnsi=\"Noto Serif\" w:cs=\"Noto Serif\"/>"
                                                     "<w:color w:val=\"333333\"/><w:sz w:val=\"24\"/>")));
    EXPECT_TRUE(editorStyles.contains(QStringLiteral("<w:spacing w:after=\"90\" w:line=\"384\" w:lineRule=\"atLeast\"/>")));
}

// Characters XML 1.0 forbids made the whole document unreadable; they are
// left out and every other character stays.
TEST(DocxRenderer, TextWithCharactersXmlForbidsStillParses) {
    const QString hostile = QStringLiteral("a\u0001b\u000Bc\u001F") + QChar(0xFFFE) + QChar(0xFFFF) + QChar(0xD800) + QStringLiteral("d<&>\"'") +
                            QChar(0xDC00) + QStringLiteral("\t😀中");
    ExportDocument doc = document({para(hostile, {span(T::bold, 0, 3)}), block(B::codeBlock, hostile, {}, Json{{"language", "c\u0002"}})},
                                  hostile);
    doc.metadata.tags = QStringList{hostile};
    const Rendered r = render(doc);
    for (const auto& p : r.parts) EXPECT_EQ(xmlError(QString::fromUtf8(p.data)), QString()) << p.name.toStdString();
    EXPECT_TRUE(r.document().contains(QStringLiteral("d&lt;&amp;&gt;&quot;&apos;\t😀中")));
    EXPECT_TRUE(r.part(QStringLiteral("docProps/core.xml")).contains(QStringLiteral("<dc:title>abcd&lt;&amp;&gt;&quot;&apos;\t😀中</dc:title>")));
    EXPECT_EQ(DocxRenderer::esc(QStringLiteral("<a href=\"x\">'&'</a>")),
              QStringLiteral("&lt;a href=&quot;x&quot;&gt;&apos;&amp;&apos;&lt;/a&gt;"));
}

TEST(DocxRenderer, ABlankTitleGetsANameOfItsOwn) {
    DocxRenderer r;
    EXPECT_EQ(r.suggestFileName(document({}, QStringLiteral("a/b: c?"))), QStringLiteral("a_b_ c_.docx"));
    const QString blank = r.suggestFileName(document({}, QStringLiteral("   ")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^note_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.docx$")).match(blank).hasMatch()) << blank.toStdString();
}

// The service's Word writer, reached as every export reaches it: two notes,
// one without a title, each its own file with a name of its own.
TEST(DocxRenderer, TheServiceWritesEachNoteAsAWordFile) {
    using namespace export_fixture;
    ExportService service;
    service.registerDocumentWriters();
    auto vault = everyBlockVault();
    vault->addRecord(QStringLiteral("n1"), QStringLiteral("Every block"));
    vault->primary.insert(QStringLiteral("n1"), fixtureJson(QStringLiteral("every_block.primary.json")));
    vault->addRecord(QStringLiteral("n2"), QStringLiteral("  "));
    vault->markdown.insert(QStringLiteral("n2"), QStringLiteral("# Two\n\ntext"));
    const QList<ExportProgress> events = runAll(service, contextFor(vault, {QStringLiteral("n1"), QStringLiteral("n2")}, ExportFormat::doc));
    const auto* done = std::get_if<ExportProgressCompleted>(&events.last());
    ASSERT_TRUE(done) << describeAll(events).join(u'\n').toStdString();
    ASSERT_EQ(done->result.artifacts.size(), 2);
    EXPECT_EQ(done->result.artifacts[0].fileName, QStringLiteral("Every block.docx"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^note_[0-9_-]+\\.docx$")).match(done->result.artifacts[1].fileName).hasMatch())
        << done->result.artifacts[1].fileName.toStdString();
    for (const ExportArtifact& a : done->result.artifacts) {
        ASSERT_TRUE(a.bytes);
        EXPECT_TRUE(a.bytes->startsWith("PK\x03\x04")) << "a ZIP";
    }
}

struct RunCase {
    const char* name;
    QString text;
    QList<ExportSpan> spans;
    QString expected;
};

TEST(DocxRenderer, RunsAreCutAtEverySpanBoundary) {
    const Json url{{"url", "https://example.org/a?b=1&c=2"}};
    const QList<RunCase> cases{
        {"bold word", QStringLiteral("Hello world"), {span(T::bold, 0, 4)},
         "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">Hello</w:t></w:r>"
         "<w:r><w:rPr></w:rPr><w:t xml:space=\"preserve\"> world</w:t></w:r>"},
        {"overlapping", QStringLiteral("abcdefghij"), {span(T::bold, 0, 4), span(T::italic, 2, 7)},
         "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">ab</w:t></w:r>"
         "<w:r><w:rPr><w:b/><w:i/></w:rPr><w:t xml:space=\"preserve\">cde</w:t></w:r>"
         "<w:r><w:rPr><w:i/></w:rPr><w:t xml:space=\"preserve\">fgh</w:t></w:r>"
         "<w:r><w:rPr></w:rPr><w:t xml:space=\"preserve\">ij</w:t></w:r>"},
        {"link around bold", QStringLiteral("go here now"), {span(T::link, 0, 10, url), span(T::bold, 3, 6)},
         "<w:hyperlink r:id=\"rId5\">"
         "<w:r><w:rPr><w:color w:val=\"0563C1\"/><w:u w:val=\"single\"/></w:rPr><w:t xml:space=\"preserve\">go </w:t></w:r>"
         "<w:r><w:rPr><w:b/><w:color w:val=\"0563C1\"/><w:u w:val=\"single\"/></w:rPr><w:t xml:space=\"preserve\">here</w:t></w:r>"
         "<w:r><w:rPr><w:color w:val=\"0563C1\"/><w:u w:val=\"single\"/></w:rPr><w:t xml:space=\"preserve\"> now</w:t></w:r>"
         "</w:hyperlink>"},
        {"wiki link", QStringLiteral("[[Other]]"), {span(T::wikilink, 0, 8, Json{{"target", "Other"}})},
         "<w:r><w:rPr><w:color w:val=\"0563C1\"/></w:rPr><w:t xml:space=\"preserve\">[[Other]]</w:t></w:r>"},
        {"font size", QStringLiteral("big"), {span(T::fontSize, 0, 2, Json{{"scale", 1.5}})},
         "<w:r><w:rPr><w:sz w:val=\"33\"/><w:szCs w:val=\"33\"/></w:rPr><w:t xml:space=\"preserve\">big</w:t></w:r>"},
        {"highlight colours", QStringLiteral("ab"), {span(T::highlight, 0, 0, Json{{"color", "ffeb3b"}}), span(T::highlight, 1, 1)},
         "<w:r><w:rPr><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"ffeb3b\"/></w:rPr><w:t xml:space=\"preserve\">a</w:t></w:r>"
         "<w:r><w:rPr><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"FFFF00\"/></w:rPr><w:t xml:space=\"preserve\">b</w:t></w:r>"},
        {"colours Word cannot read", QStringLiteral("abc"),
         {span(T::highlight, 0, 0, Json{{"color", "rgba(1,2,3,1)\" w:x=\""}}), span(T::textColor, 1, 1, Json{{"color", "#FF112233"}}),
          span(T::textColor, 2, 2, Json{{"color", "a1c"}})},
         "<w:r><w:rPr><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"FFFF00\"/></w:rPr><w:t xml:space=\"preserve\">a</w:t></w:r>"
         "<w:r><w:rPr><w:color w:val=\"112233\"/></w:rPr><w:t xml:space=\"preserve\">b</w:t></w:r>"
         "<w:r><w:rPr><w:color w:val=\"aa11cc\"/></w:rPr><w:t xml:space=\"preserve\">c</w:t></w:r>"},
        {"code, scripts, colour, strike", QStringLiteral("xyzw"),
         {span(T::code, 0, 0), span(T::superscript, 1, 1), span(T::textColor, 2, 2, Json{{"color", "#A1B2C3"}}), span(T::strikethrough, 3, 3)},
         "<w:r><w:rPr><w:rFonts w:ascii=\"Consolas\" w:hAnsi=\"Consolas\" w:cs=\"Consolas\"/><w:sz w:val=\"18\"/><w:szCs w:val=\"18\"/>"
         "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"F0F0F0\"/></w:rPr><w:t xml:space=\"preserve\">x</w:t></w:r>"
         "<w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr><w:t xml:space=\"preserve\">y</w:t></w:r>"
         "<w:r><w:rPr><w:color w:val=\"A1B2C3\"/></w:rPr><w:t xml:space=\"preserve\">z</w:t></w:r>"
         "<w:r><w:rPr><w:strike/></w:rPr><w:t xml:space=\"preserve\">w</w:t></w:r>"},
        {"line feed kept, spans past the end clamped", QStringLiteral("one\ntwo"), {span(T::underline, 2, 99), span(T::bold, 40, 50)},
         "<w:r><w:rPr></w:rPr><w:t xml:space=\"preserve\">on</w:t></w:r>"
         "<w:r><w:rPr><w:u w:val=\"single\"/></w:rPr><w:t xml:space=\"preserve\">e\ntwo</w:t></w:r>"},
        {"unpictured formula as its source", QStringLiteral("x = ?? ok"), {span(T::mathInline, 4, 5, Json{{"latex", "a<b"}}), span(T::bold, 5, 8)},
         "<w:r><w:rPr></w:rPr><w:t xml:space=\"preserve\">x = </w:t></w:r>"
         "<w:r><w:rPr><w:rFonts w:ascii=\"Cambria Math\" w:hAnsi=\"Cambria Math\"/></w:rPr><w:t xml:space=\"preserve\">a&lt;b</w:t></w:r>"
         "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\"> ok</w:t></w:r>"},
    };
    for (const RunCase& c : cases) EXPECT_EQ(runsOf(para(c.text, c.spans)), c.expected) << c.name;
}

TEST(DocxRenderer, LinksBecomeExternalRelationshipsFromRId5) {
    const Rendered r = render(document({para(QStringLiteral("a b c"), {span(T::link, 0, 0, Json{{"url", "https://a.example/?x=1&y=2"}}),
                                                                        span(T::link, 2, 2, Json{{"url", "https://b.example/"}}),
                                                                        span(T::link, 4, 4)})}));
    const QString rels = r.rels();
    EXPECT_TRUE(rels.contains(QStringLiteral("<Relationship Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
                                             "Target=\"https://a.example/?x=1&amp;y=2\" TargetMode=\"External\"/>")));
    EXPECT_TRUE(rels.contains(QStringLiteral("Id=\"rId6\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" Target=\"https://b.example/\"")));
    // A link without an address still opens a hyperlink, to nowhere.
    EXPECT_TRUE(rels.contains(QStringLiteral("Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" Target=\"\" TargetMode=\"External\"")));
    EXPECT_EQ(count(r.body(), QStringLiteral("<w:hyperlink ")), 3);
    EXPECT_EQ(count(r.body(), QStringLiteral("</w:hyperlink>")), 3);
}

// One counter names every media file and one hands out drawing ids; the
// sizes are pixels × 9525 EMU.
TEST(DocxRenderer, MediaRelationshipsAndDrawingsAreNumberedInTheirOrder) {
    ExportDocument doc = document({block(B::image, {}, {}, Json{{"resourceId", "pic"}, {"width", 20}}),
                                   block(B::diagram, QStringLiteral("graph TD; A-->B")),
                                   para(QStringLiteral("x=y"), {span(T::mathInline, 0, 2, Json{{"latex", "x^2"}})}),
                                   block(B::mathBlock, {}, {}, Json{{"latex", "E=mc^2"}}),
                                   para(QStringLiteral("again"), {span(T::mathInline, 0, 4, Json{{"latex", "E=mc^2"}})})});
    doc.resources.insert(QStringLiteral("pic"), ResolvedResource(QStringLiteral("pic"), png(40, 20), QStringLiteral("image/png"), 40, 20));
    DocxRenderer renderer;
    FakeMath math;
    renderer.setMathRenderer(math.renderer());
    renderer.setDiagramRenderer(fakeDiagram(800, 300));
    for (int pass = 0; pass < 2; ++pass) {  // a second note starts its counts again
        const Rendered r = render(renderer, doc, wordContext());
        EXPECT_EQ(r.names().mid(10), (QStringList{"word/media/math_0.png", "word/media/math_1.png", "word/media/image_2.png",
                                                  "word/media/diagram_3.png"}));
        const QString rels = r.rels();
        EXPECT_TRUE(rels.contains(QStringLiteral("Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"media/math_0.png\"")));
        EXPECT_TRUE(rels.contains(QStringLiteral("Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"media/image_2.png\"")));
        EXPECT_TRUE(rels.contains(QStringLiteral("Id=\"rId8\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"media/diagram_3.png\"")));
        const QString body = r.body();
        // The image's width clamps to 50 px; its height keeps the 2:1 shape.
        EXPECT_TRUE(body.contains(QStringLiteral("<wp:extent cx=\"476250\" cy=\"238125\"/><wp:docPr id=\"1\" name=\"Image 1\" descr=\"pic\"/>")));
        EXPECT_TRUE(body.contains(QStringLiteral("<wp:extent cx=\"7620000\" cy=\"2857500\"/><wp:docPr id=\"2\" name=\"Image 2\" descr=\"[mermaid diagram]\"/>")));
        // x^2 inline at 14 (140 × 70 px), E=mc^2 as a display formula at 16 in both places.
        EXPECT_TRUE(body.contains(QStringLiteral("<wp:extent cx=\"1333500\" cy=\"666750\"/><wp:docPr id=\"3\" name=\"Image 3\" descr=\"Math: x^2\"/>")));
        EXPECT_EQ(count(body, QStringLiteral("descr=\"Math: E=mc^2\"")), 2);
        EXPECT_TRUE(body.contains(QStringLiteral("<wp:extent cx=\"1524000\" cy=\"762000\"/>")));
        EXPECT_TRUE(r.types().contains(QStringLiteral("<Default Extension=\"png\" ContentType=\"image/png\"/>")));
    }
    ASSERT_EQ(math.calls->size(), 4);  // two formulas, each once per note
    EXPECT_EQ(math.calls->at(0).source, QStringLiteral("x^2"));
    EXPECT_EQ(math.calls->at(0).size, 14);
    EXPECT_FALSE(math.calls->at(0).display);
    EXPECT_EQ(math.calls->at(1).size, 16);
    EXPECT_TRUE(math.calls->at(1).display);
    EXPECT_EQ(math.calls->at(1).background, QColor(Qt::white));
    EXPECT_EQ(math.calls->at(1).text.rgba(), 0xFF333333u);
}

TEST(DocxRenderer, PicturesTakeTheirSizeFromTheBlockThePictureAndThePage) {
    struct Case {
        const char* name;
        Json attrs;
        std::optional<int> w;
        std::optional<int> h;
        QString mime;
        QString expected;
    };
    // A4 with standard margins: 595 - 2 × 72 pt, 601 px of content, 90 % 541.
    const QList<Case> cases{
        {"no size at all", Json{{"resourceId", "p"}}, std::nullopt, std::nullopt, "image/png", "cx=\"5153025\" cy=\"2857500\""},
        {"natural size under the default", Json{{"resourceId", "p"}}, 100, 50, "image/png", "cx=\"952500\" cy=\"476250\""},
        {"wide natural size", Json{{"resourceId", "p"}}, 2000, 1000, "image/png", "cx=\"5153025\" cy=\"2581275\""},
        {"width past the page", Json{{"resourceId", "p"}, {"width", 5000}}, 100, 50, "image/png", "cx=\"5724525\" cy=\"2867025\""},
        {"width as text", Json{{"resourceId", "p"}, {"width", "120"}}, 100, 50, "image/png", "cx=\"1143000\" cy=\"571500\""},
    };
    for (const Case& c : cases) {
        ExportDocument doc = document({block(B::image, {}, {}, c.attrs)});
        doc.resources.insert(QStringLiteral("p"), ResolvedResource(QStringLiteral("p"), png(4, 2), c.mime, c.w, c.h));
        EXPECT_TRUE(render(doc).body().contains(c.expected)) << c.name << "\n" << render(doc).body().toStdString();
    }
    EXPECT_EQ(DocxRenderer::contentWidthPx(WordExportOptions{}), 601);
    // A missing, unknown or non-picture resource writes nothing.
    ExportDocument missing = document({block(B::image, {}, {}, Json{{"resourceId", "gone"}}), block(B::image, {}, {}, Json{{"resourceId", "pdf"}}),
                                       block(B::canvas)});
    missing.resources.insert(QStringLiteral("pdf"), ResolvedResource(QStringLiteral("pdf"), "%PDF", QStringLiteral("application/pdf"), {}, {}));
    EXPECT_FALSE(render(missing).body().contains(QStringLiteral("w:drawing")));
    // Every picture kind keeps its own extension; a caption is escaped.
    ExportDocument kinds = document({block(B::image, {}, {}, Json{{"resourceId", "g"}, {"alt", "a<b"}, {"align", "center"}}),
                                     block(B::image, {}, {}, Json{{"resourceId", "p"}}), block(B::image, {}, {}, Json{{"resourceId", "s"}})});
    kinds.resources.insert(QStringLiteral("g"), ResolvedResource(QStringLiteral("g"), "GIF89a", QStringLiteral("image/gif"), 1, 1));
    kinds.resources.insert(QStringLiteral("p"), ResolvedResource(QStringLiteral("p"), png(1, 1), QStringLiteral("image/png"), 1, 1));
    kinds.resources.insert(QStringLiteral("s"), ResolvedResource(QStringLiteral("s"), "<svg/>", QStringLiteral("image/svg+xml"), 1, 1));
    const Rendered r = render(kinds);
    EXPECT_EQ(r.names().mid(10), (QStringList{"word/media/image_0.gif", "word/media/image_1.png", "word/media/image_2.svg"}));
    EXPECT_TRUE(r.types().contains(QStringLiteral("<Default Extension=\"png\" ContentType=\"image/png\"/><Default Extension=\"gif\" ContentType=\"image/gif\"/>"
                                                  "<Default Extension=\"svg\" ContentType=\"image/svg+xml\"/>")));
    EXPECT_TRUE(r.body().contains(QStringLiteral("<w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr><w:color w:val=\"666666\"/><w:sz w:val=\"18\"/>"
                                                  "<w:szCs w:val=\"18\"/></w:rPr><w:t xml:space=\"preserve\">a&lt;b</w:t>")))
        << r.body().toStdString();
}

TEST(DocxRenderer, TablesRepeatTheirHeaderAndShadeEveryOtherRow) {
    Json cells = Json::array();
    for (int row = 0; row < 4; ++row) {
        Json line = Json::array();
        line.push_back(Json{{"text", QStringLiteral("r%1").arg(row).toStdString()}, {"align", "right"}});
        line.push_back(Json{{"text", "x<y"}, {"spans", Json::array({Json{{"type", "italic"}, {"start", 0}, {"end", 0}}})}});
        cells.push_back(line);
    }
    const QString body = render(document({block(B::table, {}, {}, Json{{"cells", cells}, {"cols", 2}}), block(B::table, {}, {}, Json{{"cells", Json::array()}})})).body();
    EXPECT_EQ(count(body, QStringLiteral("<w:tbl>")), 1) << "a table without rows writes nothing";
    EXPECT_EQ(count(body, QStringLiteral("<w:tblHeader/>")), 1);
    EXPECT_EQ(count(body, QStringLiteral("w:fill=\"F0F0F0\"")), 2);
    EXPECT_EQ(count(body, QStringLiteral("w:fill=\"FAFAFA\"")), 2);  // row 2 only
    EXPECT_TRUE(body.contains(QStringLiteral("<w:tblGrid><w:gridCol/><w:gridCol/></w:tblGrid>")));
    EXPECT_TRUE(body.contains(QStringLiteral("<w:pPr><w:jc w:val=\"right\"/><w:rPr><w:b/><w:sz w:val=\"20\"/></w:rPr></w:pPr>"
                                             "<w:r><w:rPr><w:b/><w:sz w:val=\"20\"/></w:rPr><w:t xml:space=\"preserve\">r0</w:t></w:r>")));
    EXPECT_TRUE(body.contains(QStringLiteral("<w:r><w:rPr><w:i/><w:sz w:val=\"20\"/></w:rPr><w:t xml:space=\"preserve\">x</w:t></w:r>"
                                             "<w:r><w:rPr><w:sz w:val=\"20\"/></w:rPr><w:t xml:space=\"preserve\">&lt;y</w:t></w:r>")));
    EXPECT_TRUE(body.contains(QStringLiteral("</w:tbl><w:p><w:pPr><w:spacing w:after=\"0\"/></w:pPr></w:p>")));
}

TEST(DocxRenderer, ListsTasksHeadingsAndQuotes) {
    ExportBlock done = block(B::todoItem, QStringLiteral("ship"), {}, Json{{"checked", true}}, 12);
    const QString body = render(document({item(QStringLiteral("one"), 0, 1), item(QStringLiteral("deep"), 12), para(QStringLiteral("between")),
                                          item(QStringLiteral("two"), 1, 1), done, block(B::todoItem, QStringLiteral("open")),
                                          block(B::heading, QStringLiteral("H0"), {}, Json{{"level", 0}}),
                                          block(B::heading, QStringLiteral("H9"), {}, Json{{"level", 9}}),
                                          block(B::blockquote, QStringLiteral("said"))}))
                             .body();
    EXPECT_TRUE(body.contains(QStringLiteral("<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"2\"/></w:numPr>")));
    EXPECT_TRUE(body.contains(QStringLiteral("<w:numPr><w:ilvl w:val=\"8\"/><w:numId w:val=\"1\"/></w:numPr>")));
    EXPECT_TRUE(body.contains(QStringLiteral("<w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"2\"/></w:numPr>"))) << "one numbering runs on";
    EXPECT_TRUE(body.contains(QStringLiteral("<w:ind w:left=\"3600\" w:hanging=\"360\"/></w:pPr><w:r><w:sym w:font=\"Wingdings\" w:char=\"F0FE\"/></w:r>"
                                             "<w:r><w:t xml:space=\"preserve\"> </w:t></w:r><w:r><w:rPr><w:strike/><w:color w:val=\"888888\"/></w:rPr>"
                                             "<w:t xml:space=\"preserve\">ship</w:t></w:r>")))
        << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("<w:sym w:font=\"Wingdings\" w:char=\"F0A8\"/></w:r><w:r><w:t xml:space=\"preserve\"> </w:t></w:r>"
                                             "<w:r><w:t xml:space=\"preserve\">open</w:t></w:r>")));
    EXPECT_TRUE(body.contains(QStringLiteral("<w:pStyle w:val=\"Heading1\"/><w:keepNext/><w:keepLines/></w:pPr><w:r><w:t xml:space=\"preserve\">H0")));
    EXPECT_TRUE(body.contains(QStringLiteral("<w:pStyle w:val=\"Heading6\"/><w:keepNext/><w:keepLines/></w:pPr><w:r><w:t xml:space=\"preserve\">H9")));
    EXPECT_TRUE(body.contains(QStringLiteral("<w:r><w:rPr><w:color w:val=\"555555\"/></w:rPr><w:t xml:space=\"preserve\">said</w:t></w:r>")));
    const QString numbering = render(document({})).part(QStringLiteral("word/numbering.xml"));
    EXPECT_TRUE(numbering.contains(QStringLiteral("<w:lvl w:ilvl=\"2\"><w:start w:val=\"1\"/><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"▪\"/>")));
    EXPECT_TRUE(numbering.contains(QStringLiteral("<w:abstractNum w:abstractNumId=\"1\"><w:multiLevelType w:val=\"hybridMultilevel\"/>"
                                                  "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/>"
                                                  "<w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:lvl>"
                                                  "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerLetter\"/><w:lvlText w:val=\"%2.\"/>")))
        << numbering.toStdString();
    EXPECT_TRUE(numbering.contains(QStringLiteral("<w:lvl w:ilvl=\"8\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerRoman\"/><w:lvlText w:val=\"%9.\"/>"
                                                  "<w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"3600\" w:hanging=\"360\"/>")));
}

TEST(DocxRenderer, CodeIsColouredByTheHighlighterOrWrittenPlain) {
    auto seen = std::make_shared<QStringList>();
    DocxRenderer r;
    r.setDiagramRenderer(noDiagram());
    r.setCodeHighlighter([seen](const QString& code, const std::optional<QString>& language) -> std::optional<QList<CodeHighlightNode>> {
        seen->append(language.value_or(QStringLiteral("(detect)")));
        if (language == QStringLiteral("cobol")) return std::nullopt;
        CodeHighlightNode kw{false, QStringLiteral("keyword"), QStringLiteral("int"), std::nullopt};
        CodeHighlightNode text{true, std::nullopt, QStringLiteral(" p = "), std::nullopt};
        CodeHighlightNode inner{false, std::nullopt, QStringLiteral("0;\n"), std::nullopt};
        CodeHighlightNode number{false, QStringLiteral("number"), std::nullopt, QList<CodeHighlightNode>{inner}};
        Q_UNUSED(code);
        return QList<CodeHighlightNode>{kw, text, number};
    });
    const QString body = render(r, document({block(B::codeBlock, QStringLiteral("int p = 0;\n"), {}, Json{{"language", " JS "}}),
                                             block(B::codeBlock, QStringLiteral("a<b\n\nc"), {}, Json{{"language", "cobol"}}),
                                             block(B::codeBlock, QStringLiteral("x"))}),
                                wordContext())
                             .body();
    EXPECT_EQ(*seen, (QStringList{"javascript", "cobol", "(detect)"}));
    const QString consolas = QStringLiteral("<w:rFonts w:ascii=\"Consolas\" w:hAnsi=\"Consolas\" w:cs=\"Consolas\"/>");
    EXPECT_TRUE(body.contains(QStringLiteral("<w:r><w:rPr>") + consolas + QStringLiteral("<w:color w:val=\"0000FF\"/><w:sz w:val=\"18\"/><w:szCs w:val=\"18\"/></w:rPr>"
                                                                                         "<w:t xml:space=\"preserve\">int</w:t></w:r>")));
    // A child without a class takes its parent's colour; a last line feed ends with a break and no empty run.
    EXPECT_TRUE(body.contains(QStringLiteral("<w:color w:val=\"098658\"/><w:sz w:val=\"18\"/><w:szCs w:val=\"18\"/></w:rPr><w:t xml:space=\"preserve\">0;</w:t></w:r>"
                                             "<w:r><w:br/></w:r></w:p>")));
    EXPECT_TRUE(body.contains(QStringLiteral("<w:t xml:space=\"preserve\">a&lt;b</w:t></w:r><w:r><w:br/></w:r><w:r><w:br/></w:r><w:r><w:rPr>") + consolas));
    EXPECT_TRUE(body.contains(QStringLiteral("<w:t xml:space=\"preserve\"> JS </w:t>"))) << "the label shows the language as written";
    struct Alias {
        const char* in;
        const char* out;
    };
    for (const Alias& a : {Alias{"C++", "cpp"}, Alias{"sh", "bash"}, Alias{"Objective-C", "objectivec"}, Alias{"ps1", "powershell"},
                           Alias{"tex", "latex"}, Alias{"rust", "rust"}}) {
        EXPECT_EQ(DocxRenderer::normalizeLanguage(QString::fromUtf8(a.in)), QString::fromUtf8(a.out)) << a.in;
    }
    EXPECT_EQ(DocxRenderer::hlColor(QStringLiteral("title.function_ foo")), QStringLiteral("795E26"));
    EXPECT_EQ(DocxRenderer::hlColor(QStringLiteral("punctuation")), std::nullopt);
}

TEST(DocxRenderer, TheOtherBlockKinds) {
    ExportDocument doc = document({block(B::asset, QStringLiteral("report.pdf"), {}, Json{{"resourceId", "r"}}),
                                   block(B::asset, {}, {}, Json{{"resourceId", "lost<1>"}}), block(B::hr),
                                   block(B::collapsible, QStringLiteral("inside")),
                                   block(B::embed, {}, {}, Json{{"target", "Other & more"}}),
                                   block(B::refBlock, QStringLiteral("text"), {}, Json{{"refPreview", "preview"}, {"targetTitle", "Target"}}),
                                   block(B::raw, {}, {}, Json{{"raw", "<div>\n\nend"}}),
                                   block(B::diagram, {}, {}, Json{{"code", "A->B"}, {"language", "plantuml"}})});
    doc.resources.insert(QStringLiteral("r"), ResolvedResource(QStringLiteral("r"), QByteArray(2048, 'x'), QStringLiteral("application/pdf"), {}, {}));
    const QString body = render(doc).body();
    EXPECT_TRUE(body.contains(QStringLiteral("📎 report.pdf (2.0 KB)</w:t>")));
    EXPECT_TRUE(body.contains(QStringLiteral("<w:color w:val=\"888888\"/><w:sz w:val=\"20\"/></w:rPr><w:t xml:space=\"preserve\">📎 lost&lt;1&gt;</w:t>")));
    EXPECT_TRUE(body.contains(QStringLiteral("<w:bottom w:val=\"single\" w:sz=\"6\" w:space=\"1\" w:color=\"CCCCCC\"/></w:pBdr><w:spacing w:before=\"240\" w:after=\"240\"/>")));
    EXPECT_TRUE(body.contains(QStringLiteral("<w:b/><w:sz w:val=\"20\"/></w:rPr><w:t xml:space=\"preserve\">Details</w:t>")));
    EXPECT_TRUE(body.contains(QStringLiteral("📄 Embedded: Other &amp; more")));
    EXPECT_TRUE(body.contains(QStringLiteral("<w:t xml:space=\"preserve\">🔗 Target</w:t>")));
    EXPECT_TRUE(body.contains(QStringLiteral("<w:color w:val=\"555555\"/><w:sz w:val=\"20\"/></w:rPr><w:t xml:space=\"preserve\">preview</w:t>")));
    EXPECT_TRUE(body.contains(QStringLiteral("&lt;div&gt;</w:t></w:r><w:r><w:br/></w:r><w:r><w:rPr><w:rFonts w:ascii=\"Consolas\" w:hAnsi=\"Consolas\"/>"
                                             "<w:sz w:val=\"18\"/></w:rPr><w:t xml:space=\"preserve\"></w:t></w:r><w:r><w:br/></w:r>")));
    // A diagram without a picture shows its label and then its source as code.
    EXPECT_TRUE(body.contains(QStringLiteral("[plantuml diagram]</w:t>")));
    EXPECT_TRUE(body.contains(QStringLiteral("<w:t xml:space=\"preserve\">plantuml</w:t>")));
    EXPECT_TRUE(body.contains(QStringLiteral("<w:t xml:space=\"preserve\">A-&gt;B</w:t>")));
}

TEST(DocxRenderer, TheDropCapGoesToTheFirstPlainParagraphOfTwoCharacters) {
    ExportDocument doc = document({para(QStringLiteral("styled"), {span(T::bold, 0, 1)}), para(QStringLiteral("I")),
                                   para(QStringLiteral("😀nce upon")), para(QStringLiteral("Later"))});
    doc.metadata.dropCap = true;
    doc.metadata.firstLineIndent = true;
    const QString body = render(doc).body();
    EXPECT_EQ(count(body, QStringLiteral("w:dropCap=\"drop\"")), 1);
    EXPECT_TRUE(body.contains(QStringLiteral("<w:szCs w:val=\"72\"/></w:rPr><w:t xml:space=\"preserve\">😀</w:t></w:r></w:p>"
                                             "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr><w:r><w:t xml:space=\"preserve\">nce upon</w:t>")));
    EXPECT_EQ(count(body, QStringLiteral("<w:ind w:firstLine=\"480\"/>")), 3) << "all but the drop-cap paragraph are indented";
}

struct PresetCase {
    const char* id;
    QStringList inOrder;  // texts that must appear in this order
    QStringList absent;
};

TEST(DocxRenderer, EachHeaderPresetWritesItsTitleBlock) {
    const QString title = QStringLiteral("<w:pStyle w:val=\"Title\"/>");
    const QList<PresetCase> cases{
        {"defaultStyle", {title, "<w:spacing w:after=\"40\"/>", "<w:sz w:val=\"44\"/>", "work, q&amp;a  |  2025-03-05"}, {"<w:jc"}},
        {"Magazine", {"<w:spacing w:after=\"40\"/>", "work, q&amp;a  |  2025-03-05"}, {"w:sz=\"12\""}},
        {"minimal", {title, "<w:spacing w:after=\"240\"/>"}, {"2025-03-05"}},
        {"classic", {title, "<w:jc w:val=\"center\"/>", "<w:jc w:val=\"center\"/>", "2025-03-05"}, {}},
        {"magazine", {"descr=\"cover\"", "<w:spacing w:before=\"240\"/>", "<w:sz w:val=\"56\"/>", "<w:sz w:val=\"28\"/>", "Sub &lt;t&gt;",
                      "2025-03-05", "w:sz=\"12\" w:space=\"1\" w:color=\"333333\""}, {}},
        {"newspaper", {"descr=\"cover\"", "w:sz=\"8\" w:space=\"1\" w:color=\"333333\"", "w:ascii=\"Georgia\"", "<w:caps/>",
                       "<w:sz w:val=\"52\"/>", "<w:i/>", "Sub &lt;t&gt;", "<w:spacing w:before=\"240\" w:after=\"20\"/>",
                       "w:sz=\"18\" w:space=\"1\"", "<w:spacing w:before=\"0\" w:after=\"240\"/>", "2025-03-05"}, {}},
        {"academic", {"<w:sz w:val=\"36\"/>", "<w:sz w:val=\"26\"/>", "Sub &lt;t&gt;", "Ada &amp; Co", "2025-03-05",
                      "<w:jc w:val=\"both\"/>", "Abstract  </w:t>", "Short &lt;abstract&gt;"}, {}},
    };
    for (const PresetCase& c : cases) {
        ExportDocument doc = document({}, QStringLiteral("Plan"));
        doc.metadata.headerPresetId = QString::fromUtf8(c.id);
        doc.metadata.tags = QStringList{QStringLiteral("work"), QStringLiteral("q&a")};
        doc.metadata.updated = QDateTime(QDate(2025, 3, 5), QTime(12, 0));
        doc.metadata.subtitle = QStringLiteral("Sub <t>");
        doc.metadata.authorLine = QStringLiteral("Ada & Co");
        doc.metadata.abstractText = QStringLiteral("Short <abstract>");
        doc.metadata.coverImageId = QStringLiteral("cover");
        doc.resources.insert(QStringLiteral("cover"), ResolvedResource(QStringLiteral("cover"), png(1000, 1000), QStringLiteral("image/png"), 1000, 1000));
        const Rendered r = render(doc);
        const QString body = r.body();
        qsizetype at = 0;
        for (const QString& piece : c.inOrder) {
            const qsizetype found = body.indexOf(piece, at);
            EXPECT_GE(found, 0) << c.id << ": " << piece.toStdString() << " after " << at << "\n" << body.toStdString();
            if (found >= 0) at = found + piece.size();
        }
        for (const QString& piece : c.absent) EXPECT_FALSE(body.contains(piece)) << c.id << ": " << piece.toStdString();
        const bool hasCover = QString::fromUtf8(c.id) == QLatin1String("magazine") || QString::fromUtf8(c.id) == QLatin1String("newspaper");
        EXPECT_EQ(r.names().contains(QStringLiteral("word/media/image_0.png")), hasCover) << c.id;
        if (hasCover) {
            // The cover is cropped to the band: 601 px wide, 200 or 160 high.
            const int bandHeight = QString::fromUtf8(c.id) == QLatin1String("magazine") ? 200 : 160;
            const QImage band = QImage::fromData(r.parts.at(10).data);
            EXPECT_EQ(band.size(), QSize(601, bandHeight)) << c.id;
            EXPECT_TRUE(body.contains(QStringLiteral("cx=\"5724525\" cy=\"%1\"").arg(bandHeight * 9525))) << c.id;
        }
    }
    // Without the metadata switch the default title has 120 after it and no meta line.
    ExportContext ctx = wordContext();
    ctx.options.word.showMetadata = false;
    const QString quiet = render(document({}, QStringLiteral("Plan")), ctx).body();
    EXPECT_TRUE(quiet.contains(QStringLiteral("<w:spacing w:after=\"120\"/>")));
    EXPECT_FALSE(quiet.contains(QStringLiteral("2024-03-07")));
    // Without tags the meta line is the date alone.
    EXPECT_TRUE(render(document({}, QStringLiteral("Plan"))).body().contains(QStringLiteral("preserve\">2024-03-07</w:t>")));
}

TEST(DocxRenderer, CoversAreCroppedToTheMiddleOfTheirBand) {
    struct Case {
        int w, h, bandW, bandH;
        std::optional<QRect> expected;
    };
    for (const Case& c : {Case{1000, 1000, 601, 200, QRect(0, 333, 1000, 333)}, Case{2000, 500, 601, 160, QRect(61, 0, 1878, 500)},
                          Case{601, 200, 601, 200, QRect(0, 0, 601, 200)}, Case{0, 10, 601, 200, std::nullopt}}) {
        EXPECT_EQ(DocxRenderer::coverCropRect(c.w, c.h, c.bandW, c.bandH), c.expected) << c.w << "x" << c.h;
    }
    // A cover without a known size goes in whole at the band's width and 300 px high.
    ExportDocument doc = document({});
    doc.metadata.headerPresetId = QStringLiteral("magazine");
    doc.metadata.coverImageId = QStringLiteral("c");
    doc.resources.insert(QStringLiteral("c"), ResolvedResource(QStringLiteral("c"), "not a picture", QStringLiteral("image/jpeg"), {}, {}));
    const Rendered r = render(doc);
    EXPECT_EQ(r.names().mid(10), QStringList{"word/media/image_0.jpeg"});
    EXPECT_TRUE(r.body().contains(QStringLiteral("<wp:extent cx=\"5724525\" cy=\"2857500\"/>")));
}

}  // namespace docx_renderer_test
