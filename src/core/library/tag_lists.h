#pragma once
// The library's tag lists (every tag name, how many listed notes carry each)
// and the edits that deleting or renaming a tag makes to a note's tags: in
// its index record, in memory and in its stored document.
#include "core/library/library_entries.h"
#include "utils/json.h"
#include "utils/ordered_map.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>

namespace library {

struct TagLists {
    // Sorted by lower-cased name, code unit by code unit.
    QStringList allTags;
    QHash<QString, int> tagFreq;
    // Note id to its tags, for the tag store's inference.
    OrderedMap<QString, QStringList> noteTags;
};

// From the listed notes' shown tags (time-range labels and blanks skipped)
// and the keys of the tag store's style table.
TagLists buildTagLists(const EntryList& notes, const QStringList& styleKeys);
// A new note's tags: unknown names appended (unsorted until the next
// rebuild), each count raised by one.
void addTagsIncremental(TagLists& lists, const QStringList& tags);

// Every occurrence of `tag` removed.
QStringList withoutTag(QStringList tags, const QString& tag);
// The first `from` becomes `to`, or is removed when the list already holds `to`.
QStringList withTagRenamed(QStringList tags, const QString& from, const QString& to);

// The same edits on a stored primary document's "tags" section (its
// assignments and any plain "tag_ids" list). A rename leaves one user
// assignment of `to`. Returns whether the document changed.
bool removeTagFromDocument(Json& document, const QString& tag);
bool renameTagInDocument(Json& document, const QString& from, const QString& to, qint64 nowMs);
// A user assignment of `tag` (and its place in a plain list) when missing.
bool addTagToDocument(Json& document, const QString& tag, qint64 nowMs);
// The shown tags become exactly `tags`: the others' assignments go, missing
// ones are added as user assignments, a plain list is replaced.
bool setTagsInDocument(Json& document, const QStringList& tags, qint64 nowMs);

// The same on a listed note in memory (assignments or, without them, the
// legacy list).
void removeTagFromEntry(NoteEntry& note, const QString& tag);
void renameTagInEntry(NoteEntry& note, const QString& from, const QString& to, qint64 nowMs);

}  // namespace library
