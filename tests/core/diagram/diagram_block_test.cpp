// The diagram block's metadata as notes bring it, its type detection, its
// colours, widths and limits, its menus and its error cards.
#include "core/diagram/diagram_block.h"

#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/meta_values.h"
#include "core/doc_editor/attribution.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessik::test_diagram_block {

using namespace diagram_block;

docedit::Metadata diagramMeta(docedit::Metadata extra = {}) {
    extra.insert(QStringLiteral("blockType"), QVariant::fromValue(docedit::named(QStringLiteral("diagram"))));
    extra.insert(QStringLiteral("qvBlockType"), QStringLiteral("diagram"));
    return extra;
}

TEST(DiagramBlockSettings, ReadsWhatTheMetadataHoldsAndDefaultsTheRest) {
    const auto bare = std::make_shared<docedit::ParagraphNode>(QStringLiteral("n1"), docedit::AttributedText("graph TD"),
                                                               diagramMeta());
    const auto s = readSettings(*bare);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->language, "mermaid");
    EXPECT_EQ(s->align, "center");
    EXPECT_FALSE(s->theme);
    EXPECT_FALSE(s->displayWidth);
    EXPECT_FALSE(s->renderWidth);
    EXPECT_FALSE(s->layout);

    Json options = Json::object();
    options["theme"] = "custom";
    options["layoutFontSize"] = 14.7;
    options["layoutPadding"] = 9;
    options["layoutNodeSpacing"] = "wide";  // no number: not set
    const auto full = std::make_shared<docedit::ParagraphNode>(
        QStringLiteral("n2"), docedit::AttributedText("pie"),
        diagramMeta({{QStringLiteral("diagramLanguage"), QStringLiteral("plantuml")},
                     {QStringLiteral("diagramOptions"), doc_codec::jsonVariant(options)},
                     {QStringLiteral("diagramWidth"), 333.5},
                     {QStringLiteral("diagramRenderWidth"), 800.0},
                     {QStringLiteral("diagramAlign"), QStringLiteral("right")}}));
    const auto f = readSettings(*full);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->language, "plantuml");
    EXPECT_EQ(f->theme, "custom");
    EXPECT_FALSE(f->accentColor);
    ASSERT_TRUE(f->layout);
    EXPECT_EQ(f->layout->fontSize, 14);
    EXPECT_EQ(f->layout->padding, 9);
    EXPECT_FALSE(f->layout->nodeSpacing);
    EXPECT_EQ(f->displayWidth, 333.5);
    EXPECT_EQ(f->renderWidth, 800);
    EXPECT_EQ(f->align, "right");
}

TEST(DiagramBlockSettings, DamagedValuesFromASyncedNoteCountAsAbsent) {
    Json options = Json::object();
    options["theme"] = 5;
    options["accentColor"] = Json::array();
    options["layoutFontSize"] = 1e300;
    options["layoutRankSpacing"] = -1e300;
    const double inf = std::numeric_limits<double>::infinity();
    const auto s = readSettings(QStringLiteral("x"),
                                diagramMeta({{QStringLiteral("diagramLanguage"), 7},
                                             {QStringLiteral("diagramOptions"), doc_codec::jsonVariant(options)},
                                             {QStringLiteral("diagramWidth"), std::nan("")},
                                             {QStringLiteral("diagramRenderWidth"), inf},
                                             {QStringLiteral("diagramAlign"), 3}}));
    EXPECT_EQ(s.language, "mermaid");
    EXPECT_FALSE(s.theme);
    EXPECT_FALSE(s.accentColor);
    ASSERT_TRUE(s.layout);
    // Huge numbers stay inside an int rather than wrapping.
    EXPECT_EQ(s.layout->fontSize, std::numeric_limits<int>::max());
    EXPECT_EQ(s.layout->rankSpacing, std::numeric_limits<int>::min());
    EXPECT_FALSE(s.displayWidth);
    EXPECT_FALSE(s.renderWidth);
    EXPECT_EQ(s.align, "center");

    // Only the "blockType" marker makes a diagram block.
    const auto plain = std::make_shared<docedit::ParagraphNode>(
        QStringLiteral("p"), docedit::AttributedText("graph TD"),
        docedit::Metadata{{QStringLiteral("qvBlockType"), QStringLiteral("diagram")}});
    EXPECT_FALSE(readSettings(*plain));
    EXPECT_FALSE(isDiagramBlock(*plain));
}

