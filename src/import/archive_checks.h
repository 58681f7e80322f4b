#pragma once
// What every archive an import unpacks must pass before anything is written:
// at most 100,000 entries and 4 GiB unpacked (the sizes the archive states;
// the reader refuses an entry that inflates past its own), no link entries,
// and only relative names that stay inside their folder.
#include "core/backup/zip_archive.h"

#include <QtCore/QString>

#include <cstdint>
#include <optional>

namespace archive_checks {

inline constexpr qsizetype kMaxEntries = 100'000;
inline constexpr std::uint64_t kMaxUnpackedBytes = std::uint64_t(4) * 1024 * 1024 * 1024;

enum class Names {
    // Backslashes read as "/" (archives made on Windows).
    slashOrBackslash,
    // Names as stored, "/" only.
    slashOnly,
};

// The entry name with "\" as "/" when `names` allows it.
QString normalizedName(const QString& name, Names names);

// The reason the archive is refused, in the interface language; none when
// it passes.
std::optional<QString> refusal(const QList<zip_archive::EntryInfo>& entries, Names names);

}  // namespace archive_checks
