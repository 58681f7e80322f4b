#pragma once
// The library's date tree: the shown notes under the year, month and day of
// their creation (local time), newest first, flattened into the rows that
// show now; and the most frequent tags of a list for the topics bar.
#include "core/library/library_entries.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace library::date_tree {

// "Y2024", "Y2024-M3", "D2024-03-07".
QString yearKey(int year);
QString monthKey(int year, int month);
QString dayKey(int year, int month, int day);
// "Jan".."Dec", or "1月".."12月".
QString monthName(int month, bool chinese);

struct Row {
    enum class Kind { year, month, day, note };
    Kind kind = Kind::year;
    int year = 0;
    int month = 0;
    int day = 0;
    QString key;  // the row's own key; a note row: its day's
    int count = 0;
    bool expanded = false;
    EntryPtr note;
    // The last row of an open month: the month's gap follows it.
    bool monthEnd = false;
};

// `expanded` gains a collapsed entry for every row built for the first time.
// With `score`, a day's notes go by it (higher first), ties and everything
// else by update time, newest first.
QList<Row> build(const EntryList& notes, QHash<QString, bool>& expanded,
                 const std::function<double(const NoteEntry&)>& score = {});

// Up to eight names: trimmed tag names by how many of `notes` carry them,
// ties by name in code-unit order.
QStringList topTags(const EntryList& notes);

}  // namespace library::date_tree
