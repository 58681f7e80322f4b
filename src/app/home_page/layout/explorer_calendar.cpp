#include "app/home_page/layout/explorer_calendar.h"

#include "app/home_page/layout/explorer_list_models.h"
#include "app/home_page/layout/layout_rules.h"
#include "models/note_model.h"
#include "platform/motion_preference.h"
#include "utils/bilingual.h"
#include "widgets/agenda/agenda_model.h"

#include <QtCore/QDateTime>

#include <algorithm>

namespace explorer_calendar {

QDate gridStart(const QDate& month) {
    const QDate first(month.year(), month.month(), 1);
    return first.addDays(-((first.dayOfWeek() + 6) % 7));
}

QDate shownDay(const std::optional<QDate>& selected, const QDate& month, const QDate& today) {
    if (selected) return *selected;
    if (today.year() == month.year() && today.month() == month.month()) return today;
    return QDate(month.year(), month.month(), 1);
}

QString keyOf(const QDate& day) {
    return QStringLiteral("%1-%2-%3")
        .arg(day.year())
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

QString keyOfMs(qint64 ms) { return keyOf(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date()); }

QString DayKeys::keyOfMs(qint64 ms) {
    constexpr qint64 kDayMs = 86'400'000LL;
    const qint64 utcDay = ms >= 0 ? ms / kDayMs : -((-ms + kDayMs - 1) / kDayMs);
    auto found = offsets_.constFind(utcDay);
    if (found == offsets_.constEnd()) {
        const qint64 start = utcDay * kDayMs;
        const int first = QDateTime::fromMSecsSinceEpoch(start, Qt::LocalTime).offsetFromUtc();
        const int last = QDateTime::fromMSecsSinceEpoch(start + kDayMs - 1, Qt::LocalTime).offsetFromUtc();
        found = offsets_.insert(utcDay, Offset{first == last, qint64(first) * 1000});
    }
    QDate day;
    if (found->uniform) {
        const qint64 local = ms + found->offsetMs;
        const qint64 localDay = local >= 0 ? local / kDayMs : -((-local + kDayMs - 1) / kDayMs);
        day = QDate(1970, 1, 1).addDays(localDay);
    } else {
        day = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date();
    }
    auto key = keys_.constFind(day.toJulianDay());
    if (key == keys_.constEnd()) key = keys_.insert(day.toJulianDay(), keyOf(day));
    return *key;
}

Data build(const Inputs& in) {
    Data d;
    d.today = QDateTime::fromMSecsSinceEpoch(in.nowMs, Qt::LocalTime).date();
    d.gridStart = gridStart(in.month);
    d.shownDay = shownDay(in.selectedDay, in.month, d.today);
    d.shownKey = keyOf(d.shownDay);

    DayKeys keys;
    d.noteCounts.reserve(in.baseNotes.size());
    for (const auto& n : in.baseNotes) {
        const NoteMeta& m = n->meta();
        const QString key = keys.keyOfMs(m.createdMs ? *m.createdMs : m.updatedMs.value_or(0));
        ++d.noteCounts[key];
        d.notesByDay[key].append(n);
    }

    for (const auto& n : in.allNotes) {
        const NoteMeta& m = n->meta();
        if (m.remindAtMs) {
            const bool fired = m.remindFiredMs.has_value();
            if (!(fired && in.nowMs - *m.remindAtMs >= kFiredReminderKeptMs)) {
                CalReminderItem item;
                item.noteId = n->id();
                item.title = m.title;
                item.timeMs = *m.remindAtMs;
                item.past = fired;
                d.remindersByDay[keys.keyOfMs(item.timeMs)].append(item);
            }
        }
        if (m.dueDateMs) {
            CalReminderItem item;
            item.noteId = n->id();
            item.title = m.title;
            item.timeMs = *m.dueDateMs;
            item.dueDate = true;
            d.dueDatesByDay[keys.keyOfMs(item.timeMs)].append(item);
        }
    }
    if (in.standalone) {
        QHash<QString, QString> titles;
        for (const auto& n : in.allNotes) titles.insert(n->id(), n->meta().title);
        for (const StandaloneReminder& r : *in.standalone) {
            CalReminderItem item;
            item.reminderId = r.id;
            item.noteId = r.linkedNoteId.value_or(QString());
            item.title = r.title;
            if (item.title.isEmpty()) item.title = r.linkedNoteTitleSnapshot.value_or(QString());
            // The stored reminders' own fallback title, the same in both languages.
            if (item.title.isEmpty()) item.title = QStringLiteral("Untitled Reminder");
            // On the day of its start, a repeating one too (the agenda lists
            // its occurrence still to come).
            item.timeMs = r.startMs;
            item.endMs = r.endMs;
            item.allDay = r.isAllDay;
            item.past = item.timeMs < in.nowMs;
            item.recurring = r.recurringPattern && !r.recurringPattern->isEmpty();
            item.standalone = true;
            item.color = r.color.value_or(QString());
            d.remindersByDay[keys.keyOfMs(item.timeMs)].append(item);
        }
    }

    d.dayNotes = d.notesByDay.value(d.shownKey);
    if (in.score) {
        QHash<const NoteEntry*, double> scores;
        for (const auto& n : d.dayNotes) scores.insert(n.get(), in.score(*n));
        std::stable_sort(d.dayNotes.begin(), d.dayNotes.end(), [&](const auto& a, const auto& b) {
            const double sa = scores.value(a.get()), sb = scores.value(b.get());
            if (sa != sb) return sa > sb;
            return a->meta().updatedMs.value_or(0) > b->meta().updatedMs.value_or(0);
        });
    } else {
        std::stable_sort(d.dayNotes.begin(), d.dayNotes.end(), [](const auto& a, const auto& b) {
            return a->meta().updatedMs.value_or(0) > b->meta().updatedMs.value_or(0);
        });
    }
    return d;
}

Sections sections(const Data& data, bool filterNotes, bool filterReminders) {
    Sections s;
    s.reminderCount = int(data.remindersByDay.value(data.shownKey).size());
    s.noteCount = int(data.dayNotes.size());
    const bool dayReminders = filterReminders && s.reminderCount > 0;
    s.reminderPill = dayReminders;
    s.notesPill = filterNotes;
    s.reminderSection = dayReminders;
    s.notesLabel = filterNotes && s.reminderCount > 0 && s.noteCount > 0;
    s.dayNotes = filterNotes && s.noteCount > 0;
    s.enjoy = !s.dayNotes && !dayReminders;
    s.setReminder = !dayReminders;
    return s;
}

QString dayBarText(const QDate& day, bool chinese) {
    if (chinese) return QStringLiteral("%1月%2日").arg(day.month()).arg(day.day());
    return QStringLiteral("%1/%2").arg(day.month()).arg(day.day());
}

QString monthName(int month, bool chinese) {
    static const char* const kShort[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (month < 1 || month > 12) return QString::number(month);
    return chinese ? QString::number(month) + QStringLiteral("月") : QString::fromLatin1(kShort[month - 1]);
}

QStringList weekdayNames(bool chinese) {
    if (chinese) {
        return {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"),
                QStringLiteral("五"), QStringLiteral("六"), QStringLiteral("日")};
    }
    return {QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"), QStringLiteral("Thu"),
            QStringLiteral("Fri"), QStringLiteral("Sat"), QStringLiteral("Sun")};
}

QString gridKey(const QDate& month) {
    return month.isValid() ? QStringLiteral("%1-%2").arg(month.year()).arg(month.month()) : QString();
}

}  // namespace explorer_calendar

ExplorerCalendarModel::ExplorerCalendarModel(QObject* parent) : QObject(parent) {}

QString ExplorerCalendarModel::monthName() const { return explorer_calendar::monthName(month_.month(), chinese_); }

bool ExplorerCalendarModel::motionReduced() const { return motion_preference::reducedMotion(); }

void ExplorerCalendarModel::setContent(explorer_calendar::Data data, const QDate& month, Flags flags,
                                       const note_tiles::Context& ctx) {
    data_ = std::move(data);
    month_ = month;
    flags_ = flags;
    chinese_ = ctx.chinese;
    sections_ = explorer_calendar::sections(data_, flags.notes, flags.reminders);

    cells_.clear();
    const calendar_day_cell::Filters filters{flags.notes, flags.reminders, flags.dueDates};
    const calendar_day_cell::Labels labels{flags.lunar, flags.usHolidays};
    for (int i = 0; i < 42; ++i) {
        const QDate date = data_.gridStart.addDays(i);
        const QString key = explorer_calendar::keyOf(date);
        calendar_day_cell::DayFacts facts;
        facts.reminders = data_.remindersByDay.value(key);
        facts.hasDueDates = data_.dueDatesByDay.contains(key);
        facts.hasNotes = data_.noteCounts.value(key) > 0;
        QVariantMap cell = calendar_day_cell::toMap(
            calendar_day_cell::look(date, month_, data_.today, data_.shownDay, facts, filters, labels));
        cell.insert(QStringLiteral("iso"), date.toString(Qt::ISODate));
        cells_ << cell;
    }

    reminders_.clear();
    if (sections_.reminderSection) {
        for (const CalReminderItem& r : data_.remindersByDay.value(data_.shownKey)) {
            const QString time = r.allDay ? bilingual(QStringLiteral("All day"), QStringLiteral("全天"))
                                          : QDateTime::fromMSecsSinceEpoch(r.timeMs, Qt::LocalTime).toString(QStringLiteral("HH:mm"));
            reminders_ << QVariantMap{{QStringLiteral("key"), agenda::itemKey(r)},
                                      {QStringLiteral("title"), r.title},
                                      {QStringLiteral("time"), time},
                                      {QStringLiteral("past"), r.past},
                                      {QStringLiteral("standalone"), r.standalone},
                                      {QStringLiteral("recurring"), r.recurring},
                                      {QStringLiteral("noteId"), r.noteId}};
        }
    }
    dayNotes_.setNotes(sections_.dayNotes ? data_.dayNotes : explorer_calendar::Notes(), ctx);
    Q_EMIT changed();
}

// ---- The day's notes -------------------------------------------------------------

void CalendarNotesModel::setNotes(explorer_calendar::Notes notes, note_tiles::Context context) {
    // Rows change in place, not by a reset: a reset puts the view back at its
    // top, and the calendar takes new content with every change of the library.
    const int before = int(notes_.size());
    const int after = int(notes.size());
    if (after < before) {
        beginRemoveRows({}, after, before - 1);
        notes_.resize(after);
        endRemoveRows();
    }
    const int kept = int(notes_.size());
    if (after > kept) beginInsertRows({}, kept, after - 1);
    notes_ = std::move(notes);
    ctx_ = std::move(context);
    tiles_.clear();
    if (after > kept) endInsertRows();
    if (kept > 0) Q_EMIT dataChanged(index(0), index(kept - 1));
    if (before != after) Q_EMIT countChanged();
}

const note_tiles::Tile& CalendarNotesModel::tileAt(int row) const {
    return tiles_.at(row, *notes_[row], ctx_, note_tiles::Kind::note);
}

int CalendarNotesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(notes_.size()); }

QVariant CalendarNotesModel::data(const QModelIndex& index, int role) const {
    const int row = index.row();
    if (row < 0 || row >= notes_.size()) return {};
    return tile_roles::value(tileAt(row), *notes_[row], role);
}

QHash<int, QByteArray> CalendarNotesModel::roleNames() const { return tile_roles::names(); }
