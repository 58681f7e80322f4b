#include "core/library/overdue_counts.h"

namespace library {

namespace {

constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

// Whole days since `atMs`, truncated toward zero: 7 d 23 h is still 7, and a
// time ahead of now gives 0 or less.
bool withinAWeek(qint64 atMs, qint64 nowMs) { return (nowMs - atMs) / kDayMs <= 7; }

}  // namespace

OverdueCounts overdueCounts(const EntryList& listed, const QList<qint64>& standaloneStartsMs, qint64 nowMs) {
    OverdueCounts out;
    for (const EntryPtr& n : listed) {
        if (!n) continue;
        const NoteMeta& m = n->meta();
        if (m.remindAtMs && m.remindFiredMs && withinAWeek(*m.remindAtMs, nowMs)) ++out.noteReminders;
        const bool completedTask = m.kind == NoteKind::task && m.taskStatus == QStringLiteral("completed");
        if (m.dueDateMs && !completedTask && *m.dueDateMs < nowMs && withinAWeek(*m.dueDateMs, nowMs)) ++out.tasks;
    }
    for (qint64 start : standaloneStartsMs) {
        if (start < nowMs) ++out.standaloneReminders;
    }
    return out;
}

}  // namespace library
