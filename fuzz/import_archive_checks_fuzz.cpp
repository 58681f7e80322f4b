// The checks every imported archive passes before anything is written: what
// they let through has only relative names that stay inside their folder,
// no links, and at most the entries and bytes the caps allow.
#include "core/backup/backup_restore.h"
#include "import/archive_checks.h"

#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    refusalsAllowed([&] {
        const zip_archive::Reader reader(bytesOf(data, size));
        for (const auto names : {archive_checks::Names::slashOnly, archive_checks::Names::slashOrBackslash}) {
            if (archive_checks::refusal(reader.entries(), names)) continue;
            if (reader.entries().size() > archive_checks::kMaxEntries) std::abort();
            std::uint64_t total = 0;
            for (const zip_archive::EntryInfo& e : reader.entries()) {
                if (e.isSymlink) std::abort();
                const QString name = archive_checks::normalizedName(e.name, names);
                const std::optional<QStringList> parts = backup_restore::safeEntryParts(name);
                if (!parts) std::abort();
                for (const QString& p : *parts)
                    if (p == QLatin1String("..") || p.isEmpty()) std::abort();
                total += e.size;
            }
            if (total > archive_checks::kMaxUnpackedBytes) std::abort();
        }
    });
    return 0;
}
