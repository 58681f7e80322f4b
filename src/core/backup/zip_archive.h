#pragma once
// Thin helpers over libzip for the archives of this folder (backups, the
// diagnostic package) and for reading them back. Blocking: callers run them
// on a worker. Failures throw IoError with both texts.
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

namespace zip_archive {

// Fraction of the work done, 0 … 1.
using ProgressFn = std::function<void(double)>;

struct FileEntry {
    QString name;        // entry name, "/"-separated, stored as UTF-8
    QString sourcePath;  // file whose bytes are stored; read when the archive is written
};

struct MemoryEntry {
    QString name;
    QByteArray data;
    // Unix permissions recorded for the entry: private unless a format's
    // readers expect otherwise (an Office package's parts are 644).
    unsigned mode = 0600;
};

// Writes a new archive at `path` (replacing what is there) with deflate at
// `level` (0 stores). Each source file is read whole before its entry is
// written, one at a time. A file that no longer exists when its turn comes
// is left out, as though it had never been listed; any other file that
// cannot be read fails the whole archive. Returns the names left out.
QStringList writeFiles(const QString& path, const QList<FileEntry>& entries, int level, const ProgressFn& onProgress = {});

// Tests remove files at the moment the writer reaches them: `step` runs with
// each source's path just before it is opened. Empty clears it.
void setBeforeReadForTests(std::function<void(const QString& sourcePath)> step);

// An archive of in-memory entries, returned as bytes.
QByteArray writeToMemory(const QList<MemoryEntry>& entries, int level = 6);

struct EntryInfo {
    quint64 index = 0;
    QString name;
    quint64 size = 0;
    bool isDirectory = false;  // name ends in "/"
    bool isSymlink = false;    // a Unix link recorded in the external attributes
    // The entry's stored MS-DOS date and time read as UTC, in seconds since
    // the epoch; -1 when the archive holds none.
    qint64 modifiedUtc = -1;
};

// Read access to an archive on disk or in memory.
class Reader {
public:
    // Throws IoError when the file is not a consistent ZIP archive.
    explicit Reader(const QString& path);
    explicit Reader(const QByteArray& bytes);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    const QList<EntryInfo>& entries() const { return entries_; }
    // Streams an entry's bytes to `sink` in chunks; the checksum is checked at
    // the end. Throws IoError.
    void read(const EntryInfo& entry, const std::function<void(const char*, qint64)>& sink) const;
    QByteArray readAll(const EntryInfo& entry) const;

private:
    void load();

    struct Handle;
    std::unique_ptr<Handle> h_;
    QString label_;
    QList<EntryInfo> entries_;
};

// Opens the archive and reads every entry through, checking each checksum.
// Returns the number of entries. Throws IoError.
qint64 verify(const QString& path, const ProgressFn& onProgress = {});

}  // namespace zip_archive
