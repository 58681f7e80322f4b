#pragma once
// One note as an HTML page for printing from a browser: its style sheet is
// driven by the export theme through CSS custom properties (the editor's
// font, size, line height and paper colours where given), it declares the
// A4 page with mirrored margins and a deeper first page, and its blocks are
// the HTML page's with heading ids. Like that page it loads and runs nothing.
// The export service holds one; no format serves it yet.
#include "export/models/export_theme.h"
#include "export/renderers/html_renderer.h"

class HtmlPagedRenderer : public HtmlRenderer {
public:
    HtmlPagedRenderer() { paged_ = true; }
    QCoro::Task<QString> renderToString(const ExportDocument& document, const ExportContext& context) override;

    static ExportTheme themeFor(const ExportOptions& options);
    static QString cssVariables(const ExportTheme& theme, const ExportOptions& options);
    static QString pagedMediaStyles(const LayoutSpec& layout);
    // "#" and six lowercase hex digits.
    static QString colorToHex(const QColor& color);
};
