// The seed colour picker: what typing and the swatches make the working
// value, how it is previewed, what the dialog answers, and the picker opened
// from the settings center's custom colour.
#include "dialog_view_fixture.h"

#include "widgets/dialogs/seed_color_picker/seed_color_picker.h"
#include "widgets/dialogs/settings_dialog/settings_dialog.h"

namespace seed_color_picker_test {

int markedCount(const SeedColorPickerState& s, QString* which = nullptr) {
    int n = 0;
    for (const QVariant& v : s.swatchItems()) {
        const QVariantMap m = v.toMap();
        if (m.value("marked").toBool()) {
            ++n;
            if (which) *which = m.value("hex").toString();
        }
    }
    return n;
}

TEST(SeedColors, SafeHexReadsSixOrEightDigitsAndGreysTheRest) {
    struct Case {
        const char* text;
        QRgb rgba;
    };
    const Case cases[] = {
        {"#1565C0", 0xFF1565C0}, {"1565c0", 0xFF1565C0}, {"#801565C0", 0x801565C0},
        {"#15#65C0", 0xFF1565C0},  // every "#" goes, wherever it stands
        {"#12345", 0xFF9E9E9E},  {"#GG65C0", 0xFF9E9E9E}, {"", 0xFF9E9E9E}, {"+15650", 0xFF9E9E9E},
    };
    for (const Case& c : cases) EXPECT_EQ(seed_colors::safeHex(c.text).rgba(), c.rgba) << c.text;
    EXPECT_EQ(seed_colors::swatches().size(), 16);
}

TEST(SeedColorPicker, TypingTakesOnlySixDigitHexAndApplyAnswersTheLastGoodValue) {
    SeedColorPickerState s(QStringLiteral("#5b7553"));
    EXPECT_EQ(s.working(), "#5B7553") << "the start is read in upper case";
    struct Step {
        const char* typed;
        const char* working;
    };
    const Step steps[] = {
        {"1565c0", "#1565C0"},       // lower case, no "#"
        {"  #e91e63 ", "#E91E63"},   // blanks trimmed
        {"12345", "#E91E63"},        // five digits leave it
        {"#80E91E63", "#E91E63"},    // so do eight
        {"#XYZ123", "#E91E63"},
    };
    for (const Step& st : steps) {
        s.editField(st.typed);
        EXPECT_EQ(s.working(), st.working) << st.typed;
    }
    s.apply();
    EXPECT_FALSE(s.isOpen());
    EXPECT_EQ(s.result(), QStringLiteral("#E91E63"));
    s.editField("000000");
    EXPECT_EQ(s.result(), QStringLiteral("#E91E63")) << "nothing after the answer";

    for (auto close : {&SeedColorPickerState::close, &SeedColorPickerState::outsideTapped,
                       &SeedColorPickerState::escapePressed}) {
        SeedColorPickerState other(QStringLiteral("#1565C0"));
        other.editField("2E7D32");
        (other.*close)();
        EXPECT_FALSE(other.isOpen());
        EXPECT_FALSE(other.result().has_value());
    }
}

TEST(SeedColorPicker, OnlyASwatchWhoseHexEqualsTheValueIsMarked) {
    SeedColorPickerState eight(QStringLiteral("#802E7D32"));
    EXPECT_EQ(eight.workingColor().rgba(), 0x802E7D32u) << "previewed with its alpha";
    EXPECT_EQ(markedCount(eight), 0);

    SeedColorPickerState s(QStringLiteral("#2e7d32"));
    QString marked;
    EXPECT_EQ(markedCount(s, &marked), 1);
    EXPECT_EQ(marked, "#2E7D32");
    int fieldSet = 0;
    QObject::connect(&s, &SeedColorPickerState::fieldTextChanged, [&] { ++fieldSet; });
    s.editField("ff9800");
    EXPECT_EQ(fieldSet, 0) << "typing leaves the field to the user";
    EXPECT_EQ(markedCount(s, &marked), 1);
    EXPECT_EQ(marked, "#FF9800");
    s.pickSwatch(QStringLiteral("#673AB7"));
    EXPECT_EQ(fieldSet, 1);
    EXPECT_EQ(s.fieldText(), "#673AB7");
    EXPECT_EQ(s.working(), "#673AB7");

    EXPECT_EQ(s.swatchItems()[9].toMap().value("name").toString(), "Provence");
    EXPECT_EQ(s.texts().value("title").toString(), "Color Palette");
    setInterfaceChinese(true);
    EXPECT_EQ(s.swatchItems()[9].toMap().value("name").toString(), "普罗旺斯");
    EXPECT_EQ(s.texts().value("title").toString(), "界面配色");
    EXPECT_EQ(s.texts().value("presets").toString(), "预设");
    EXPECT_EQ(s.texts().value("apply").toString(), "Apply");
    setInterfaceChinese(false);
}

class SeedColorPickerView : public DialogViewTest {};

TEST_F(SeedColorPickerView, TypedDigitsAndEnterAnswerTheTypedColour) {
    openWindow(1000, 700);
    auto task = showSeedColorPicker(page(), QStringLiteral("#5B7553"));
    shown();
    QQuickItem* input = find(QStringLiteral("hexFieldInput"));
    ASSERT_TRUE(input);
    EXPECT_EQ(input->property("text").toString(), "#5B7553");
    keep(grab(), QStringLiteral("seed_color_picker_en"));
    click(input);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("9c27b0"));
    EXPECT_EQ(top<SeedColorPickerState>()->working(), "#9C27B0");
    type(QStringLiteral("1"));
    key(Qt::Key_Return);
    EXPECT_EQ(runSync(std::move(task)), QStringLiteral("#9C27B0"));
}

TEST_F(SeedColorPickerView, TheSettingsCentersCustomColourOpensItAndASwatchRecoloursOnApply) {
    setInterfaceChinese(true);
    openWindow(1200, 800);
    QList<QColor> seeds;
    SettingsDialogInputs in;
    in.seedColor = QColor(0xFF5B7553);
    in.onPickSeed = [&](const QColor& c) { seeds << c; };
    in.onPickColorHex = [this](QString hex) { return showSeedColorPicker(page(), std::move(hex)); };
    in.initialSection = QStringLiteral("appearance");
    auto settings = showSettingsDialog(page(), std::move(in));
    shown();
    QQuickItem* custom = find(QStringLiteral("settingsCustomColor"));
    ASSERT_TRUE(shownItem(custom));
    click(custom);
    shown();
    ASSERT_TRUE(top<SeedColorPickerState>());
    EXPECT_EQ(top<SeedColorPickerState>()->working(), "#5B7553");
    click(find(QStringLiteral("pickerSwatch_7")));
    keep(grab(), QStringLiteral("seed_color_picker_zh"));
    EXPECT_TRUE(seeds.isEmpty()) << "nothing changes before Apply";
    click(find(QStringLiteral("pickerApply")));
    settle(50);
    ASSERT_EQ(seeds.size(), 1);
    EXPECT_EQ(seeds.last(), QColor(0xFF1565C0));
    // Closed without Apply: the seed stays.
    click(custom);
    shown();
    click(find(QStringLiteral("pickerSwatch_0")));
    click(find(QStringLiteral("pickerClose")));
    settle(50);
    EXPECT_EQ(seeds.size(), 1);
    key(Qt::Key_Escape);
    runSync(std::move(settings));
}

}  // namespace seed_color_picker_test
