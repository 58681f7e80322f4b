#pragma once
// The kind of a note. Its text form (the enumerator's name) is what files,
// the index and the settings store.
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

enum class NoteKind { note, task, project, meeting, reference, journal };

// Every kind in declaration order, the order pickers list them in.
const QList<NoteKind>& allNoteKinds();

// "note", "task", ...
QString noteKindName(NoteKind kind);

// The kind whose name equals `name` exactly (case-sensitive), or nullopt.
std::optional<NoteKind> noteKindFromName(const QString& name);

// Maps a stored kind text onto a kind: the exact names, plus "diary" from
// older notes as journal; "idea", "other", any other text and no text at all
// fall back to note.
NoteKind migrateKind(const std::optional<QString>& stored);
NoteKind migrateKind(const QString& stored);
