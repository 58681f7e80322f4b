#include "export/renderers/html_renderer.h"

#include "export/export_fixture.h"
#include "export/renderers/html_check.h"
#include "export/renderers/html_header_builder.h"
#include "export/renderers/html_text.h"
#include "export/renderers/renderer_fixture.h"
#include "support/coro.h"
#include "support/json_text.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QtCore/QRegularExpression>

namespace html_renderer_test {

using namespace renderer_fixture;
using T = ExportSpanType;
using B = ExportBlockType;

QString page(const ExportDocument& doc, ExportContext ctx = context(ExportFormat::html), HtmlRenderer* r = nullptr) {
    HtmlRenderer own;
    return coro::waitFor((r ? r : &own)->renderToString(doc, ctx));
}

// The article's blocks, after the header.
QString body(const QList<ExportBlock>& blocks, ExportContext ctx = context(ExportFormat::html)) {
    const QString p = page(document(blocks), ctx);
    const qsizetype from = p.indexOf(QStringLiteral("</header>\n")) + 10;
    const qsizetype to = p.indexOf(QStringLiteral("</article>"));
    return p.mid(from, to - from);
}

QString runHtml(const QString& text, QList<ExportSpan> spans) { return body({para(text, std::move(spans))}); }

TEST(HtmlRenderer, PageSkeletonLoadsNothingAndRunsNothing) {
    ExportDocument doc = document({block(B::diagram, QStringLiteral("graph TD; A-->B"))}, QStringLiteral("A & \"B\" 'c'\x01"));
    const QString p = page(doc);
    EXPECT_TRUE(p.startsWith(QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh\">\n<head>\n  <meta charset=\"UTF-8\">\n")));
    EXPECT_TRUE(p.contains(QStringLiteral("<title>A &amp; &quot;B&quot; &#39;c&#39;</title>"))) << p.toStdString();
    EXPECT_FALSE(p.contains(QStringLiteral("<script"))) << "no MathJax or mermaid from a CDN";
    EXPECT_TRUE(p.contains(QStringLiteral("<article class=\"note-content\">\n<header class=\"note-header header-default\">")));
    EXPECT_TRUE(p.contains(QStringLiteral("<pre class=\"mermaid\">graph TD; A--&gt;B</pre>"))) << "the source without a drawer";
    EXPECT_TRUE(p.endsWith(QStringLiteral("</article>\n</body>\n</html>\n")));
    html_check::expectInertPage(p, "skeleton");
}

TEST(HtmlRenderer, ListsNestAndNumberingContinues) {
    EXPECT_EQ(body({item(QStringLiteral("a"), 0), item(QStringLiteral("b"), 1), item(QStringLiteral("c"), 1), item(QStringLiteral("d"), 0)}),
              QStringLiteral("<ul>\n<li>a</li>\n<ul>\n<li>b</li>\n<li>c</li>\n</ul>\n<li>d</li>\n</ul>\n"));
    EXPECT_EQ(body({item(QStringLiteral("1"), 0, 1), item(QStringLiteral("2"), 0, 2), item(QStringLiteral("3"), 0, 3),
                    para(QStringLiteral("p")), item(QStringLiteral("4"), 0, 4)}),
              QStringLiteral("<ol>\n<li>1</li>\n<li>2</li>\n<li>3</li>\n</ol>\n<p>p</p>\n<ol start=\"4\">\n<li>4</li>\n</ol>\n"));
    EXPECT_EQ(body({item(QStringLiteral("1"), 0, 1), para(QStringLiteral("p")), item(QStringLiteral("u"), 0),
                    para(QStringLiteral("q")), item(QStringLiteral("2"), 0, 2)}),
              QStringLiteral("<ol>\n<li>1</li>\n</ol>\n<p>p</p>\n<ul>\n<li>u</li>\n</ul>\n<p>q</p>\n<ol>\n<li>2</li>\n</ol>\n"));
    EXPECT_EQ(body({item(QStringLiteral("1"), 0, 1), item(QStringLiteral("u"), 0)}),
              QStringLiteral("<ol>\n<li>1</li>\n<li>u</li>\n</ol>\n"));
    EXPECT_EQ(body({block(B::todoItem, QStringLiteral("t"), {}, Json{{"checked", true}})}),
              QStringLiteral("<ul class=\"task-list\">\n<li class=\"task-item completed\">\n  <input type=\"checkbox\" checked disabled>\n"
                             "  <span>t</span>\n</li>\n</ul>\n"));
}

