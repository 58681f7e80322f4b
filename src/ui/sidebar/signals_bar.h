#pragma once
// The texts of the signals bar at the foot of the note list: the summary of
// reminders and notes, and the bell's tooltip with one line per overdue kind.
#include "core/library/overdue_counts.h"

#include <QtCore/QString>

namespace signals_bar {

// "3 reminders · 12 notes"; the reminder part only when there are any.
QString summary(int noteCount, int reminderCount);
QString bellTooltip(const library::OverdueCounts& counts);
// The bell and the sync dot: 16 in windows narrower than 500, else 12.
inline double iconSize(double windowWidth) { return windowWidth < 500 ? 16 : 12; }

}  // namespace signals_bar
