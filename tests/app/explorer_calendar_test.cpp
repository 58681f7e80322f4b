#include "app/home_page/layout/explorer_calendar.h"
#include "app/home_page/layout/explorer_list_models.h"
#include "models/note_model.h"
#include "support/time_zone.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtTest/QSignalSpy>

namespace ec = explorer_calendar;

namespace tessik::detail_explorer_calendar_test {

constexpr qint64 kDay = 86'400'000;
constexpr qint64 kHour = 3'600'000;

qint64 localMs(int y, int m, int d, int h = 12) { return QDateTime(QDate(y, m, d), QTime(h, 0)).toMSecsSinceEpoch(); }

std::shared_ptr<NoteEntry> calNote(const QString& title, qint64 createdMs, qint64 updatedMs = 0) {
    NoteMeta meta(title);
    meta.createdMs = createdMs;
    meta.updatedMs = updatedMs ? updatedMs : createdMs;
    return std::make_shared<NoteEntry>(QStringLiteral("/v/notes/%1.md.enc").arg(title), meta, QString());
}

QStringList titlesOf(const ec::Notes& notes) {
    QStringList out;
    for (const auto& n : notes) out << n->title();
    return out;
}


TEST(ExplorerCalendar, GridStartsOnTheMondayOnOrBeforeTheFirst) {
    // Weekdays as `date -d` gives them.
    struct Case {
        QDate month;
        QDate start;
    };
    const Case cases[] = {
        {{2024, 7, 1}, {2024, 7, 1}},    // a Monday: the month's first day leads
        {{2024, 9, 1}, {2024, 8, 26}},   // a Sunday: six days of August first
        {{2026, 2, 1}, {2026, 1, 26}},   // a Sunday, across a year's turn into the grid
        {{2026, 12, 1}, {2026, 11, 30}}, // a Tuesday
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ec::gridStart(c.month), c.start) << c.month.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(c.start.dayOfWeek(), 1);
    }
}

TEST(ExplorerCalendar, NoteRemindersKeepFiredOnesForUnderEightDaysAndUnfiredOnesAlways) {
    const qint64 now = localMs(2025, 3, 20, 10);
    struct Case {
        const char* what;
        qint64 remindAt;
        bool fired;
        bool listed;
    };
    const Case cases[] = {
        {"fired 7 d 23 h ago", now - 8 * kDay + kHour, true, true},
        {"fired exactly 8 d ago", now - 8 * kDay, true, false},
        {"fired 30 d ago", now - 30 * kDay, true, false},
        {"not fired, 30 d ago", now - 30 * kDay, false, true},
        {"upcoming", now + 2 * kDay, false, true},
    };
    for (const Case& c : cases) {
        auto n = calNote(QStringLiteral("n"), now);
        n->meta().remindAtMs = c.remindAt;
        if (c.fired) n->meta().remindFiredMs = c.remindAt;
        ec::Inputs in;
        in.month = QDate(2025, 3, 1);
        in.nowMs = now;
        in.allNotes = {n};
        const ec::Data d = ec::build(in);
        const auto items = d.remindersByDay.value(ec::keyOfMs(c.remindAt));
        ASSERT_EQ(items.size(), c.listed ? 1 : 0) << c.what;
        if (c.listed) {
            EXPECT_EQ(items[0].past, c.fired) << c.what << ": past means fired, not earlier than now";
            EXPECT_EQ(items[0].noteId, n->id());
            EXPECT_FALSE(items[0].standalone);
        }
    }
}

