// A backup archive chosen by the user: its entry names must be judged safe or
// not without surprises, and every entry must read back its stated size.
#include "core/backup/backup_restore.h"
#include "core/backup/zip_archive.h"

#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    const QByteArray input = bytesOf(data, size);
    refusalsAllowed([&] {
        const zip_archive::Reader reader(input);
        for (const zip_archive::EntryInfo& e : reader.entries()) {
            const std::optional<QStringList> parts = backup_restore::safeEntryParts(e.name);
            if (parts) {
                for (const QString& p : *parts) {
                    if (p.isEmpty() || p == QLatin1String("..") || p == QLatin1String(".")) std::abort();
                }
            }
            if (e.isDirectory || e.size > (1u << 20)) continue;
            refusalsAllowed([&] {
                quint64 delivered = 0;
                reader.read(e, [&](const char*, qint64 n) { delivered += static_cast<quint64>(n); });
                if (delivered != e.size) std::abort();
            });
        }
    });
    return 0;
}
