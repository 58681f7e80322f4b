#include "export/renderers/markdown_renderer.h"

#include "export/export_fixture.h"
#include "export/primary_json_markdown.h"
#include "export/renderers/cmark_outline.h"
#include "export/renderers/markdown_decoration_summary.h"
#include "export/renderers/renderer_fixture.h"
#include "support/coro.h"
#include "support/json_text.h"
#include "support/qt_printers.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>

namespace markdown_renderer_test {

using namespace renderer_fixture;
using T = ExportSpanType;

QString md(const QList<ExportBlock>& blocks, ExportContext ctx = context()) {
    MarkdownRenderer r;
    return r.render(document(blocks), ctx);
}

QString runMd(const QString& text, QList<ExportSpan> spans, bool wiki = true) {
    ExportTextRun run;
    run.text = text;
    run.spans = std::move(spans);
    return MarkdownRenderer::renderTextRun(run, wiki);
}

TEST(MarkdownRenderer, TextRunsWriteTheirMarkersAtSpanEdges) {
    struct Case {
        const char* what;
        QString text;
        QList<ExportSpan> spans;
        QString expected;
        bool wiki = true;
    };
    const QList<Case> cases = {
        {"no spans, Markdown characters as stored", QStringLiteral("*a* # b"), {}, QStringLiteral("*a* # b")},
        {"overlap closes where each ends", QStringLiteral("abcdefg"), {span(T::bold, 0, 4), span(T::italic, 2, 4)},
         QStringLiteral("**ab*cde***fg")},
        {"inline math replaces its characters", QStringLiteral("ab c"),
         {span(T::mathInline, 0, 1, Json{{"latex", "x^2"}})}, QStringLiteral("$x^2$ c")},
        {"a span past the text is written after it", QStringLiteral("ab"), {span(T::underline, 5, 6)},
         QStringLiteral("ab<u></u>")},
        {"font size truncates", QStringLiteral("x"), {span(T::fontSize, 0, 0, Json{{"scale", 1.15}})},
         QStringLiteral("<span style=\"font-size:114%\">x</span>")},
        {"font size 1.25", QStringLiteral("x"), {span(T::fontSize, 0, 0, Json{{"scale", 1.25}})},
         QStringLiteral("<span style=\"font-size:125%\">x</span>")},
        {"font size absent", QStringLiteral("x"), {span(T::fontSize, 0, 0)},
         QStringLiteral("<span style=\"font-size:100%\">x</span>")},
        {"colour without value", QStringLiteral("x"), {span(T::textColor, 0, 0)},
         QStringLiteral("<span style=\"color:inherit\">x</span>")},
        {"colour gets its #", QStringLiteral("x"), {span(T::textColor, 0, 0, Json{{"color", "FF0000"}})},
         QStringLiteral("<span style=\"color:#FF0000\">x</span>")},
        {"a colour that is no hex never enters the style", QStringLiteral("x"),
         {span(T::textColor, 0, 0, Json{{"color", "red\" onmouseover=\"alert(1)"}})},
         QStringLiteral("<span style=\"color:inherit\">x</span>")},
        {"a url() colour is refused", QStringLiteral("x"),
         {span(T::textColor, 0, 0, Json{{"color", "url(https://evil.example/x)"}})},
         QStringLiteral("<span style=\"color:inherit\">x</span>")},
        {"link without url", QStringLiteral("x"), {span(T::link, 0, 0)}, QStringLiteral("[x]()")},
        {"link target with a blank", QStringLiteral("x"), {span(T::link, 0, 0, Json{{"url", "a b.md"}})},
         QStringLiteral("[x](<a b.md>)")},
        {"wiki link kept", QStringLiteral("Page"), {span(T::wikilink, 0, 3, Json{{"target", "P"}})},
         QStringLiteral("[[Page]]")},
        {"wiki link not kept", QStringLiteral("Page"), {span(T::wikilink, 0, 3)}, QStringLiteral("Page"), false},
        {"inline HTML for what Markdown lacks", QStringLiteral("abcd"),
         {span(T::underline, 0, 0), span(T::superscript, 1, 1), span(T::subscript, 2, 2), span(T::highlight, 3, 3)},
         QStringLiteral("<u>a</u><sup>b</sup><sub>c</sub><mark>d</mark>")},
        // The forms that read back where the plain rule would not.
        {"blanks at an emphasis' edges stay outside", QStringLiteral("a b c"), {span(T::bold, 1, 3)},
         QStringLiteral("a **b** c")},
        {"a blank-only emphasis is dropped", QStringLiteral("a  b"), {span(T::italic, 1, 2)}, QStringLiteral("a  b")},
        {"emphasis crossing a link's start is cut there", QStringLiteral("see Docs"),
         {span(T::bold, 0, 5), span(T::link, 4, 7, Json{{"url", "x.md"}})},
         QStringLiteral("**see** [**Do**cs](x.md)")},
        {"emphasis crossing a link's end is cut there", QStringLiteral("Docs now"),
         {span(T::link, 0, 3, Json{{"url", "x.md"}}), span(T::italic, 2, 7)},
         QStringLiteral("[Do*cs*](x.md) *now*")},
        {"a span that holds another closes after it", QStringLiteral("see Docs"),
         {span(T::bold, 0, 7), span(T::link, 4, 7, Json{{"url", "x.md"}})}, QStringLiteral("**see [Docs](x.md)**")},
        {"code holding a backquote takes a longer fence", QStringLiteral("a`b"), {span(T::code, 0, 2)},
         QStringLiteral("``a`b``")},
        {"code starting with a backquote is padded", QStringLiteral("`x"), {span(T::code, 0, 1)},
         QStringLiteral("`` `x ``")},
    };
    for (const Case& c : cases) EXPECT_EQ(runMd(c.text, c.spans, c.wiki), c.expected) << c.what;
}

TEST(MarkdownRenderer, BlocksTakeTheirForms) {
    using B = ExportBlockType;
    Json h0 = {{"level", 0}};
    Json h9 = {{"level", 9}};
    struct Case {
        const char* what;
        ExportBlock block;
        QString expected;
    };
    ExportBlock refWithBlock = block(B::refBlock, QStringLiteral("quoted"), {},
                                     Json{{"targetTitle", "Other"}, {"targetBlockId", "b9"}, {"refMode", "embed"}});
    ExportBlock refNoTitle = block(B::refBlock, QStringLiteral("quoted"), {}, Json{{"targetBlockId", "b9"}});
    const QList<Case> cases = {
        {"heading 0", block(B::heading, QStringLiteral("H"), {}, h0), QStringLiteral("# H\n")},
        {"heading 9", block(B::heading, QStringLiteral("H"), {}, h9), QStringLiteral("###### H\n")},
        {"ordered without ordinal", item(QStringLiteral("x"), 0, std::nullopt), QStringLiteral("- x\n")},
        {"code", block(B::codeBlock, QStringLiteral("a\nb"), {}, Json{{"language", "cpp"}}),
         QStringLiteral("```cpp\na\nb\n```\n")},
        {"code with a fence line inside", block(B::codeBlock, QStringLiteral("```\nx"), {}),
         QStringLiteral("````\n```\nx\n````\n")},
        {"math", block(B::mathBlock, QStringLiteral("t"), {}, Json{{"latex", "a+b"}}), QStringLiteral("$$\na+b\n$$\n")},
        {"quote", block(B::blockquote, QStringLiteral("a\nb")), QStringLiteral("> a\n> b\n")},
        {"todo checked", block(B::todoItem, QStringLiteral("t"), {}, Json{{"checked", true}}, 1),
         QStringLiteral("- [x] t\n")},
        {"hr", block(B::hr), QStringLiteral("---\n")},
        {"asset", block(B::asset, QStringLiteral("Report"), {}, Json{{"resourceId", "r.pdf"}}),
         QStringLiteral("[Report](qv://asset/r.pdf)\n")},
        {"collapsible without title", block(B::collapsible, QStringLiteral("body")),
         QStringLiteral("<details>\n<summary>Details</summary>\n\nbody\n</details>\n")},
        {"embed", block(B::embed, {}, {}, Json{{"target", "Other"}}), QStringLiteral("![[Other]]\n")},
        {"ref with block id", refWithBlock, QStringLiteral("![[Other#^b9]]\n")},
        {"ref without title", refNoTitle, QStringLiteral("> quoted\n")},
        {"raw", block(B::raw, QStringLiteral("t"), {}, Json{{"raw", "<div>x</div>"}}), QStringLiteral("<div>x</div>\n")},
        {"diagram", block(B::diagram, QStringLiteral("graph TD"), {}), QStringLiteral("```mermaid\ngraph TD\n```\n")},
        {"canvas not drawn", block(B::canvas),
         QStringLiteral("> **[Canvas (node-based diagram / mind map)]** \u2014 visual content not rendered in Markdown; "
                        "structured data available in the note's `blocks` array.\n")},
        {"table without rows", block(B::table, {}, {}, Json{{"cells", Json::array()}}), QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(md({c.block}), c.expected) << c.what;

    ExportBlock ordered = item(QStringLiteral("x"), 0, std::nullopt);
    ordered.attrs["listType"] = "ordered";
    EXPECT_EQ(md({ordered}), QStringLiteral("1. x\n"));
}

TEST(MarkdownRenderer, TablesEscapeBarsAndKeepCellsOnOneLine) {
    Json cells = Json::array({Json::array({Json{{"text", "a|b"}, {"align", "center"}}, Json{{"text", "two\nlines"}}}),
                              Json::array({Json{{"text", "c"}}})});
    ExportBlock table = block(ExportBlockType::table, {}, {}, Json{{"cells", cells}, {"cols", 2}});
    EXPECT_EQ(md({table}), QStringLiteral("| a\\|b | two<br>lines |\n| :---: | --- |\n| c |  |\n"));
    ExportBlock noCols = block(ExportBlockType::table, {}, {}, Json{{"cells", cells}});
    EXPECT_EQ(md({noCols}), QStringLiteral("|\n|\n|\n"));
}

TEST(MarkdownRenderer, ImagesLinkByStrategy) {
    ExportDocument doc = document({block(ExportBlockType::image, {}, {}, Json{{"resourceId", "img1"}, {"alt", "A"}}),
                                   block(ExportBlockType::image, {}, {}, Json{{"resourceId", "gone"}}),
                                   block(ExportBlockType::image, {}, {}, Json{{"url", "https://x/y.png"}})});
    doc.resources.insert(QStringLiteral("img1"), ResolvedResource(QStringLiteral("img1"), QByteArrayLiteral("PNG"),
                                                                  QStringLiteral("image/png"), 1, 1));
    auto render = [&doc](ImageStrategy s) {
        ExportContext c = context();
        c.options.markdown.imageStrategy = s;
        MarkdownRenderer r;
        return r.render(doc, c);
    };
    EXPECT_EQ(render(ImageStrategy::link),
              QStringLiteral("![A](qv://asset/img1)\n\n![](qv://asset/gone)\n\n![](https://x/y.png)\n"));
    EXPECT_EQ(render(ImageStrategy::copy), QStringLiteral("![A](assets/img1.png)\n\n![](assets/gone)\n\n![](https://x/y.png)\n"));
    EXPECT_EQ(render(ImageStrategy::embed),
              QStringLiteral("![A](data:image/png;base64,UE5H)\n\n![]()\n\n![](https://x/y.png)\n"));
}

TEST(MarkdownRenderer, DocumentJoinsBlocksAndAddsFrontMatterSummaryAndInkNotice) {
    // Items form a tight list; a paragraph after it is set apart so that it
    // is no continuation of the last item.
    EXPECT_EQ(md({para(QStringLiteral("a")), para(QStringLiteral("b")), item(QStringLiteral("x"), 0),
                  item(QStringLiteral("y"), 1), para(QStringLiteral("c"))}),
              QStringLiteral("a\n\nb\n\n- x\n  - y\n\nc\n"));
    // Nested ordered items are indented to their parent's text.
    EXPECT_EQ(md({item(QStringLiteral("one"), 0, 1), item(QStringLiteral("sub"), 1, 1), item(QStringLiteral("deep"), 2, 10),
                  item(QStringLiteral("deeper"), 3, 1)}),
              QStringLiteral("1. one\n   1. sub\n      10. deep\n          1. deeper\n"));

    ExportContext indent = context();
    indent.options.editorFirstLineIndent = true;
    EXPECT_EQ(md({para(QStringLiteral("x")), para(QString()), para(QStringLiteral("\u3000y"))}, indent),
              QStringLiteral("\u3000\u3000x\n\n\n\n\u3000y\n"));

    ExportDocument doc = document({block(ExportBlockType::heading, QStringLiteral(" Intro "), {}, Json{{"level", 1}})});
    doc.blocks[0].id = QStringLiteral("h1");
    doc.metadata.tags = QStringList{QStringLiteral("a")};
    doc.decorations = {parseJson(R"({"id":"d","kind":"stamp","resource_id":"ok","anchor":{"block_id":"h1","rel":"after"},"transform":{}})")};
    doc.pageInkBytes = QByteArrayLiteral("ink");
    ExportContext front = context();
    front.options.markdown.includeFrontmatter = true;
    MarkdownRenderer r;
    setInterfaceChinese(false);
    const QString english = r.render(doc, front);
    EXPECT_TRUE(english.startsWith(QStringLiteral("---\ntitle: Note\ntags:\n  - a\ncreated: 2024-05-01T10:20:30.000\n")))
        << english.toStdString();
    EXPECT_TRUE(english.endsWith(QStringLiteral(
        "#  Intro \n\n---\n\n### Decorations\n\n- \U0001F3F7\uFE0F stamp (ok) \u2014 *near \"Intro\"*\n\n"
        "> This note contains handwriting. Markdown is plain text and cannot display ink \u2014 export to PDF / HTML / "
        "Word to view them.\n\n")))
        << english.toStdString();
    setInterfaceChinese(true);
    const QString chinese = r.render(doc, front);
    setInterfaceChinese(false);
    EXPECT_TRUE(chinese.endsWith(QStringLiteral("> 本笔记含手写。Markdown 为纯文本无法显示手写，请用 PDF / HTML / Word 导出查看。\n\n")));
    // Run twice, the same bytes.
    EXPECT_EQ(r.render(doc, front), english);
}

TEST(MarkdownDecorationSummary, ListsEachReadableDecoration) {
    const QString sixty(60, u'x');
    const QList<Json> decorations = {
        parseJson(R"({"id":"1","kind":"sticker","resource_id":"star","anchor":{"rel":"free"},"transform":{}})"),
        parseJson(R"({"id":"2","kind":"sticky_note","resource_id":"","anchor":{"block_id":"p1","rel":"after"},"transform":{},"extras":{"text":")" +
                  (sixty + u'y').toStdString() + R"("}})"),
        parseJson(R"({"id":"3","kind":"sticky_note","resource_id":"","anchor":{"block_id":"h","rel":"before"},"transform":{},"extras":{"text":")" +
                  sixty.toStdString() + R"("}})"),
        parseJson(R"({"id":"4","kind":"tape","resource_id":"w","anchor":{"rel":"overlay"},"transform":{}})"),
        parseJson(R"({"id":"5","kind":"glitter","resource_id":"w","anchor":{"rel":"free"},"transform":{}})"),
        parseJson(R"({"id":"6","kind":"sticky_note","resource_id":"","anchor":{"rel":"free"},"transform":{}})"),
    };
    const QHash<QString, QString> headings{{QStringLiteral("h"), QStringLiteral("Plan")}};
    EXPECT_EQ(buildMarkdownDecorationSummary(decorations, headings),
              QStringLiteral("\n---\n\n### Decorations\n\n- \u2728 sticker (star)\n- \U0001F4DD sticky note: \"") + sixty +
                  QStringLiteral("\u2026\" \u2014 *near block p1*\n- \U0001F4DD sticky note: \"") + sixty +
                  QStringLiteral("\" \u2014 *near \"Plan\"*\n- \U0001F4CE tape (w)\n- \U0001F4DD sticky note\n"));
    EXPECT_EQ(buildMarkdownDecorationSummary({decorations[4]}, headings), QString());
    EXPECT_EQ(buildMarkdownDecorationSummary({}, headings), QString());
}

