#include "widgets/toolbox/tabs/page_tab.h"

#include "config/qv_config.h"
#include "support/json_text.h"
#include "utils/bilingual.h"
#include "widgets/toolbox/tabs/page_style_options.h"

#include <gtest/gtest.h>

namespace {

using page_tab::EditorThemePreset;

// What the tab handed on, in order.
struct Recorder {
    QList<NoteStyleOverride> notes;
    QList<std::optional<NoteStyleOverride>> kinds;
    QList<AppSettings> settings;
    QList<PageLayoutUpdate> layouts;
    QList<HeaderStyle> headers;
    QList<bool> dropCaps;
};

class PageTab : public ::testing::Test {
protected:
    void SetUp() override { setInterfaceChinese(false); }
    // The next test of the process may be a plain one that reads the language.
    void TearDown() override { setInterfaceChinese(false); }

    PageTabInputs inputs(bool noteScope = true, bool kindScope = true) {
        PageTabInputs in;
        in.settings = settings;
        in.globalSettings = settings;
        in.noteKind = NoteKind::meeting;
        in.noteOverride = note;
        in.kindOverride = kind;
        in.onHeaderStyleChanged = [this](HeaderStyle s) { rec.headers << s; };
        in.onDropCapChanged = [this](bool on) { rec.dropCaps << on; };
        in.onPageLayoutChanged = [this](const PageLayoutUpdate& u) { rec.layouts << u; };
        in.onSettingsChanged = [this](const AppSettings& s) { rec.settings << s; };
        if (noteScope) in.onNoteOverrideChanged = [this](const NoteStyleOverride& o) { rec.notes << o; };
        if (kindScope) {
            in.onKindOverrideChanged = [this](const std::optional<NoteStyleOverride>& o) { rec.kinds << o; };
        }
        return in;
    }

