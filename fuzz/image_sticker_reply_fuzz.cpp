// The image service's reply as the sticker generator reads it: any bytes
// give a result, never a failure; no more images are counted than the reply
// holds; the library never passes its cap; every status maps to a token the
// dialog has a text for.
#include "core/sticker/image_sticker_generator.h"
#include "core/sticker/material_library_service.h"
#include "platform/keychain.h"
#include "utils/coro.h"
#include "utils/json.h"

#include "fuzz_input.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace tessik::fuzz::image_sticker_reply {

struct Library {
    QTemporaryDir dir;
    MemoryKeychain keychain{true};
    std::unique_ptr<MaterialLibraryService> service;
    Library() {
        service = std::make_unique<MaterialLibraryService>(
            MaterialLibraryService::Options{QDir(dir.path()).filePath(QStringLiteral("library")), &keychain, {}});
        if (!coro::waitFor(service->init())) std::abort();
    }
};

}  // namespace tessik::fuzz::image_sticker_reply

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    using namespace tessik::fuzz::image_sticker_reply;
    static int argc = 1;
    static char name[] = "image_sticker_reply_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Library library;
    static ImageStickerGenerator generator;
    generator.setLibrary(library.service.get());
    const QByteArray bytes = bytesOf(data, size);

    const ImageStickerResult r = coro::waitFor(generator.addImagesFromReply(4, QStringLiteral("fuzz"), bytes));
    if (r.requestedCount != 4 || r.successCount < 0) std::abort();
    if (r.errorToken && *r.errorToken != QLatin1String("invalid_response")) std::abort();
    const std::optional<Json> parsed = json::parse(bytes);
    qsizetype elements = 0;
    if (parsed && parsed->is_object() && parsed->contains("data") && (*parsed)["data"].is_array()) elements = (*parsed)["data"].size();
    if (r.successCount > elements) std::abort();
    if (r.errorToken && r.successCount != 0) std::abort();
    if (coro::waitFor(library.service->listItems()).size() > MaterialLibraryService::kMaxItems) std::abort();

    static const QSet<QString> tokens = {QStringLiteral("unverified"), QStringLiteral("invalid_key"), QStringLiteral("endpoint_unsupported"),
                                         QStringLiteral("quota"), QStringLiteral("server_error")};
    const int status = size > 0 ? 100 + data[0] * 2 : 200;
    if (!tokens.contains(ImageStickerGenerator::classifyHttpError(status, bytes))) std::abort();
    if (ImageStickerGenerator::safeBodySnippet(QString::fromUtf8(bytes)).size() > 201) std::abort();
    return 0;
}