// ---- cmark-gfm reads back what the writer wrote ----------------------------

TEST(MarkdownRenderer, CmarkReadsTheFormsThatThePlainRuleWouldBreak) {
    struct Case {
        const char* what;
        QList<ExportBlock> blocks;
        QString tree;
    };
    const QList<Case> cases = {
        {"a code line of backquotes stays in its fence", {block(ExportBlockType::codeBlock, QStringLiteral("```\nx"))},
         QStringLiteral("code_block:(\"```\nx\n\")")},
        {"a paragraph right after a list is its own", {item(QStringLiteral("x"), 0), para(QStringLiteral("after"))},
         QStringLiteral("list:bullet(item(paragraph(\"x\")))\nparagraph(\"after\")")},
        {"a line break in a table cell stays in its cell",
         {block(ExportBlockType::table, {}, {},
                Json{{"cells", Json::array({Json::array({Json{{"text", "h"}}}), Json::array({Json{{"text", "a\nb"}}})})},
                     {"cols", 1}})},
         QStringLiteral("table(table_header(table_cell(\"h\")),table_row(table_cell(\"a\",html_inline(\"<br>\"),\"b\")))")},
        {"nested ordered lists nest",
         {item(QStringLiteral("one"), 0, 1), item(QStringLiteral("sub"), 1, 1), item(QStringLiteral("two"), 0, 2)},
         QStringLiteral("list:ordered:1(item(paragraph(\"one\"),list:ordered:1(item(paragraph(\"sub\")))),item(paragraph(\"two\")))")},
        {"emphasis with blank edges",
         {para(QStringLiteral("a b c"), {span(T::bold, 1, 3)})},
         QStringLiteral("paragraph(\"a \",strong(\"b\"),\" c\")")},
        {"emphasis crossing a link",
         {para(QStringLiteral("see Docs"), {span(T::bold, 0, 5), span(T::link, 4, 7, Json{{"url", "x.md"}})})},
         QStringLiteral("paragraph(strong(\"see\"),\" \",link<x.md>(strong(\"Do\"),\"cs\"))")},
        {"a link inside emphasis that ends with it",
         {para(QStringLiteral("see Docs"), {span(T::bold, 0, 7), span(T::link, 4, 7, Json{{"url", "x.md"}})})},
         QStringLiteral("paragraph(strong(\"see \",link<x.md>(\"Docs\")))")},
        {"code holding a backquote", {para(QStringLiteral("a`b"), {span(T::code, 0, 2)})},
         QStringLiteral("paragraph(code(\"a`b\"))")},
    };
    for (const Case& c : cases) EXPECT_EQ(cmark_outline::outline(md(c.blocks)), c.tree) << c.what;
}

