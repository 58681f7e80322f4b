#include "import/document_parsers.h"
#include "import/import_dispatch.h"
#include "import/latex_to_markdown.h"

// The document readers the application carries.
ImportReaders ImportReaders::standard() {
    ImportReaders r;
    r.tex = [](const QString& text) { return latex_import::convertTexToMarkdown(text); };
    r.html = [](const QString& text) { return document_parsers::convertHtmlToMarkdown(text); };
    r.docx = [](const QByteArray& bytes) { return document_parsers::parseDocxToMarkdown(bytes); };
    r.pptx = [](const QByteArray& bytes) { return document_parsers::parsePptxToMarkdown(bytes); };
    r.pdf = [](const QByteArray& bytes) { return document_parsers::convertPdfToMarkdown(bytes); };
    return r;
}
