// Pasted HTML: whatever another program put on the clipboard.
#include "core/paste/html_paste_handler.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    const QString html = QString::fromUtf8(bytesOf(data, size));
    refusalsAllowed([&] { (void)paste::HtmlPasteHandler::htmlToMarkdown(html); });
    refusalsAllowed([&] {
        for (const auto& table : paste::HtmlPasteHandler::extractMergedCellsFromHtml(html)) {
            for (const auto& region : table) {
                // A region never ends before it starts.
                if (region.endRow < region.startRow || region.endCol < region.startCol) std::abort();
            }
        }
    });
    return 0;
}
