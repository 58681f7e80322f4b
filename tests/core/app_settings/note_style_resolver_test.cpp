#include "core/app_settings/note_style_resolver.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

AppSettings baseSettings() {
    AppSettings s;
    s.editorFontFamily = QStringLiteral("Noto Sans");
    s.editorFontSize = 15;
    s.editorLineHeight = 1.5;
    s.editorFontColorHex = QStringLiteral("#111111");
    s.editorPaperColorHex = QStringLiteral("#FAFAFA");
    s.editorPaperStyle = QStringLiteral("blank");
    s.editorLined = true;
    s.editorLineColorHex = QStringLiteral("#CCCCCC");
    s.editorLineStyle = QStringLiteral("solid");
    s.editorLigatures = false;
    s.editorFirstLineIndent = true;
    s.editorTextAlign = QStringLiteral("justify");
    s.globalFavoritePackIds = {QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p1")};
    s.pageSizeMode = QStringLiteral("fixed");
    s.pagePaperPreset = QStringLiteral("Letter");
    s.pageOrientation = QStringLiteral("landscape");
    s.pageMarginTopMm = 11;
    s.pageMarginRightMm = 12;
    s.pageMarginBottomMm = 13;
    s.pageMarginLeftMm = 14;
    s.pageWidthMm = 200;
    s.pageHeightMm = 300;
    return s;
}

TEST(NoteStyleResolver, WithoutLevelsEveryFieldIsTheSettings) {
    const AppSettings s = baseSettings();
    const ResolvedEditorStyle r = resolveNoteStyle(s, std::nullopt, std::nullopt);
    EXPECT_EQ(r.fontFamily, s.editorFontFamily);
    EXPECT_EQ(r.fontSize, 15);
    EXPECT_EQ(r.lineHeight, 1.5);
    EXPECT_EQ(r.fontColorHex, "#111111");
    EXPECT_EQ(r.paperColorHex, "#FAFAFA");
    EXPECT_EQ(r.paperStyle, "blank");
    EXPECT_TRUE(r.lined);
    EXPECT_EQ(r.lineColorHex, "#CCCCCC");
    EXPECT_EQ(r.lineStyle, "solid");
    EXPECT_FALSE(r.ligature);
    EXPECT_TRUE(r.firstLineIndent);
    EXPECT_TRUE(r.showDecorations);
    EXPECT_EQ(r.decorationDensity, "unlimited");
    EXPECT_EQ(r.favoritePackIds, (QStringList{"p1", "p2"}));
    EXPECT_EQ(r.pageSizeMode, "fixed");
    EXPECT_EQ(r.pagePaperPreset, "Letter");
    EXPECT_EQ(r.pageOrientation, "landscape");
    EXPECT_EQ(r.pageMarginTopMm, 11);
    EXPECT_EQ(r.pageMarginRightMm, 12);
    EXPECT_EQ(r.pageMarginBottomMm, 13);
    EXPECT_EQ(r.pageMarginLeftMm, 14);
    EXPECT_EQ(r.pageWidthMm, 200);
    EXPECT_EQ(r.pageHeightMm, 300);
}

TEST(NoteStyleResolver, NoteOverKindOverSettingsFieldByField) {
    NoteStyleOverride kind;
    kind.lineHeight = 2.0;
    kind.paperColorHex = QStringLiteral("#223344");
    kind.decorationDensity = QStringLiteral("normal");
    kind.pageMarginTopMm = 30;
    NoteStyleOverride note;
    note.fontSize = 20;
    note.paperColorHex = QStringLiteral("#FFEEDD");
    note.showDecorations = false;
    const ResolvedEditorStyle r = resolveNoteStyle(baseSettings(), kind, note);
    EXPECT_EQ(r.fontSize, 20);          // note
    EXPECT_EQ(r.lineHeight, 2.0);       // kind, the note leaves it unset
    EXPECT_EQ(r.paperColorHex, "#FFEEDD");
    EXPECT_FALSE(r.showDecorations);
    EXPECT_EQ(r.decorationDensity, "normal");
    EXPECT_EQ(r.pageMarginTopMm, 30);
    EXPECT_EQ(r.pageMarginLeftMm, 14);  // settings

    // Without the kind's line height it comes from the settings.
    kind.lineHeight.reset();
    EXPECT_EQ(resolveNoteStyle(baseSettings(), kind, note).lineHeight, 1.5);
}

TEST(NoteStyleResolver, GridPatternsNeverDrawRuledLines) {
    struct Case {
        const char* kindStyle;
        const char* noteStyle;
        std::optional<bool> noteLined;
        bool lined;
    };
    const Case cases[] = {
        {nullptr, "grid", true, false},
        {"dotgrid", nullptr, true, false},
        {nullptr, "dots", true, true},
        {"grid", "blank", true, true},
        {nullptr, "Grid", std::nullopt, true},  // exact names only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kindStyle ? c.kindStyle : "-") + "/" + (c.noteStyle ? c.noteStyle : "-"));
        NoteStyleOverride kind;
        if (c.kindStyle) kind.paperStyle = QString::fromLatin1(c.kindStyle);
        NoteStyleOverride note;
        if (c.noteStyle) note.paperStyle = QString::fromLatin1(c.noteStyle);
        note.lined = c.noteLined;
        EXPECT_EQ(resolveNoteStyle(baseSettings(), kind, note).lined, c.lined);
    }
}

TEST(NoteStyleResolver, PacksAreTheUnionGlobalFirst) {
    AppSettings s = baseSettings();
    s.globalFavoritePackIds = {"p1", "p2"};
    NoteStyleOverride kind;
    kind.favoritePackIds = QStringList{"p2", "p3"};
    NoteStyleOverride note;
    note.favoritePackIds = QStringList{"p4", "p1"};
    EXPECT_EQ(resolveNoteStyle(s, kind, note).favoritePackIds, (QStringList{"p1", "p2", "p3", "p4"}));
    s.globalFavoritePackIds.clear();
    EXPECT_TRUE(resolveNoteStyle(s, std::nullopt, std::nullopt).favoritePackIds.isEmpty());
}

TEST(NoteStyleResolver, AlignmentStaysWithTheSettings) {
    NoteStyleOverride note;
    note.textAlign = QStringLiteral("left");
    const AppSettings s = baseSettings();
    EXPECT_EQ(resolveNoteStyle(s, std::nullopt, note), resolveNoteStyle(s, std::nullopt, std::nullopt));
    EXPECT_EQ(resolveNoteStyle(s, std::nullopt, note).toAppSettings(s).editorTextAlign, "justify");
}

TEST(NoteStyleResolver, ToAppSettingsFoldsTheStyleBack) {
    AppSettings s = baseSettings();
    s.pageMarginMm = 99;
    NoteStyleOverride note;
    note.pageMarginTopMm = 10;
    note.pageMarginRightMm = 20;
    note.pageMarginBottomMm = 30;
    note.pageMarginLeftMm = 40;
    note.fontColorHex = QStringLiteral("#010203");
    note.paperStyle = QStringLiteral("grid");
    note.decorationDensity = QStringLiteral("minimal");
    note.favoritePackIds = QStringList{"p9"};
    const AppSettings out = resolveNoteStyle(s, std::nullopt, note).toAppSettings(s);
    EXPECT_DOUBLE_EQ(out.pageMarginMm, 25.0);
    EXPECT_EQ(out.pageMarginTopMm, 10);
    EXPECT_EQ(out.pageMarginLeftMm, 40);
    EXPECT_EQ(out.editorFontColorHex, "#010203");
    EXPECT_EQ(out.editorPaperStyle, "grid");
    EXPECT_FALSE(out.editorLined);
    EXPECT_EQ(out.editorTextAlign, "justify");
    // Packs and decorations are not settings of the editor.
    EXPECT_EQ(out.globalFavoritePackIds, s.globalFavoritePackIds);
    EXPECT_EQ(s.pageMarginMm, 99);  // the input is untouched

    // Nothing else moves: a copy resolved without levels is the settings,
    // save for the mean margin.
    AppSettings same = resolveNoteStyle(s, std::nullopt, std::nullopt).toAppSettings(s);
    EXPECT_DOUBLE_EQ(same.pageMarginMm, 12.5);
    same.pageMarginMm = s.pageMarginMm;
    EXPECT_EQ(same, s);
}

TEST(NoteStyleResolver, KindThemeIsLookedUpByTheNotesKind) {
    AppSettings s = baseSettings();
    NoteStyleOverride journal;
    journal.paperColorHex = QStringLiteral("#FFF8E1");
    s.kindThemes.insert(NoteKind::journal, journal);
    EXPECT_EQ(resolveNoteStyleFor(s, NoteKind::journal, std::nullopt).paperColorHex, "#FFF8E1");
    EXPECT_EQ(resolveNoteStyleFor(s, NoteKind::task, std::nullopt).paperColorHex, "#FAFAFA");
}

}  // namespace
