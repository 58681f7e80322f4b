#pragma once
// What the reads of note files share (note_files.cpp, note_scan.cpp): the
// files' suffixes, a note's opened text as its document, and the look at a
// document as a view on the worker that opened it.
#include "foundation/crypto/secure_bytes.h"
#include "foundation/io/atomic_file.h"
#include "services/enc_store/repo_io.h"
#include "services/enc_store/vault_layout.h"
#include "utils/json.h"
#include "utils/json_view.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace crypto_core {
class SealOpener;
}

namespace note_file_opening {

inline const QString kJsonEnc = QStringLiteral(".json.enc");
inline const QString kMdEnc = QStringLiteral(".md.enc");
inline const QString kMd = QStringLiteral(".md");

// A note's opened text as its document; the text is wiped once read.
Json noteJsonOf(QByteArray& plain);
// A document's "format" (or "schema") as an unknown-schema error names it.
QString schemaOf(const Json& doc);

// A known document that reads as a view goes to `see`; anything else (the
// rare "-0", a repeated key, an unknown schema, a text that is no object)
// is opened again as a tree below, so that it fails or is kept as before.
// The plain text is opened into `plain`'s memory and wiped after, the memory
// kept: a job of many notes opens them all in one buffer, and through one
// `opener` when it is given.
bool seenAsView(const std::function<void(JsonView)>& see, const SecureBytes& dek, const QByteArray& sealed,
                QByteArray& plain, crypto_core::SealOpener* opener = nullptr,
                JsonView::KeyCheck keys = JsonView::KeyCheck::whole);

// A folder read many times in one job, opened once: each read then skips
// the walk of the vault's path. Held for that job only, and a file it does
// not find is looked for by path, so a folder replaced meanwhile (a restore,
// a switch, a sync) is read where it now is.
class HeldFolder {
public:
    explicit HeldFolder(const QString& path) : path_(path) {
        if (path.isEmpty() || path.front() == u':') return;
        const QByteArray native = QFile::encodeName(path);
        do {
            fd_ = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } while (fd_ < 0 && errno == EINTR);
    }
    ~HeldFolder() {
        if (fd_ >= 0) ::close(fd_);
    }
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    // Reads the file into `into` (its memory reused); false when there is
    // none. `pathOf()` names the file as a single read would; `native` is
    // its name in the file system's encoding.
    template <class PathOf>
    bool read(const char* native, const PathOf& pathOf, QByteArray& into) const {
        if (fd_ >= 0 && atomic_file::readNativeIfExistsInto(fd_, path_, native, into)) return true;
        return readByPath(pathOf, into);
    }
    // read as atomic_file::readSmallNativeIfExistsInto reads, or as a group
    // read of the folder already read it into `into` (`already`);
    // `endedShort` is set when its end was taken from a short read.
    template <class PathOf>
    bool readSmall(const char* native, const PathOf& pathOf, QByteArray& into, bool& endedShort,
                   std::optional<atomic_file::SmallRead> already = std::nullopt) const {
        if (fd_ >= 0) {
            const atomic_file::SmallRead got =
                already ? *already : atomic_file::readSmallNativeIfExistsInto(fd_, path_, native, into);
            endedShort = got == atomic_file::SmallRead::endedShort;
            if (got != atomic_file::SmallRead::missing) return true;
        }
        endedShort = false;
        return readByPath(pathOf, into);
    }

    // -1 when the folder did not open.
    int fd() const { return fd_; }

private:
    template <class PathOf>
    static bool readByPath(const PathOf& pathOf, QByteArray& into) {
        std::optional<QByteArray> bytes = enc_io::readIfExists(pathOf());
        if (!bytes) return false;
        into = std::move(*bytes);
        return true;
    }

