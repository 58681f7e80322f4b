#include "models/tag_clock.h"
#include "widgets/tags/tag_chip_model.h"
#include "utils/json_variant.h"
#include "widgets/tags/tag_color_utils.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

namespace {

constexpr qint64 kMinute = 60'000;
constexpr qint64 kHour = 60 * kMinute;

TagStyle style(const char* json) { return TagStyle::fromJson(parseJson(json)); }

QRgb rgba(const QColor& c) { return c.rgba(); }

}  // namespace

TEST(TagChipColours, ParseHexAndProColours) {
    EXPECT_EQ(rgba(TagColorUtils::parseHex(std::nullopt)), 0xFF9E9E9Eu);
    EXPECT_EQ(rgba(TagColorUtils::parseHex(QString("#2563eb"))), 0xFF2563EBu);
    EXPECT_EQ(rgba(TagColorUtils::parseHex(QString("abc"))), 0x00000ABCu) << "three digits are transparent";
    EXPECT_EQ(rgba(TagColorUtils::parseHex(QString("#nothex"))), 0xFF9E9E9Eu);

    const QColor dark = QColor::fromRgba(0xFF2563EB);
    const auto light = TagColorUtils::getProColors(dark, false);
    EXPECT_EQ(light.text, dark) << "a colour of lightness up to 0.6 is its own text colour";
    EXPECT_NEAR(light.bg.alphaF(), 0.08, 0.01);
    const auto pale = TagColorUtils::getProColors(QColor::fromRgba(0xFFFCD34D), false);
    EXPECT_NEAR(pale.text.lightnessF(), 0.35, 0.01);
    const auto night = TagColorUtils::getProColors(dark, true);
    EXPECT_NEAR(night.text.lightnessF(), 0.85, 0.01);
    EXPECT_NEAR(night.text.hslSaturationF(), 0.7 * dark.hslSaturationF(), 0.01);
    EXPECT_NEAR(night.bg.alphaF(), 0.10, 0.01);
}

TEST(TagChipModel, WithoutStyleUsesColourAndFilledFlag) {
    TagChipModel m;
    m.setColorHex("#2563EB");
    m.setFilled(true);
    EXPECT_EQ(m.variant(), "filled");
    EXPECT_EQ(rgba(m.background()), 0xFF2563EBu);
    EXPECT_EQ(rgba(m.foreground()), 0xFFFFFFFFu);
    m.setColorHex("#FBBF24");
    EXPECT_EQ(rgba(m.foreground()), 0xFF000000u) << "dark text on a light fill";
    m.setColorHex("zz");
    EXPECT_EQ(rgba(m.background()), 0xFF9E9E9Eu);
    m.setFilled(false);
    EXPECT_EQ(m.variant(), "soft");
}

TEST(TagChipModel, SelectedSelectableSoftChipAndTheTapRule) {
    TagChipModel m;
    m.setStyle(TagStyle::fromSemantic(SemanticColor::work));
    m.setSelectable(true);
    m.setSelected(true);
    const QColor primary = QColor::fromRgba(0xFF2563EB);
    EXPECT_EQ(m.foreground(), primary);
    EXPECT_NEAR(m.background().alphaF(), 0.25, 0.01);
    EXPECT_EQ(m.background().rgb(), primary.rgb());

    QList<bool> selections;
    int taps = 0;
    m.setOnSelected([&](bool v) { selections << v; });
    m.tap();
    EXPECT_EQ(selections, QList<bool>{false});
    m.setOnTap([&] { ++taps; });
    m.tap();
    EXPECT_EQ(taps, 1) << "a tap handler wins over selection";
    EXPECT_EQ(selections.size(), 1);

    TagChipModel plain;
    QSignalSpy toggled(&plain, &TagChipModel::selectionToggled);
    plain.setSelectionEnabled(true);
    plain.tap();
    EXPECT_EQ(toggled.count(), 0) << "a chip that is not selectable does not toggle";
}

