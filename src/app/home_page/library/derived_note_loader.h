#pragma once
// What the derived indexes are given for one note: its index JSON, read from
// its document or, for a legacy note, from its Markdown; never a note with a
// password of its own, whichever copy of it is at hand.
#include "import/note_index_json.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class EncryptedRepo;

namespace derived_note_loader {

struct Sources {
    std::weak_ptr<EncryptedRepo> repo;
    // The note service's copy of a note just read or written, newer than the
    // disk's while its write is pending.
    std::function<std::optional<Json>(const QString& noteId)> cached;
    note_index_json::NoteResolver resolve;
    std::function<qint64()> nowMs;
};

// None for a protected, missing or unreadable note. Throws only while the
// vault is locked, when nothing can be told of the note.
QCoro::Task<std::optional<Json>> load(Sources sources, QString noteId);

}  // namespace derived_note_loader
