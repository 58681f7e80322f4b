// PDF files from outside; a refusal is an AppError with both texts.
#include "import/document_parsers.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    refusalsAllowed([&] { (void)document_parsers::convertPdfToMarkdown(bytesOf(data, size)); });
    // The flat-text fallback on the same bytes read as text.
    (void)document_parsers::cleanPdfText(QString::fromUtf8(bytesOf(data, size)));
    return 0;
}