TEST(ExplorerCalendar, StandaloneRemindersTakeTheirTitleTheLinkedSnapshotOrUntitled) {
    setInterfaceChinese(false);
    const qint64 now = localMs(2025, 3, 20, 10);
    const auto reminder = [](const char* id, const char* title, std::optional<QString> snapshot, qint64 start) {
        StandaloneReminder r;
        r.id = QString::fromLatin1(id);
        r.title = QString::fromUtf8(title);
        r.linkedNoteTitleSnapshot = snapshot;
        r.startMs = start;
        return r;
    };
    QList<StandaloneReminder> pending{reminder("a", "Call Ana", std::nullopt, now - kHour),
                                      reminder("b", "", QStringLiteral("Budget"), now + kHour),
                                      reminder("c", "", QString(), now + 2 * kHour)};
    pending[2].recurringPattern = QStringLiteral("weekly");
    ec::Inputs in;
    in.month = QDate(2025, 3, 1);
    in.nowMs = now;
    in.standalone = pending;
    const auto items = ec::build(in).remindersByDay.value(QStringLiteral("2025-03-20"));
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].title, "Call Ana");
    EXPECT_TRUE(items[0].past);
    EXPECT_EQ(items[1].title, "Budget");
    EXPECT_FALSE(items[1].past);
    EXPECT_EQ(items[2].title, "Untitled Reminder");
    EXPECT_TRUE(items[2].recurring);
    for (const auto& i : items) EXPECT_TRUE(i.standalone);
    setInterfaceChinese(true);
    EXPECT_EQ(ec::build(in).remindersByDay.value(QStringLiteral("2025-03-20"))[2].title, "Untitled Reminder")
        << "in English in both languages";
    setInterfaceChinese(false);

    in.standalone.reset();
    EXPECT_TRUE(ec::build(in).remindersByDay.isEmpty()) << "a store not loaded gives no standalone reminders";
}

TEST(ExplorerCalendar, ARepeatingStandaloneReminderStandsOnTheDayOfItsStart) {
    const qint64 now = localMs(2025, 3, 20, 10);
    StandaloneReminder weekly;
    weekly.id = QStringLiteral("w");
    weekly.title = QStringLiteral("Choir");
    weekly.startMs = localMs(2025, 3, 13, 9);
    weekly.recurringPattern = QStringLiteral("weekly");
    ec::Inputs in;
    in.month = QDate(2025, 3, 1);
    in.nowMs = now;
    in.standalone = QList<StandaloneReminder>{weekly};
    const ec::Data d = ec::build(in);
    const auto items = d.remindersByDay.value(QStringLiteral("2025-03-13"));
    ASSERT_EQ(items.size(), 1) << "not at its next occurrence, 2025-03-27";
    EXPECT_EQ(items[0].timeMs, weekly.startMs);
    EXPECT_TRUE(items[0].past) << "its start lies before now";
    EXPECT_TRUE(items[0].recurring);
    EXPECT_TRUE(d.remindersByDay.value(QStringLiteral("2025-03-27")).isEmpty());
}

TEST(ExplorerCalendar, TheShownDayFollowsTheChoiceElseTodayElseTheMonthsFirst) {
    const QDate today(2025, 3, 20);
    EXPECT_EQ(ec::shownDay(std::nullopt, QDate(2025, 3, 1), today), today);
    EXPECT_EQ(ec::shownDay(std::nullopt, QDate(2025, 5, 1), today), QDate(2025, 5, 1)) << "browsing without a choice";
    EXPECT_EQ(ec::shownDay(QDate(2025, 2, 27), QDate(2025, 3, 1), today), QDate(2025, 2, 27))
        << "a day outside the month shown";
}

TEST(ExplorerCalendar, FilteredNotesLeaveTheCountsButTheirRemindersAndDueDatesStay) {
    const qint64 now = localMs(2025, 3, 20, 10);
    auto shown = calNote(QStringLiteral("Shown"), localMs(2025, 3, 20, 8));
    auto older = calNote(QStringLiteral("Older"), localMs(2025, 3, 20, 7), localMs(2025, 3, 20, 9));
    auto noCreated = calNote(QStringLiteral("Edited"), 0, localMs(2025, 3, 18));
    noCreated->meta().createdMs.reset();
    auto hidden = calNote(QStringLiteral("Hidden"), localMs(2025, 3, 20, 9));
    hidden->meta().dueDateMs = localMs(2025, 3, 25);
    hidden->meta().remindAtMs = localMs(2025, 3, 22);
    ec::Inputs in;
    in.month = QDate(2025, 3, 1);
    in.nowMs = now;
    in.baseNotes = {shown, older, noCreated};
    in.allNotes = {shown, older, noCreated, hidden};
    const ec::Data d = ec::build(in);
    EXPECT_EQ(d.noteCounts.value(QStringLiteral("2025-03-20")), 2);
    EXPECT_EQ(d.noteCounts.value(QStringLiteral("2025-03-18")), 1) << "without a created time, the updated one";
    EXPECT_EQ(d.dueDatesByDay.value(QStringLiteral("2025-03-25")).size(), 1);
    EXPECT_TRUE(d.dueDatesByDay.value(QStringLiteral("2025-03-25"))[0].dueDate);
    EXPECT_EQ(d.remindersByDay.value(QStringLiteral("2025-03-22")).size(), 1);
    EXPECT_EQ(titlesOf(d.dayNotes), (QStringList{"Older", "Shown"})) << "today's notes, newest update first";

    in.score = [](const NoteEntry& n) { return n.title() == QLatin1String("Shown") ? 2.0 : 1.0; };
    EXPECT_EQ(titlesOf(ec::build(in).dayNotes), (QStringList{"Shown", "Older"})) << "a search orders by score";
}

