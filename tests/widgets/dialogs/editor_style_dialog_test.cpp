#include "widgets/dialogs/editor_style_dialog.h"

#include "config/qv_config.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

namespace {

class EditorStyle : public ::testing::Test {
protected:
    void SetUp() override { setInterfaceChinese(false); }

    EditorStyleDialogInputs inputs(StyleScope scope) {
        EditorStyleDialogInputs in;
        in.settings = settings;
        in.initialScope = scope;
        in.noteKind = kind;
        in.noteOverride = noteOverride;
        in.kindOverride = kindOverride;
        in.onStylePicked = [this](const EditorStylePick& p) { picks << p; };
        in.onNoteOverrideChanged = [this](const NoteStyleOverride& o) { notes << o; };
        in.onKindOverrideChanged = [this](const std::optional<NoteStyleOverride>& o) { kinds << o; };
        return in;
    }

    AppSettings settings = [] {
        AppSettings s;
        s.editorFontFamily = "Georgia";
        s.editorFontSize = 16;
        s.editorLineHeight = 1.6;
        s.editorPaperColorHex = "#FFFFFF";
        s.editorFontColorHex = "#333333";
        s.editorPaperStyle = "blank";
        s.editorLineColorHex = "#CCCCCC";
        s.editorLineStyle = "solid";
        return s;
    }();
    NoteKind kind = NoteKind::note;
    std::optional<NoteStyleOverride> noteOverride;
    std::optional<NoteStyleOverride> kindOverride;
    QList<EditorStylePick> picks;
    QList<NoteStyleOverride> notes;
    QList<std::optional<NoteStyleOverride>> kinds;
};

TEST_F(EditorStyle, ApplyInTheNoteScopeStoresTheFamilyShownAndWhatChanged) {
    {
        EditorStyleDialogState d(inputs(StyleScope::note));
        d.setPaperColor("#F4ECD8");
        EXPECT_TRUE(picks.isEmpty());
        d.apply();
        ASSERT_EQ(notes.size(), 1);
        NoteStyleOverride expected;
        expected.fontFamily = "Georgia";
        expected.paperColorHex = "#F4ECD8";
        EXPECT_EQ(notes.last(), expected);
        EXPECT_FALSE(d.isOpen());
    }
    settings.editorFontFamily = std::nullopt;
    noteOverride = NoteStyleOverride{};
    noteOverride->pageSizeMode = "fixed";
    {
        EditorStyleDialogState d(inputs(StyleScope::note));
        d.apply();
        EXPECT_EQ(notes.last().pageSizeMode, QString("fixed"));  // the rest of the override stays
        EXPECT_FALSE(notes.last().fontFamily.has_value());
    }
    {
        EditorStyleDialogState d(inputs(StyleScope::note));
        d.setFontSize(20);
        d.clearNoteStyle();
        d.apply();
        EXPECT_TRUE(notes.last().isEmpty());
    }
}

TEST_F(EditorStyle, RestoreDefaultsForATaskStoresItsSuggestedStyle) {
    kind = NoteKind::task;
    settings.editorFontFamily = std::nullopt;
    kindOverride = NoteStyleOverride{};
    kindOverride->fontSize = 30;
    EditorStyleDialogState d(inputs(StyleScope::kind));
    d.clearKindStyle();
    d.restoreDefaults();
    d.setLineHeight(2.0);
    d.apply();
    ASSERT_EQ(kinds.size(), 1);
    ASSERT_TRUE(kinds.last().has_value());
    const NoteStyleOverride& k = *kinds.last();
    EXPECT_EQ(k.fontColorHex, QString("#3D2800"));
    EXPECT_EQ(k.paperColorHex, QString("#FFF8F0"));
    EXPECT_EQ(k.paperStyle, QString("line"));
    EXPECT_EQ(k.lineHeight, 2.0);
    EXPECT_FALSE(k.fontSize.has_value());

    EditorStyleDialogState cleared(inputs(StyleScope::kind));
    cleared.clearKindStyle();
    cleared.apply();
    EXPECT_FALSE(kinds.last().has_value());
}

// Mend: the global font colour waited for a later pick and was lost when
// the card closed first.
TEST_F(EditorStyle, EveryGlobalEditIsPickedTheFontColourToo) {
    EditorStyleDialogState d(inputs(StyleScope::global));
    d.setFontSize(13.37);
    ASSERT_EQ(picks.size(), 1);
    EXPECT_DOUBLE_EQ(picks.last().fontSize, 13.37);
    d.setFontColor("#D2691E");
    ASSERT_EQ(picks.size(), 2);
    EXPECT_EQ(picks.last().fontColorHex, "#D2691E");
    d.close();
    EXPECT_TRUE(notes.isEmpty());
    // A scope change picks nothing and starts from the opening style.
    EditorStyleDialogState e(inputs(StyleScope::global));
    e.setFontSize(30);
    e.chooseScope("note");
    EXPECT_DOUBLE_EQ(e.fields().fontSize, 16);
    EXPECT_EQ(picks.size(), 3);
    e.apply();
    EXPECT_FALSE(notes.last().fontSize.has_value());
}

TEST_F(EditorStyle, PresetsPatternsAndTheCardsColours) {
    settings.editorFontSize = 90;
    EditorStyleDialogState d(inputs(StyleScope::kind));
    EXPECT_DOUBLE_EQ(d.fields().fontSize, 80);
    d.applyPreset(1);  // Writing
    EXPECT_EQ(d.fields().paperStyle, "line");
    EXPECT_EQ(d.fields().paperColorHex, "#FAF8F1");
    EXPECT_FALSE(d.fields().lined);
    EXPECT_TRUE(d.view()["presets"].toList()[1].toMap()["selected"].toBool());
    EXPECT_TRUE(d.view()["showLineSection"].toBool());
    d.choosePattern("cornell");
    EXPECT_TRUE(d.fields().lined);
    d.choosePattern("dotgrid");
    EXPECT_FALSE(d.fields().lined);
    EXPECT_EQ(d.fields().lineStyle, "solid");
    d.applyPreset(3);  // Nocturne
    EXPECT_TRUE(d.dark());
    EXPECT_EQ(d.accent(), QColor(0x82, 0xB1, 0xFF));
    EXPECT_EQ(d.ink(), QColor::fromRgbF(1, 1, 1, 0.9f));
    d.setPaperColor("#FFFFFF");
    d.setLineColor("#ffffff");
    QColor faint = d.ink();
    faint.setAlphaF(0.2f);
    EXPECT_EQ(d.thumbnailColor(), faint);
    d.setPaperColor("#eceff4");
    EXPECT_EQ(d.view()["paperColorName"].toString(), "Nord Snow");
}

}  // namespace