// The export core's fixture note, read back by cmark-gfm: every block kind
// becomes the node it stands for (the tree was checked by hand against the
// document).
TEST(MarkdownRenderer, TheFixtureNoteReadsBackAsItsBlocks) {
    const ExportDocument doc = export_fixture::everyBlockDocument();
    ExportContext ctx = context();
    ctx.options.markdown.imageStrategy = ImageStrategy::copy;
    MarkdownRenderer r;
    const QString text = r.render(doc, ctx);
    EXPECT_EQ(r.render(doc, ctx), text);
    const QString tree = cmark_outline::outline(text);
    const QString expected = QString::fromUtf8(export_fixture::fixtureBytes(QStringLiteral("every_block.cmark.txt"))).trimmed();
    if (tree != expected) {
        QFile out(QDir::temp().filePath(QStringLiteral("every_block.cmark.actual.txt")));
        if (out.open(QIODevice::WriteOnly)) out.write(tree.toUtf8() + "\n\n" + text.toUtf8());
        ADD_FAILURE() << "the tree read and the text written are in " << out.fileName().toStdString();
    }
}

// ---- the primary JSON conversion --------------------------------------------

TEST(PrimaryJsonMarkdown, ConvertsWithoutLoadingAnything) {
    const Json primary = parseJson(R"({"doc": {"root": ["p", "i"], "blocks": {
        "p": {"id": "p", "type": "paragraph", "content": {"text": "a *word* here"}},
        "i": {"id": "i", "type": "image", "content": {"url": "att://pic.png"}}}}})");
    const QString withTimes = coro::waitFor(renderPrimaryJsonToMarkdown(QStringLiteral("n1"), primary,
                                                                      QStringLiteral("T"), 1000, 2000));
    EXPECT_EQ(withTimes, QStringLiteral("a *word* here\n\n![](qv://asset/pic.png)\n"));
    EXPECT_EQ(coro::waitFor(renderPrimaryJsonToMarkdown(QStringLiteral("n1"), primary, QStringLiteral("T"))), withTimes);

    const Json noDoc = parseJson(R"({"meta": {"decorations": [{"id":"d","kind":"sticker","resource_id":"s","anchor":{"rel":"free"},"transform":{}}]}})");
    EXPECT_EQ(coro::waitFor(renderPrimaryJsonToMarkdown(QStringLiteral("n1"), noDoc, QStringLiteral("T"))),
              QStringLiteral("\n---\n\n### Decorations\n\n- \u2728 sticker (s)\n"));
}

}  // namespace markdown_renderer_test

