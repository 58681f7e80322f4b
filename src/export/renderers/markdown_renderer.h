#pragma once
// One export document as Markdown text. What Markdown has no notation for
// (underline, sup, sub, highlight, colour, size, collapsible sections) goes
// as small inline HTML; canvases and handwriting become pictures where the
// export drew them, else a one-line notice. Text is written as it is stored:
// only "|" in table cells is escaped. Where the plain rule would read back as
// other blocks or spans, the writer takes the form that reads back: a fence
// longer than any backquote run of its code, a blank line after a list that
// a paragraph follows, "<br>" for a line break in a table cell, nested items
// indented to their parent's text, blanks at an emphasis' edges written
// outside it, emphasis cut where it crosses a link's edge, and closings in
// the reverse order of their openings.
#include "export/export_context.h"
#include "export/models/export_document.h"
#include "export/renderers/export_renderer.h"
#include "utils/ordered_map.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

class MarkdownRenderer : public TextExportRenderer {
public:
    ExportFormat format() const override { return ExportFormat::markdownFolder; }
    QCoro::Task<QString> renderToString(const ExportDocument& document, const ExportContext& context) override;
    // The same text, at once: the writer waits on nothing.
    QString render(const ExportDocument& document, const ExportContext& context);

    // The text of one run with its span markers (wiki links kept or not).
    static QString renderTextRun(const ExportTextRun& run, bool keepWikilinks);
    // The notice that stands for a note's handwriting, in the interface's language.
    static QString pageInkNotice();

private:
    QString renderBlock(const ExportBlock& block, const ExportContext& context, int listIndent) const;
    QString renderTable(const ExportBlock& block, bool keepWikilinks) const;
    QString renderImage(const ExportBlock& block, ImageStrategy strategy) const;
    QString renderRefBlock(const ExportBlock& block, bool keepWikilinks) const;

    OrderedMap<QString, ResolvedResource> resources_;
    bool firstLineIndent_ = false;
};

namespace markdown_renderer {
// The alignment of a column: that of the first row, from the top, whose cell
// there has one.
std::optional<QString> columnAlign(const QList<QList<ExportTableCell>>& rows, int column);
// A colour as "#" and 3, 6 or 8 hexadecimal digits, else none: nothing else
// enters a style attribute.
std::optional<QString> safeHexColor(const std::optional<QString>& color);
}  // namespace markdown_renderer
