#include "export/models/export_options.h"

#include "support/json_text.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

namespace export_options_test {

TEST(ExportOptions, DefaultsWriteTheirJsonKeysInOrder) {
    EXPECT_EQ(jsonText(ExportOptions().toJson()),
              "{\"pdf\":{\"paperSize\":\"a4\",\"orientation\":\"portrait\",\"margin\":\"standard\",\"showHeader\":true,"
              "\"showHeaderOnFirstPage\":false,\"showFooter\":true,\"showMetadata\":true,\"pageBreakBetweenNotes\":true,"
              "\"orderedListStyle\":\"simple\",\"listBreakBehavior\":\"headingOnly\"},"
              "\"html\":{\"mode\":\"singleFile\",\"theme\":\"system\",\"embedFonts\":false,\"showMetadata\":true,\"customCss\":null},"
              "\"word\":{\"paperSize\":\"a4\",\"orientation\":\"portrait\",\"margin\":\"standard\",\"showMetadata\":true,"
              "\"mapHeadingStyles\":true},"
              "\"markdown\":{\"includeFrontmatter\":true,\"imageStrategy\":\"link\",\"preserveWikilinks\":true},"
              "\"includeImages\":true,\"includeAttachments\":true,\"compressAsZip\":false,\"includePageInk\":false}");
}

// Every member of every enumeration goes out under its own name; the
// names read back through the value's own lookups are the values set.
TEST(ExportOptions, ChangedValuesRoundTripThroughJson) {
    struct Case {
        PaperSize paper;
        PrintOrientation orientation;
        PrintMargin margin;
        ListBreakBehavior breaks;
        HtmlOutputMode mode;
        ImageStrategy images;
        const char* paperName;
        const char* orientationName;
        const char* marginName;
        const char* breakName;
        const char* modeName;
        const char* imageName;
    };
    const QList<Case> cases = {
        {PaperSize::letter, PrintOrientation::landscape, PrintMargin::none, ListBreakBehavior::anyNonList,
         HtmlOutputMode::folder, ImageStrategy::copy, "letter", "landscape", "none", "anyNonList", "folder", "copy"},
        {PaperSize::legal, PrintOrientation::portrait, PrintMargin::narrow, ListBreakBehavior::blockLevelOnly,
         HtmlOutputMode::singleFile, ImageStrategy::embed, "legal", "portrait", "narrow", "blockLevelOnly", "singleFile", "embed"},
        {PaperSize::a5, PrintOrientation::landscape, PrintMargin::wide, ListBreakBehavior::headingOnly,
         HtmlOutputMode::folder, ImageStrategy::link, "a5", "landscape", "wide", "headingOnly", "folder", "link"},
    };
    for (const Case& c : cases) {
        PdfExportOptions::Changes pdf;
        pdf.paperSize = c.paper;
        pdf.orientation = c.orientation;
        pdf.margin = c.margin;
        pdf.customMargins = PageMargins{20, 15, 20, 15};
        pdf.listBreakBehavior = c.breaks;
        HtmlExportOptions::Changes html;
        html.mode = c.mode;
        MarkdownExportOptions::Changes md;
        md.imageStrategy = c.images;
        WordExportOptions::Changes word;
        word.paperSize = c.paper;
        word.orientation = c.orientation;
        word.margin = c.margin;
        ExportOptions::Changes all;
        all.pdf = ExportOptions().pdf.copyWith(pdf);
        all.html = ExportOptions().html.copyWith(html);
        all.markdown = ExportOptions().markdown.copyWith(md);
        all.word = ExportOptions().word.copyWith(word);
        all.compressAsZip = true;
        all.includePageInk = true;
        const Json j = ExportOptions().copyWith(all).toJson();
        EXPECT_EQ(j["pdf"]["paperSize"], c.paperName);
        EXPECT_EQ(j["pdf"]["orientation"], c.orientationName);
        EXPECT_EQ(j["pdf"]["margin"], c.marginName);
        EXPECT_EQ(jsonText(j["pdf"]["customMargins"]), "{\"topMm\":20.0,\"rightMm\":15.0,\"bottomMm\":20.0,\"leftMm\":15.0}");
        EXPECT_EQ(j["pdf"]["listBreakBehavior"], c.breakName);
        EXPECT_EQ(j["html"]["mode"], c.modeName);
        EXPECT_EQ(j["markdown"]["imageStrategy"], c.imageName);
        EXPECT_EQ(j["word"]["paperSize"], c.paperName);
        EXPECT_EQ(j["word"]["orientation"], c.orientationName);
        EXPECT_EQ(j["word"]["margin"], c.marginName);
        EXPECT_FALSE(j["word"].contains("customMargins"));
        EXPECT_EQ(j["compressAsZip"], true);
        EXPECT_EQ(j["includePageInk"], true);
        // What the names read back as.
        EXPECT_EQ(PaperSize::fromPresetId(json::toQ(j["pdf"]["paperSize"].get<std::string>())), c.paper);
        EXPECT_EQ(PrintOrientation::fromName(json::toQ(j["pdf"]["orientation"].get<std::string>())), c.orientation);
    }
}

TEST(ExportOptions, CopyWithKeepsWhatItIsNotGiven) {
    ExportOptions base;
    base.editorFontFamily = QStringLiteral("Serif");
    base.editorFontSize = 17;
    base.editorLineHeight = 1.6;
    base.decorationFontScale = 1.2;
    base.paperColorHex = QStringLiteral("#FFFFFF");
    const ExportOptions same = base.copyWith({});
    EXPECT_EQ(same, base);
    EXPECT_TRUE(same.includeImages());

    ExportOptions::Changes colours;
    colours.inkColorHex = QStringLiteral("#111111");
    colours.colorMode = ExportColorMode::asEditor;
    const ExportOptions changed = base.copyWith(colours);
    EXPECT_EQ(changed.inkColorHex, QStringLiteral("#111111"));
    EXPECT_EQ(changed.paperColorHex, QStringLiteral("#FFFFFF"));
    EXPECT_EQ(changed.editorFontFamily, QStringLiteral("Serif"));

    PdfExportOptions::Changes both;
    both.customMargins = PageMargins::uniform(5);
    both.clearCustomMargins = true;
    EXPECT_FALSE(PdfExportOptions().copyWith(both).customMargins.has_value());
    PdfExportOptions::Changes set;
    set.customMargins = PageMargins::uniform(5);
    const PdfExportOptions withMargins = PdfExportOptions().copyWith(set);
    EXPECT_EQ(withMargins.copyWith({}).customMargins, PageMargins::uniform(5));

    HtmlExportOptions css;
    css.customCss = QStringLiteral("p{}");
    EXPECT_FALSE(css.copyWith({}).customCss.has_value());
    WordExportOptions::Changes w;
    w.margin = PrintMargin::narrow;
    EXPECT_EQ(WordExportOptions().copyWith(w).effectiveMargins(), PageMargins::uniform(12.7));
}

TEST(PageMargins, PresetsUniformityAndLabels) {
    EXPECT_EQ(PageMargins::fromPrintMargin(PrintMargin::standard), PageMargins::uniform(25.4));
    EXPECT_EQ(PageMargins::fromPrintMargin(PrintMargin::narrow), PageMargins::uniform(12.7));
    EXPECT_EQ(PageMargins::fromPrintMargin(PrintMargin::none), PageMargins::uniform(0));
    EXPECT_NEAR(PageMargins::fromPrintMargin(PrintMargin::wide).top, 38.1, 1e-9);
    EXPECT_TRUE((PageMargins{10, 10.04, 10, 10}).isUniform());
    EXPECT_FALSE((PageMargins{10, 10.05, 10, 10}).isUniform());
    EXPECT_EQ((PageMargins{1, 2, 3, 4}).copyWith(std::nullopt, 9, std::nullopt, std::nullopt), (PageMargins{1, 9, 3, 4}));
    setInterfaceChinese(true);
    EXPECT_EQ(PrintMargin(PrintMargin::none).localizedLabel(), QStringLiteral("无边距"));
    setInterfaceChinese(false);
    EXPECT_EQ(PrintMargin(PrintMargin::wide).localizedLabel(), QStringLiteral("Wide"));
}

}  // namespace export_options_test
