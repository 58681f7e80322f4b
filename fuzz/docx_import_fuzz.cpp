// Word files from outside: any bytes, a damaged package, hostile XML.
#include "import/document_parsers.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    const auto result = document_parsers::parseDocxToMarkdown(bytesOf(data, size));
    // Every picture the text links to is one the result carries.
    if (result) {
        for (const ExtractedImage& image : result->images)
            if (image.bytes.isEmpty() || !result->markdown.contains(QStringLiteral("att://") + image.fileName)) std::abort();
    }
    return 0;
}
