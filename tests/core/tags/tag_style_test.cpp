#include "core/tags/tag_style.h"
#include "core/tags/tag_style_presets.h"
#include "core/tags/tag_style_registry.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include "tag_test_util.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

namespace {

TagStyle read(const char* text) { return TagStyle::fromJson(parseJson(text)); }
QRgb rgba(const QColor& c) { return c.rgba(); }

}  // namespace

TEST(TagStyleJson, EmptyObjectReadsDefaultsAndWritesOnlyTheVariant) {
    const TagStyle s = read("{}");
    EXPECT_EQ(s.variant, PillVariant::soft);
    EXPECT_EQ(s.shape, PillShape::rounded);
    EXPECT_EQ(s.icon.type, TagIconType::none);
    EXPECT_EQ(s.priority, 0);
    EXPECT_FALSE(s.semantic);
    EXPECT_FALSE(s.dynamic);
    EXPECT_EQ(json::dump(s.toJson()), QByteArray(R"({"variant":"soft"})"));
}

TEST(TagStyleJson, FullStyleRoundTripsInFieldOrder) {
    const char* full = R"({"semantic":"work","color_hex":"#112233","bg_hex":"#000000","text_hex":"#FFFFFF",
        "variant":"glass","icon":{"type":"material","value":"code","color":"#FF0000"},
        "gradient":{"colors":["#000000","#FFFFFF"],"angle":90.0,"type":"radial"},"shape":"capsule",
        "glow_intensity":0.3,"border_radius":4.0,"elevation":2.0,"opacity":0.5,"border_width":2.0,"font_scale":1.2,
        "font_weight":700,"letter_spacing":0.5,
        "dynamic":{"time_based":{"urgent_within_hours":12,"urgent_color":"danger","overdue_color":"warning",
                                 "pulse_when_urgent":true},
                   "state_based":{"completed_opacity":0.4,"completed_strikethrough":true,"archived_opacity":0.2},
                   "hierarchy_based":{"inherit_from_parent":false,"depth_darken_percent":10.0,"show_depth_indicator":true}},
        "priority":3,"accessibility_label":"label"})";
    const Json in = parseJson(full);
    EXPECT_EQ(read(full).toJson(), in);
    EXPECT_EQ(json::dump(read(full).toJson()), json::dump(in));
}

TEST(TagStyleJson, UnknownNamesAndEmptyParts) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {R"({"semantic":"sparkly"})", R"({"semantic":"neutral","variant":"soft"})"},
        {R"({"variant":"bubbly"})", R"({"variant":"soft"})"},
        {R"({"shape":"blob"})", R"({"variant":"soft"})"},
        {R"({"priority":0})", R"({"variant":"soft"})"},
        {R"({"priority":-2})", R"({"variant":"soft","priority":-2})"},
        {R"({"dynamic":{}})", R"({"variant":"soft"})"},
        {R"({"dynamic":{"hierarchy_based":{}}})",
         R"({"variant":"soft","dynamic":{"hierarchy_based":{"inherit_from_parent":true,"show_depth_indicator":false}}})"},
        {R"({"gradient":{}})",
         R"({"variant":"soft","gradient":{"colors":["#808080","#606060"],"angle":135.0,"type":"linear"}})"},
        {R"({"icon":{"type":"lucide","value":"x"}})", R"({"variant":"soft","icon":{"type":"lucide","value":"x"}})"},
        {R"({"icon":{}})", R"({"variant":"soft"})"},
    };
    for (const Case& c : cases) EXPECT_EQ(json::dump(read(c.in).toJson()), QByteArray(c.out)) << c.in;
}

TEST(TagStyleJson, WrongTypesFailTheWholeRead) {
    for (const char* bad : {R"({"font_weight":500.5})", R"({"priority":1.0})", R"({"glow_intensity":"high"})",
                            R"({"icon":"code"})", R"({"variant":3})", R"({"dynamic":{"time_based":[]}})",
                            R"({"dynamic":{"state_based":{"completed_strikethrough":"yes"}}})"}) {
        EXPECT_THROW(read(bad), TypeError) << bad;
    }
}

