// A note's picture bytes as the vector PDF decodes them for a page: whatever
// they hold (a header claiming a huge size, a truncated stream), the result
// is no picture, or one no larger than the box it is drawn in needs.
#include "export/renderers/pdf_semantic_renderer.h"

#include "fuzz_input.h"

#include <QtGui/QImageReader>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    if (size < 2) return 0;
    // The reader refuses pictures beyond this many megabytes of pixels.
    QImageReader::setAllocationLimit(64);
    const QSizeF box(1 + data[0] % 200, 1 + data[1] % 200);
    const QByteArray input = bytesOf(data + 2, size - 2);
    const QImage image = PdfSemanticRenderer::decodePicture(input, box);
    if (image.isNull()) return 0;
    // Three pixels a point at most, a pixel of rounding allowed.
    if (image.width() > 3 * box.width() + 1 && image.height() > 3 * box.height() + 1) std::abort();
    if (image.width() <= 0 || image.height() <= 0) std::abort();
    return 0;
}
