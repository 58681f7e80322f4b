#pragma once
// Titles the library gives new notes: one taken from the first lines of a
// text (an assistant's answer, a pasted document), the date-and-time default,
// and the title of a duplicate.
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

namespace library {

// The first Markdown heading of the first 15 lines, else the first line that
// is neither markup nor an assistant's preamble, with list, quote and
// emphasis marks stripped; at most 60 UTF-16 units. Null when there is none.
std::optional<QString> titleFromContent(const QString& content);

// The local date with the skeleton "yMMMd", a space and the time with "Hm",
// in the language `languageCode` ("en" gives "Dec 15, 2026 17:27", "zh"
// gives "2026年12月15日 17:27").
QString defaultNewNoteTitle(const QDateTime& when, const QString& languageCode);

// "<title> - Copy" ("<title> - 副本"); "Untitled" ("无标题") for an empty title.
QString duplicateTitle(const QString& sourceTitle, bool chinese);

}  // namespace library
