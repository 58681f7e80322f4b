// A web page as a whiteboard's web card reads it: any bytes, decoded as
// UTF-8 with bad sequences replaced, searched for its title, description,
// picture and site name. Reading never fails, the site name falls back to
// the page's host, a picture's address is absolute on the web or left as
// the page gave it, and decoding entities never lengthens a text.
#include "core/canvas/canvas_web_embed.h"

#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    const QString page = QString::fromUtf8(bytesOf(data, size));
    const QString address = QStringLiteral("https://camp.example.org/trips/2027/index.html");
    OgMetadata meta;
    try {
        meta = canvas_web_embed::parseHead(page, address);
    } catch (...) {
        std::abort();
    }
    if (!meta.siteName) std::abort();
    for (const std::optional<QString>& text : {meta.title, meta.description, meta.siteName}) {
        if (text && canvas_web_embed::decodeHtmlEntities(*text).size() > text->size()) std::abort();
    }
    if (meta.imageUrl && canvas_web_embed::absolutize(*meta.imageUrl, address) != *meta.imageUrl &&
        (meta.imageUrl->startsWith(QLatin1String("http://")) || meta.imageUrl->startsWith(QLatin1String("https://"))))
        std::abort();
    if (canvas_web_embed::decodeHtmlEntities(page).size() > page.size()) std::abort();
    (void)canvas_web_embed::extFromUrl(page.left(2048));
    (void)canvas_web_embed::normalizedAddress(page.left(2048));
    return 0;
}