TEST(HtmlRenderer, DropCapGoesToTheFirstParagraphOfTwoCharacters) {
    ExportDocument doc = document({para(QStringLiteral("a")), para(QStringLiteral("bc")), para(QStringLiteral("de"))});
    doc.metadata.dropCap = true;
    const QString p = page(doc);
    EXPECT_TRUE(p.contains(QStringLiteral("<p>a</p>\n<p class=\"drop-cap\">bc</p>\n<p>de</p>\n")));
    EXPECT_TRUE(p.contains(QStringLiteral("p.drop-cap::first-letter")));
}

TEST(HtmlRenderer, SpansNestSoThatThePageParses) {
    struct Case {
        const char* what;
        QString text;
        QList<ExportSpan> spans;
        QString expected;
    };
    const QList<Case> cases = {
        // Overlapping spans are closed and opened again: strict HTML has no
        // crossing tags.
        {"overlap", QStringLiteral("abc"), {span(T::bold, 0, 1), span(T::italic, 1, 2)},
         QStringLiteral("<strong>a<em>b</em></strong><em>c</em>")},
        {"math without a drawer", QStringLiteral("?"), {span(T::mathInline, 0, 0, Json{{"latex", "x^2"}})},
         QStringLiteral("<span class=\"math-inline\">\\(x^2\\)</span>")},
        {"font size", QStringLiteral("x"), {span(T::fontSize, 0, 0, Json{{"scale", 1.15}})},
         QStringLiteral("<span style=\"font-size:114%\">x</span>")},
        {"highlight without colour", QStringLiteral("x"), {span(T::highlight, 0, 0)},
         QStringLiteral("<mark style=\"background-color:yellow\">x</mark>")},
        {"wiki link", QStringLiteral("P"), {span(T::wikilink, 0, 0, Json{{"target", "A \"b\""}})},
         QStringLiteral("<a class=\"wikilink\" href=\"#A &quot;b&quot;\">P</a>")},
        {"link", QStringLiteral("go"), {span(T::link, 0, 1, Json{{"url", "https://x.org/?a=1&b=2"}})},
         QStringLiteral("<a href=\"https://x.org/?a=1&amp;b=2\">go</a>")},
        // Hostile values from a synced or imported note.
        {"javascript link as text", QStringLiteral("go"), {span(T::link, 0, 1, Json{{"url", "javascript:alert(1)"}})},
         QStringLiteral("go")},
        {"broken-up scheme as text", QStringLiteral("go"), {span(T::link, 0, 1, Json{{"url", " JaVa\tScRiPt:alert(1)"}})},
         QStringLiteral("go")},
        {"vbscript link as text", QStringLiteral("go"), {span(T::link, 0, 1, Json{{"url", "VBScript:x"}})}, QStringLiteral("go")},
        {"data link as text", QStringLiteral("go"), {span(T::link, 0, 1, Json{{"url", "data:text/html,<script>x</script>"}})},
         QStringLiteral("go")},
        {"url() colour", QStringLiteral("x"), {span(T::textColor, 0, 0, Json{{"color", "url(https://evil.example/t)"}})},
         QStringLiteral("<span style=\"color:inherit\">x</span>")},
        {"attribute break-out colour", QStringLiteral("x"),
         {span(T::highlight, 0, 0, Json{{"color", "red\" onmouseover=\"alert(1)"}})},
         QStringLiteral("<mark style=\"background-color:yellow\">x</mark>")},
        {"markup in text", QStringLiteral("<img src=x onerror=alert(1)>"), {span(T::bold, 0, 0)},
         QStringLiteral("<strong>&lt;</strong>img src=x onerror=alert(1)&gt;")},
    };
    for (const Case& c : cases) EXPECT_EQ(runHtml(c.text, c.spans), QStringLiteral("<p>") + c.expected + QStringLiteral("</p>\n")) << c.what;
}

