#pragma once
// The vector PDF's theme and page description from the options of a run:
// the editor's paper and ink recolour the theme, its font, size and line
// height make a copy with an id of their own (the font sets are cached by it).
#include "export/models/export_options.h"
#include "export/models/export_theme.h"

namespace export_theme_options {

ExportTheme themeFor(const ExportOptions& options);
// Colours of a scheme made from a paper and an ink colour.
ExportColorScheme schemeFromPaper(const QColor& paper, const QColor& ink);
LayoutSpec layoutFor(const PdfExportOptions& options);
// The writer's own presets (not the uniform ones of the other writers), or
// the custom millimetres.
MarginSpec marginFromOption(PrintMargin margin, const std::optional<PageMargins>& custom);

}  // namespace export_theme_options
