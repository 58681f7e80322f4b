#include "export/models/export_options.h"

namespace tessik::detail_export_options {

template <typename T>
void take(T& field, const std::optional<T>& change) {
    if (change) field = *change;
}

void margins(std::optional<PageMargins>& field, const std::optional<PageMargins>& change, bool clear) {
    if (clear) {
        field.reset();
    } else if (change) {
        field = change;
    }
}

}  // namespace tessik::detail_export_options

using tessik::detail_export_options::take;

PdfExportOptions PdfExportOptions::copyWith(const Changes& c) const {
    PdfExportOptions o = *this;
    take(o.paperSize, c.paperSize);
    take(o.orientation, c.orientation);
    take(o.margin, c.margin);
    tessik::detail_export_options::margins(o.customMargins, c.customMargins, c.clearCustomMargins);
    take(o.showHeader, c.showHeader);
    take(o.showHeaderOnFirstPage, c.showHeaderOnFirstPage);
    take(o.showMetadata, c.showMetadata);
    take(o.pageBreakBetweenNotes, c.pageBreakBetweenNotes);
    take(o.orderedListStyle, c.orderedListStyle);
    take(o.listBreakBehavior, c.listBreakBehavior);
    return o;
}

Json PdfExportOptions::toJson() const {
    Json j = Json::object();
    j["paperSize"] = json::toStd(paperSize.name());
    j["orientation"] = json::toStd(orientation.name());
    j["margin"] = json::toStd(margin.name());
    if (customMargins) j["customMargins"] = customMargins->toJson();
    j["showHeader"] = showHeader;
    j["showHeaderOnFirstPage"] = showHeaderOnFirstPage;
    j["showFooter"] = showFooter();
    j["showMetadata"] = showMetadata;
    j["pageBreakBetweenNotes"] = pageBreakBetweenNotes;
    j["orderedListStyle"] = json::toStd(orderedListStyle);
    j["listBreakBehavior"] = json::toStd(export_types::name(listBreakBehavior));
    return j;
}

WordExportOptions WordExportOptions::copyWith(const Changes& c) const {
    WordExportOptions o = *this;
    take(o.paperSize, c.paperSize);
    take(o.orientation, c.orientation);
    take(o.margin, c.margin);
    tessik::detail_export_options::margins(o.customMargins, c.customMargins, c.clearCustomMargins);
    take(o.showMetadata, c.showMetadata);
    take(o.mapHeadingStyles, c.mapHeadingStyles);
    return o;
}

PageMargins WordExportOptions::effectiveMargins() const {
    return customMargins ? *customMargins : PageMargins::fromPrintMargin(margin);
}

Json WordExportOptions::toJson() const {
    Json j = Json::object();
    j["paperSize"] = json::toStd(paperSize.name());
    j["orientation"] = json::toStd(orientation.name());
    j["margin"] = json::toStd(margin.name());
    if (customMargins) j["customMargins"] = customMargins->toJson();
    j["showMetadata"] = showMetadata;
    j["mapHeadingStyles"] = mapHeadingStyles;
    return j;
}

HtmlExportOptions HtmlExportOptions::copyWith(const Changes& c) const {
    HtmlExportOptions o = *this;
    take(o.mode, c.mode);
    take(o.embedFonts, c.embedFonts);
    take(o.showMetadata, c.showMetadata);
    o.customCss.reset();
    return o;
}

Json HtmlExportOptions::toJson() const {
    Json j = Json::object();
    j["mode"] = json::toStd(export_types::name(mode));
    j["theme"] = json::toStd(export_types::name(theme()));
    j["embedFonts"] = embedFonts;
    j["showMetadata"] = showMetadata;
    j["customCss"] = customCss ? Json(json::toStd(*customCss)) : Json();
    return j;
}

MarkdownExportOptions MarkdownExportOptions::copyWith(const Changes& c) const {
    MarkdownExportOptions o = *this;
    take(o.includeFrontmatter, c.includeFrontmatter);
    take(o.imageStrategy, c.imageStrategy);
    take(o.preserveWikilinks, c.preserveWikilinks);
    return o;
}

Json MarkdownExportOptions::toJson() const {
    Json j = Json::object();
    j["includeFrontmatter"] = includeFrontmatter;
    j["imageStrategy"] = json::toStd(export_types::name(imageStrategy));
    j["preserveWikilinks"] = preserveWikilinks;
    return j;
}

ExportOptions ExportOptions::copyWith(const Changes& c) const {
    ExportOptions o = *this;
    take(o.pdf, c.pdf);
    take(o.html, c.html);
    take(o.word, c.word);
    take(o.markdown, c.markdown);
    take(o.includeAttachments, c.includeAttachments);
    take(o.compressAsZip, c.compressAsZip);
    take(o.colorMode, c.colorMode);
    if (c.paperColorHex) o.paperColorHex = c.paperColorHex;
    if (c.inkColorHex) o.inkColorHex = c.inkColorHex;
    if (c.editorFirstLineIndent) o.editorFirstLineIndent = c.editorFirstLineIndent;
    take(o.includePageInk, c.includePageInk);
    return o;
}

Json ExportOptions::toJson() const {
    Json j = Json::object();
    j["pdf"] = pdf.toJson();
    j["html"] = html.toJson();
    j["word"] = word.toJson();
    j["markdown"] = markdown.toJson();
    j["includeImages"] = includeImages();
    j["includeAttachments"] = includeAttachments;
    j["compressAsZip"] = compressAsZip;
    j["includePageInk"] = includePageInk;
    return j;
}
