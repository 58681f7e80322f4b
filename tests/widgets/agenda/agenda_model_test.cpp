// The agenda of one render: which reminders, due dates and standalone
// reminders it lists, in which group, under which key and label, and what
// the completed tab shows.
#include "models/note_model.h"
#include "utils/bilingual.h"
#include "widgets/agenda/agenda_edit_models.h"
#include "widgets/agenda/agenda_model.h"

#include <gtest/gtest.h>

namespace agenda_model_test {

QDateTime at(int y, int mo, int d, int h, int mi, int s = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }
qint64 ms(const QDateTime& t) { return t.toMSecsSinceEpoch(); }

std::shared_ptr<NoteEntry> note(const QString& id, const std::function<void(NoteMeta&)>& shape) {
    NoteMeta m(id);
    shape(m);
    return std::make_shared<NoteEntry>(QStringLiteral("/v/notes/%1.md.enc").arg(id), m, QString());
}

StandaloneReminder standalone(const QString& id, qint64 startMs) {
    StandaloneReminder r;
    r.id = id;
    r.title = id;
    r.startMs = startMs;
    return r;
}

QStringList keys(const QList<CalReminderItem>& items) {
    QStringList out;
    for (const CalReminderItem& i : items) out << agenda::itemKey(i);
    return out;
}

class AgendaModel : public ::testing::Test {
protected:
    void SetUp() override { setInterfaceChinese(false); }
    void TearDown() override { setInterfaceChinese(false); }
};

TEST_F(AgendaModel, ListsNoteRemindersStandaloneOnesAndRecentlyOverdueDueDates) {
    const QDateTime now = at(2027, 3, 10, 12, 0);  // a Wednesday
    const qint64 n = ms(now);
    const qint64 day = agenda::kDayMs;
    const agenda::Notes notes = {
        note("fired30d23h", [&](NoteMeta& m) { m.remindAtMs = n - 31 * day + 3'600'000; m.remindFiredMs = m.remindAtMs; }),
        note("fired31d", [&](NoteMeta& m) { m.remindAtMs = n - 31 * day; m.remindFiredMs = m.remindAtMs; }),
        note("fired32d", [&](NoteMeta& m) { m.remindAtMs = n - 32 * day; m.remindFiredMs = m.remindAtMs; }),
        note("unfiredOld", [&](NoteMeta& m) { m.remindAtMs = n - 3 * day; }),
        note("due7d20h", [&](NoteMeta& m) { m.dueDateMs = n - 7 * day - 20 * 3'600'000; }),
        note("due8d", [&](NoteMeta& m) { m.dueDateMs = n - 8 * day; }),
        note("dueAhead", [&](NoteMeta& m) { m.dueDateMs = n + 3'600'000; }),
        note("doneTask", [&](NoteMeta& m) {
            m.kind = NoteKind::task;
            m.taskStatus = QStringLiteral("completed");
            m.remindAtMs = n + 3'600'000;
            m.dueDateMs = n - day;
        }),
    };
    // Weekly from last Wednesday 09:00, whose first start was dismissed.
    StandaloneReminder weekly = standalone(QStringLiteral("weekly"), ms(at(2027, 3, 3, 9, 0)));
    weekly.recurringPattern = QStringLiteral("weekly");
    weekly.exceptions.append(OccurrenceException{weekly.startMs, QStringLiteral("dismissed"), n - day, std::nullopt, std::nullopt});
    StandaloneReminder untitled = standalone(QStringLiteral("untitled"), n + day);
    untitled.title.clear();
    const QList<CalReminderItem> items = agenda::collect(notes, QList<StandaloneReminder>{weekly, untitled}, n);

    EXPECT_EQ(keys(items), (QStringList{QStringLiteral("fired30d23h_%1").arg(n - 31 * day + 3'600'000),
                                        QStringLiteral("due7d20h_%1").arg(n - 7 * day - 20 * 3'600'000),
                                        QStringLiteral("unfiredOld_%1").arg(n - 3 * day), QStringLiteral("weekly"),
                                        QStringLiteral("untitled")}));
    const CalReminderItem& listedWeekly = items[3];
    EXPECT_EQ(listedWeekly.timeMs, ms(at(2027, 3, 10, 9, 0))) << "at its next start once the first was dismissed";
    EXPECT_TRUE(listedWeekly.recurring);
    EXPECT_TRUE(listedWeekly.past);
    setInterfaceChinese(true);
    EXPECT_EQ(agenda::collect({}, QList<StandaloneReminder>{untitled}, n).first().title, QStringLiteral("Untitled Reminder"));

    EXPECT_EQ(agenda::groupOf(items[0], now), agenda::Group::needsAction) << "fired";
    EXPECT_EQ(agenda::groupOf(items[1], now), agenda::Group::needsAction) << "overdue due date";
    EXPECT_EQ(agenda::groupOf(items[2], now), agenda::Group::later) << "an unfired note reminder of an earlier day";
    EXPECT_EQ(agenda::groupOf(items[3], now), agenda::Group::needsAction) << "a standalone reminder whose time has gone";
    EXPECT_TRUE(agenda::collect(notes, std::nullopt, n).size() == 3) << "no standalone ones while the store is not ready";
}

TEST_F(AgendaModel, GroupsByLocalDayAndTheWeekThatEndsAtNextMondaysClockTime) {
    struct Case {
        const char* name;
        QDateTime now;
        QDateTime item;
        agenda::Group group;
    };
    using G = agenda::Group;
    const QList<Case> cases = {
        {"23:59 tonight", at(2027, 3, 10, 23, 0), at(2027, 3, 10, 23, 59), G::today},
        {"00:00 is tomorrow", at(2027, 3, 10, 23, 0), at(2027, 3, 11, 0, 0), G::tomorrow},
        {"just after midnight, the day after is tomorrow", at(2027, 3, 11, 0, 0), at(2027, 3, 12, 0, 0), G::tomorrow},
        {"Friday from a Wednesday", at(2027, 3, 10, 15, 0), at(2027, 3, 12, 10, 0), G::thisWeek},
        {"next Monday before the clock time", at(2027, 3, 10, 15, 0), at(2027, 3, 15, 14, 59), G::thisWeek},
        {"next Monday at the clock time", at(2027, 3, 10, 15, 0), at(2027, 3, 15, 15, 0), G::later},
        {"Monday 10:00: next Monday 09:59", at(2027, 3, 8, 10, 0), at(2027, 3, 15, 9, 59), G::thisWeek},
        {"Monday 10:00: next Monday 10:01", at(2027, 3, 8, 10, 0), at(2027, 3, 15, 10, 1), G::later},
        {"Sunday: Tuesday is later", at(2027, 3, 14, 10, 0), at(2027, 3, 16, 9, 0), G::later},
        {"Sunday: Monday is tomorrow", at(2027, 3, 14, 10, 0), at(2027, 3, 15, 9, 0), G::tomorrow},
    };
    for (const Case& c : cases) {
        CalReminderItem i;
        i.noteId = QStringLiteral("n");
        i.timeMs = ms(c.item);
        EXPECT_EQ(agenda::groupOf(i, c.now), c.group) << c.name;
    }
    CalReminderItem minuteAgo;
    minuteAgo.noteId = QStringLiteral("n");
    minuteAgo.timeMs = ms(at(2027, 3, 10, 11, 59));
    EXPECT_EQ(agenda::groupOf(minuteAgo, at(2027, 3, 10, 12, 0)), G::today) << "an unfired note reminder a minute ago";
    minuteAgo.standalone = true;
    EXPECT_EQ(agenda::groupOf(minuteAgo, at(2027, 3, 10, 12, 0)), G::needsAction);
}

TEST_F(AgendaModel, TypeFilterAndSearchNarrowTheListAndGroupsHoldEveryItem) {
    const QDateTime now = at(2027, 3, 10, 8, 0);
    QList<CalReminderItem> items;
    for (int i = 0; i < 21; ++i) {
        CalReminderItem it;
        it.noteId = QStringLiteral("note%1").arg(i);
        it.title = i == 0 ? QStringLiteral("Call Mum ") : QStringLiteral("Today %1").arg(i);
        it.timeMs = ms(now.addSecs(60 * (i + 1)));
        items << it;
    }
    CalReminderItem solo;
    solo.reminderId = QStringLiteral("solo");
    solo.standalone = true;
    solo.title = QStringLiteral("CALL the plumber");
    solo.timeMs = ms(now.addDays(1));
    CalReminderItem due;
    due.noteId = QStringLiteral("task");
    due.dueDate = true;
    due.title = QStringLiteral("Report");
    due.timeMs = ms(now.addDays(-1));
    items << solo << due;

    const auto groups = agenda::grouped(items, now);
    EXPECT_EQ(groups[size_t(agenda::Group::today)].size(), 21) << "every item stays in its group; the view limits the cards";
    EXPECT_EQ(keys(groups[size_t(agenda::Group::needsAction)]), QStringList{QStringLiteral("task_%1").arg(due.timeMs)});

    struct Case {
        QString filter;
        QString query;
        int count;
    };
    const QList<Case> cases = {
        {"all", "", 23},       {"note", "", 21},         {"standalone", "", 1}, {"due", "", 1},
        {"all", "call", 2},    {"all", "call mum ", 1},  {"all", "mum  ", 0},   {"note", "call", 1},
        {"odd", "", 23},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(agenda::filtered(items, c.filter, c.query).size(), c.count) << c.filter.toStdString() << " / " << c.query.toStdString();
    }
}

TEST_F(AgendaModel, TimeLabelsInBothLanguages) {
    const QDateTime now = at(2027, 3, 10, 12, 0);  // Wednesday
    struct Case {
        QDateTime t;
        bool allDay;
        const char* en;
        const char* zh;
    };
    const QList<Case> cases = {
        {at(2027, 3, 10, 0, 30), false, "Today 12:30 AM", "今天 凌晨 12:30"},
        {at(2027, 3, 10, 15, 5), false, "Today 3:05 PM", "今天 下午 3:05"},
        {at(2027, 3, 11, 9, 0), false, "Tomorrow 9:00 AM", "明天 上午 9:00"},
        {at(2027, 3, 12, 0, 30), false, "Fri 12:30 AM", "周五 凌晨 12:30"},
        {at(2027, 3, 9, 19, 0), false, "Yesterday 7:00 PM", "昨天 晚上 7:00"},
        {at(2027, 3, 17, 9, 0), true, "3/17", "3月17日"},
        {at(2029, 3, 15, 9, 0), true, "2029/3/15", "2029年3月15日"},
    };
    for (const Case& c : cases) {
        setInterfaceChinese(false);
        EXPECT_EQ(agenda::formatHumanTime(ms(c.t), c.allDay, now), QString::fromUtf8(c.en));
        setInterfaceChinese(true);
        EXPECT_EQ(agenda::formatHumanTime(ms(c.t), c.allDay, now), QString::fromUtf8(c.zh));
    }
    struct Overdue {
        qint64 agoMs;
        const char* en;
        const char* zh;
    };
    const QList<Overdue> overdue = {
        {59 * 60'000 + 59'000, "59m overdue", "过期 59 分钟"},
        {60 * 60'000, "1h overdue", "过期 1 小时"},
        {23 * 3'600'000LL + 59 * 60'000, "23h overdue", "过期 23 小时"},
        {24 * 3'600'000LL, "1d overdue", "过期 1 天"},
    };
    for (const Overdue& o : overdue) {
        setInterfaceChinese(false);
        EXPECT_EQ(agenda::formatOverdueTime(ms(now) - o.agoMs, now), QString::fromUtf8(o.en));
        setInterfaceChinese(true);
        EXPECT_EQ(agenda::formatOverdueTime(ms(now) - o.agoMs, now), QString::fromUtf8(o.zh));
    }
    EXPECT_EQ(agenda::formatTodayHeader(now.date()), QStringLiteral("周三，3月10日"));
    setInterfaceChinese(false);
    EXPECT_EQ(agenda::formatTodayHeader(now.date()), QStringLiteral("Wed, 3/10"));
    EXPECT_EQ(agenda::formatOverdueTime(ms(now) + 3'600'000, now), QStringLiteral("Today 1:00 PM")) << "still ahead";
}

TEST_F(AgendaModel, CompletedTabTakesFinishedRemindersAndRecentDismissalsWithoutAnArchive) {
    const qint64 now = ms(at(2027, 3, 10, 12, 0));
    const qint64 day = agenda::kDayMs;
    StandaloneReminder done = standalone(QStringLiteral("done"), now - 5 * day);
    done.status = ReminderStatus::completed;
    done.completedMs = now - 2 * day;
    StandaloneReminder archive = standalone(QStringLiteral("archive"), now - 90 * day);
    archive.status = ReminderStatus::dismissed;
    archive.dismissedMs = now - 60 * day;
    archive.source = ReminderSource::linkedNote;
    archive.linkedNoteId = QStringLiteral("n1");
    StandaloneReminder active = standalone(QStringLiteral("active"), now);
    auto entry = [](const QString& noteId, qint64 remindAt, qint64 actionAt, std::optional<qint64> advanced = std::nullopt) {
        ReminderHistoryEntry e;
        e.noteId = noteId;
        e.title = noteId;
        e.remindAtMs = remindAt;
        e.actionAtMs = actionAt;
        e.newRemindAtMs = advanced;
        return e;
    };
    ReminderHistoryEntry snoozed = entry(QStringLiteral("n4"), now, now - day);
    snoozed.action = QStringLiteral("snoozed");
    const QList<ReminderHistoryEntry> history = {
        entry(QStringLiteral("n1"), now - 90 * day, now - 3 * day),  // has its archive
        entry(QStringLiteral("n2"), now - 3 * day, now - day),       // no archive: listed
        entry(QStringLiteral("n3"), now - 40 * day, now - 31 * day), // too old
        entry(QStringLiteral("n5"), now - 2 * day, now - day / 2, now + 5 * day),  // advanced a repeating one
        snoozed,
    };
    const QList<agenda::CompletedRow> rows =
        agenda::completedRows(QList<StandaloneReminder>{done, archive, active}, history, now);
    QStringList seen;
    for (const agenda::CompletedRow& r : rows) seen << (r.reminderId.isEmpty() ? QStringLiteral("h:") + r.noteId : r.reminderId);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("h:n2"), QStringLiteral("done"), QStringLiteral("archive")}));
    EXPECT_TRUE(rows[1].isCompleted);
    EXPECT_FALSE(rows[2].isCompleted);