TEST(ExplorerCalendar, TheDayPanelShowsItsPartsByTheFiltersAndTheDay) {
    ec::Data withReminder;
    withReminder.shownKey = QStringLiteral("2025-03-20");
    withReminder.remindersByDay[withReminder.shownKey] = {CalReminderItem{}};
    ec::Data withNote = withReminder;
    withNote.dayNotes = {calNote(QStringLiteral("n"), localMs(2025, 3, 20))};
    ec::Data empty;
    empty.shownKey = withReminder.shownKey;

    struct Case {
        const char* what;
        const ec::Data* data;
        bool notes, reminders;
        bool reminderPill, notesPill, section, notesLabel, dayNotes, enjoy, setReminder;
    };
    const Case cases[] = {
        {"a reminder, both filters on", &withReminder, true, true, true, true, true, false, false, false, false},
        {"a reminder, reminders off", &withReminder, true, false, false, true, false, false, false, true, true},
        {"a reminder and a note", &withNote, true, true, true, true, true, true, true, false, false},
        {"a note, notes off", &withNote, false, false, false, false, false, false, false, true, true},
        {"nothing: the notes pill still shows (0)", &empty, true, true, false, true, false, false, false, true, true},
    };
    for (const Case& c : cases) {
        const ec::Sections s = ec::sections(*c.data, c.notes, c.reminders);
        EXPECT_EQ(s.reminderPill, c.reminderPill) << c.what;
        EXPECT_EQ(s.notesPill, c.notesPill) << c.what;
        EXPECT_EQ(s.reminderSection, c.section) << c.what;
        EXPECT_EQ(s.notesLabel, c.notesLabel) << c.what;
        EXPECT_EQ(s.dayNotes, c.dayNotes) << c.what;
        EXPECT_EQ(s.enjoy, c.enjoy) << c.what;
        EXPECT_EQ(s.setReminder, c.setReminder) << c.what;
    }
    EXPECT_EQ(ec::sections(empty, true, true).noteCount, 0);
}

TEST(ExplorerCalendar, TextsInBothLanguages) {
    EXPECT_EQ(ec::dayBarText(QDate(2025, 3, 7), false), "3/7");
    EXPECT_EQ(ec::dayBarText(QDate(2025, 12, 25), true), "12月25日");
    EXPECT_EQ(ec::monthName(1, false), "Jan");
    EXPECT_EQ(ec::monthName(12, true), "12月");
    EXPECT_EQ(ec::monthName(13, false), "13");
    EXPECT_EQ(ec::weekdayNames(false).first(), "Mon");
    EXPECT_EQ(ec::weekdayNames(true).last(), "日");
    EXPECT_EQ(ec::gridKey(QDate(2025, 3, 1)), "2025-3");
}

}  // namespace tessik::detail_explorer_calendar_test