TEST(HtmlRenderer, FormulasAndDiagramsAreDrawnIntoThePage) {
    HtmlRenderer r;
    QStringList asked;
    r.setMathDrawer([&asked](QString tex, MathMode mode) -> QCoro::Task<std::optional<TypesetFormula>> {
        asked << tex + (mode == MathMode::Display ? QStringLiteral(":display") : QStringLiteral(":inline"));
        TypesetFormula f;
        f.status = TypesetFormula::Status::Ok;
        f.svg = QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\" onload=\"alert(1)\">"
                                  "<script>alert(2)</script><path d=\"M0 0\" fill=\"currentColor\"/></svg>");
        f.width = 2;
        f.ascent = 0.75;
        f.descent = 0.25;
        co_return f;
    });
    r.setDiagramDrawer([](QString code, QString) -> QCoro::Task<std::optional<QByteArray>> {
        co_return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
                             "<image xlink:href=\"https://evil.example/p.png\"/><a xlink:href=\"#n\"><text>") +
            code.toUtf8() + "</text></a><foreignObject><div>x</div></foreignObject></svg>";
    });
    ExportDocument doc = document({para(QStringLiteral("? and ?"), {span(T::mathInline, 0, 0, Json{{"latex", "x^2"}}),
                                                                    span(T::mathInline, 6, 6, Json{{"latex", "x^2"}})}),
                                   block(B::mathBlock, QStringLiteral("a<b")), block(B::diagram, QStringLiteral("A-->B"))});
    const QString p = page(doc, context(ExportFormat::html), &r);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("x^2:inline"), QStringLiteral("a<b:display")})) << "each formula once";
    EXPECT_TRUE(p.contains(QStringLiteral("<span class=\"math-inline\" role=\"img\" aria-label=\"x^2\"><svg xmlns=\"http://www.w3.org/2000/svg\" "
                                          "viewBox=\"0 0 10 10\" width=\"2.000em\" height=\"1.000em\" style=\"vertical-align:-0.250em\">"
                                          "<path d=\"M0 0\" fill=\"currentColor\"/></svg></span> and ")))
        << p.toStdString();
    EXPECT_TRUE(p.contains(QStringLiteral("<div class=\"math-block\" role=\"img\" aria-label=\"a&lt;b\"><svg")));
    EXPECT_TRUE(p.contains(QStringLiteral("<figure class=\"diagram-block\" role=\"img\" aria-label=\"A--&gt;B\">")));
    EXPECT_FALSE(p.contains(QStringLiteral("evil.example")));
    EXPECT_FALSE(p.contains(QStringLiteral("foreignObject")));
    EXPECT_TRUE(p.contains(QStringLiteral("<a xlink:href=\"#n\"><text>A--&gt;B</text></a>"))) << "references inside stay";
    html_check::expectInertPage(p, "drawn");
}