TEST(DiagramBlockType, TheFirstSignificantLineDecides) {
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"stateDiagram-v2\n  [*] --> A", QStringLiteral("state")},
        {"graph TD", QStringLiteral("flowchart")},
        {"graphTD", std::nullopt},
        {"  \n\n  Flowchart LR", QStringLiteral("flowchart")},
        {"---\ntitle: x\n---\ngraph TD", std::nullopt},
        {"%% note\npie title P", QStringLiteral("pie")},
        {"C4Deployment\n", QStringLiteral("c4")},
        {"xychart-beta", QStringLiteral("xychart")},
        {"", std::nullopt},
        {"%%only a comment", std::nullopt},
    };
    for (const auto& [source, type] : cases) EXPECT_EQ(detectDiagramType(QString::fromUtf8(source)), type) << source;
}

TEST(DiagramBlockText, ZeroWidthSpacesAndRendererFailures) {
    EXPECT_EQ(cleanZwsp(doc_codec::kZwsp), "");
    EXPECT_EQ(cleanZwsp(QStringLiteral("a") + doc_codec::kZwsp + QStringLiteral("b")), "ab");
    EXPECT_TRUE(isBackendInitFailure(QStringLiteral("webview INIT failed: no GPU")));
    EXPECT_TRUE(isBackendInitFailure(QStringLiteral("mmdr not found on PATH")));
    EXPECT_FALSE(isBackendInitFailure(QStringLiteral("Parse error on line 2")));
}

TEST(DiagramBlockColours, HexReadingAndTypedAccents) {
    const QColor fb(0x12, 0x34, 0x56);
    EXPECT_EQ(parseHex(QStringLiteral("#1a2b3c"), fb), QColor(0x1A, 0x2B, 0x3C));
    EXPECT_EQ(parseHex(QStringLiteral("80FF0000"), fb), QColor(255, 0, 0, 0x80));
    EXPECT_EQ(parseHex(QStringLiteral("zz"), fb), fb);
    EXPECT_EQ(parseHex(QStringLiteral(""), fb), fb);
    EXPECT_EQ(parseHex(std::nullopt, fb), fb);
    EXPECT_EQ(parseHex(QStringLiteral("#1a2b3c\n"), fb), fb);
    EXPECT_EQ(parseHex(QStringLiteral("+1a2b3c"), fb), fb);

    EXPECT_EQ(validateAccentHex(QStringLiteral("abc")), "#AABBCC");
    EXPECT_EQ(validateAccentHex(QStringLiteral("  #3b82f6 ")), "#3B82F6");
    EXPECT_FALSE(validateAccentHex(QStringLiteral("12345")));
    EXPECT_FALSE(validateAccentHex(QStringLiteral("#GGGGGG")));
}

