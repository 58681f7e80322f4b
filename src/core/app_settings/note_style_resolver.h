#pragma once
// The one complete style of a note: its own override over its kind's theme
// over the application settings. The editor, print, export and thumbnails
// read this instead of the three levels.
#include "core/app_settings/app_settings.h"
#include "models/note_style_override.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

struct ResolvedEditorStyle {
    // None is the system default font, as in the settings.
    std::optional<QString> fontFamily;
    double fontSize = 16.5;
    double lineHeight = 1.7;
    QString fontColorHex;
    QString paperColorHex;
    QString paperStyle;
    bool lined = false;
    QString lineColorHex;
    QString lineStyle;
    bool ligature = true;
    bool firstLineIndent = false;
    bool showDecorations = true;
    QString decorationDensity;
    // Global favourites first, then the kind's, then the note's; each once.
    QStringList favoritePackIds;
    QString pageSizeMode;
    QString pagePaperPreset;
    QString pageOrientation;
    double pageMarginTopMm = 25.4;
    double pageMarginRightMm = 25.4;
    double pageMarginBottomMm = 25.4;
    double pageMarginLeftMm = 25.4;
    double pageWidthMm = 210.0;
    double pageHeightMm = 297.0;

    // A copy of `settings` with the 21 editor and page values of this style;
    // the uniform margin becomes the plain mean of the four sides. Alignment,
    // decorations and packs stay as the settings have them.
    AppSettings toAppSettings(const AppSettings& settings) const;

    bool operator==(const ResolvedEditorStyle&) const = default;
};

// Field by field: the note's value, else the kind theme's, else the settings'.
// A "grid" or "dotgrid" paper never draws ruled lines.
ResolvedEditorStyle resolveNoteStyle(const AppSettings& settings, const std::optional<NoteStyleOverride>& kindTheme,
                                     const std::optional<NoteStyleOverride>& noteOverride);

// The kind theme looked up for the note's kind, then resolved.
ResolvedEditorStyle resolveNoteStyleFor(const AppSettings& settings, NoteKind kind,
                                        const std::optional<NoteStyleOverride>& noteOverride);
