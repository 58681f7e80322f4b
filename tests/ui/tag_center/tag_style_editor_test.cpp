// The tag style editor's state: what each control leaves in the saved style
// (read back with jq from the vault's style file), load and save round trips,
// reset, presets and "AI", aliases and description, and the small pickers.
#include "core/tags/tag_files.h"
#include "core/tags/tag_service.h"
#include "support/coro.h"
#include "support/json_text.h"
#include "support/qt_printers.h"
#include "ui/tag_center/dialogs/tag_style_editor.h"
#include "ui/tag_center/dialogs/tag_style_pickers.h"
#include "ui/tag_center/dialogs/tag_style_sections.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>

#include <functional>

namespace tag_style_editor_test {

using Editor = TagStyleEditorState;

class TagStyleEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        setInterfaceChinese(false);
        DialogTheme::setAppThemeSource({});
        runSync(store.loadWithFiles(TagFiles::forVaultFolder(dir.path())));
        TagNode plain(QStringLiteral("plain"), QStringLiteral("Plain"));
        plain.aliases = QStringList{QStringLiteral("p1"), QStringLiteral("p2")};
        plain.description = QStringLiteral("kept");
        store.graph().addTag(plain);
        store.graph().addTag(TagNode(QStringLiteral("work"), QStringLiteral("Work")));
        runSync(store.setStyle(QStringLiteral("plain"), TagStyle{}));
    }
    // The file's text for a jq filter, compact.
    std::string jq(const QString& filter, const char* file = "tag_styles_v2.json") const {
        QProcess p;
        p.start(QStringLiteral("jq"), {QStringLiteral("-c"), filter, dir.filePath(QString::fromLatin1(file))});
        EXPECT_TRUE(p.waitForFinished(10000));
        return p.readAllStandardOutput().trimmed().toStdString();
    }
    void save(Editor& e) { runSync(e.saveStyle()); }

    QTemporaryDir dir;
    TagServiceV2 store;
};

