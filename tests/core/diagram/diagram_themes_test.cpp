#include "core/diagram/diagram_themes.h"

#include "support/helpers.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>

namespace tessik::test_diagram_themes {

using diagram_colors::parseHexColor;

QString goldenPath(const QString& name) { return testSourcePath(QStringLiteral("core/diagram/golden/") + name); }

struct GoldenCase {
    const char* file;
    const char* theme;
    const char* paper;
    const char* ink;
    const char* accent;  // empty: none
};

// Light and dark pages for every theme, and custom with a grey accent.
const GoldenCase kGolden[] = {
    {"modern_light.json", "modern", "#ffffff", "#1a1a1a", ""},
    {"modern_dark.json", "modern", "#1e1e1e", "#e8e8e8", ""},
    {"minimal_light.json", "minimal", "#ffffff", "#1a1a1a", ""},
    {"minimal_dark.json", "minimal", "#1e1e1e", "#e8e8e8", ""},
    {"blueprint.json", "blueprint", "#ffffff", "#1a1a1a", ""},
    {"pastel_light.json", "pastel", "#fdf6e3", "#333333", ""},
    {"pastel_dark.json", "pastel", "#000000", "#ffffff", ""},
    {"custom_light.json", "custom", "#ffffff", "#1a1a1a", ""},
    {"custom_dark.json", "custom", "#1e1e1e", "#e8e8e8", "#10b981"},
    {"custom_grey_accent.json", "custom", "#ffffff", "#1a1a1a", "#808080"},
};

Json configOf(const GoldenCase& c) {
    std::optional<QColor> accent;
    if (*c.accent) accent = parseHexColor(QString::fromLatin1(c.accent));
    const DiagramTheme* theme = getDiagramThemeById(QString::fromLatin1(c.theme));
    EXPECT_NE(theme, nullptr);
    return parseJson(theme->buildConfig(parseHexColor(QString::fromLatin1(c.paper)),
                                        parseHexColor(QString::fromLatin1(c.ink)), accent)
                         .toJson()
                         .toStdString());
}

// The golden files were checked by hand against the theme tables; any change
// to a configuration shows here as a difference of one key.
TEST(DiagramThemes, EveryThemeMatchesItsGoldenJson) {
    for (const GoldenCase& c : kGolden) {
        SCOPED_TRACE(c.file);
        const Json actual = configOf(c);
        if (qEnvironmentVariableIsSet("TESSIK_WRITE_DIAGRAM_GOLDEN")) {
            QFile out(goldenPath(QString::fromLatin1(c.file)));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(json::dumpPretty(actual));
            out.write("\n");
            continue;
        }
        QFile in(goldenPath(QString::fromLatin1(c.file)));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << in.fileName().toStdString();
        const Json expected = parseJson(in.readAll().toStdString());
        // Key order is part of the form: compare the text, after the values.
        EXPECT_EQ(Json::diff(expected, actual), Json::array());
        EXPECT_EQ(jsonText(expected), jsonText(actual));
    }
}

TEST(DiagramThemes, ValuesTheTablesStateOutright) {
    const Json modern = configOf({"", "modern", "#ffffff", "#1a1a1a", ""});
    const Json& v = modern["themeVariables"];
    EXPECT_EQ(v["primaryColor"], "#e0e0e0");
    EXPECT_EQ(v["secondaryColor"], "#e0e0e0");
    EXPECT_EQ(v["tertiaryColor"], "#f0f0f0");
    EXPECT_EQ(v["primaryBorderColor"], "rgba(26,26,26,0.1)");
    EXPECT_EQ(v["lineColor"], "rgba(26,26,26,0.25)");
    EXPECT_NE(modern["themeCSS"].get<std::string>().find("0 2px 6px rgba(0,0,0,0.08)"), std::string::npos);
    // Colour-scale keys 3 to 5 repeat 0 to 2.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(v["cScale" + std::to_string(i)], v["cScale" + std::to_string(i + 3)]);
    }
    EXPECT_EQ(modern["effectiveBackground"], "#ffffff");
    EXPECT_EQ(modern["domPatches"].size(), 7u);

