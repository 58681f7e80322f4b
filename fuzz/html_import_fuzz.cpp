// Pages from outside: whatever a file named .html holds.
#include "import/document_parsers.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    const QString page = QString::fromUtf8(bytesOf(data, size));
    const DocumentParseResult result = document_parsers::convertHtmlToMarkdown(page);
    for (int i = 0; i < result.images.size(); ++i)
        if (result.images[i].fileName != QStringLiteral("imported_img_%1.").arg(i + 1) + result.images[i].fileName.section(u'.', -1)) std::abort();
    (void)document_parsers::postProcessHtmlMarkdown(page);
    return 0;
}
