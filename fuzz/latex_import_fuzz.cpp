// LaTeX sources from outside: unbalanced braces, environments left open,
// placeholder-like text.
#include "import/latex_to_markdown.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    const DocumentParseResult result = latex_import::convertTexToMarkdown(QString::fromUtf8(bytesOf(data, size)));
    if (!result.images.isEmpty()) std::abort();
    return 0;
}
