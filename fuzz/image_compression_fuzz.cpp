// Picture bytes from outside (a pasted file, a deck's media, an AI answer's
// image) through the compression every stored picture takes: whatever they
// hold, the result is the input itself or a shorter JPEG within the limit.
#include "core/images/image_compression_service.h"

#include "fuzz_input.h"

#include <QtGui/QImage>
#include <QtGui/QImageReader>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    if (size < 1) return 0;
    // Small limits, so that scaling runs on small inputs too.
    const int maxDimension = 1 + data[0] % 64;
    // The reader refuses pictures beyond this many megabytes of pixels.
    QImageReader::setAllocationLimit(64);
    const QByteArray input = bytesOf(data + 1, size - 1);
    const CompressionResult r = ImageCompressionService::compressNow(input, maxDimension, 1 + data[0] % 100);
    if (r.size != r.bytes.size()) std::abort();
    if (!r.compressed) {
        if (r.bytes != input) std::abort();
        return 0;
    }
    if (r.bytes.size() >= input.size() || !r.bytes.startsWith("\xff\xd8")) std::abort();
    const QImage back = QImage::fromData(r.bytes, "JPG");
    if (back.isNull() || back.width() > maxDimension || back.height() > maxDimension) std::abort();
    return 0;
}