    QString path_;
    int fd_ = -1;
};

// A note's primary file name in the file system's encoding. The usual id
// (ASCII) is checked and spelled in one pass into the buffer held here;
// any other takes requireSafePathPart and QFile's encoding, and fails as
// they do. Spelling it through QStrings cost a few allocations a note.
class NativeNoteName {
public:
    explicit NativeNoteName(const QString& id) {
        constexpr std::string_view suffix(".json.enc");
        const qsizetype n = id.size();
        bool ascii = n > 0 && n <= kMaxId && id != QLatin1String(".") && id != QLatin1String("..");
        if (ascii) {
            // Every unit tested with no branch of its own, so that the loop
            // takes many at a step.
            const char16_t* units = reinterpret_cast<const char16_t*>(id.constData());
            bool refused = false;
            for (qsizetype i = 0; i < n; ++i) {
                const char16_t c = units[i];
                refused |= (c < 0x20) | (c >= 0x7f) | (c == u'/') | (c == u'\\');
                bytes_[i] = char(c);
            }
            ascii = !refused;
        }
        if (ascii) {
            std::memcpy(bytes_ + n, suffix.data(), suffix.size());
            bytes_[n + qsizetype(suffix.size())] = '\0';
            return;
        }
        other_ = QFile::encodeName(vault_names::requireSafePathPart(id, "note id") + note_file_opening::kJsonEnc);
    }
    const char* get() const { return other_.isNull() ? bytes_ : other_.constData(); }

private:
    static constexpr qsizetype kMaxId = 255;
    char bytes_[kMaxId + 16];
    QByteArray other_;
};

// Reads a note's primary file from its first folder (or takes what a group
// read of it gave, `already`), else from its other folder, and hands the
// sealed bytes to `open`. A short read whose bytes do not open is read in
// full and opened again, so that it fails (or opens) as a single read
// does. False when neither folder has the file (`open` not called).
template <class FirstPath, class SecondPath, class Open>
bool readAndOpen(const HeldFolder& first, const HeldFolder& second, const char* name, const FirstPath& firstPath,
                 const SecondPath& secondPath, QByteArray& sealed, std::optional<atomic_file::SmallRead> already,
                 const Open& open) {
    bool endedShort = false;
    const bool found = first.readSmall(name, firstPath, sealed, endedShort, already) ||
                       second.readSmall(name, secondPath, sealed, endedShort);
    if (!found) return false;
    if (!endedShort) {
        open(sealed);
        return true;
    }
    try {
        open(sealed);
    } catch (...) {
        const bool again = first.read(name, firstPath, sealed) || second.read(name, secondPath, sealed);
        if (!again) throw;
        open(sealed);
    }
    return true;
}

// Reads a group of at most atomic_file::kSmallReadGroup notes together, each
// from the folder it is listed in (`noteOf(j)` gives its id and whether it
// is trashed), into `sealedOf`. A note whose name cannot be made goes to
// `failed(j, error)`; every other to `each(j, name, sealedOf[j], got)`,
// which reads what the group left undone as the note would alone.
template <class NoteOf, class Failed, class Each>
void readGroup(std::size_t inGroup, const HeldFolder& notes, const HeldFolder& trash, QByteArray* sealedOf,
               const NoteOf& noteOf, const Failed& failed, const Each& each) {
    constexpr std::size_t kGroup = atomic_file::kSmallReadGroup;
    std::optional<NativeNoteName> names[kGroup];
    int folderFds[kGroup];
    const char* natives[kGroup] = {};
    std::optional<atomic_file::SmallRead> got[kGroup];
    std::fill(std::begin(folderFds), std::end(folderFds), -1);
    for (std::size_t j = 0; j < inGroup; ++j) {
        try {
            const auto [id, trashed] = noteOf(j);
            names[j].emplace(id);
            natives[j] = names[j]->get();
            folderFds[j] = (trashed ? trash : notes).fd();
        } catch (...) {
            failed(j, std::current_exception());
        }
    }
    atomic_file::readSmallNativeGroupInto(folderFds, natives, inGroup, sealedOf, got);
    for (std::size_t j = 0; j < inGroup; ++j) {
        if (names[j]) each(j, natives[j], sealedOf[j], got[j]);
    }
}

}  // namespace note_file_opening
