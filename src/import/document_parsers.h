#pragma once
// Readers of outside documents: each turns one file into the Markdown of a
// new note and the pictures it refers to. They never write anywhere and
// never trust the file: a package that cannot be read gives nothing (or, for
// PDF, an AppError with both texts), never a crash.
#include "import/import_result.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace document_parsers {

// Parts of a Word or PowerPoint package are read only when needed, each at
// most this large unpacked; a package listing more entries is refused.
inline constexpr qint64 kMaxPackageEntryBytes = qint64(64) * 1024 * 1024;
inline constexpr int kMaxPackageEntries = 10000;

// Throws AppError (both texts) when the bytes are no PDF, a damaged one, or
// one locked by a password.
DocumentParseResult convertPdfToMarkdown(const QByteArray& bytes);
// The flat text of a PDF cleaned of page numbers and copyright lines, lists
// and tables rebuilt, wrapped lines joined.
QString cleanPdfText(const QString& text);

// One word of a PDF text line; the spaces between words are words too.
struct PdfWord {
    QString text;
    bool bold = false;
    bool italic = false;
};

// One non-blank text line; `top` grows downwards on its page.
struct PdfLine {
    QString text;
    double fontSize = 0;
    double top = 0;
    double height = 0;
    int pageIndex = 0;
    QList<PdfWord> words;
};

// The lines of a whole document as Markdown: headings by size against the
// body's, lists, tables of column-aligned lines, paragraphs by their gaps.
QString pdfLinesToMarkdown(const QList<PdfLine>& lines);

// Nothing when the bytes are no readable package.
std::optional<DocumentParseResult> parsePptxToMarkdown(const QByteArray& bytes);
std::optional<DocumentParseResult> parseDocxToMarkdown(const QByteArray& bytes);

// Pictures embedded as data addresses become attachments "imported_img_N.ext".
DocumentParseResult convertHtmlToMarkdown(const QString& html);
// The inner HTML of the page's body, without scripts, styles, noscript and
// templates; the input unchanged when the page has no body.
QString cleanHtmlInput(const QString& html);
QString postProcessHtmlMarkdown(const QString& markdown);

}  // namespace document_parsers