    const Json custom = configOf({"", "custom", "#ffffff", "#1a1a1a", ""});
    const Json& cv = custom["themeVariables"];
    EXPECT_EQ(cv["primaryColor"], "#ced3d9");
    EXPECT_EQ(cv["secondaryColor"], "#cdd3d9");
    EXPECT_EQ(cv["tertiaryColor"], "#dfe3e7");
    EXPECT_EQ(cv["primaryBorderColor"], "rgba(59,130,246,0.25)");
    const char* palette[] = {"#537ec6", "#6053c6", "#9a53c6", "#c6537f", "#c69a53", "#7ec653", "#53c661", "#53b8c6"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(cv["fillType" + std::to_string(i)], palette[i]) << i;
    EXPECT_EQ(cv["xyChart__plotColorPalette"], "#537ec6,#6053c6,#9a53c6,#c6537f,#c69a53,#7ec653");
    // No accent is the default accent.
    EXPECT_EQ(custom, configOf({"", "custom", "#ffffff", "#1a1a1a", "#3B82F6"}));

    // A grey accent has hue 0: the custom theme tints towards red.
    const Json grey = configOf({"", "custom", "#ffffff", "#1a1a1a", "#808080"});
    EXPECT_EQ(grey["themeVariables"]["cScale0"], "#c65353");

    // Blueprint ignores its colours.
    const Json blue1 = configOf({"", "blueprint", "#ffffff", "#1a1a1a", ""});
    const Json blue2 = configOf({"", "blueprint", "#000000", "#ffffff", "#ff0000"});
    EXPECT_EQ(blue1, blue2);
    EXPECT_EQ(blue1["effectiveBackground"], "#0d1b2a");
    EXPECT_EQ(blue1["domPatches"].size(), 6u);
    EXPECT_EQ(configOf({"", "minimal", "#ffffff", "#1a1a1a", ""})["domPatches"].size(), 6u);
}

TEST(DiagramThemes, LookupColoursAndPatches) {
    EXPECT_EQ(getDiagramThemeById(QStringLiteral("Modern")), nullptr);
    EXPECT_EQ(getDiagramThemeById(QStringLiteral("nope")), nullptr);
    QStringList ids;
    for (const DiagramTheme& t : kDiagramThemes()) ids << t.id;
    EXPECT_EQ(ids, (QStringList{"modern", "minimal", "blueprint", "pastel", "custom"}));

    // Brightness exactly 0.5 is light: 127.5 cannot be hit by bytes, so the
    // nearest greys fall either side.
    EXPECT_FALSE(diagram_colors::isDark(QColor(127, 127, 127)));
    EXPECT_TRUE(diagram_colors::isDark(QColor(128, 128, 128)));

    const struct {
        const char* text;
        QColor expected;
    } colours[] = {
        {"#abc", QColor(0xaa, 0xbb, 0xcc)},     {"1a1a1a", QColor(0x1a, 0x1a, 0x1a)},
        {"#80ff0000", QColor(255, 0, 0, 0x80)}, {"nonsense", QColor(255, 255, 255, 255)},
        {"", QColor(255, 255, 255, 255)},       {"##123456", QColor(0x12, 0x34, 0x56)},
    };
    for (const auto& c : colours) EXPECT_EQ(parseHexColor(QString::fromLatin1(c.text)), c.expected) << c.text;
    EXPECT_EQ(diagram_colors::rgba(QColor(26, 26, 26), 0.08), "rgba(26,26,26,0.08)");

    DomPatch untagged{QStringLiteral(".x"), {{QStringLiteral("rx"), QStringLiteral("10")}}, std::nullopt};
    EXPECT_EQ(jsonText(untagged.toMap()), R"({"s":".x","a":{"rx":"10"}})");
}

TEST(DiagramThemes, LayoutOverridesKeepWhatTheThemeSet) {
    const Json options = parseJson(R"({"theme":"custom","layoutFontSize":16,"layoutNodeSpacing":30,
        "layoutRankSpacing":40,"layoutPadding":9})");
    const MermaidRenderConfig cfg = diagramConfigForOptions(options);
    const Json sub = cfg.subConfig;
    EXPECT_EQ(cfg.themeVariables["fontSize"], "16px");
    EXPECT_EQ(sub["gantt"]["fontSize"], 16);
    EXPECT_EQ(sub["gantt"]["topPadding"], 29);
    EXPECT_EQ(sub["gantt"]["barHeight"], 24);  // kept
    EXPECT_EQ(sub["flowchart"]["curve"], "basis");
    EXPECT_EQ(sub["flowchart"]["nodeSpacing"], 30);
    EXPECT_EQ(sub["sequence"]["actorMargin"], 30);
    EXPECT_EQ(sub["sequence"]["messageMargin"], 40);
    EXPECT_EQ(sub["block"]["padding"], 9);
    EXPECT_EQ(sub["er"]["entityPadding"], 9);
    // Sizes no integer holds are no override (the fuzzer's 9.1e22 padding
    // was an undefined conversion); a fractional size is cut to its integer.
    Json plain = diagramConfigForOptions(parseJson(R"({"theme":"custom"})")).subConfig;
    for (const char* huge : {R"({"theme":"custom","layoutPadding":91111111111111111111111.5})",
                             R"({"theme":"custom","layoutPadding":-1e300})",
                             R"({"theme":"custom","layoutPadding":18446744073709551615})"}) {
        EXPECT_EQ(diagramConfigForOptions(parseJson(huge)).subConfig["block"]["padding"], plain["block"]["padding"]) << huge;
    }
    EXPECT_EQ(diagramConfigForOptions(parseJson(R"({"theme":"custom","layoutPadding":9.7})")).subConfig["block"]["padding"], 9);
    // An unknown theme is modern.
    EXPECT_EQ(diagramConfigForOptions(parseJson(R"({"theme":"Modern"})")).toJson(),
              diagramConfigForOptions(Json()).toJson());
}

}  // namespace tessik::test_diagram_themes