TEST(HtmlRenderer, ImagesTakeTheirSourceAndSize) {
    ExportDocument doc = document({block(B::image, {}, {}, Json{{"resourceId", "big"}}),
                                   block(B::image, {}, {}, Json{{"resourceId", "big"}, {"width", 300}, {"align", "center"}}),
                                   block(B::image, {}, {}, Json{{"resourceId", "edge"}}),
                                   block(B::image, {}, {}, Json{{"resourceId", "small"}, {"alt", "A \"pic\""}}),
                                   block(B::image, {}, {}, Json{{"url", "https://example.org/x.png"}}),
                                   block(B::image, {}, {}, Json{{"url", "javascript:alert(1)"}, {"alt", "bad"}})});
    doc.resources.insert(QStringLiteral("big"), ResolvedResource(QStringLiteral("big"), QByteArray(10, 'x'), QStringLiteral("image/png"), 1600, 900));
    doc.resources.insert(QStringLiteral("edge"), ResolvedResource(QStringLiteral("edge"), QByteArray(204'800, 'x'), QStringLiteral("image/png"), std::nullopt, std::nullopt));
    doc.resources.insert(QStringLiteral("small"), ResolvedResource(QStringLiteral("small"), QByteArray(204'799, 'x'), QStringLiteral("image/jpeg"), std::nullopt, std::nullopt));
    ExportContext folder = context(ExportFormat::html);
    folder.options.html.mode = HtmlOutputMode::folder;
    const QString p = page(doc, folder);
    EXPECT_TRUE(p.contains(QStringLiteral("\" alt=\"\" width=\"800\" height=\"450\" style=\"display:block;margin-left:0;margin-right:auto;\">")));
    EXPECT_TRUE(p.contains(QStringLiteral("<figure class=\"image-block\" style=\"text-align:center\">")));
    EXPECT_TRUE(p.contains(QStringLiteral(" width=\"300\" height=\"169\" style=\"display:block;margin-left:auto;margin-right:auto;\">")));
    EXPECT_TRUE(p.contains(QStringLiteral("<img src=\"assets/edge.png\" alt=\"\" style=")));
    EXPECT_TRUE(p.contains(QStringLiteral("<img src=\"data:image/jpeg;base64,")));
    EXPECT_TRUE(p.contains(QStringLiteral("<figcaption>A &quot;pic&quot;</figcaption>")));
    // A picture from elsewhere is linked, not fetched; a code URL is no link.
    EXPECT_TRUE(p.contains(QStringLiteral("  <a href=\"https://example.org/x.png\">https://example.org/x.png</a>\n")));
    EXPECT_FALSE(p.contains(QStringLiteral("javascript:")));
    const QString single = page(doc);
    EXPECT_FALSE(single.contains(QStringLiteral("assets/"))) << "a single file embeds everything";
    html_check::expectInertPage(p, "images");
}

TEST(HtmlRenderer, AttachmentsAndOtherBlocks) {
    ExportDocument doc = document({block(B::asset, QStringLiteral("Report"), {}, Json{{"resourceId", "r.pdf"}}),
                                   block(B::asset, QString(), {}, Json{{"resourceId", "gone"}, {"mime", "text/plain"}}),
                                   block(B::collapsible, QStringLiteral("in"), {}, Json{{"expanded", true}}),
                                   block(B::heading, QStringLiteral("H"), {}, Json{{"level", 9}}),
                                   block(B::table, {}, {}, Json{{"cells", Json::array({Json::array({Json{{"text", "h"}, {"align", "right"}}}),
                                                                                       Json::array({Json{{"text", "c"}}})})}})});
    doc.resources.insert(QStringLiteral("r.pdf"), ResolvedResource(QStringLiteral("r.pdf"), QByteArray(2048, 'x'), QStringLiteral("application/pdf"), std::nullopt, std::nullopt));
    const QString p = page(doc);
    EXPECT_TRUE(p.contains(QStringLiteral("\" download=\"r.pdf\">\n    Report\n  </a>\n  <span class=\"asset-size\">2.0 KB</span>")));
    EXPECT_TRUE(p.contains(QStringLiteral("<div class=\"asset-block missing\">\n  <span class=\"asset-icon\">\U0001F4CE</span>\n"
                                          "  <span class=\"asset-label\">gone</span>\n  <span class=\"asset-type\">text/plain</span>")));
    EXPECT_TRUE(p.contains(QStringLiteral("<details open>\n<summary>Details</summary>\n<div>in</div>\n</details>\n")));
    EXPECT_TRUE(p.contains(QStringLiteral("<h6>H</h6>")));
    EXPECT_TRUE(p.contains(QStringLiteral("<table>\n<tr>\n  <th style=\"text-align:right\">h</th>\n</tr>\n<tr>\n  <td>c</td>\n</tr>\n</table>\n")));
}

TEST(HtmlRenderer, StylesFollowThePaper) {
    EXPECT_TRUE(HtmlRenderer::isHexColorDark(QStringLiteral("#1e1e1e")));
    EXPECT_FALSE(HtmlRenderer::isHexColorDark(QStringLiteral("#fff")));
    EXPECT_FALSE(HtmlRenderer::isHexColorDark(QStringLiteral("#ffffff")));
    ExportOptions o;
    o.colorMode = ExportColorMode::asEditor;
    o.paperColorHex = QStringLiteral("#1e1e1e");
    o.editorFontSize = 15;
    const QString dark = HtmlRenderer::generateStyles(o);
    EXPECT_TRUE(dark.contains(QStringLiteral("--bg-color: #1e1e1e; --text-color: #333333; --border-color: #444444; --code-bg: #2d2d2d;")));
    EXPECT_TRUE(dark.contains(QStringLiteral(".note-content { font-size: 15.0px; }")));
    o.colorMode = ExportColorMode::standard;
    EXPECT_TRUE(HtmlRenderer::generateStyles(o).contains(QStringLiteral("--bg-color: #ffffff;")));
    o.colorMode = ExportColorMode::asEditor;
    o.paperColorHex = QStringLiteral("red;} body{background:url(https://evil.example/)");
    EXPECT_FALSE(HtmlRenderer::generateStyles(o).contains(QStringLiteral("evil")));
    EXPECT_EQ(HtmlRenderer::formatDate(QDateTime(QDate(2024, 3, 7), QTime(1, 0))), QStringLiteral("2024.03.07"));
}

TEST(HtmlNoteHeader, PresetsWriteTheirLines) {
    auto header = [](const QString& preset, bool showMeta = true, HtmlOutputMode mode = HtmlOutputMode::singleFile) {
        ExportDocument doc = document({}, QStringLiteral("T"));
        if (!preset.isEmpty()) doc.metadata.headerPresetId = preset;
        doc.metadata.tags = QStringList{QStringLiteral("a<b")};
        doc.metadata.subtitle = QStringLiteral("S");
        doc.metadata.authorLine = QStringLiteral("Au");
        doc.metadata.abstractText = QStringLiteral("Ab & c");
        doc.metadata.coverImageId = QStringLiteral("c");
        doc.resources.insert(QStringLiteral("c"), ResolvedResource(QStringLiteral("c"), QByteArray(300'000, 'x'), QStringLiteral("image/png"), 1, 1));
        HtmlExportOptions o;
        o.showMetadata = showMeta;
        o.mode = mode;
        QString out;
        renderNoteHeaderHtml(out, doc, o, &HtmlRenderer::escapeHtml, &HtmlRenderer::formatDate);
        return out;
    };
    const QString meta = QStringLiteral("  <div class=\"note-meta\">\n    <div class=\"note-tags\">\n      <span class=\"tag\">a&lt;b</span>\n"
                                        "    </div>\n    <div class=\"note-date\">2024.03.07</div>\n  </div>\n");
    EXPECT_EQ(header(QString()), QStringLiteral("<header class=\"note-header header-default\">\n  <h1 class=\"header-title\">T</h1>\n") +
                                     meta + QStringLiteral("</header>\n"));
    EXPECT_EQ(header(QString(), false), QStringLiteral("<header class=\"note-header header-default\">\n  <h1 class=\"header-title\">T</h1>\n</header>\n"));
    EXPECT_EQ(header(QStringLiteral("minimal")), QStringLiteral("<header class=\"note-header header-minimal\">\n  <h1 class=\"header-title\">T</h1>\n</header>\n"));
    EXPECT_TRUE(header(QStringLiteral("Magazine")).contains(QStringLiteral("header-default")));
    EXPECT_TRUE(header(QStringLiteral("newspaper"), true, HtmlOutputMode::folder)
                    .contains(QStringLiteral("<img class=\"header-cover header-cover-newspaper\" src=\"assets/c.png\" alt=\"Cover\">")));
    EXPECT_TRUE(header(QStringLiteral("newspaper")).contains(QStringLiteral("src=\"data:image/png;base64,")));
    const QString academic = header(QStringLiteral("academic"));
    EXPECT_TRUE(academic.contains(QStringLiteral("<p class=\"header-author\">Au</p>\n  <div class=\"note-meta\" style=\"justify-content:center\">")));
    EXPECT_TRUE(academic.contains(QStringLiteral("<div class=\"abstract-label\">Abstract</div>\n    <div class=\"abstract-text\">Ab &amp; c</div>")));
}

TEST(HtmlText, SvgAndUrlChecks) {
    EXPECT_EQ(html_text::escape(QStringLiteral("a\x01\x0b\tb\uFFFE") + QChar(0xD800) + QStringLiteral("\U0001F600")),
              QStringLiteral("a\tb\U0001F600"));
    EXPECT_FALSE(html_text::isSafeLinkUrl(QStringLiteral("\x01javascript:x")));
    EXPECT_TRUE(html_text::isSafeLinkUrl(QStringLiteral("notes/javascript:x")));
    EXPECT_TRUE(html_text::isSafeLinkUrl(QStringLiteral("https://a")));
    EXPECT_TRUE(html_text::isOutsideUrl(QStringLiteral("//host/p.png")));
    EXPECT_FALSE(html_text::isOutsideUrl(QStringLiteral("assets/p.png")));
    EXPECT_FALSE(html_text::sanitizeSvg(QByteArrayLiteral("<svg><g></svg>")));
    const std::optional<QString> svg = html_text::sanitizeSvg(QByteArrayLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\"><style>@import url(https://x/a.css);</style>"
        "<rect style=\"fill:url(https://x/p)\" fill=\"url(#g)\" onclick=\"x()\"/></svg>"));
    ASSERT_TRUE(svg);
    EXPECT_EQ(svg->toStdString(), "<svg xmlns=\"http://www.w3.org/2000/svg\"><style/><rect fill=\"url(#g)\"/></svg>");
}

// The export core's fixture note as a page: strict HTML, nothing run or fetched.
TEST(HtmlRenderer, TheFixtureNoteIsAnInertStrictPage) {
    const ExportDocument doc = export_fixture::everyBlockDocument();
    for (HtmlOutputMode mode : {HtmlOutputMode::singleFile, HtmlOutputMode::folder}) {
        ExportContext ctx = context(ExportFormat::html);
        ctx.options.html.mode = mode;
        const QString p = page(doc, ctx);
        EXPECT_EQ(page(doc, ctx), p) << "the same bytes twice";
        html_check::expectInertPage(p, mode == HtmlOutputMode::folder ? "fixture, folder" : "fixture, single file");
        EXPECT_TRUE(p.contains(QStringLiteral("<a class=\"wikilink\" href=\"#Page\">Page</a>")));
    }
}

}  // namespace html_renderer_test
