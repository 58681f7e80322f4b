#pragma once
// File helpers of the vault repository. They run on the repository's I/O
// workers; none of them touches repository state.
#include "utils/coro.h"

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QString>
#include <QtCore/QThreadPool>

#include <optional>

namespace enc_io {

QThreadPool* pool();

// Runs blocking file work off the UI thread.
template <typename F>
auto run(F fn) {
    return coro::inBackground(pool(), std::move(fn));
}

// The file's bytes, nullopt when it does not exist; IoError when it exists
// but cannot be read.
std::optional<QByteArray> readIfExists(const QString& path);
// Whether the file holds exactly `expected`: read in pieces and compared as
// it goes, so that nothing of the file's size is allocated (megabytes for a
// large index). False when it differs, does not exist or cannot be read; a
// caller that must tell those apart reads the file.
bool holdsExactly(const QString& path, QByteArrayView expected);
// IoError when missing or unreadable.
QByteArray readOrThrow(const QString& path);
// Whether the file exists and opens for reading, without reading it; false
// when it does not exist, IoError (as readIfExists) when it cannot be read.
bool existsReadable(const QString& path);
// Creates the folder and its parents; IoError on failure.
void makePath(const QString& dir);
// Writes a whole file through the process's AtomicWriter and waits (for
// files that are not written through the repository's injected writer).
// Never on the UI thread.
void writeReplacing(const QString& path, const QByteArray& data);

}  // namespace enc_io
