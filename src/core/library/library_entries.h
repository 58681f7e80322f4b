#pragma once
// The library's list of notes as built from the vault index: note ids from
// file paths, the listed entries, the labels that are never tags, and the
// order of the list (pinned notes by pin position, then newest first).
#include "models/note_model.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <vector>

struct IndexRecord;
class PinOrder;

namespace library {

using EntryPtr = std::shared_ptr<NoteEntry>;
using EntryList = QList<EntryPtr>;

// The last path segment without ".md.enc", else without ".md", else without
// its last extension: ".../abc.md.enc" and "abc.md" give abc, "abc.json.enc"
// gives abc.json.
QString noteIdFromPath(const QString& path);
// noteIdOf(note), without making the path when the file is
// named by the note's id.
QString noteIdOf(const NoteEntry& note);

// "<vault>/notes/<id>.md.enc": how every listed entry names its file.
QString entryPathFor(const QString& vaultRoot, const QString& noteId);

// The ten time-range labels of the date filters, English and Chinese.
const QStringList& dateFilterLabels();
// Whether `tag`, trimmed, is empty or one of those labels.
bool isNonTagLabel(const QString& tag);
// The tags a list or a chip shows: blanks and time-range labels left out.
// The note's own list keeps them, so a save never loses what it carried.
QStringList displayTags(const QStringList& tags);

// One masked entry per record, in record order, with the record's listed
// fields (task status and priority included).
EntryList entriesFromRecords(const QList<IndexRecord>& records, const QString& vaultRoot);
// The entry of one record, as entriesFromRecords makes it.
EntryPtr entryFromRecord(const IndexRecord& record, const QString& vaultRoot);
// The same for records listed in place (a vault's whole index while its
// library waits): a large list has its entries' fields made on a helper
// beside the calling thread, which makes every entry object.
EntryList entriesFromListed(const std::vector<const IndexRecord*>& records, const QString& vaultRoot);

// Pinned first; pinned notes by ascending pin position (no position counts
// as 1048576); unpinned ones newest update first. Stable.
void sortLibrary(EntryList& notes, const PinOrder& pins);

inline constexpr int kNoPinPosition = 1 << 20;

// New notes whose first write failed are not in the index; a scan keeps the
// ones of this vault listed at the head (newest first) until a save persists them.
void keepUnpersisted(EntryList& notes, const EntryList& unpersisted, const QString& vaultRoot);

}  // namespace library
