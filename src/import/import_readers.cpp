#include "import/document_parsers.h"
#include "import/import_dispatch.h"
#include "import/latex_to_markdown.h"

ImportReaders ImportReaders::standard() {
    ImportReaders readers;
    readers.tex = &latex_import::convertTexToMarkdown;
    readers.html = &document_parsers::convertHtmlToMarkdown;
    readers.docx = &document_parsers::parseDocxToMarkdown;
    readers.pptx = &document_parsers::parsePptxToMarkdown;
    readers.pdf = &document_parsers::convertPdfToMarkdown;
    return readers;
}