TEST(TagStylePrimaryColor, HexWinsOverPaletteAndBadHexIsGrey) {
    struct Case {
        const char* json;
        QRgb light;
        QRgb dark;
    };
    const Case cases[] = {
        {R"({})", 0xFF4B5563, 0xFF9CA3AF},
        {R"({"semantic":"success"})", 0xFF16A34A, 0xFF22C55E},
        {R"({"semantic":"social"})", 0xFFEC4899, 0xFFF9A8D4},
        {R"({"semantic":"success","color_hex":"abcdef"})", 0xFFABCDEF, 0xFFABCDEF},
        {R"({"color_hex":"#80112233"})", 0x80112233, 0x80112233},
        {R"({"semantic":"success","color_hex":""})", 0xFF9E9E9E, 0xFF9E9E9E},
        {R"({"semantic":"success","color_hex":"#abc"})", 0xFF9E9E9E, 0xFF9E9E9E},
        {R"({"color_hex":"#GGHHII"})", 0xFF9E9E9E, 0xFF9E9E9E},
    };
    for (const Case& c : cases) {
        const TagStyle s = read(c.json);
        EXPECT_EQ(rgba(s.getPrimaryColor(Brightness::light)), c.light) << c.json;
        EXPECT_EQ(rgba(s.getPrimaryColor(Brightness::dark)), c.dark) << c.json;
    }
    EXPECT_EQ(tag_color::colorToHex(QColor::fromRgba(0x80abcdef)), "#ABCDEF");
}

TEST(TagStyleGradient, DirectionFollowsTheAngle) {
    GradientSpec g;
    PaintGradient p = g.toPaintGradient();
    EXPECT_NEAR(p.begin.x(), 0.69, 0.01);
    EXPECT_NEAR(p.begin.y(), -0.69, 0.01);
    EXPECT_NEAR(p.end.x(), -0.69, 0.01);
    EXPECT_NEAR(p.end.y(), 0.69, 0.01);
    g.angle = 90;
    p = g.toPaintGradient();
    EXPECT_NEAR(p.begin.x(), -0.23, 0.01);
    EXPECT_NEAR(p.begin.y(), -1.0, 0.01);
    g.colors = {"#FF0000", "nonsense"};
    p = g.toPaintGradient();
    EXPECT_EQ(p.colors.at(0).rgba(), 0xFFFF0000);
    EXPECT_EQ(p.colors.at(1).rgba(), 0xFF9E9E9E);
    g.colors = {"#00FF00"};
    EXPECT_EQ(g.toPaintGradient().colors.size(), 2) << "a painter needs two stops";
}

TEST(TagStyleCopy, CopyWithReplacesOnlyGivenFields) {
    TagStyle s = TagStyle::fromSemantic(SemanticColor::work, TagIcon::material("code"));
    s.glowIntensity = 0.2;
    const TagStyle c = s.copyWith({QStringLiteral("#123456"), std::nullopt, PillVariant::filled});
    EXPECT_EQ(c.colorHex, QString("#123456"));
    EXPECT_EQ(c.variant, PillVariant::filled);
    EXPECT_EQ(c.glowIntensity, 0.2);
    EXPECT_EQ(c.semantic, SemanticColor::work);
    EXPECT_EQ(c.icon, TagIcon::material("code"));
}

TEST(SmartPresets, KeywordGroupsInOrderThenHash) {
    struct Case {
        const char* name;
        SemanticColor color;
        const char* icon;  // null: hash style without icon
    };
    const Case cases[] = {
        {"Urgent tasks", SemanticColor::danger, "alert"}, {"紧急事项", SemanticColor::danger, "alert"},
        {"Done", SemanticColor::success, "check"},        {"Todo list", SemanticColor::warning, "clock"},
        {"Homework", SemanticColor::work, "briefcase"},   {"workout plan", SemanticColor::work, "briefcase"},
        {"start", SemanticColor::warning, "star"},        {"article", SemanticColor::creative, "lightbulb"},
        {"会议纪要", SemanticColor::social, "people"},    {"misc", SemanticColor::creative, nullptr},
        {"Inbox", SemanticColor::creative, nullptr},      {"Reading", SemanticColor::learning, nullptr},
    };
    for (const Case& c : cases) {
        const TagStyle s = SmartPresets::suggestForName(c.name);
        EXPECT_EQ(s.semantic, c.color) << c.name;
        EXPECT_EQ(s.variant, PillVariant::soft);
        if (c.icon) {
            EXPECT_EQ(s.icon, TagIcon::material(c.icon)) << c.name;
        } else {
            EXPECT_EQ(s.icon.type, TagIconType::none) << c.name;
        }
    }
    EXPECT_EQ(SmartPresets::suggestForName("12345"), SmartPresets::suggestForName("12345"));
    EXPECT_EQ(SmartPresets::suggestForName("").icon.type, TagIconType::none);
}

TEST(BuiltInPresets, TwentyInOrderWithNamesInTheInterfaceLanguage) {
    const QList<TagStylePreset> en = BuiltInPresets::all();
    ASSERT_EQ(en.size(), 20);
    EXPECT_EQ(en.first().id, "work");
    EXPECT_EQ(en.first().name, "Work");
    EXPECT_EQ(en.last().id, "inspiration");
    EXPECT_EQ(en[17].style.icon, TagIcon::emoji(QStringLiteral("\u2764\uFE0F")));
    EXPECT_EQ(en[12].style.gradient->colors, (QStringList{"#06B6D4", "#3B82F6"}));
    EXPECT_EQ(en[6].style.glowIntensity, 0.4);
    setInterfaceChinese(true);
    const QList<TagStylePreset> zh = BuiltInPresets::all();
    setInterfaceChinese(false);
    EXPECT_EQ(zh.first().name, "工作");
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(zh[i].id, en[i].id);
        EXPECT_EQ(zh[i].style, en[i].style);
        EXPECT_TRUE(en[i].isBuiltIn);
    }
}

TEST(TagStylePresetManager, UserPresetsGetTimeIds) {
    const TagStylePreset p = TagStylePresetManager::createPresetFromStyle("Mine", TagStyle());
    EXPECT_TRUE(p.id.startsWith("custom_"));
    EXPECT_FALSE(p.isBuiltIn);
    EXPECT_EQ(json::dump(p.toJson()), QByteArray(R"({"id":")" + p.id.toUtf8() +
                                                 R"(","name":"Mine","style":{"variant":"soft"},"is_built_in":false})"));
}

TEST(TagIcons, MapHasTheVocabularyAndGlyphs) {
    const QStringList names = TagIcon::availableIcons();
    EXPECT_EQ(names.size(), 146);
    EXPECT_EQ(names.first(), "work");
    EXPECT_EQ(names.last(), "sad");
    EXPECT_EQ(TagIcon::material("heart").iconData()->glyphName, "favorite");
    EXPECT_EQ(TagIcon::material("compass").iconData(), TagIcon::material("explore").iconData());
    EXPECT_FALSE(TagIcon::material("nonexistent").iconData());
    EXPECT_FALSE(TagIcon::emoji("x").iconData());
    QSet<char32_t> codepoints;
    for (const QString& n : names) codepoints.insert(TagIcon::material(n).iconData()->codepoint);
    EXPECT_EQ(codepoints.size(), 145) << "every name has its own glyph except compass";
}

TEST(TagStyleRegistry, ResolutionOwnThenInheritingFirstParentThenPreset) {
    TagStyleRegistry r;
    TagStyle inheriting = TagStyle::fromSemantic(SemanticColor::finance);
    inheriting.dynamic = DynamicStyle{std::nullopt, std::nullopt, HierarchyStyle{}};
    TagStyle plain = TagStyle::fromSemantic(SemanticColor::travel);
    r.registerStyle("parent", inheriting);
    r.registerStyle("plainParent", plain);
    r.registerStyle("own", TagStyle::fromSemantic(SemanticColor::danger));

    EXPECT_EQ(r.getStyle("own", QString("parent")).semantic, SemanticColor::danger);
    EXPECT_EQ(r.getStyle("child", QString("parent"), QString("misc")), inheriting);
    EXPECT_EQ(r.getStyle("child", QString("plainParent"), QString("misc")), SmartPresets::suggestForName("misc"));
    EXPECT_EQ(r.getStyle("Urgent"), SmartPresets::suggestForName("Urgent"));

    r.registerStyle("own", plain);
    EXPECT_EQ(r.all().keys(), (QStringList{"parent", "plainParent", "own"})) << "a replaced style keeps its place";
    EXPECT_EQ(TagStyleRegistry::fromJson(r.toJson()).toJson(), r.toJson());
    EXPECT_EQ(TagStyleRegistry::fromJson(parseJson(R"({"a":"junk","b":{}})")).all().keys(), QStringList{"b"});
}

TEST(TagStyleRegistry, LegacyConversion) {
    const TagStyleRegistry r = TagStyleRegistry::fromLegacyTagStyles(
        parseJson(R"({"a":{"color":"#FF0000"},"b":{"color":"#00FF00","filled":false},"c":{},"d":"skip"})"));
    EXPECT_EQ(r.find("a")->variant, PillVariant::filled);
    EXPECT_EQ(r.find("a")->colorHex, QString("#FF0000"));
    EXPECT_EQ(r.find("b")->variant, PillVariant::outlined);
    EXPECT_EQ(r.find("c")->colorHex, QString("#9E9E9E"));
    EXPECT_FALSE(r.find("d"));
    EXPECT_THROW(TagStyleRegistry::fromLegacyTagStyles(parseJson(R"({"a":{"color":1}})")), TypeError);
    EXPECT_THROW(TagStyleRegistry::fromLegacyTagStyles(parseJson(R"({"a":{"filled":"yes"}})")), TypeError);
}
