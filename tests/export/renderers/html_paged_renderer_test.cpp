#include "export/renderers/html_paged_renderer.h"

#include "export/export_fixture.h"
#include "export/export_service.h"
#include "export/renderers/html_check.h"
#include "export/renderers/renderer_fixture.h"
#include "support/coro.h"

#include <gtest/gtest.h>

namespace html_paged_renderer_test {

using namespace renderer_fixture;
using B = ExportBlockType;

QString paged(const ExportDocument& doc, const ExportOptions& o = ExportOptions()) {
    ExportContext ctx = context(ExportFormat::html);
    ctx.options = o;
    HtmlPagedRenderer r;
    return coro::waitFor(r.renderToString(doc, ctx));
}

TEST(HtmlPagedRenderer, ThemeVariablesFollowTheEditor) {
    ExportOptions none;
    const QString plain = HtmlPagedRenderer::cssVariables(HtmlPagedRenderer::themeFor(none), none);
    EXPECT_EQ(HtmlPagedRenderer::themeFor(none), ExportTheme::professional());
    for (const char* line : {"--font-heading: 'Roboto', system-ui, sans-serif;", "--font-body: 'Source Serif Pro', Georgia, serif;",
                             "--font-size-xs: 7.04pt;", "--font-size-sm: 8.8pt;", "--font-size-body: 11.0pt;", "--font-size-h4: 12.375pt;",
                             "--font-size-h1: 22.0pt;", "--line-height-body: 1.45;", "--color-text: #1a1a1a;", "--color-accent: #2563eb;",
                             "--color-quote-border: #bdbdbd;", "--border-radius: 4.0px;", "--list-indent: 18.0px;"}) {
        EXPECT_TRUE(plain.contains(QString::fromUtf8(line))) << line;
    }
    ExportOptions sized;
    sized.editorFontSize = 16;
    const QString big = HtmlPagedRenderer::cssVariables(HtmlPagedRenderer::themeFor(sized), sized);
    EXPECT_TRUE(big.contains(QStringLiteral("--font-size-body: 12.0pt;")));
    EXPECT_TRUE(big.contains(QStringLiteral("--font-size-h1: 24.0pt;")));
    ExportOptions tall;
    tall.editorLineHeight = 1.8;
    const ExportTheme t = HtmlPagedRenderer::themeFor(tall);
    EXPECT_EQ(t.bodyFontFamily, QStringLiteral("Source Serif Pro"));
    EXPECT_EQ(t.id, QStringLiteral("professional-editor:_:_:1.8"));
    // Standard colours write one :root whatever the paper; the editor's a second.
    ExportOptions paper;
    paper.paperColorHex = QStringLiteral("#1e1e1e");
    EXPECT_EQ(HtmlPagedRenderer::cssVariables(ExportTheme::professional(), paper).count(QStringLiteral(":root {")), 1);
    paper.colorMode = ExportColorMode::asEditor;
    const QString dark = HtmlPagedRenderer::cssVariables(ExportTheme::professional(), paper);
    EXPECT_EQ(dark.count(QStringLiteral(":root {")), 2);
    EXPECT_TRUE(dark.contains(QStringLiteral("--color-background: #1e1e1e;")));
}

TEST(HtmlPagedRenderer, PagedMediaAndBlocks) {
    const QString media = HtmlPagedRenderer::pagedMediaStyles(layout_presets::a4Standard());
    EXPECT_TRUE(media.contains(QStringLiteral("margin: 68.0pt 62.0pt 68.0pt 74.0pt;")));
    EXPECT_TRUE(media.contains(QStringLiteral("@page :first { margin-top: 102.0pt; }")));
    EXPECT_TRUE(media.contains(QStringLiteral("@page :left { margin-left: 62.0pt; margin-right: 74.0pt; }")));
    ExportBlock h = block(B::heading, QStringLiteral("T"), {}, Json{{"level", 9}});
    h.id = QStringLiteral("b1");
    ExportDocument doc = document({h, para(QStringLiteral("ab")),
                                   block(B::image, {}, {}, Json{{"resourceId", "i"}, {"width", 300}})});
    doc.metadata.dropCap = true;
    doc.resources.insert(QStringLiteral("i"), ResolvedResource(QStringLiteral("i"), QByteArrayLiteral("x"), QStringLiteral("image/png"), 1600, 900));
    const QString p = paged(doc);
    EXPECT_TRUE(p.contains(QStringLiteral("<h6 id=\"b1\">T</h6>")));
    EXPECT_TRUE(p.contains(QStringLiteral("<p>ab</p>"))) << "no drop cap";
    EXPECT_TRUE(p.contains(QStringLiteral("\" alt=\"\" width=\"300\" style=\"margin-left:0;margin-right:auto;\">")));
    EXPECT_TRUE(p.contains(QStringLiteral("<meta name=\"generator\" content=\"Tessik Notes\">")));
    EXPECT_FALSE(p.contains(QStringLiteral("<script")));
    html_check::expectInertPage(p, "paged");
    html_check::expectInertPage(paged(export_fixture::everyBlockDocument()), "paged fixture");
    ExportService service;
    service.registerDocumentWriters();
    EXPECT_TRUE(std::dynamic_pointer_cast<HtmlPagedRenderer>(service.htmlPagedRenderer()));
}

}  // namespace html_paged_renderer_test