TEST(TagChipModel, VariantColours) {
    struct Case {
        const char* style;
        bool selected;
        bool dark;
        QRgb background;
        QRgb foreground;
        QRgb border;
    };
    const Case cases[] = {
        {R"({"semantic":"danger","variant":"outlined"})", false, false, 0x00000000, 0xFFDC2626, 0xFFDC2626},
        {R"({"semantic":"danger","variant":"ghost"})", false, false, 0x00000000, 0xFFDC2626, 0x00000000},
        {R"({"semantic":"danger","variant":"filled"})", true, false, 0xFFDC2626, 0xFFFFFFFF, 0x00000000},
        {R"({"semantic":"danger","variant":"filled"})", true, true, 0xFFEADDFF, 0xFF21005D, 0x00000000},
        {R"({"semantic":"danger","variant":"filled","bg_hex":"#000000","text_hex":"#00FF00"})", false, false,
         0xFF000000, 0xFF00FF00, 0x00000000},
        {R"({"semantic":"danger","variant":"gradient","bg_hex":"#000000","text_hex":"#00FF00"})", false, false,
         0xFFDC2626, 0xFFFFFFFF, 0x00000000},
    };
    for (const Case& c : cases) {
        TagChipModel m;
        m.setStyle(style(c.style));
        m.setSelected(c.selected);
        m.setDark(c.dark);
        EXPECT_EQ(rgba(m.background()), c.background) << c.style;
        EXPECT_EQ(rgba(m.foreground()), c.foreground) << c.style;
        EXPECT_EQ(rgba(m.borderColor()), c.border) << c.style;
    }

    TagChipModel glass;
    glass.setStyle(style(R"({"semantic":"danger","variant":"glass","bg_hex":"#000000","text_hex":"#00FF00"})"));
    EXPECT_EQ(rgba(glass.foreground()), 0xFFDC2626u) << "glass ignores bg and text overrides";
    EXPECT_NEAR(glass.borderColor().alphaF(), 0.20, 0.01);

    TagChipModel gradient;
    gradient.setStyle(style(R"({"semantic":"danger","variant":"gradient"})"));
    ASSERT_EQ(gradient.gradientColors().size(), 2);
    const QColor to = gradient.gradientColors().at(1).value<QColor>();
    EXPECT_NEAR(to.lightnessF(), QColor::fromRgba(0xFFDC2626).lightnessF() - 0.2, 0.01);
    EXPECT_EQ(rgba(gradient.splashColor()), 0x3DFFFFFFu);
}

TEST(TagChipModel, LeadingCountIconsAndTypography) {
    TagChipModel m;
    m.setLabel("  padded  ");
    EXPECT_EQ(m.text(), "padded");
    EXPECT_EQ(m.leading(), "none");
    m.setCount(99);
    EXPECT_EQ(m.leading(), "count");
    EXPECT_EQ(m.countText(), "99");
    m.setCount(100);
    EXPECT_EQ(m.countText(), "99+");
    m.setStyle(TagStyle::fromSemantic(SemanticColor::work, TagIcon::material("code")));
    EXPECT_EQ(m.leading(), "material") << "an icon hides the count";
    EXPECT_EQ(m.iconGlyph(), TagIcon::material("code").iconData()->text());
    m.setStyle(TagStyle::fromSemantic(SemanticColor::work, TagIcon::material("no_such_icon")));
    EXPECT_EQ(m.leading(), "empty") << "an unknown icon leaves only the gap";
    m.setStyle(TagStyle::fromSemantic(SemanticColor::work, TagIcon::emoji("📝")));
    EXPECT_EQ(m.leading(), "emoji");

    struct Weight {
        qint64 in;
        int out;
    };
    for (const Weight w : {Weight{650, 600}, Weight{50, 100}, Weight{1200, 900}}) {
        TagStyle s;
        s.fontWeight = w.in;
        m.setStyle(s);
        EXPECT_EQ(m.labelWeight(), w.out) << w.in;
    }
    m.setStyle(std::nullopt);
    EXPECT_EQ(m.labelWeight(), 500);
    m.setDense(true);
    EXPECT_EQ(m.labelFontSize(), 11);
    TagStyle scaled;
    scaled.fontScale = 1.5;
    m.setStyle(scaled);
    EXPECT_EQ(m.labelFontSize(), 16.5);
}

TEST(TagChipModel, DeadlineRules) {
    tag_clock::ManualClock clock(1'700'000'000'000);
    const TagStyle urgent =
        style(R"({"semantic":"work","dynamic":{"time_based":{"urgent_color":"danger","pulse_when_urgent":true}}})");
    struct Case {
        const char* what;
        qint64 ahead;
        bool pulse;
        QRgb primary;
    };
    const Case cases[] = {
        {"23 h 59 min ahead", 23 * kHour + 59 * kMinute, true, 0xFFDC2626},
        {"24 h 59 min ahead counts as 24 hours", 24 * kHour + 59 * kMinute, true, 0xFFDC2626},
        {"25 h ahead", 25 * kHour, false, 0xFF2563EB},
        {"5 min past keeps its colour without an overdue colour", -5 * kMinute, true, 0xFF2563EB},
    };
    for (const Case& c : cases) {
        TagChipModel m;
        m.setStyle(urgent);
        m.setDeadline(QDateTime::fromMSecsSinceEpoch(clock.ms() + c.ahead));
        EXPECT_EQ(m.pulse(), c.pulse) << c.what;
        EXPECT_EQ(rgba(m.resolvedStyle().getPrimaryColor(Brightness::light)), c.primary) << c.what;
    }
    TagChipModel overdue;
    overdue.setStyle(style(R"({"color_hex":"#123456","dynamic":{"time_based":{"overdue_color":"warning"}}})"));
    overdue.setDeadline(QDateTime::fromMSecsSinceEpoch(clock.ms() - kHour));
    EXPECT_FALSE(overdue.resolvedStyle().colorHex);
    EXPECT_EQ(overdue.resolvedStyle().semantic, SemanticColor::warning);
    EXPECT_FALSE(overdue.pulse());
}

TEST(TagChipModel, CompletionOpacityAndStrikeThrough) {
    TagChipModel m;
    m.setStyle(
        style(R"({"opacity":0.8,"dynamic":{"state_based":{"completed_opacity":0.4,"completed_strikethrough":true}}})"));
    EXPECT_DOUBLE_EQ(m.chipOpacity(), 0.8);
    EXPECT_FALSE(m.strikeout());
    m.setIsCompleted(true);
    EXPECT_DOUBLE_EQ(m.chipOpacity(), 0.4);
    EXPECT_TRUE(m.strikeout());
    m.setStyle(style(R"({"opacity":0.8})"));
    EXPECT_DOUBLE_EQ(m.chipOpacity(), 0.8);
    m.setStyle(style(R"({"opacity":1.2})"));
    EXPECT_DOUBLE_EQ(m.chipOpacity(), 1.0);
    m.setStyle(style(R"({"opacity":-1})"));
    EXPECT_DOUBLE_EQ(m.chipOpacity(), 0.0);
}

TEST(TagChipModel, DepthDarkensAndShowsTheBar) {
    TagChipModel m;
    m.setStyle(style(
        R"({"color_hex":"#FF0000","dynamic":{"hierarchy_based":{"depth_darken_percent":10,"show_depth_indicator":true}}})"));
    EXPECT_FALSE(m.depthBar());
    m.setDepth(3);
    EXPECT_TRUE(m.depthBar());
    EXPECT_NEAR(tag_color::hexToColor(*m.resolvedStyle().colorHex)->lightnessF(), 0.2, 0.01);
    m.setDepth(6);
    EXPECT_NEAR(tag_color::hexToColor(*m.resolvedStyle().colorHex)->lightnessF(), 0.05, 0.01);

    m.setStyle(style(R"({"semantic":"danger","dynamic":{"hierarchy_based":{"depth_darken_percent":10}}})"));
    EXPECT_FALSE(m.resolvedStyle().semantic) << "the darkened colour replaces the palette colour";
    EXPECT_FALSE(m.depthBar());
}

TEST(TagChipModel, GlowAndRadius) {
    TagChipModel m;
    m.setStyle(style(R"({"semantic":"danger","glow_intensity":0.4,"shape":"capsule"})"));
    EXPECT_DOUBLE_EQ(m.glowIntensity(), 0.4);
    EXPECT_NEAR(m.glowColor().alphaF(), 0.2, 0.01);
    EXPECT_EQ(m.radius(), 999);
    m.setStyle(style(R"({"shape":"square","border_radius":3})"));
    EXPECT_EQ(m.radius(), 3);
    EXPECT_EQ(m.glowIntensity(), 0);
}

// A style reaches the chip as a map: from QML, whose numbers are reals, or
// from a stored style converted in C++, whose integers stay integers.
TEST(TagChipModel, AStyleMapReadsTheSameWhateverItsNumbersAre) {
    struct Case {
        const char* what;
        QVariant weight;
        QVariant glow;
        int wantWeight;
        double wantGlow;
    };
    const Case cases[] = {
        {"integers", QVariant(qlonglong(700)), QVariant(qlonglong(2)), 700, 2},
        {"whole reals", QVariant(700.0), QVariant(2.0), 700, 2},
        {"int", QVariant(int(300)), QVariant(0.5), 300, 0.5},
    };
    for (const Case& c : cases) {
        TagChipModel m;
        m.setStyleJson(QVariantMap{{"color_hex", "#2563EB"},
                                   {"variant", "filled"},
                                   {"font_weight", c.weight},
                                   {"glow_intensity", c.glow},
                                   {"gradient", QVariantMap{{"colors", QVariantList{"#FF0000", "#0000FF"}}}}});
        EXPECT_EQ(m.labelWeight(), c.wantWeight) << c.what;
        EXPECT_EQ(m.glowIntensity(), c.wantGlow) << c.what;
        EXPECT_EQ(rgba(m.background()), 0xFF2563EBu) << c.what;
    }
    // A weight that is no whole number is refused as the stored file's would be.
    TagChipModel m;
    m.setStyleJson(QVariantMap{{"color_hex", "#2563EB"}, {"variant", "filled"}, {"font_weight", 650.5}});
    EXPECT_EQ(m.labelWeight(), 500);
    EXPECT_NE(m.variant(), "filled");
}

// A view hands its chips the style itself: it must draw as its stored map does,
// and an empty value means no style.
TEST(TagChipModel, AStyleValueDrawsAsItsMap) {
    const TagStyle style = TagStyle::fromJson(Json{{"color_hex", "#B91C1C"}, {"variant", "outlined"}, {"font_weight", 700},
                                                   {"icon", {{"type", "emoji"}, {"value", "x"}}}});
    TagChipModel fromMap, fromValue;
    fromMap.setStyleJson(json::toVariant(style.toJson()).toMap());
    fromValue.setStyleJson(QVariant::fromValue(style));
    EXPECT_EQ(fromValue.variant(), "outlined");
    EXPECT_EQ(fromValue.variant(), fromMap.variant());
    EXPECT_EQ(rgba(fromValue.borderColor()), rgba(fromMap.borderColor()));
    EXPECT_EQ(rgba(fromValue.foreground()), rgba(fromMap.foreground()));
    EXPECT_EQ(fromValue.labelWeight(), 700);
    EXPECT_EQ(fromValue.leading(), "emoji");
    fromValue.setStyleJson(QVariant());
    EXPECT_FALSE(fromValue.style().has_value());
    EXPECT_EQ(fromValue.leading(), "none");
}
