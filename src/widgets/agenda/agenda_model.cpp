#include "widgets/agenda/agenda_model.h"

#include "models/note_model.h"
#include "services/notifications/repeat_rules.h"
#include "utils/bilingual.h"

#include <QtCore/QSet>

#include <algorithm>

namespace agenda {

namespace detail_agenda_model {

// A series whose occurrences were all handled ends the listing; this many
// handled occurrences in a row is more than any user makes.
constexpr int kMaxHandledSteps = 4096;

QString weekdayShort(int weekday) {
    static const char* const en[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const zh[] = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
    const int i = std::clamp(weekday, 1, 7) - 1;
    return bilingual(QString::fromUtf8(en[i]), QString::fromUtf8(zh[i]));
}

QString clockPart(const QTime& t) {
    const int h = t.hour();
    const int h12 = h % 12 == 0 ? 12 : h % 12;
    const QString hm = QStringLiteral("%1:%2").arg(h12).arg(t.minute(), 2, 10, QLatin1Char('0'));
    if (interfaceIsChinese()) {
        const QString period = h < 6    ? QStringLiteral("凌晨")
                               : h < 12 ? QStringLiteral("上午")
                               : h < 18 ? QStringLiteral("下午")
                                        : QStringLiteral("晚上");
        return period + QLatin1Char(' ') + hm;
    }
    return hm + (h >= 12 ? QStringLiteral(" PM") : QStringLiteral(" AM"));
}

QString untitled(const StandaloneReminder& r) {
    if (!r.title.isEmpty()) return r.title;
    if (r.linkedNoteTitleSnapshot && !r.linkedNoteTitleSnapshot->isEmpty()) return *r.linkedNoteTitleSnapshot;
    // The same in both languages.
    return QStringLiteral("Untitled Reminder");
}

bool taskDone(const NoteMeta& m) {
    return m.kind == NoteKind::task && m.taskStatus && *m.taskStatus == QStringLiteral("completed");
}

}  // namespace detail_agenda_model

QString itemKey(const CalReminderItem& item) {
    if (!item.reminderId.isEmpty()) return item.reminderId;
    return item.noteId + QLatin1Char('_') + QString::number(item.timeMs);
}

std::optional<qint64> listedOccurrence(const StandaloneReminder& reminder, qint64 nowMs) {
    Q_UNUSED(nowMs);
    if (!reminder.isRecurring()) return reminder.startMs;
    qint64 at = reminder.startMs;
    for (int step = 0; step < detail_agenda_model::kMaxHandledSteps; ++step) {
        if (!reminder.isOccurrenceHandled(at)) return at;
        const std::optional<QDateTime> next =
            repeat_rules::computeNextOccurrence(at, reminder.recurringDays, reminder.recurringEndMs, *reminder.recurringPattern);
        if (!next || next->toMSecsSinceEpoch() <= at) return std::nullopt;
        at = next->toMSecsSinceEpoch();
    }
    return std::nullopt;
}

QList<CalReminderItem> collect(const Notes& notes, const std::optional<QList<StandaloneReminder>>& pending,
                               qint64 nowMs) {
    using namespace detail_agenda_model;
    QList<CalReminderItem> items;
    for (const std::shared_ptr<NoteEntry>& n : notes) {
        const NoteMeta& m = n->meta();
        if (!m.remindAtMs || taskDone(m)) continue;
        if (m.remindFiredMs && (nowMs - *m.remindAtMs) / kDayMs >= kFiredKeptDays) continue;
        CalReminderItem item;
        item.noteId = n->id();
        item.title = m.title;
        item.timeMs = *m.remindAtMs;
        item.past = m.remindFiredMs.has_value();
        items.append(item);
    }
    if (pending) {
        for (const StandaloneReminder& r : *pending) {
            const std::optional<qint64> at = listedOccurrence(r, nowMs);
            if (!at) continue;
            CalReminderItem item;
            item.reminderId = r.id;
            item.noteId = r.linkedNoteId.value_or(QString());
            item.title = untitled(r);
            item.timeMs = *at;
            item.endMs = r.endMs;
            item.allDay = r.isAllDay;
            item.past = *at < nowMs;
            item.recurring = r.isRecurring();
            item.standalone = true;
            item.color = r.color.value_or(QString());
            items.append(item);
        }
    }
    for (const std::shared_ptr<NoteEntry>& n : notes) {
        const NoteMeta& m = n->meta();
        if (!m.dueDateMs || taskDone(m) || *m.dueDateMs >= nowMs) continue;
        if ((nowMs - *m.dueDateMs) / kDayMs > kDueKeptDays) continue;
        CalReminderItem item;
        item.noteId = n->id();
        item.title = m.title;
        item.timeMs = *m.dueDateMs;
        item.dueDate = true;
        items.append(item);
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const CalReminderItem& a, const CalReminderItem& b) { return a.timeMs < b.timeMs; });
    return items;
}

QList<CalReminderItem> filtered(const QList<CalReminderItem>& items, const QString& typeFilter, const QString& query) {
    const QString q = query.toLower();
    QList<CalReminderItem> out;
    for (const CalReminderItem& i : items) {
        if (typeFilter == u"note" && (i.standalone || i.dueDate)) continue;
        if (typeFilter == u"standalone" && !i.standalone) continue;
        if (typeFilter == u"due" && !i.dueDate) continue;
        if (!q.isEmpty() && !i.title.toLower().contains(q)) continue;
        out.append(i);
    }
    return out;
}

namespace detail_agenda_model {

// The day bounds of one render, in ms: local time conversions cost more than
// the rest of the grouping, so each item is placed by comparisons alone.
struct DayBounds {
    qint64 nowMs = 0;
    qint64 todayStart = 0, todayEnd = 0;
    qint64 tomorrowStart = 0, tomorrowEnd = 0;
    qint64 weekEnd = 0;
    explicit DayBounds(const QDateTime& now) {
        const QDateTime local = now.toLocalTime();
        nowMs = local.toMSecsSinceEpoch();
        const QDate today = local.date();
        todayStart = QDateTime(today, QTime(0, 0)).toMSecsSinceEpoch();
        todayEnd = QDateTime(today.addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
        const QDate tomorrow = QDateTime::fromMSecsSinceEpoch(nowMs + kDayMs, Qt::LocalTime).date();
        tomorrowStart = QDateTime(tomorrow, QTime(0, 0)).toMSecsSinceEpoch();
        tomorrowEnd = QDateTime(tomorrow.addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
        weekEnd = nowMs + qint64(8 - today.dayOfWeek()) * kDayMs;
    }
    Group of(const CalReminderItem& item) const {
        if (item.past || ((item.standalone || item.dueDate) && item.timeMs < nowMs)) return Group::needsAction;
        if (item.timeMs >= todayStart && item.timeMs < todayEnd) return Group::today;
        if (item.timeMs >= tomorrowStart && item.timeMs < tomorrowEnd) return Group::tomorrow;
        if (item.timeMs > nowMs && item.timeMs < weekEnd) return Group::thisWeek;
        return Group::later;
    }
};

}  // namespace detail_agenda_model

Group groupOf(const CalReminderItem& item, const QDateTime& now) { return detail_agenda_model::DayBounds(now).of(item); }

QString groupTitle(Group group) {
    switch (group) {
    case Group::needsAction: return bilingual(QStringLiteral("Needs Action"), QStringLiteral("需要处理"));
    case Group::today: return bilingual(QStringLiteral("Today"), QStringLiteral("今天"));
    case Group::tomorrow: return bilingual(QStringLiteral("Tomorrow"), QStringLiteral("明天"));
    case Group::thisWeek: return bilingual(QStringLiteral("This Week"), QStringLiteral("本周"));
    case Group::later: return bilingual(QStringLiteral("Later"), QStringLiteral("更晚"));
    }
    return {};
}

std::array<QList<CalReminderItem>, kGroupCount> grouped(const QList<CalReminderItem>& items, const QDateTime& now) {
    std::array<QList<CalReminderItem>, kGroupCount> groups;
    const detail_agenda_model::DayBounds bounds(now);
    for (const CalReminderItem& i : items) groups[size_t(bounds.of(i))].append(i);
    return groups;
}

bool isOverdue(const CalReminderItem& item, qint64 nowMs) { return item.past || (!item.allDay && item.timeMs < nowMs); }

QString formatHumanTime(qint64 ms, bool allDay, const QDateTime& now) {
    using namespace detail_agenda_model;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    const QDate today = now.toLocalTime().date();
    const qint64 d = today.daysTo(at.date());
    QString day;
    if (d == 0) {
        day = bilingual(QStringLiteral("Today"), QStringLiteral("今天"));
    } else if (d == 1) {
        day = bilingual(QStringLiteral("Tomorrow"), QStringLiteral("明天"));
    } else if (d == -1) {
        day = bilingual(QStringLiteral("Yesterday"), QStringLiteral("昨天"));
    } else if (d >= 2 && d <= 6) {
        day = weekdayShort(at.date().dayOfWeek());
    } else if (at.date().year() == today.year()) {
        day = bilingual(QStringLiteral("%1/%2"), QStringLiteral("%1月%2日")).arg(at.date().month()).arg(at.date().day());
    } else {
        day = bilingual(QStringLiteral("%1/%2/%3"), QStringLiteral("%1年%2月%3日"))
                  .arg(at.date().year())
                  .arg(at.date().month())
                  .arg(at.date().day());
    }
    if (allDay) return day;
    return day + QLatin1Char(' ') + clockPart(at.time());
}

QString formatOverdueTime(qint64 ms, const QDateTime& now) {
    const qint64 nowMs = now.toMSecsSinceEpoch();
    if (ms >= nowMs) return formatHumanTime(ms, false, now);
    const qint64 minutes = (nowMs - ms) / 60'000;
    if (minutes < 60) return bilingual(QStringLiteral("%1m overdue"), QStringLiteral("过期 %1 分钟")).arg(minutes);
    const qint64 hours = minutes / 60;
    if (hours < 24) return bilingual(QStringLiteral("%1h overdue"), QStringLiteral("过期 %1 小时")).arg(hours);
    return bilingual(QStringLiteral("%1d overdue"), QStringLiteral("过期 %1 天")).arg(hours / 24);
}

QString formatTodayHeader(const QDate& today) {
    return bilingual(QStringLiteral("%1, %2/%3"), QStringLiteral("%1，%2月%3日"))
        .arg(detail_agenda_model::weekdayShort(today.dayOfWeek()))
        .arg(today.month())
        .arg(today.day());
}

QSet<QString> pendingNoteKeys(const Notes& notes) {
    QSet<QString> keys;
    for (const std::shared_ptr<NoteEntry>& n : notes) {
        if (n->meta().remindAtMs) keys.insert(n->id() + QLatin1Char(':') + QString::number(*n->meta().remindAtMs));
    }
    return keys;
}

QList<CompletedRow> completedRows(const std::optional<QList<StandaloneReminder>>& all,
                                  const QList<ReminderHistoryEntry>& recentHistory, qint64 nowMs,
                                  const QSet<QString>& pendingNoteKeys) {
    QList<CompletedRow> rows;
    QSet<QString> archiveKeys;
    if (all) {
        for (const StandaloneReminder& r : *all) {
            if (r.status != ReminderStatus::completed && r.status != ReminderStatus::dismissed) continue;
            if (r.source == ReminderSource::linkedNote && r.linkedNoteId) {
                archiveKeys.insert(*r.linkedNoteId + QLatin1Char(':') + QString::number(r.startMs));
            }
            CompletedRow row;
            row.isAllDay = r.isAllDay;
            row.isCompleted = r.status == ReminderStatus::completed;
            row.noteId = r.linkedNoteId.value_or(QString());
            row.remindAtMs = r.startMs;
            row.reminderId = r.id;
            row.sortMs = r.dismissedMs ? *r.dismissedMs : r.completedMs ? *r.completedMs : r.updatedMs;
            row.title = detail_agenda_model::untitled(r);
            rows.append(row);
        }
    }
    const qint64 cutOff = nowMs - kHistoryKeptMs;
    for (const ReminderHistoryEntry& e : recentHistory) {
        if (e.action != u"dismissed" || e.newRemindAtMs || e.actionAtMs < cutOff) continue;
        const QString key = e.noteId + QLatin1Char(':') + QString::number(e.remindAtMs);
        if (archiveKeys.contains(key) || pendingNoteKeys.contains(key)) continue;
        CompletedRow row;
        row.noteId = e.noteId;
        row.remindAtMs = e.remindAtMs;
        row.sortMs = e.actionAtMs;
        row.title = e.title;
        rows.append(row);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const CompletedRow& a, const CompletedRow& b) { return a.sortMs > b.sortMs; });
    return rows;
}

}  // namespace agenda
