#pragma once
// A stored note's derived entries read straight from its decrypted text, so
// that a rebuild neither builds nor frees a tree of every note.
#include "core/derived/note_index_entries.h"
#include "import/note_index_json.h"
#include "utils/compact_text.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>
#include <string_view>

namespace stored_note_entries {

// While one lives on a thread, the notes read there copy their kept texts
// (title, tag ids, link targets, reference ids, contexts) into blocks they
// share, about ten notes a block, and their search texts likewise, where
// each note took a block of its own for each:
// a rebuild's worker holds one for a batch. A block goes with the last text
// kept from it; the thread lets go of its own at the end of the scope.
class SharedTextBlocks {
public:
    SharedTextBlocks();
    ~SharedTextBlocks();
    SharedTextBlocks(const SharedTextBlocks&) = delete;
    SharedTextBlocks& operator=(const SharedTextBlocks&) = delete;

    struct Held {
        QString block;
        qsizetype used = 0;
        // The same for the notes' search texts, as CompactText keeps them.
        QByteArray bytes;
        qsizetype bytesUsed = 0;
    };
    // The scope's block on this thread, or none outside one.
    static Held* held() { return current(); }

private:
    static Held*& current();
    Held held_;
    Held* previous_;
};

// The entries NoteIndexEntries::build makes of primaryJsonToIndexJson of the
// parsed text, or none when the text holds what only the tree reads alike: a
// whiteboard, a block id given twice, a date that is no plain integer, a
// section of another type, text that is no known document or no JSON.
std::optional<NoteIndexEntries> fromText(const QString& noteId, const QByteArray& text,
                                         const note_index_json::NoteResolver& resolve, qint64 nowMs);

// A rebuild worker's read of a stored note's decrypted text: its entries, or
// for a text fromText leaves alone its note index JSON from the parsed tree,
// or (deferred) nothing for a text that is no known document. The text is
// wiped.
WorkerNoteRead workerRead(const QString& noteId, QByteArray text, const note_index_json::NoteResolver& resolve,
                          qint64 nowMs);

// A text the parser read (checked UTF-8) as QString::fromUtf8 reads it, in
// the free end of the thread's shared block while a scope holds one.
QString sharedText(std::string_view utf8);
// The same into a buffer of the caller's, in the room it has.
void decodeUtf8Into(QString& buffer, std::string_view utf8);
// Zeroes a buffer decodeUtf8Into() filled and lets go of a large one.
void wipeBuffer(QString& buffer);
// The search text as CompactText keeps it, in the thread's shared block
// while a scope holds one.
CompactText sharedCompact(const QString& text);

}  // namespace stored_note_entries
