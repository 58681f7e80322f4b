// What reaches the sticker library from outside: a backup archive the user
// imports, the library's index as read back, the vault's recent-sticker list
// and a picture offered for adding. The import answers with a report, never
// an error, and counts no more entries than the archive holds; it adds at
// most the library's cap. An index entry reads back equal after writing, and
// the picture check gives a token or nothing.
#include "core/backup/zip_archive.h"
#include "core/sticker/material_library_backup.h"
#include "core/sticker/material_library_service.h"
#include "core/sticker/recent_usage_service.h"
#include "platform/keychain.h"
#include "utils/coro.h"
#include "utils/json.h"

#include "fuzz_input.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace tessik::fuzz::material_library {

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

}  // namespace tessik::fuzz::material_library

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    using namespace tessik::fuzz::material_library;
    static int argc = 1;
    static char name[] = "material_library_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Library library;
    const QByteArray bytes = bytesOf(data, size);

    MaterialLibraryBackup backup(*library.service);
    const MaterialLibraryBackupReport r = coro::waitFor(backup.importZip(bytes));
    if (r.imported < 0 || r.skipped < 0 || r.failed < 0) std::abort();
    if (!r.error) {
        qsizetype entries = 0;
        refusalsAllowed([&] { entries = zip_archive::Reader(bytes).entries().size(); });
        if (r.imported + r.skipped + r.failed > entries) std::abort();
    }
    if (coro::waitFor(library.service->listItems()).size() > MaterialLibraryService::kMaxItems) std::abort();

    const std::optional<Json> parsed = json::parse(bytes);
    if (parsed && parsed->is_array()) {
        for (const Json& e : *parsed) {
            refusalsAllowed([&] {
                if (const std::optional<MaterialLibraryItem> item = MaterialLibraryItem::fromJson(e)) {
                    const std::optional<MaterialLibraryItem> back = MaterialLibraryItem::fromJson(item->toJson());
                    if (!back || !(*back == *item)) std::abort();
                }
            });
        }
    }
    const QStringList recent = RecentUsageService::parseList(bytes);
    if (!parsed && !recent.isEmpty()) std::abort();

    const std::optional<QString> token = MaterialLibraryService::validateImage(bytes);
    if (token && *token != u"invalid_png" && *token != u"too_big_dim") std::abort();
    QCoreApplication::sendPostedEvents();
    return 0;
}
