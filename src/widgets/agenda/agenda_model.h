#pragma once
// The agenda as one render sees it: what is due from the listed notes and the
// standalone store, narrowed by the toolbar, in its five time groups, with
// the texts of its labels; and the completed tab's rows. Nothing is stored:
// every render derives it anew against its own clock reading.
#include "services/notifications/reminder_history_service.h"
#include "services/notifications/reminder_store.h"
#include "widgets/agenda/calendar_day_cell.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <array>
#include <memory>
#include <optional>

class NoteEntry;

namespace agenda {

using Notes = QList<std::shared_ptr<NoteEntry>>;

inline constexpr qint64 kDayMs = 86'400'000LL;
// A fired note reminder leaves the agenda after this many whole days.
inline constexpr int kFiredKeptDays = 31;
// A due date is listed while overdue by at most this many whole days.
inline constexpr int kDueKeptDays = 7;
// Each group shows this many more cards per "Show all".
inline constexpr int kGroupStep = 20;
inline constexpr int kCompletedStart = 10;
inline constexpr int kCompletedStep = 20;
inline constexpr int kHistoryLooked = 200;
inline constexpr qint64 kHistoryKeptMs = 30LL * kDayMs;

// The reminder id, else the note id, "_" and the time in ms.
QString itemKey(const CalReminderItem& item);

// The occurrence a standalone reminder is listed at: its start, or for a
// repeating one the first occurrence from its start that is not yet handled
// (dismissed, skipped or completed). None once the series has run out.
std::optional<qint64> listedOccurrence(const StandaloneReminder& reminder, qint64 nowMs);

// Note reminders, the pending standalone ones (none while the store is not
// ready) and the recently overdue due dates, earliest first.
QList<CalReminderItem> collect(const Notes& notes, const std::optional<QList<StandaloneReminder>>& pending,
                               qint64 nowMs);

// "all", "note", "standalone" or "due"; any other filter keeps everything.
// The query is matched in lower case and not trimmed.
QList<CalReminderItem> filtered(const QList<CalReminderItem>& items, const QString& typeFilter, const QString& query);

enum class Group { needsAction, today, tomorrow, thisWeek, later };
inline constexpr int kGroupCount = 5;
Group groupOf(const CalReminderItem& item, const QDateTime& now);
QString groupTitle(Group group);
std::array<QList<CalReminderItem>, kGroupCount> grouped(const QList<CalReminderItem>& items, const QDateTime& now);

// Past due for the card's look: fired, or a timed item whose time has gone.
bool isOverdue(const CalReminderItem& item, qint64 nowMs);

// "Today 3:05 PM", "明天 上午 9:00", "Fri 12:30 AM", "3/15", "2026/3/15".
QString formatHumanTime(qint64 ms, bool allDay, const QDateTime& now);
// "5m overdue", "过期 3 小时"; the human time for a time still ahead.
QString formatOverdueTime(qint64 ms, const QDateTime& now);
// "Mon, 3/15" / "周一，3月15日".
QString formatTodayHeader(const QDate& today);

// One row of the completed tab: a finished standalone reminder, or a note
// reminder's dismissal from the history that left no archive record.
struct CompletedRow {
    bool isAllDay = false;
    bool isCompleted = false;
    QString noteId;
    qint64 remindAtMs = 0;
    QString reminderId;  // empty for a history row
    qint64 sortMs = 0;
    QString title;
};

// Newest first. `all` is none while the store is not ready. A dismissal in
// the history whose reminder is back on its note (an undone dismissal:
// `pendingNoteKeys` holds note id ":" remind time of each note's reminder) is
// not listed.
QList<CompletedRow> completedRows(const std::optional<QList<StandaloneReminder>>& all,
                                  const QList<ReminderHistoryEntry>& recentHistory, qint64 nowMs,
                                  const QSet<QString>& pendingNoteKeys = {});
// Note id ":" remind time of every listed note with a reminder.
QSet<QString> pendingNoteKeys(const Notes& notes);

}  // namespace agenda