    AppSettings settings = [] {
        AppSettings s;
        s.editorFontFamily = std::nullopt;
        s.editorFontSize = 16;
        s.editorLineHeight = 1.6;
        s.editorPaperColorHex = "#FFFFFF";
        s.editorFontColorHex = "#333333";
        s.editorLineColorHex = "#CCCCCC";
        s.editorLineStyle = "solid";
        s.editorPaperStyle = "blank";
        s.editorLigatures = false;
        return s;
    }();
    std::optional<NoteStyleOverride> note;
    std::optional<NoteStyleOverride> kind;
    Recorder rec;
};

TEST_F(PageTab, EachScopeStartsFromTheLevelsItInheritsWithTheFontSizeKeptIn12To80) {
    struct Case {
        std::optional<double> noteSize, kindSize;
        double settingsSize;
        bool noteCallback;
        double shown;
        StyleScope scope;
    };
    const Case cases[] = {
        {20, 30, 16, true, 20, StyleScope::note},   {std::nullopt, 30, 16, true, 30, StyleScope::note},
        {std::nullopt, std::nullopt, 9, true, 12, StyleScope::note}, {90, std::nullopt, 16, true, 80, StyleScope::note},
        // Without a note callback the tab edits the global level and shows it.
        {20, 30, 16, false, 16, StyleScope::global},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        settings.editorFontSize = c.settingsSize;
        note = NoteStyleOverride{};
        note->fontSize = c.noteSize;
        kind = NoteStyleOverride{};
        kind->fontSize = c.kindSize;
        if (!c.noteSize) note.reset();
        if (!c.kindSize) kind.reset();
        PageTabState tab(inputs(c.noteCallback));
        EXPECT_EQ(tab.scope(), c.scope);
        EXPECT_DOUBLE_EQ(tab.style().fontSize, c.shown);
    }
}

TEST_F(PageTab, DefaultsWhenNoLevelSetsDecorationsAndTheKindScopeShowsOnlyItsOwnPacks) {
    kind = NoteStyleOverride{};
    kind->favoritePackIds = QStringList{"A", "B"};
    settings.globalFavoritePackIds = {"G"};
    PageTabState tab(inputs());
    EXPECT_TRUE(tab.style().showDecorations);
    EXPECT_EQ(tab.style().decorationDensity, "unlimited");
    EXPECT_TRUE(tab.style().favoritePackIds.isEmpty());
    // A pack chosen for the note alone differs from the kind's list and is recorded.
    tab.togglePack("A");
    ASSERT_EQ(rec.notes.size(), 1);
    EXPECT_EQ(rec.notes.last().favoritePackIds, QStringList{"A"});
    tab.selectScope("kind");
    EXPECT_EQ(tab.style().favoritePackIds, (QStringList{"A", "B"}));
    tab.selectScope("global");
    EXPECT_EQ(tab.style().favoritePackIds, QStringList{"G"});
}

TEST_F(PageTab, TheNoteRecordsWhatDiffersFromTheKindOverTheSettingsAndTheKindWhatDiffersFromTheSettings) {
    kind = NoteStyleOverride{};
    kind->fontFamily = "Georgia";
    kind->decorationDensity = "normal";
    PageTabState tab(inputs());
    // Same as the kind: nothing to record for the note.
    tab.setDecorationDensity("minimal");
    tab.setDecorationDensity("normal");
    EXPECT_FALSE(rec.notes.last().decorationDensity.has_value());
    // The system default in the note scope leaves the kind's family in force.
    tab.chooseFont(QVConfig::defaultFont());
    EXPECT_FALSE(rec.notes.last().fontFamily.has_value());
    tab.setFontSize(20);
    EXPECT_EQ(rec.notes.last().fontSize, 20.0);
    EXPECT_FALSE(rec.notes.last().paperColorHex.has_value());

    tab.selectScope("kind");
    EXPECT_EQ(tab.style().selectedFont, "Georgia");
    tab.setPaperColor("#FAF3E0");
    ASSERT_EQ(rec.kinds.size(), 1);
    const NoteStyleOverride k = *rec.kinds.last();
    EXPECT_EQ(k.fontFamily, QString("Georgia"));
    EXPECT_EQ(k.paperColorHex, QString("#FAF3E0"));
    EXPECT_EQ(k.decorationDensity, QString("normal"));
    EXPECT_FALSE(k.fontSize.has_value());
}

// Mend: a kind or global edit took the note's whole override away (its page
// layout, paper and fonts), even for an edit that stores nothing.
TEST_F(PageTab, AWiderEditTakesFromTheNoteOnlyTheFieldsItChanged) {
    note = NoteStyleOverride{};
    note->fontFamily = "Georgia";
    note->paperColorHex = "#F4ECD8";
    note->pageSizeMode = "fixed";
    note->pageMarginTopMm = 10;
    {
        PageTabState tab(inputs());
        tab.selectScope("kind");
        tab.setPaperColor("#CCE8CF");
        ASSERT_EQ(rec.notes.size(), 1);
        const NoteStyleOverride& kept = rec.notes.last();
        EXPECT_FALSE(kept.paperColorHex.has_value());
        EXPECT_EQ(kept.fontFamily, QString("Georgia"));
        EXPECT_EQ(kept.pageSizeMode, QString("fixed"));
        EXPECT_EQ(kept.pageMarginTopMm, 10.0);
        // A kind page edit shows and writes the kind's layout, not the note's.
        EXPECT_EQ(tab.pageLayout().sizeMode, "adaptive");
        tab.setOrientation("landscape");
        EXPECT_EQ(rec.kinds.last()->pageOrientation, QString("landscape"));
        EXPECT_FALSE(rec.kinds.last()->pageSizeMode.has_value());
        EXPECT_EQ(rec.notes.last().pageSizeMode, QString("fixed"));
    }
    rec = {};
    {
        PageTabState tab(inputs());
        tab.selectScope("global");
        // Density has no global setting: the note is not touched at all.
        tab.setDecorationDensity("minimal");
        EXPECT_TRUE(rec.notes.isEmpty());
        ASSERT_EQ(rec.settings.size(), 1);
        tab.chooseFont("Inter");
        ASSERT_EQ(rec.notes.size(), 1);
        EXPECT_FALSE(rec.notes.last().fontFamily.has_value());
        EXPECT_EQ(rec.notes.last().paperColorHex, QString("#F4ECD8"));
        EXPECT_EQ(rec.settings.last().editorFontFamily, QString("Inter"));
    }
}

TEST_F(PageTab, TheGlobalScopeWritesTheSettingsAndTheSystemDefaultClearsTheFamily) {
    settings.editorFontFamily = "Georgia";
    PageTabState tab(inputs());
    tab.selectScope("global");
    tab.setFirstLineIndent(true);
    EXPECT_TRUE(rec.settings.last().editorFirstLineIndent);
    tab.chooseFont(QVConfig::defaultFont());
    EXPECT_FALSE(rec.settings.last().editorFontFamily.has_value());
    // Each write builds on the last, before the pane hands the settings back.
    EXPECT_TRUE(rec.settings.last().editorFirstLineIndent);
    tab.togglePack("builtin.tape");
    EXPECT_EQ(rec.settings.last().globalFavoritePackIds, QStringList{"builtin.tape"});
}

TEST_F(PageTab, ClearingAFieldShowsTheInheritedValueAndALaterEditDoesNotBringItBack) {
    note = NoteStyleOverride{};
    note->fontSize = 22;
    kind = NoteStyleOverride{};
    kind->fontSize = 18;
    PageTabState tab(inputs());
    EXPECT_EQ(tab.indicatorFor("fontSize"), "note");
    EXPECT_EQ(tab.indicatorFor("paperColorHex"), "");
    tab.clearField("fontSize");
    ASSERT_EQ(rec.notes.size(), 1);
    EXPECT_TRUE(rec.notes.last().isEmpty());
    EXPECT_DOUBLE_EQ(tab.style().fontSize, 18);
    EXPECT_EQ(tab.indicatorFor("fontSize"), "");
    tab.setLineHeight(2.0);
    EXPECT_FALSE(rec.notes.last().fontSize.has_value());

    tab.selectScope("kind");
    EXPECT_EQ(tab.indicatorFor("fontSize"), "kind");
    tab.clearField("fontSize");
    ASSERT_EQ(rec.kinds.size(), 1);
    EXPECT_FALSE(rec.kinds.last().has_value());  // nothing left: the theme goes
    tab.clearField("notAField");
    tab.selectScope("global");
    tab.clearField("fontSize");
    EXPECT_EQ(rec.kinds.size(), 1);
}

TEST_F(PageTab, TheScopeFallsBackToGlobalWhenItsCallbackGoes) {
    kind = NoteStyleOverride{};
    kind->fontSize = 30;
    PageTabState tab(inputs());
    tab.selectScope("kind");
    EXPECT_DOUBLE_EQ(tab.style().fontSize, 30);
    tab.setInputs(inputs(true, false));
    EXPECT_EQ(tab.scope(), StyleScope::global);
    EXPECT_DOUBLE_EQ(tab.style().fontSize, 16);
    const QVariantList scopes = tab.view()["scopes"].toList();
    ASSERT_EQ(scopes.size(), 2);
    EXPECT_EQ(scopes[1].toMap()["id"], "note");
}

TEST_F(PageTab, TheKindTooltipNamesTheKindInFullWidthBrackets) {
    PageTabState tab(inputs());
    const QVariantList scopes = tab.view()["scopes"].toList();
    EXPECT_EQ(scopes[1].toMap()["tooltip"].toString(), QStringLiteral("Applies to all notes of this type（Meeting）"));
}

TEST_F(PageTab, SummaryCutsLongFontsNamesColoursAndFallsBackToCustom) {
    struct Case {
        QString font, paper, paperStyle;
        QString fontText, paperText;
    };
    const Case cases[] = {
        {"Noto Serif CJK SC", "#faf3e0", "line", "Noto Serif C.. · 16", "Lined · Soft Beige"},
        {"Segoe UI Variabl", "#123456", "dotgrid", "Segoe UI Var.. · 16", "Dot Grid · Custom"},
        {"Times New Roma", "#FFFFFF", "weird", "Times New Roma · 16", "weird · Pure White"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font.toStdString());
        settings.editorFontFamily = c.font;
        settings.editorPaperColorHex = c.paper;
        settings.editorPaperStyle = c.paperStyle;
        PageTabState tab(inputs());
        const QStringList s = tab.summary();
        EXPECT_EQ(s[0], "—");
        EXPECT_EQ(s[1], "Default");
        EXPECT_EQ(s[2], c.paperText);
        EXPECT_EQ(s[3], c.fontText);
    }
}

TEST_F(PageTab, PresetsMatchWithinHalfAPointAndAFifthOfATenthOfLineHeight) {
    const EditorThemePreset tessik = page_tab::builtInPresets().first();
    EditorThemePreset::Look look{"#2a3420", std::nullopt, false, "#CDD9B4", "solid", 16.5, 1.7, false, "#eff3e8", "blank", "left"};
    EXPECT_TRUE(tessik.matchesAll(look));
    for (const auto& [size, lh, match] : {std::tuple{16.9, 1.7, true}, {17.0, 1.7, false}, {16.5, 1.74, true},
                                          {16.5, 1.76, false}}) {
        look.fontSize = size;
        look.lineHeight = lh;
        EXPECT_EQ(tessik.matchesAll(look), match) << size << " " << lh;
    }
    look.fontSize = 17.5;
    EXPECT_TRUE(tessik.matchesPartial("#eff3e8", "blank"));
}

TEST_F(PageTab, WritingThenNocturneThenNocturneAgainRestoresTheStyleFromBeforeWriting) {
    PageTabState tab(inputs());
    tab.selectSegment(3);
    tab.applyPreset("writing");
    EXPECT_EQ(tab.segment(), 0);
    EXPECT_EQ(tab.style().paperStyle, "line");
    EXPECT_EQ(tab.style().selectedFont, "Georgia");
    EXPECT_EQ(tab.headerStyle(), HeaderStyle::classic);
    EXPECT_EQ(rec.headers.last(), HeaderStyle::classic);
    tab.applyPreset("dark");
    EXPECT_EQ(tab.style().paperColorHex, "#161311");
    EXPECT_TRUE(tab.dark());
    EXPECT_EQ(tab.ink(), QColor::fromRgbF(1, 1, 1, 0.9f));
    EXPECT_EQ(tab.summary()[0], "Nocturne");
    tab.applyPreset("dark");
    EXPECT_EQ(tab.style().paperColorHex, "#FFFFFF");
    EXPECT_EQ(tab.style().fontSize, 16);
    EXPECT_TRUE(tab.style().selectedFont == QVConfig::defaultFont());
    EXPECT_EQ(tab.headerStyle(), HeaderStyle::defaultStyle);
    EXPECT_FALSE(tab.presetSnapshot().has_value());
    EXPECT_TRUE(rec.notes.last().isEmpty());  // back to what the levels give

    // After a scope change the same tap applies again instead of reverting.
    tab.applyPreset("writing");
    tab.selectScope("kind");
    tab.selectScope("note");
    EXPECT_EQ(tab.style().paperStyle, "line");
    EXPECT_FALSE(tab.presetSnapshot().has_value());
    tab.applyPreset("writing");
    EXPECT_EQ(tab.style().paperStyle, "line");
    EXPECT_TRUE(tab.presetSnapshot().has_value());
}

TEST_F(PageTab, BuiltInFontsFollowTheInterfaceLanguage) {
    setInterfaceChinese(true);
    const QList<EditorThemePreset> zh = page_tab::builtInPresets();
    EXPECT_EQ(zh[2].fontFamily, QString("KaiTi"));
    EXPECT_FALSE(zh[3].fontFamily.has_value());
    EXPECT_EQ(zh[5].name, QStringLiteral("墨夜"));
    setInterfaceChinese(false);
    const QList<EditorThemePreset> en = page_tab::builtInPresets();
    EXPECT_EQ(en[2].fontFamily, QString("Georgia"));
    EXPECT_EQ(en[3].fontFamily, QString("Segoe UI"));
    EXPECT_EQ(en[4].fontFamily, QString("Cambria"));
}

TEST_F(PageTab, SteppersClampRoundAndADraggedSizeStaysFractional) {
    PageTabState tab(inputs());
    tab.setFontSize(13.37);
    EXPECT_DOUBLE_EQ(rec.notes.last().fontSize.value(), 13.37);
    EXPECT_EQ(tab.summary()[3], "System Default · 13");
    EXPECT_EQ(tab.view()["previewCaption"].toString(), QStringLiteral("System Default · 13.4pt · 1.6×"));
    tab.stepFontSize(-1);
    EXPECT_DOUBLE_EQ(tab.style().fontSize, 12);
    struct Step {
        double value, step, min, max;
        int dir;
        bool isInt;
        double expected;
    };
    for (const Step& s : {Step{16, 1, 10, 48, 1, true, 17}, Step{60, 1, 10, 48, -1, true, 48},
                          Step{1.63, 0.1, 0.8, 4.0, 1, false, 1.7}, Step{3.95, 0.1, 0.8, 4.0, 1, false, 4.0}}) {
        EXPECT_DOUBLE_EQ(page_tab::stepValue(s.value, s.step, s.min, s.max, s.dir, s.isInt), s.expected) << s.value;
    }
    tab.setFontSize(48);
    const int writes = rec.notes.size();
    tab.stepFontSize(1);
    EXPECT_EQ(rec.notes.size(), writes);
}

TEST_F(PageTab, FavouritePacksKeepTheOrderTheyWereChosenIn) {
    PageTabState tab(inputs());
    for (const char* id : {"A", "C", "B"}) tab.togglePack(id);
    EXPECT_EQ(tab.style().favoritePackIds, (QStringList{"A", "C", "B"}));
    tab.togglePack("C");
    EXPECT_EQ(tab.style().favoritePackIds, (QStringList{"A", "B"}));
    tab.togglePack("C");
    EXPECT_EQ(rec.notes.last().favoritePackIds, (QStringList{"A", "B", "C"}));
}

TEST_F(PageTab, PaperCardsSetTheRulingAndBlankPaperTakesNoLinedInput) {
    PageTabState tab(inputs());
    tab.choosePaperStyle("line");
    tab.setLineStyle("wavy");
    tab.choosePaperStyle("grid");
    EXPECT_FALSE(tab.style().lined);
    tab.choosePaperStyle("line");
    EXPECT_TRUE(tab.style().lined);
    EXPECT_EQ(tab.style().lineStyle, "solid");
    tab.choosePaperStyle("blank");
    const int writes = rec.notes.size();
    tab.setLined(true);
    EXPECT_EQ(rec.notes.size(), writes);
}

TEST_F(PageTab, MarginsStartLinkedWithinFiveHundredthsAndTheGlobalLayoutCarriesTheirMean) {
    for (const auto& [right, linked] : {std::pair{20.04, true}, {20.05, false}}) {
        settings.pageMarginTopMm = 20;
        settings.pageMarginRightMm = right;
        settings.pageMarginBottomMm = 20;
        settings.pageMarginLeftMm = 20;
        PageTabState tab(inputs());
        EXPECT_EQ(tab.marginsLinked(), linked) << right;
    }
    PageTabState tab(inputs());
    tab.selectScope("global");
    tab.setMargins(10, 20, 30, 40);
    ASSERT_EQ(rec.layouts.size(), 1);
    EXPECT_DOUBLE_EQ(rec.layouts.last().marginMm, 25);
    EXPECT_DOUBLE_EQ(rec.layouts.last().marginLeftMm, 40);
    tab.choosePaperPreset("Letter");
    EXPECT_DOUBLE_EQ(tab.pageLayout().widthMm, 215.9);
    tab.choosePaperPreset("Custom");
    EXPECT_DOUBLE_EQ(tab.pageLayout().heightMm, 279.4);
    tab.setOrientation("landscape");
    EXPECT_DOUBLE_EQ(rec.layouts.last().widthMm, 215.9);
    EXPECT_EQ(rec.layouts.last().orientation, "landscape");
}

TEST_F(PageTab, ATypedPageSizeIsAFiniteNumberAboveZeroKeptWithin10To2000) {
    PageTabState tab(inputs());
    for (const char* ignored : {"0", "-5", "abc", "inf", "nan", ""}) tab.submitWidth(ignored);
    EXPECT_TRUE(rec.notes.isEmpty());
    EXPECT_DOUBLE_EQ(tab.pageLayout().widthMm, 210);
    tab.submitWidth("180.5");
    EXPECT_EQ(rec.notes.last().pageWidthMm, 180.5);
    tab.submitHeight("1e9");
    EXPECT_EQ(rec.notes.last().pageHeightMm, 2000.0);
    tab.submitHeight("3");
    EXPECT_EQ(rec.notes.last().pageHeightMm, 10.0);
}

TEST_F(PageTab, HeaderChoicesGoToThePaneWhateverTheScope) {
    PageTabState tab(inputs());
    tab.selectScope("global");
    tab.chooseHeaderStyle("magazine");
    tab.setDropCap(true);
    EXPECT_EQ(rec.headers, QList<HeaderStyle>{HeaderStyle::magazine});
    EXPECT_EQ(rec.dropCaps, QList<bool>{true});
    EXPECT_TRUE(rec.notes.isEmpty());
    tab.selectScope("note");
    tab.chooseHeaderDensity("expanded");
    EXPECT_EQ(rec.settings.last().headerDensity, "expanded");
}

TEST_F(PageTab, ControlDigitsSwitchSegmentsAndPassOnOtherwise) {
    const auto ctrl = Qt::ControlModifier;
    EXPECT_EQ(page_tab::segmentForShortcut(Qt::Key_3, ctrl, false, 0), 2);
    EXPECT_EQ(page_tab::segmentForShortcut(Qt::Key_3, ctrl, false, 2), std::nullopt);
    EXPECT_EQ(page_tab::segmentForShortcut(Qt::Key_3, ctrl | Qt::KeypadModifier, false, 0), std::nullopt);
    EXPECT_EQ(page_tab::segmentForShortcut(Qt::Key_3, ctrl, true, 0), std::nullopt);
    EXPECT_EQ(page_tab::segmentForShortcut(Qt::Key_3, Qt::NoModifier, false, 0), std::nullopt);
    EXPECT_EQ(page_tab::segmentForShortcut(Qt::Key_6, ctrl, false, 0), std::nullopt);
}

TEST_F(PageTab, FontSearchListsOnlyTheGroupsItMatches) {
    PageTabState tab(inputs());
    auto labels = [&] {
        QStringList out;
        for (const QVariant& r : tab.fontRows()) out << r.toMap()["label"].toString();
        return out;
    };
    tab.setFontSearch("mono");
    EXPECT_EQ(labels(), (QStringList{"Monospace", "JetBrains Mono", "SF Mono", "Ubuntu Mono", "DejaVu Sans Mono"}));
    tab.setFontSearch("helvetica");
    EXPECT_TRUE(labels().isEmpty());
    tab.setFontSearch("noto");
    EXPECT_FALSE(labels().contains("Noto Serif"));
    EXPECT_TRUE(labels().contains("Noto Sans"));
    setInterfaceChinese(true);
    tab.setFontSearch(QStringLiteral("系统"));
    EXPECT_EQ(labels(), (QStringList{QStringLiteral("系统默认"), QString()}));
    tab.setFontPickerOpen(true);
    tab.chooseFont("Inter");
    EXPECT_FALSE(tab.view()["fontPickerOpen"].toBool());
    EXPECT_EQ(tab.view()["fontSearch"].toString(), "");
}

// Mend: one unreadable stored preset emptied the list and the next save
// overwrote all of them; a tab also saved over presets another pane added.
TEST_F(PageTab, PresetsAreReadOneByOneAndEverySaveBuildsOnTheStoredList) {
    settings.editorCustomPresets = R"([{"id":"1","name":"Mine","fontSize":15,"lined":false},{"id":"2","lined":"yes"}])";
    PageTabState tab(inputs());
    ASSERT_EQ(tab.customPresets().size(), 1);
    EXPECT_DOUBLE_EQ(tab.customPresets()[0].fontSize, 15.0);
    EXPECT_EQ(tab.customPresets()[0].headerDensityId, "comfortable");
    EXPECT_EQ(tab.customPresets()[0].textAlign, "left");

    // Another pane saved a preset since this tab opened.
    PageTabInputs later = inputs();
    later.globalSettings.editorCustomPresets =
        R"([{"id":"1","name":"Mine"},{"id":"2","lined":"yes"},{"id":"3","name":"Theirs"}])";
    tab.setInputs(later);
    EXPECT_FALSE(tab.saveCustomPreset("   "));
    EXPECT_TRUE(tab.saveCustomPreset("  Night  "));
    const Json stored = parseJson(rec.settings.last().editorCustomPresets.toStdString());
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[1]["lined"], "yes");
    EXPECT_EQ(stored[2]["name"], "Theirs");
    EXPECT_EQ(stored[3]["name"], "Night");
    EXPECT_EQ(stored[3].size(), 16u);
    EXPECT_EQ(tab.customPresets().size(), 3);
    tab.deleteCustomPreset("1");
    const Json after = parseJson(rec.settings.last().editorCustomPresets.toStdString());
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0]["id"], "2");
}

