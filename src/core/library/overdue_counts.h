#pragma once
// The reminder bell's counts over the notes the library lists: fired note
// reminders and past due times of the last seven whole days, and standalone
// reminders whose start has passed, however long ago.
#include "core/library/library_entries.h"

#include <QtCore/QList>

namespace library {

struct OverdueCounts {
    int noteReminders = 0;
    int tasks = 0;
    int standaloneReminders = 0;
    int total() const { return noteReminders + tasks + standaloneReminders; }
};

// `standaloneStartsMs`: start times of the store's active standalone reminders.
OverdueCounts overdueCounts(const EntryList& listed, const QList<qint64>& standaloneStartsMs, qint64 nowMs);

}  // namespace library
