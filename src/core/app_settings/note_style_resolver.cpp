#include "core/app_settings/note_style_resolver.h"

#include <QtCore/QSet>

namespace tessik::detail_note_style_resolver {

template <typename T>
T pick(const std::optional<NoteStyleOverride>& note, const std::optional<NoteStyleOverride>& kind,
       std::optional<T> NoteStyleOverride::* field, const T& fallback) {
    if (note && (*note).*field) return *((*note).*field);
    if (kind && (*kind).*field) return *((*kind).*field);
    return fallback;
}

QStringList mergePackIds(const QStringList& global, const std::optional<NoteStyleOverride>& kind,
                         const std::optional<NoteStyleOverride>& note) {
    QStringList out;
    QSet<QString> seen;
    auto add = [&](const QStringList& ids) {
        for (const QString& id : ids) {
            if (seen.contains(id)) continue;
            seen.insert(id);
            out.append(id);
        }
    };
    add(global);
    if (kind && kind->favoritePackIds) add(*kind->favoritePackIds);
    if (note && note->favoritePackIds) add(*note->favoritePackIds);
    return out;
}

}  // namespace tessik::detail_note_style_resolver

ResolvedEditorStyle resolveNoteStyle(const AppSettings& s, const std::optional<NoteStyleOverride>& kind,
                                     const std::optional<NoteStyleOverride>& note) {
    using tessik::detail_note_style_resolver::pick;
    using O = NoteStyleOverride;
    ResolvedEditorStyle r;
    if (note && note->fontFamily) {
        r.fontFamily = note->fontFamily;
    } else if (kind && kind->fontFamily) {
        r.fontFamily = kind->fontFamily;
    } else {
        r.fontFamily = s.editorFontFamily;
    }
    r.fontSize = pick(note, kind, &O::fontSize, s.editorFontSize);
    r.lineHeight = pick(note, kind, &O::lineHeight, s.editorLineHeight);
    r.fontColorHex = pick(note, kind, &O::fontColorHex, s.editorFontColorHex);
    r.paperColorHex = pick(note, kind, &O::paperColorHex, s.editorPaperColorHex);
    r.paperStyle = pick(note, kind, &O::paperStyle, s.editorPaperStyle);
    r.lined = pick(note, kind, &O::lined, s.editorLined);
    // A grid or dot grid is its own pattern: ruled lines over it never show.
    if (r.paperStyle == QLatin1String("grid") || r.paperStyle == QLatin1String("dotgrid")) r.lined = false;
    r.lineColorHex = pick(note, kind, &O::lineColorHex, s.editorLineColorHex);
    r.lineStyle = pick(note, kind, &O::lineStyle, s.editorLineStyle);
    r.ligature = pick(note, kind, &O::ligature, s.editorLigatures);
    r.firstLineIndent = pick(note, kind, &O::firstLineIndent, s.editorFirstLineIndent);
    r.showDecorations = pick(note, kind, &O::showDecorations, true);
    r.decorationDensity = pick(note, kind, &O::decorationDensity, QStringLiteral("unlimited"));
    r.favoritePackIds = tessik::detail_note_style_resolver::mergePackIds(s.globalFavoritePackIds, kind, note);
    r.pageSizeMode = pick(note, kind, &O::pageSizeMode, s.pageSizeMode);
    r.pagePaperPreset = pick(note, kind, &O::pagePaperPreset, s.pagePaperPreset);
    r.pageOrientation = pick(note, kind, &O::pageOrientation, s.pageOrientation);
    r.pageMarginTopMm = pick(note, kind, &O::pageMarginTopMm, s.pageMarginTopMm);
    r.pageMarginRightMm = pick(note, kind, &O::pageMarginRightMm, s.pageMarginRightMm);
    r.pageMarginBottomMm = pick(note, kind, &O::pageMarginBottomMm, s.pageMarginBottomMm);
    r.pageMarginLeftMm = pick(note, kind, &O::pageMarginLeftMm, s.pageMarginLeftMm);
    r.pageWidthMm = pick(note, kind, &O::pageWidthMm, s.pageWidthMm);
    r.pageHeightMm = pick(note, kind, &O::pageHeightMm, s.pageHeightMm);
    return r;
}

ResolvedEditorStyle resolveNoteStyleFor(const AppSettings& settings, NoteKind kind,
                                        const std::optional<NoteStyleOverride>& noteOverride) {
    std::optional<NoteStyleOverride> theme;
    if (const NoteStyleOverride* found = settings.kindThemes.find(kind)) theme = *found;
    return resolveNoteStyle(settings, theme, noteOverride);
}

AppSettings ResolvedEditorStyle::toAppSettings(const AppSettings& settings) const {
    AppSettings out = settings;
    // The settings keep a family unless one is given (none cannot clear it).
    if (fontFamily) out.editorFontFamily = fontFamily;
    out.editorFontSize = fontSize;
    out.editorLineHeight = lineHeight;
    out.editorFontColorHex = fontColorHex;
    out.editorPaperColorHex = paperColorHex;
    out.editorPaperStyle = paperStyle;
    out.editorLined = lined;
    out.editorLineColorHex = lineColorHex;
    out.editorLineStyle = lineStyle;
    out.editorLigatures = ligature;
    out.editorFirstLineIndent = firstLineIndent;
    out.pageSizeMode = pageSizeMode;
    out.pagePaperPreset = pagePaperPreset;
    out.pageOrientation = pageOrientation;
    out.pageMarginMm = (pageMarginTopMm + pageMarginRightMm + pageMarginBottomMm + pageMarginLeftMm) / 4;
    out.pageMarginTopMm = pageMarginTopMm;
    out.pageMarginRightMm = pageMarginRightMm;
    out.pageMarginBottomMm = pageMarginBottomMm;
    out.pageMarginLeftMm = pageMarginLeftMm;
    out.pageWidthMm = pageWidthMm;
    out.pageHeightMm = pageHeightMm;
    return out;
}