    const QList<agenda::CompletedRow> storeNotReady = agenda::completedRows(std::nullopt, history, now);
    ASSERT_EQ(storeNotReady.size(), 2) << "the history alone, its archived dismissal now among them";

    // An undone dismissal put the reminder back on its note: not listed.
    const agenda::Notes undone = {note("n2", [&](NoteMeta& m) { m.remindAtMs = now - 3 * day; })};
    EXPECT_EQ(agenda::completedRows(std::nullopt, history, now, agenda::pendingNoteKeys(undone)).size(), 1);
}

TEST_F(AgendaModel, EditSessionCountsEveryPendingChangeAndForgetsRowsMadeAndDeletedInIt) {
    CalReminderItem solo;
    solo.reminderId = QStringLiteral("solo");
    solo.standalone = true;
    solo.title = QStringLiteral("Solo");
    solo.timeMs = 1000;
    CalReminderItem due;
    due.noteId = QStringLiteral("task_1");
    due.dueDate = true;
    due.timeMs = 2000;
    const RowRepeat weekly{QStringLiteral("weekly"), std::nullopt, std::nullopt};
    AgendaEditSession session({EditableReminderRow::fromAgendaItem(solo, weekly), EditableReminderRow::fromAgendaItem(due, weekly)});
    EXPECT_EQ(session.rows()[0].kind, QStringLiteral("standalone"));
    EXPECT_EQ(session.rows()[0].recurringPattern, QStringLiteral("weekly"));
    EXPECT_EQ(session.rows()[1].kind, QStringLiteral("task_due"));
    EXPECT_EQ(session.rows()[1].key, QStringLiteral("task_1_2000"));
    EXPECT_FALSE(session.rows()[1].recurringPattern) << "a due date has no repeat rule";
    EXPECT_FALSE(session.isDirty());

    const EditableReminderRow made = session.addNewRow(at(2027, 3, 10, 10, 50));
    EXPECT_EQ(made.timeMs, ms(at(2027, 3, 10, 11, 0)));
    EXPECT_EQ(session.dirtyCount(), 1) << "an empty new row counts";
    EXPECT_TRUE(session.createdRows().isEmpty()) << "but is not written";
    session.deleteRow(made.key);
    EXPECT_TRUE(session.deletedKeys().isEmpty());
    EXPECT_EQ(session.dirtyCount(), 0);

    session.toggleComplete(QStringLiteral("solo"));
    session.toggleComplete(QStringLiteral("solo"));
    EXPECT_EQ(session.modifiedRows().size(), 1) << "marked and unmarked is still a change";
    session.deleteRow(QStringLiteral("task_1_2000"));
    EXPECT_EQ(session.deletedKeys(), QStringList{QStringLiteral("task_1_2000")});
    EXPECT_EQ(session.dirtyCount(), 2);

    struct Quarter {
        QTime now;
        QDateTime next;
    };
    for (const Quarter& q : {Quarter{QTime(10, 7), at(2027, 3, 10, 10, 15)}, Quarter{QTime(10, 15), at(2027, 3, 10, 10, 30)},
                             Quarter{QTime(23, 50), at(2027, 3, 11, 0, 0)}}) {
        EXPECT_EQ(EditableReminderRow::nextQuarterHour(QDateTime(QDate(2027, 3, 10), q.now)), q.next) << q.now.toString().toStdString();
    }
}

}  // namespace agenda_model_test