TEST_F(PageTab, PresetJsonRoundTripsAndAWrongTypeRefusesTheElement) {
    EditorThemePreset p = page_tab::builtInPresets()[2];
    p.isBuiltIn = false;
    const std::optional<EditorThemePreset> back = EditorThemePreset::fromJson(p.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toJson(), p.toJson());
    EXPECT_EQ(p.toJson().begin().key(), "id");
    Json bad = p.toJson();
    bad["fontSize"] = "16";
    EXPECT_FALSE(EditorThemePreset::fromJson(bad));
    EXPECT_TRUE(page_tab::readStoredPresets("not json").presets.isEmpty());
}

TEST(PageStyleOptions, PickersStandBesideTheDrawerFrom720AndTheGroupedListIsClamped) {
    EXPECT_EQ(page_tab::pickerRightInset(719), std::nullopt);
    EXPECT_EQ(page_tab::pickerRightInset(720), 392.0);
    EXPECT_DOUBLE_EQ(page_tab::groupedPickerListHeight(300), 200);
    EXPECT_DOUBLE_EQ(page_tab::groupedPickerListHeight(1000), 420);
    EXPECT_EQ(page_style::editorFontFamilies().size(), 61);
    EXPECT_EQ(page_style::paperColorOptions().size(), 55);
    EXPECT_EQ(page_style::fontColorOptions().size(), 31);
    EXPECT_EQ(page_style::lineColorOptions().size(), 36);
    EXPECT_EQ(page_style::findColorName("#eceff4"), "Nord Snow");
    EXPECT_EQ(page_style::findColorName("#EFF3E8"), "Custom");
}

}  // namespace
