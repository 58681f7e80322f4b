#pragma once
// The plain JSON tag files of a vault ("<vault>/<key>.json") as the functions
// the tag store and the domain service read and write them through.
#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

// The whole text of a key's file, or nothing when there is no such file.
// Throws IoError when the file exists but cannot be read.
using TagFileReader = std::function<QCoro::Task<std::optional<QByteArray>>(QString key)>;
// Replaces the whole file of a key. Throws IoError on failure.
using TagFileWriter = std::function<QCoro::Task<void>(QString key, QByteArray text)>;
// Keeps the given bytes of a key's file that could not be read, beside the
// file, before any later write of that key replaces it.
using TagFileSetAside = std::function<void(QString key, QByteArray bytes)>;

struct TagFiles {
    TagFileReader read;
    TagFileWriter write;
    TagFileSetAside setAside;
    // The legacy "tag_styles.json", read once to build the styles.
    std::function<QCoro::Task<std::optional<QByteArray>>()> readLegacyStyles;

    // Files of a vault folder: reads on a worker thread, tear-free writes in
    // call order per file through the process-wide atomic writer.
    static TagFiles forVaultFolder(const QString& folder);
};

namespace tag_files {
// "<folder>/<key>.json"; throws ArgumentError for a key that is not a plain
// name (letters, digits, "_", "-").
QString pathFor(const QString& folder, const QString& key);
}  // namespace tag_files