TEST(DiagramBlockWidths, CustomRenderWidthsAndSizeLimits) {
    for (const char* refused : {"399", "4001", "800.5", "abc", "", "-500", "99999999999"}) {
        EXPECT_FALSE(parseCustomRenderWidth(QString::fromLatin1(refused))) << refused;
    }
    EXPECT_EQ(parseCustomRenderWidth(QStringLiteral("400")), 400);
    EXPECT_EQ(parseCustomRenderWidth(QStringLiteral(" 4000 ")), 4000);

    EXPECT_EQ(clampDisplayWidth(300 + 2000), 2000);
    EXPECT_EQ(clampDisplayWidth(300 - 2000), 80);
    EXPECT_EQ(previewBoxWidth(std::nullopt, 700), 684);
    EXPECT_EQ(previewBoxWidth(50.0, 700), 80);
    EXPECT_EQ(previewBoxWidth(900.0, 700), 684);
    // A column narrower than the smallest box does not fail.
    EXPECT_EQ(previewBoxWidth(300.0, 50), 34);
    EXPECT_EQ(previewBoxWidth(300.0, 4), 0);

    EXPECT_EQ(editorHeight(1, std::nullopt), 160);
    EXPECT_EQ(editorHeight(10, std::nullopt), 235);
    EXPECT_EQ(editorHeight(100, std::nullopt), 480);
    EXPECT_EQ(editorHeight(100, 130.0), 130);
    EXPECT_EQ(clampEditorHeight(50), 120);
    EXPECT_EQ(clampEditorHeight(900), 600);

    EXPECT_EQ(splitCodeWidth(0.5, 606), 300);
    EXPECT_EQ(splitCodeWidth(0.2, 206), 120);  // never under 120
    EXPECT_EQ(dragSplitRatio(0.5, 606, -5000), 0.2);
    EXPECT_EQ(fullscreenCodeWidth(0.5, 300), 200);
    EXPECT_EQ(fullscreenCodeWidth(0.5, 1006), 500);

    double scale = 1.0;
    for (int i = 0; i < 3; ++i) scale = scrolledPreviewScale(scale, 120);
    EXPECT_EQ(scale, 0.7);
    for (int i = 0; i < 20; ++i) scale = scrolledPreviewScale(scale, 120);
    EXPECT_EQ(scale, 0.25);
    for (int i = 0; i < 60; ++i) scale = scrolledPreviewScale(scale, 0);
    EXPECT_EQ(scale, 4.0);

    double font = 55;
    for (int i = 0; i < 10; ++i) font = zoomedCodeFontSize(font, 1);
    EXPECT_EQ(font, 60);
    EXPECT_EQ(zoomedCodeFontSize(font, 0), 13);
    EXPECT_EQ(zoomedCodeFontSize(10, -1), 10);
}

