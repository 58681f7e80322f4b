#include "core/library/icon_colors.h"

#include "core/app_settings/app_settings.h"
#include "models/note_model.h"
#include "theme/hct.h"

#include <QtCore/QHash>

#include <algorithm>
#include <cmath>

namespace tessik::detail_icon_colors {

QColor derive(const QColor& base, double factor, double offset, double lo, double hi, double tone) {
    const hct::Hct h = hct::Hct::fromArgb(base.rgb() | 0xFF000000u);
    const double chroma = h.chroma();
    // A chroma that is not a number counts as coloured (its clamp gives the low end).
    if (chroma < 3) return QColor::fromRgb(hct::Hct::from(0, 0, tone).toArgb());
    double c = factor * chroma + offset;
    c = std::isnan(c) ? lo : std::clamp(c, lo, hi);
    return QColor::fromRgb(hct::Hct::from(h.hue(), c, tone).toArgb());
}

}  // namespace tessik::detail_icon_colors

namespace library {

QColor deriveBadgeBg(const QColor& base, bool dark) {
    return tessik::detail_icon_colors::derive(base, 0.3, 0, 4, 12, dark ? 15 : 93);
}

QColor deriveIconColor(const QColor& base, bool dark) {
    return tessik::detail_icon_colors::derive(base, 0.5, 12, 16, 36, dark ? 72 : 52);
}

std::optional<QColor> parsePaperHex(const QString& text) {
    if (text.size() != 7 || !text.startsWith(QLatin1Char('#'))) return std::nullopt;
    bool ok = false;
    const uint rgb = text.mid(1).toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    return QColor::fromRgb(0xFF000000u | rgb);
}

QString resolveNotePaperHex(const NoteMeta& meta, const std::optional<QString>& styleHint, const AppSettings& settings) {
    if (meta.styleOverride && meta.styleOverride->paperColorHex && !meta.styleOverride->paperColorHex->isEmpty()) {
        return *meta.styleOverride->paperColorHex;
    }
    if (styleHint && !styleHint->isEmpty()) return *styleHint;
    if (const NoteStyleOverride* kind = settings.kindThemes.find(meta.kind);
        kind && kind->paperColorHex && !kind->paperColorHex->isEmpty()) {
        return *kind->paperColorHex;
    }
    return settings.editorPaperColorHex;
}

std::optional<IconColors> iconColorsForPaper(const QString& paperHex, bool dark) {
    const std::optional<QColor> paper = parsePaperHex(paperHex);
    if (!paper) return std::nullopt;
    // Every tile of a list asks, nearly always for the same few papers; the
    // colour space conversions are what costs.
    thread_local QHash<QRgb, IconColors> known[2];
    QHash<QRgb, IconColors>& cache = known[dark ? 1 : 0];
    if (const auto it = cache.constFind(paper->rgb()); it != cache.constEnd()) return *it;
    if (cache.size() >= 256) cache.clear();
    return *cache.insert(paper->rgb(), IconColors{deriveIconColor(*paper, dark), deriveBadgeBg(*paper, dark)});
}

}  // namespace library
