#pragma once
// The enumerations of the export, in declaration order. Each has its member
// name (what option files write) and a text form for logs, the enumeration's
// name, a point and the member's ("ExportBlockType.heading").
// ListBreakBehavior is the editor's own: both number lists the same way.
#include "core/blocks/list_numbering.h"

#include <QtCore/QString>

enum class ExportBlockType {
    paragraph,
    heading,
    codeBlock,
    mathBlock,
    blockquote,
    listItem,
    todoItem,
    table,
    image,
    asset,
    hr,
    collapsible,
    embed,
    refBlock,
    raw,
    diagram,
    canvas,
    inkCanvas,
};

enum class ExportSpanType {
    bold,
    italic,
    underline,
    strikethrough,
    code,
    superscript,
    subscript,
    link,
    wikilink,
    mathInline,
    highlight,
    textColor,
    fontSize,
};

enum class ExportFormat { markdownFolder, markdownZip, pdf, html, doc, latex, notesPackage };
enum class PdfRendererType { visual, semantic };
enum class HtmlOutputMode { singleFile, folder };
enum class ExportColorMode { standard, asEditor };
enum class HtmlTheme { system };
enum class ImageStrategy { link, copy, embed };
enum class QuoteStyle { leftBorder };
enum class HrStyle { solid };
enum class PageNumberPosition { bottomCenter };
enum class ExportFontWeight { regular, bold };
enum class ExportFontStyle { normal, italic };

namespace export_types {

QString name(ExportBlockType v);
QString name(ExportSpanType v);
QString name(ExportFormat v);
QString name(PdfRendererType v);
QString name(HtmlOutputMode v);
QString name(ExportColorMode v);
QString name(HtmlTheme v);
QString name(ImageStrategy v);
QString name(ListBreakBehavior v);
QString name(QuoteStyle v);
QString name(HrStyle v);
QString name(PageNumberPosition v);
QString name(ExportFontWeight v);
QString name(ExportFontStyle v);

// "ExportBlockType.heading" and the like.
QString text(ExportBlockType v);
QString text(ExportSpanType v);
QString text(ExportFormat v);

// The span type of that member name; false for any other text.
bool spanTypeFromName(const QString& name, ExportSpanType& out);

// "Markdown Folder", "PDF", "Word Document", ...: the progress texts name
// formats so (in Chinese where the interface is).
QString formatLabel(ExportFormat f);
// ".md", ".zip", ".pdf", ".html", ".docx", ".tex", ".qvn".
QString formatExtension(ExportFormat f);

// 400 and 700.
int numericWeight(ExportFontWeight w);

}  // namespace export_types