TEST(DiagramBlockRender, OptionsAndSignatureCarryTheCustomThemeOnly) {
    RenderInputs in;
    in.paperHex = QStringLiteral("#FFFFFF");
    in.inkHex = QStringLiteral("#000000");
    in.theme = QStringLiteral("minimal");
    in.accentColor = QStringLiteral("#EF4444");
    in.layout.padding = 10;
    EXPECT_EQ(json::dump(renderOptions(in)), R"({"paperColor":"#FFFFFF","inkColor":"#000000","theme":"minimal"})");
    const QString minimal = renderSignature(in);
    in.accentColor = QStringLiteral("#22C55E");
    EXPECT_EQ(renderSignature(in), minimal);

    in.theme = QStringLiteral("custom");
    in.renderWidth = 800;
    EXPECT_EQ(json::dump(renderOptions(in)),
              R"({"paperColor":"#FFFFFF","inkColor":"#000000","theme":"custom","renderWidth":800,)"
              R"("accentColor":"#22C55E","layoutPadding":10})");
    const QString custom = renderSignature(in);
    in.accentColor = QStringLiteral("#EF4444");
    EXPECT_NE(renderSignature(in), custom);
    EXPECT_EQ(LayoutValues{}.toJson(), Json(nullptr));
}

TEST(DiagramBlockMenus, WhatTheContextAndWidthMenusOffer) {
    setInterfaceChinese(false);
    auto ids = [](const QList<BlockMenuItem>& items) {
        QStringList out;
        for (const auto& i : items) out << (i.divider ? QStringLiteral("-") : i.id);
        return out;
    };
    EXPECT_EQ(ids(contextMenu(false, true, QStringLiteral("left"), false)),
              (QStringList{"edit", "-", "save_as", "-", "align_left", "align_center", "align_right", "-", "copy_code",
                           "duplicate", "-", "delete"}));
    const auto full = contextMenu(true, true, QStringLiteral("right"), true);
    EXPECT_EQ(ids(full), (QStringList{"edit", "-", "copy_image", "save_as", "-", "align_left", "align_center",
                                      "align_right", "-", "copy_code", "duplicate", "reset_size", "-", "delete"}));
    EXPECT_EQ(full[7].trailing, "✓");
    EXPECT_FALSE(full[6].trailing);
    EXPECT_TRUE(full.last().danger);
    EXPECT_EQ(ids(contextMenu(false, false, QStringLiteral("center"), false)).count(QStringLiteral("-")), 3);

    const auto custom = renderWidthMenu(1000, false);
    ASSERT_EQ(custom.size(), 6);
    for (const auto& e : custom) EXPECT_FALSE(e.selected) << e.value;
    EXPECT_EQ(renderWidthLabel(1000), "1000px");
    EXPECT_TRUE(renderWidthMenu(std::nullopt, false).first().selected);
    EXPECT_TRUE(renderWidthMenu(800, false)[2].selected);

    setInterfaceChinese(true);
    EXPECT_EQ(renderWidthMenu(std::nullopt, false).first().label, "自适应");
    EXPECT_EQ(renderWidthMenu(std::nullopt, false).last().label, "Custom...");
    EXPECT_EQ(renderWidthMenu(std::nullopt, true).last().label, "自定义...");
    EXPECT_EQ(contextMenu(false, false, {}, false).first().label, "编辑");
    EXPECT_EQ(themeLabel(QStringLiteral("pastel")), "柔彩");
    EXPECT_EQ(themeDescription(QStringLiteral("custom")), "选择自定义主题色");
    setInterfaceChinese(false);
    EXPECT_EQ(themeLabel(QStringLiteral("neon")), "neon");
    EXPECT_EQ(themeDescription(QStringLiteral("neon")), "");
}

TEST(DiagramBlockSliders, EnabledByTheDiagramKind) {
    const auto sliders = layoutSliders();
    ASSERT_EQ(sliders.size(), 4);
    auto enabled = [&](const std::optional<QString>& type) {
        QList<bool> out;
        for (const auto& s : sliders) out << sliderEnabled(s, type);
        return out;
    };
    EXPECT_EQ(enabled(QStringLiteral("sequence")), (QList<bool>{true, true, true, false}));
    EXPECT_EQ(enabled(QStringLiteral("pie")), (QList<bool>{true, false, false, false}));
    EXPECT_EQ(enabled(std::nullopt), (QList<bool>{true, true, true, true}));
    EXPECT_EQ(enabled(QString()), (QList<bool>{true, true, true, true}));
    EXPECT_EQ(sliders[1].fallback, 45);
}

TEST(DiagramBlockErrors, CardsForRenderErrors) {
    DiagramRenderResult none;
    none.diagnostics << DiagramDiagnostic{DiagramDiagnosticLevel::info, QStringLiteral("cached")};
    EXPECT_EQ(errorCard(none).kind, ErrorCard::Kind::none);

    const auto parse = DiagramRenderResult::failure(QStringLiteral("webview"), QString(120, QLatin1Char('x')));
    const auto card = errorCard(parse);
    EXPECT_EQ(card.kind, ErrorCard::Kind::simple);
    EXPECT_FALSE(card.expandable);
    EXPECT_TRUE(errorCard(DiagramRenderResult::failure({}, QString(121, QLatin1Char('x')))).expandable);
    EXPECT_TRUE(errorCard(DiagramRenderResult::failure({}, QStringLiteral("a\nb"))).expandable);

    DiagramRenderResult missing;
    missing.diagnostics << DiagramDiagnostic{DiagramDiagnosticLevel::info, QStringLiteral("Attempt 1")}
                        << DiagramDiagnostic{DiagramDiagnosticLevel::error, QStringLiteral("WebView init failed")}
                        << DiagramDiagnostic{DiagramDiagnosticLevel::error, QStringLiteral("mmdc not found")};
    const auto guide = errorCard(missing);
    EXPECT_EQ(guide.kind, ErrorCard::Kind::guidance);
    EXPECT_TRUE(guide.namesBuiltInRenderer);
    EXPECT_EQ(guide.details, "[info] Attempt 1\n[error] WebView init failed\n[error] mmdc not found");
    EXPECT_EQ(errorBarText(missing), "Attempt 1; WebView init failed; mmdc not found");
    // The script ships with the app: the card must not send the user to their network.
    setInterfaceChinese(false);
    EXPECT_FALSE(builtInRendererFailureText().contains(QStringLiteral("internet"), Qt::CaseInsensitive));
    EXPECT_FALSE(builtInRendererFailureText().contains(QStringLiteral("CDN")));
    setInterfaceChinese(true);
    EXPECT_EQ(builtInRendererFailureText(), "内置图表渲染器未能启动。");
    setInterfaceChinese(false);
}

}  // namespace tessik::test_diagram_block