namespace markdown_renderer_test {

// The service's own writers turn a stored note into its Markdown file.
TEST(MarkdownRenderer, TheServiceWritesNotesWithIt) {
    using namespace export_fixture;
    ExportService service;
    service.registerDocumentWriters();
    auto vault = std::make_shared<FakeVault>();
    vault->addRecord(QStringLiteral("a"), QStringLiteral("Alpha: one"));
    vault->primary.insert(QStringLiteral("a"), parseJson(R"({"doc": {"root": ["p"], "blocks": {"p": {"type": "paragraph", "content": {"text": "hello"}}}}})"));
    for (ExportFormat f : {ExportFormat::markdownFolder, ExportFormat::markdownZip}) {
        ExportContext ctx = contextFor(vault, {QStringLiteral("a")}, f);
        ctx.options.markdown.includeFrontmatter = false;
        const ExportResult result = coro::waitFor(service.exportSingle(ctx, QStringLiteral("a")));
        ASSERT_EQ(result.artifacts.size(), 1);
        EXPECT_EQ(result.artifacts.first().fileName, QStringLiteral("Alpha_ one.md"));
        EXPECT_EQ(result.artifacts.first().text.value_or(QString()), QStringLiteral("hello\n"));
    }
}

}  // namespace markdown_renderer_test