TEST_F(TagStyleEditorTest, EachControlWritesItsKeyAndControlsAtTheirDefaultWriteNone) {
    struct Case {
        const char* name;
        std::function<void(Editor&)> edit;
        const char* saved;
    };
    const Case cases[] = {
        {"untouched", [](Editor&) {}, R"({"variant":"soft"})"},
        {"variant", [](Editor& e) { e.setVariant("filled"); }, R"({"variant":"filled"})"},
        {"gradient keeps the colour beside it",
         [](Editor& e) {
             e.pickSwatch("danger");
             e.setVariant("gradient");
             e.chooseGradient(1);
         },
         R"({"semantic":"danger","variant":"gradient","gradient":{"colors":["#06B6D4","#3B82F6"],"angle":135,"type":"linear"}})"},
        {"another shape clears the radius",
         [](Editor& e) {
             e.moveSlider("borderRadius", 10);
             e.setShape("capsule");
         },
         R"({"variant":"soft","shape":"capsule"})"},
        {"the same shape keeps it",
         [](Editor& e) {
             e.moveSlider("borderRadius", 10);
             e.setShape("rounded");
         },
         R"({"variant":"soft","border_radius":10})"},
        {"swatch", [](Editor& e) { e.pickSwatch("success"); }, R"({"semantic":"success","variant":"soft"})"},
        {"custom text as typed after a swatch",
         [](Editor& e) {
             e.pickSwatch("info");
             e.takeCustomColor({std::nullopt, QStringLiteral("#ab12cD")});
         },
         R"({"color_hex":"#ab12cD","variant":"soft"})"},
        {"custom semantic clears the text",
         [](Editor& e) {
             e.takeCustomColor({std::nullopt, QStringLiteral("#AB12CD")});
             e.takeCustomColor({SemanticColor::travel, std::nullopt});
         },
         R"({"semantic":"travel","variant":"soft"})"},
        {"quick icon", [](Editor& e) { e.pickMaterialIcon("star"); }, R"({"variant":"soft","icon":{"type":"material","value":"star"}})"},
        {"emoji field, then emptied",
         [](Editor& e) {
             e.editCustomEmoji("ab");
             e.editCustomEmoji("");
         },
         R"({"variant":"soft","icon":{"type":"emoji","value":"ab"}})"},
        {"icon cleared", [](Editor& e) { e.pickEmoji("⭐"); e.clearIcon(); }, R"({"variant":"soft"})"},
        {"glow, elevation, opacity, width at their defaults",
         [](Editor& e) {
             e.moveSlider("glow", 0.4);
             e.moveSlider("glow", 0);
             e.moveSlider("elevation", 0);
             e.moveSlider("opacity", 1);
             e.moveSlider("borderWidth", 1.0);
         },
         R"({"variant":"soft"})"},
        {"every slider set",
         [](Editor& e) {
             e.moveSlider("glow", 0.30000000000000004);
             e.moveSlider("elevation", 4);
             e.moveSlider("borderRadius", 6);
             e.moveSlider("opacity", 0.2);
             e.moveSlider("borderWidth", 1.5);
         },
         R"({"variant":"soft","glow_intensity":0.3,"border_radius":6,"elevation":4,"opacity":0.2,"border_width":1.5})"},
        {"overrides: semantic on a light theme, and a text",
         [](Editor& e) {
             e.takeOverrideColor("bg", {SemanticColor::danger, std::nullopt});
             e.takeOverrideColor("text", {std::nullopt, QStringLiteral("#00ff00")});
         },
         R"({"bg_hex":"#DC2626","text_hex":"#00ff00","variant":"soft"})"},
        {"override cleared",
         [](Editor& e) {
             e.takeOverrideColor("bg", {std::nullopt, QStringLiteral("#112233")});
             e.clearOverride("bg");
         },
         R"({"variant":"soft"})"},
        {"typography",
         [](Editor& e) {
             e.choose("fontScale", 2);
             e.choose("fontWeight", 2);
             e.choose("letterSpacing", 0);
         },
         R"({"variant":"soft","font_scale":1.15,"font_weight":700,"letter_spacing":-0.5})"},
        {"typography back to the middle",
         [](Editor& e) {
             e.choose("fontScale", 0);
             e.choose("fontScale", 1);
             e.choose("fontWeight", 1);
         },
         R"({"variant":"soft"})"},
        {"dynamic rules on at their defaults", [](Editor& e) { e.toggleDynamic(); }, R"({"variant":"soft"})"},
        {"inherit unticked",
         [](Editor& e) {
             e.toggleDynamic();
             e.setFlag("inheritFromParent", false);
         },
         R"({"variant":"soft","dynamic":{"hierarchy_based":{"inherit_from_parent":false,"show_depth_indicator":false}}})"},
        {"urgent colour alone",
         [](Editor& e) {
             e.toggleDynamic();
             e.setRuleColor("urgent", "danger");
         },
         R"({"variant":"soft","dynamic":{"time_based":{"urgent_color":"danger","pulse_when_urgent":false}}})"},
        {"hours: a letter is none, a number stays",
         [](Editor& e) {
             e.toggleDynamic();
             e.setUrgentHoursText("x");
             EXPECT_EQ(e.urgentHoursText(), QString());
             e.setUrgentHoursText("12");
             e.setRuleColor("overdue", "warning");
             e.setFlag("pulseWhenUrgent", true);
         },
         R"({"variant":"soft","dynamic":{"time_based":{"urgent_within_hours":12,"overdue_color":"warning","pulse_when_urgent":true}}})"},
        {"completed opacity: 1 is none, 0.5 is kept",
         [](Editor& e) {
             e.toggleDynamic();
             e.moveSlider("completedOpacity", 1.0);
             EXPECT_FALSE(e.fields().completedOpacity);
             e.moveSlider("completedOpacity", 0.5);
             e.moveSlider("depthDarken", 3);
             e.setFlag("showDepthIndicator", true);
         },
         R"({"variant":"soft","dynamic":{"state_based":{"completed_opacity":0.5,"completed_strikethrough":false},)"
         R"("hierarchy_based":{"inherit_from_parent":true,"depth_darken_percent":3,"show_depth_indicator":true}}})"},
        {"rules collapsed again are not saved",
         [](Editor& e) {
             e.toggleDynamic();
             e.setFlag("completedStrikethrough", true);
             e.toggleDynamic();
         },
         R"({"variant":"soft"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runSync(store.setStyle(QStringLiteral("plain"), TagStyle{}));
        Editor e(QStringLiteral("plain"), store);
        c.edit(e);
        save(e);
        EXPECT_EQ(jq(QStringLiteral(".plain")), std::string(c.saved));
        EXPECT_EQ(e.result(), std::optional<bool>(true));
        EXPECT_FALSE(e.isOpen());
    }
}

TEST_F(TagStyleEditorTest, AnUntouchedStyleSavesAsItWasLoaded) {
    const char* rich = R"({"semantic":"work","color_hex":"#123456","bg_hex":"#ff","text_hex":"#zz","variant":"glass",)"
                            R"("icon":{"type":"lucide","value":"x"},"gradient":{"colors":["#F59E0B","#EF4444"],"angle":45.0,"type":"radial"},)"
                            R"("shape":"square","glow_intensity":0.3,"border_radius":30.0,"elevation":2.0,"opacity":0.6,"border_width":2.5,)"
                            R"("font_scale":1.3,"font_weight":300,"letter_spacing":1.0,"dynamic":{"time_based":{"urgent_within_hours":5,)"
                            R"("pulse_when_urgent":false},"state_based":{"completed_strikethrough":false,"archived_opacity":0.4}}})";
    runSync(store.setStyle(QStringLiteral("plain"), TagStyle::fromJson(parseJson(rich))));
    const std::string before = jq(QStringLiteral(".plain"));
    Editor e(QStringLiteral("plain"), store);
    EXPECT_TRUE(e.fields().dynamicEnabled);
    EXPECT_TRUE(e.iconSet()) << "a lucide icon shows the Clear button";
    // A loaded font scale outside the choices selects no segment.
    EXPECT_EQ(e.choiceRows().at(0).toMap().value("selected").toInt(), -1);
    save(e);
    EXPECT_EQ(jq(QStringLiteral(".plain")), before);
    EXPECT_EQ(jq(QStringLiteral(".tags.plain | [.aliases, .description]"), "tag_graph_v2.json"), std::string(R"([["p1","p2"],"kept"])"));
}

TEST_F(TagStyleEditorTest, ResetLeavesOnlyTheSoftVariantAndKeepsTheTexts) {
    runSync(store.setStyle(QStringLiteral("plain"),
                           TagStyle::fromJson(parseJson(R"({"semantic":"danger","variant":"filled","shape":"capsule","opacity":0.5,)"
                                                        R"("icon":{"type":"emoji","value":"🦄"},"dynamic":{"state_based":{"completed_strikethrough":true}}})"))));
    Editor e(QStringLiteral("plain"), store);
    EXPECT_EQ(e.customEmojiText(), QStringLiteral("🦄"));
    e.setAliasesText(QStringLiteral("one\ntwo"));
    e.resetToDefault();
    EXPECT_FALSE(e.fields().dynamicEnabled);
    EXPECT_EQ(e.customEmojiText(), QStringLiteral("🦄")) << "the emoji field is not reset";
    save(e);
    EXPECT_EQ(jq(QStringLiteral(".plain")), std::string(R"({"variant":"soft"})"));
    EXPECT_EQ(jq(QStringLiteral(".tags.plain | [.aliases, .description]"), "tag_graph_v2.json"), std::string(R"([["one","two"],"kept"])"));
}

TEST_F(TagStyleEditorTest, PresetsAndAiChangeTheLookButNotTheRulesOrTexts) {
    Editor e(QStringLiteral("work"), store);
    e.toggleDynamic();
    e.setFlag("completedStrikethrough", true);
    e.setDescriptionText(QStringLiteral("d"));
    e.editCustomEmoji(QStringLiteral("🦄"));
    const QList<TagStylePreset> presets = BuiltInPresets::all();
    e.applyPreset(13);  // sunset
    EXPECT_EQ(e.buildCurrentStyle().toJson().value("gradient", Json()), presets.at(13).style.toJson().value("gradient", Json()));
    EXPECT_EQ(e.customEmojiText(), QStringLiteral("🦄"));

    // From a preset, "AI" gives the name's suggestion; pressed again it moves to a
    // preset of another colour, picked by the random source; then back.
    QList<int> asked;
    e.setRandomIndex([&asked](int size) {
        asked << size;
        return size - 1;
    });
    const TagStyle suggestion = SmartPresets::suggestForName(QStringLiteral("Work"));
    e.suggestAi();
    EXPECT_EQ(e.buildCurrentStyle().semantic, suggestion.semantic);
    EXPECT_EQ(e.buildCurrentStyle().icon, suggestion.icon);
    EXPECT_EQ(e.snackText(), QStringLiteral("AI style suggestion applied"));
    EXPECT_TRUE(asked.isEmpty());
    e.suggestAi();
    QList<TagStylePreset> others;
    for (const TagStylePreset& p : presets) {
        if (p.style.semantic != suggestion.semantic) others << p;
    }
    ASSERT_EQ(asked, QList<int>{int(others.size())});
    EXPECT_EQ(e.buildCurrentStyle().icon, others.last().style.icon);
    EXPECT_NE(e.buildCurrentStyle().semantic, suggestion.semantic);
    e.suggestAi();
    EXPECT_EQ(e.buildCurrentStyle().semantic, suggestion.semantic);

    save(e);
    EXPECT_EQ(jq(QStringLiteral(".work.dynamic")), std::string(R"({"state_based":{"completed_strikethrough":true}})"));
    EXPECT_EQ(jq(QStringLiteral(".tags.work.description"), "tag_graph_v2.json"), std::string(R"("d")"));
}

TEST_F(TagStyleEditorTest, SaveAsPresetHandsTheCurrentStyleToTheManager) {
    Editor e(QStringLiteral("plain"), store);
    e.pickSwatch(QStringLiteral("warning"));
    const qsizetype before = TagStylePresetManager::instance().presets().size();
    runSync(e.addPresetNamed(QStringLiteral("Mine")));
    const QList<TagStylePreset>& presets = TagStylePresetManager::instance().presets();
    ASSERT_EQ(presets.size(), before + 1);
    EXPECT_EQ(presets.last().name, QStringLiteral("Mine"));
    EXPECT_TRUE(presets.last().id.startsWith(QStringLiteral("custom_")));
    EXPECT_FALSE(presets.last().isBuiltIn);
    EXPECT_EQ(presets.last().style.semantic, SemanticColor::warning);
    EXPECT_EQ(e.snackText(), QStringLiteral("Preset saved"));
    EXPECT_TRUE(e.isOpen()) << "nothing is saved and the editor stays";
}

TEST_F(TagStyleEditorTest, AliasesAndDescriptionAreTrimmedAndBlankMeansNone) {
    struct Case {
        const char* aliases;
        const char* description;
        const char* stored;  // [aliases, description]; an empty list is left out
    };
    const Case cases[] = {
        {"AI\n\n  ML  ", "  about  ", R"([["AI","ML"],"about"])"},
        {"  \n \n", "   ", R"([null,null])"},
        {"b\na\nb", "", R"([["b","a","b"],null])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aliases);
        Editor e(QStringLiteral("plain"), store);
        EXPECT_EQ(e.aliasesText(), store.getTag(QStringLiteral("plain"))->aliases.join(QLatin1Char('\n')));
        e.setAliasesText(QString::fromUtf8(c.aliases));
        e.setDescriptionText(QString::fromUtf8(c.description));
        save(e);
        EXPECT_EQ(jq(QStringLiteral(".tags.plain | [.aliases, .description]"), "tag_graph_v2.json"), std::string(c.stored));
    }
    EXPECT_EQ(jq(QStringLiteral(".tags.plain | has(\"description\")"), "tag_graph_v2.json"), std::string("false"));
}

TEST_F(TagStyleEditorTest, AnIdWithoutATagGetsItsStyleAndNothingElse) {
    Editor e(QStringLiteral("ghost"), store);
    EXPECT_EQ(e.tagName(), QStringLiteral("ghost"));
    EXPECT_EQ(e.aliasesText(), QString());
    e.setAliasesText(QStringLiteral("x"));
    e.pickSwatch(QStringLiteral("info"));
    save(e);
    EXPECT_EQ(jq(QStringLiteral(".ghost.semantic")), std::string(R"("info")"));
    EXPECT_EQ(jq(QStringLiteral(".tags | has(\"ghost\")"), "tag_graph_v2.json"), std::string("false"));
}

TEST_F(TagStyleEditorTest, CancelAndDismissSaveNothing) {
    const std::string before = jq(QStringLiteral("."));
    {
        Editor e(QStringLiteral("plain"), store);
        e.setVariant(QStringLiteral("ghost"));
        e.cancel();
        EXPECT_EQ(e.result(), std::optional<bool>(false));
    }
    {
        Editor e(QStringLiteral("plain"), store);
        e.setVariant(QStringLiteral("ghost"));
        e.outsideTapped();
        EXPECT_FALSE(e.isOpen());
        EXPECT_EQ(e.result(), std::nullopt);
    }
    EXPECT_EQ(jq(QStringLiteral(".")), before);
}

TEST_F(TagStyleEditorTest, SectionMarksFollowTheState) {
    runSync(store.setStyle(QStringLiteral("plain"),
                           TagStyle::fromJson(parseJson(R"({"semantic":"travel","variant":"gradient","icon":{"type":"emoji","value":"⭐"},)"
                                                        R"("gradient":{"colors":["#10B981","#059669"],"angle":10,"type":"radial"}})"))));
    Editor e(QStringLiteral("plain"), store);
    EXPECT_EQ(e.customEmojiText(), QString()) << "a built-in emoji is not put into the field";
    QStringList selected;
    for (const QVariant& t : e.emojiTiles()) {
        if (t.toMap().value("selected").toBool()) selected << t.toMap().value("emoji").toString();
    }
    EXPECT_EQ(selected, QStringList{QStringLiteral("⭐")});
    // The gradient tile matches by colours alone.
    QList<bool> tiles;
    for (const QVariant& t : e.gradientTiles()) tiles << t.toMap().value("selected").toBool();
    EXPECT_EQ(tiles, (QList<bool>{false, false, true, false, false}));
    // Travel is not among the eight swatches: only the current-colour circle shows it.
    for (const QVariant& s : e.swatches()) EXPECT_FALSE(s.toMap().value("selected").toBool());
    EXPECT_TRUE(e.currentColorCircle().value("visible").toBool());
    e.pickSwatch(QStringLiteral("primary"));
    EXPECT_FALSE(e.currentColorCircle().value("visible").toBool());

    // Slider rows: opacity reads as a percentage; reset shows off the default.
    e.moveSlider(QStringLiteral("opacity"), 0.2);
    const QVariantMap opacity = e.effectRows().at(3).toMap();
    EXPECT_EQ(opacity.value("text").toString(), QStringLiteral("20%"));
    EXPECT_TRUE(opacity.value("showReset").toBool());
    e.resetSlider(QStringLiteral("opacity"));
    EXPECT_EQ(e.effectRows().at(3).toMap().value("text").toString(), QStringLiteral("100%"));
    EXPECT_FALSE(e.effectRows().at(3).toMap().value("showReset").toBool());
    e.moveSlider(QStringLiteral("borderRadius"), 6);
    EXPECT_FALSE(e.effectRows().at(2).toMap().value("showReset").toBool()) << "6 is its default, yet stored";
    EXPECT_EQ(e.fields().borderRadius, std::optional<double>(6));
    e.moveSlider(QStringLiteral("completedOpacity"), 0.7);
    EXPECT_EQ(e.dynamicSliders().at(1).toMap().value("text").toString(), QStringLiteral("70%"));
}

TEST_F(TagStyleEditorTest, ChineseTexts) {
    setInterfaceChinese(true);
    Editor e(QStringLiteral("plain"), store);
    EXPECT_EQ(e.variants().at(0).toMap().value("label").toString(), QStringLiteral("填充"));
    EXPECT_EQ(e.effectRows().at(4).toMap().value("label").toString(), QStringLiteral("边框宽度"));
    EXPECT_EQ(e.choiceRows().at(2).toMap().value("labels").toStringList(), (QStringList{"紧凑", "标准", "宽松"}));
    e.suggestAi();
    EXPECT_EQ(e.snackText(), QStringLiteral("已应用 AI 建议样式"));
    setInterfaceChinese(false);
}

// ---- The pickers -------------------------------------------------------------------

TEST(TagStylePickersTest, ColourTextsAndTheCustomColourDialog) {
    namespace tss = tag_style_sections;
    const struct {
        const char* text;
        bool valid;
    } texts[] = {{"#A1b2C3", true}, {"A1B2C3", false}, {"#ABC", false}, {"#A1B2C", false}, {"#A1B2C3D", false},
                 {"#G1B2C3", false}, {"#+1B2C3", false}, {"# 1B2C3", false}, {"", false}};
    for (const auto& t : texts) EXPECT_EQ(tss::isValidHex(QString::fromUtf8(t.text)), t.valid) << t.text;
    EXPECT_EQ(tss::parseHexColor(QStringLiteral("12#3456")), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(tss::parseHexColor(QStringLiteral("#nope")), tag_color::grey());
    EXPECT_EQ(tss::parseOverrideColor(QStringLiteral("#ff")), QColor::fromRgba(0x000000FF)) << "two digits: transparent";
    EXPECT_EQ(tss::parseOverrideColor(QStringLiteral("80112233")), QColor::fromRgba(0x80112233));
    EXPECT_FALSE(tss::parseOverrideColor(QStringLiteral("#zz")));

    CustomColorDialogState d(std::nullopt, SemanticColor::travel);
    auto marked = [](const QVariantList& circles) {
        QStringList out;
        for (const QVariant& c : circles) {
            if (c.toMap().value("marked").toBool()) out << c.toMap().value("name").toString();
        }
        return out;
    };
    EXPECT_EQ(d.semanticCircles().size(), 15);
    EXPECT_EQ(marked(d.semanticCircles()), QStringList{"travel"});
    d.setHexText(QStringLiteral("#3b82f6"));
    EXPECT_TRUE(marked(d.semanticCircles()).isEmpty()) << "typing removes the semantic mark";
    EXPECT_EQ(marked(d.presetCircles()), QStringList{"#3B82F6"}) << "presets match ignoring case";
    d.setHexText(QStringLiteral("#3b82f"));
    EXPECT_TRUE(d.showError());
    EXPECT_EQ(d.previewColor(), tag_color::grey());
    EXPECT_FALSE(d.confirm());
    EXPECT_TRUE(d.isOpen());
    d.pickPreset(QStringLiteral("#EC4899"));
    EXPECT_TRUE(d.isOpen()) << "a preset only fills the field";
    d.setHexText(QStringLiteral("#ec4899"));
    EXPECT_TRUE(d.confirm());
    ASSERT_TRUE(d.result());
    EXPECT_EQ(d.result()->hex, QStringLiteral("#ec4899"));

    CustomColorDialogState s(QStringLiteral("#111111"), std::nullopt);
    s.pickSemantic(QStringLiteral("danger"));
    ASSERT_TRUE(s.result());
    EXPECT_EQ(s.result()->semantic, SemanticColor::danger);
    CustomColorDialogState c(QStringLiteral("#111111"), std::nullopt);
    c.outsideTapped();
    EXPECT_FALSE(c.result());
}

TEST(TagStylePickersTest, TheIconSelectorFiltersByCategoryAndSearch) {
    IconSelectorDialogState d(TagIcon::material(QStringLiteral("star")));
    const QList<IconSelectorDialogState::Item> all = d.filteredIcons();
    ASSERT_EQ(all.size(), 153);
    QSet<QString> names;
    QSet<QString> glyphs;
    for (int i = 0; i < 121; ++i) {
        names << all.at(i).label;
        glyphs << all.at(i).glyph;
        EXPECT_FALSE(all.at(i).glyph.isEmpty()) << "no glyph for " << all.at(i).label.toStdString();
    }
    EXPECT_EQ(names.size(), 121);
    EXPECT_EQ(glyphs.size(), 121) << "no two offered names share a glyph";
    EXPECT_EQ(all.at(121).emoji, QStringLiteral("🏷️"));
    EXPECT_EQ(all.at(121).emoji.size(), 3) << "the label emoji keeps its variation selector";

    const struct {
        const char* category;
        const char* query;
        QStringList labels;
    } filters[] = {
        {"all", "STAR", {"star"}},
        {"all", "oo", {"bookmark", "book", "school", "notebook", "food", "moon", "tools"}},
        {"emoji", "s", {}},
        {"nature", "", {"sun", "moon", "flower", "tree", "leaf", "fire", "bolt"}},
    };
    for (const auto& f : filters) {
        SCOPED_TRACE(f.query);
        d.selectCategory(QString::fromLatin1(f.category));
        d.setSearchText(QString::fromLatin1(f.query));
        QStringList labels;
        for (const auto& i : d.filteredIcons()) labels << i.label;
        EXPECT_EQ(labels, f.labels);
    }
    d.selectCategory(QStringLiteral("emoji"));
    d.setSearchText(QString());
    EXPECT_EQ(d.filteredIcons().size(), 32);
    EXPECT_EQ(d.categories().size(), 15);
    EXPECT_EQ(d.categories().at(12).toMap().value("label").toString(), QStringLiteral("nature"));

    d.pick(16);  // the aeroplane
    ASSERT_TRUE(d.result());
    EXPECT_EQ(*d.result(), TagIcon::emoji(QStringLiteral("✈️")));
    IconSelectorDialogState cleared(TagIcon::material(QStringLiteral("star")));
    cleared.clearIcon();
    EXPECT_EQ(cleared.result(), std::optional<TagIcon>(TagIcon{}));
}

TEST_F(TagStyleEditorTest, TheSelectorsAnswerReachesTheIconAndTheEmojiField) {
    Editor e(QStringLiteral("plain"), store);
    e.editCustomEmoji(QStringLiteral("🦄"));
    e.pickMaterialIcon(QStringLiteral("heart"));
    EXPECT_EQ(e.customEmojiText(), QStringLiteral("🦄")) << "a quick icon keeps the field";
    e.pickEmoji(QStringLiteral("🔥"));
    EXPECT_EQ(e.customEmojiText(), QString()) << "a built-in emoji empties it";
    e.takeSelectedIcon(TagIcon::emoji(QStringLiteral("🦊")));
    EXPECT_EQ(e.customEmojiText(), QStringLiteral("🦊"));
    e.takeSelectedIcon(TagIcon{});
    EXPECT_EQ(e.customEmojiText(), QString());
    EXPECT_FALSE(e.iconSet());
}

}  // namespace tag_style_editor_test