namespace tessik::detail_explorer_calendar_test {

// The memo of a calendar build gives every time the key the direct
// conversion gives: across a day that changes its offset, in a zone half an
// hour off, and before 1970.
TEST(ExplorerCalendar, DayKeysAgreeWithTheDirectConversionAcrossOffsetChanges) {
    struct Case {
        const char* tz;
        qint64 fromMs;
    };
    const Case cases[] = {
        {"Europe/Berlin", QDateTime(QDate(2026, 3, 28), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch()},   // spring forward
        {"Europe/Berlin", QDateTime(QDate(2026, 10, 24), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch()},  // fall back
        {"Asia/Kolkata", QDateTime(QDate(2026, 12, 19), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch()},
        {"America/St_Johns", QDateTime(QDate(1969, 12, 30), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch()},
    };
    for (const Case& c : cases) {
        // Put back even when an assertion ends the test early.
        const ScopedTimeZone zone(c.tz);
        ec::DayKeys keys;
        int checked = 0;
        for (qint64 ms = c.fromMs; ms < c.fromMs + 3 * kDay; ms += 7 * 60'000 + 13) {
            ASSERT_EQ(keys.keyOfMs(ms), ec::keyOfMs(ms)) << c.tz << " at " << ms;
            ++checked;
        }
        EXPECT_GT(checked, 600);
    }
}

}  // namespace tessik::detail_explorer_calendar_test

namespace tessik::detail_explorer_calendar_test {

QStringList rowTitles(const QAbstractItemModel& model) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) out << model.index(row, 0).data(tile_roles::TitleRole).toString();
    return out;
}

// The chosen day's notes are the rows of a list model, newest change first,
// and a new day or filter changes the rows in place: a reset would put the
// list back at its top.
TEST(ExplorerCalendar, TheDaysNotesAreRowsNewestFirstReplacedInPlace) {
    ec::Notes notes;
    // Forty on the 20th, changed in a shuffled order; the last minute of the
    // 20th and the first of the 21st; two on the 19th.
    for (int i = 0; i < 40; ++i) {
        notes << calNote(QStringLiteral("busy %1").arg(i), localMs(2025, 3, 20, 9) + i * 60'000,
                         localMs(2025, 3, 22) + ((i * 17) % 40) * kHour);
    }
    notes << calNote(QStringLiteral("late"), QDateTime(QDate(2025, 3, 20), QTime(23, 59, 59)).toMSecsSinceEpoch());
    notes << calNote(QStringLiteral("midnight"), QDateTime(QDate(2025, 3, 21), QTime(0, 0)).toMSecsSinceEpoch());
    notes << calNote(QStringLiteral("a"), localMs(2025, 3, 19, 8)) << calNote(QStringLiteral("b"), localMs(2025, 3, 19, 9));

    ec::Inputs in;
    in.month = QDate(2025, 3, 1);
    in.nowMs = localMs(2025, 3, 25);
    in.baseNotes = in.allNotes = notes;
    const auto shown = [&](QDate day, ExplorerCalendarModel& cal, bool notesFilter = true) {
        in.selectedDay = day;
        cal.setContent(ec::build(in), in.month, {notesFilter, true, true, false}, note_tiles::Context{});
    };
    ExplorerCalendarModel cal;
    CalendarNotesModel& rows = *cal.dayNotes();
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);

    shown(QDate(2025, 3, 20), cal);
    ASSERT_EQ(rows.rowCount(), 41);
    EXPECT_EQ(rowTitles(rows), titlesOf(cal.data().dayNotes));
    EXPECT_FALSE(rowTitles(rows).contains(QStringLiteral("midnight")));
    for (int row = 1; row < rows.rowCount(); ++row) {
        EXPECT_GE(*rows.notes()[row - 1]->meta().updatedMs, *rows.notes()[row]->meta().updatedMs) << row;
    }
    EXPECT_EQ(rowTitles(rows).first(), QStringLiteral("busy 7")) << "changed last (hour 39)";
    const note_tiles::Tile tile = note_tiles::build(*rows.notes()[3], note_tiles::Context{}, note_tiles::Kind::note);
    EXPECT_EQ(rows.index(3, 0).data(tile_roles::TimeRole).toString(), tile.timeText);
    EXPECT_EQ(rows.index(3, 0).data(tile_roles::FileRole).toString(), rows.notes()[3]->file());

    shown(QDate(2025, 3, 19), cal);
    EXPECT_EQ(rowTitles(rows), (QStringList{"b", "a"}));
    shown(QDate(2025, 3, 21), cal);
    EXPECT_EQ(rowTitles(rows), (QStringList{"midnight"}));
    shown(QDate(2025, 3, 20), cal);
    EXPECT_EQ(rows.rowCount(), 41);
    EXPECT_EQ(rowTitles(rows), titlesOf(cal.data().dayNotes));
    shown(QDate(2025, 3, 20), cal, false);
    EXPECT_EQ(rows.rowCount(), 0) << "the notes filter off lists none";
    EXPECT_EQ(cal.noteCount(), 41) << "but the day still has them";

    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(removed.count(), 3);
    EXPECT_EQ(inserted.count(), 2);
}

}  // namespace tessik::detail_explorer_calendar_test
