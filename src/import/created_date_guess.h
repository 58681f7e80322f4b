#pragma once
// A creation date guessed for a note that has none: a date written in its
// file name, else the file's own times.
#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

namespace created_date_guess {

// The first "YYYY-MM-DD" in the base name without its last extension, else
// the first run of eight ASCII digits read as YYYYMMDD. Out-of-range months
// and days roll over as calendar arithmetic gives (month 13 is January of the
// next year, day 0 the last day of the month before).
std::optional<QDate> dateInFileName(const QString& fileName);

// That date at local midnight; without one the earlier of the two file times.
QDateTime inferCreated(const QString& fileName, const QDateTime& statusChanged, const QDateTime& modified);

}  // namespace created_date_guess
