#pragma once
// The explorer's calendar: one month of days with the notes created on each,
// the notes' reminders and due dates and the vault's standalone reminders,
// and the chosen day's reminders and notes. The month and the chosen day
// are the home page's; this computes what a build shows.
#include "app/home_page/library/note_tiles.h"
#include "services/notifications/reminder_store.h"
#include "widgets/agenda/calendar_day_cell.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QDate>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class NoteEntry;

namespace explorer_calendar {

using Notes = QList<std::shared_ptr<NoteEntry>>;

// A fired note reminder this old or older is no longer listed.
constexpr qint64 kFiredReminderKeptMs = 8LL * 86'400'000LL;

struct Inputs {
    QDate month;  // a first day of a month
    std::optional<QDate> selectedDay;
    qint64 nowMs = 0;
    // The notes the list filters leave (counted and listed) and every note
    // of the vault (their reminders and due dates).
    Notes baseNotes;
    Notes allNotes;
    // The store's pending reminders, only while it is loaded for the vault.
    std::optional<QList<StandaloneReminder>> standalone;
    // Orders the day's notes while a search runs; empty without one.
    std::function<double(const NoteEntry&)> score;
};

struct Data {
    QDate today;
    QDate gridStart;
    QDate shownDay;
    QString shownKey;
    QHash<QString, int> noteCounts;
    QHash<QString, Notes> notesByDay;
    QHash<QString, QList<CalReminderItem>> remindersByDay;
    QHash<QString, QList<CalReminderItem>> dueDatesByDay;
    Notes dayNotes;
};

// The Monday on or before the month's first day.
QDate gridStart(const QDate& month);
// The chosen day; else today in the current month; else the month's first day.
QDate shownDay(const std::optional<QDate>& selected, const QDate& month, const QDate& today);
QString keyOf(const QDate& day);
QString keyOfMs(qint64 ms);

// keyOfMs for many times in a row: the local offset is looked up once per
// UTC day (or per time where that day changes its offset) and each day's key
// is formatted once. Holds no state beyond its own life, so a change of the
// time zone reaches the next one.
class DayKeys {
public:
    QString keyOfMs(qint64 ms);

private:
    struct Offset {
        bool uniform = false;  // the day has one offset from start to end
        qint64 offsetMs = 0;
    };
    QHash<qint64, Offset> offsets_;  // by UTC day number
    QHash<qint64, QString> keys_;     // by local Julian day
};
Data build(const Inputs& in);

// Which parts of the day panel show.
struct Sections {
    int reminderCount = 0;
    bool reminderPill = false;
    int noteCount = 0;
    bool notesPill = false;
    bool reminderSection = false;
    bool notesLabel = false;
    bool dayNotes = false;
    bool enjoy = false;
    bool setReminder = false;
};
Sections sections(const Data& data, bool filterNotes, bool filterReminders);

// "3/7" or "3月7日".
QString dayBarText(const QDate& day, bool chinese);
// "Jan".."Dec" or "1月".."12月"; other numbers as digits.
QString monthName(int month, bool chinese);
QStringList weekdayNames(bool chinese);
// "2025-3": what the grid is keyed by (it cross-fades when it changes);
// "" before a month is set.
QString gridKey(const QDate& month);

}  // namespace explorer_calendar

// The chosen day's note tiles as rows, for a view that builds only the rows
// in sight: an imported archive puts thousands of notes on one day. A row's
// tile is computed when the view first asks for it.
class CalendarNotesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the calendar")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;

    void setNotes(explorer_calendar::Notes notes, note_tiles::Context context);
    const explorer_calendar::Notes& notes() const { return notes_; }
    const note_tiles::Tile& tileAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    explorer_calendar::Notes notes_;
    note_tiles::Context ctx_;
    mutable note_tiles::HeardTiles tiles_{[this](int row) { Q_EMIT dataChanged(index(row), index(row)); }};
};

class ExplorerCalendarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the home page layout")
    Q_PROPERTY(int year READ year NOTIFY changed)
    Q_PROPERTY(QString monthName READ monthName NOTIFY changed)
    Q_PROPERTY(QString gridKey READ gridKey NOTIFY changed)
    Q_PROPERTY(QStringList weekdays READ weekdays NOTIFY changed)
    // 42 cells: {iso, day, subLabel, emphasised, smallNumber, dimmed, bold, fill, markers: [{shape, color}]}.
    Q_PROPERTY(QVariantList cells READ cells NOTIFY changed)
    Q_PROPERTY(QString dayBar READ dayBar NOTIFY changed)
    Q_PROPERTY(QString shownKey READ shownKey NOTIFY changed)
    Q_PROPERTY(bool filterNotes READ filterNotes NOTIFY changed)
    Q_PROPERTY(bool filterReminders READ filterReminders NOTIFY changed)
    Q_PROPERTY(bool filterDueDates READ filterDueDates NOTIFY changed)
    // The lunar labels are offered in Chinese, the US holidays in English; a
    // kind switched on stays on across a change of language.
    Q_PROPERTY(bool lunarToggleShown READ lunarToggleShown NOTIFY changed)
    Q_PROPERTY(bool usHolidaysToggleShown READ usHolidaysToggleShown NOTIFY changed)
    Q_PROPERTY(bool showLunar READ showLunar NOTIFY changed)
    Q_PROPERTY(bool showUsHolidays READ showUsHolidays NOTIFY changed)
    Q_PROPERTY(int reminderCount READ reminderCount NOTIFY changed)
    Q_PROPERTY(bool reminderPill READ reminderPill NOTIFY changed)
    Q_PROPERTY(int noteCount READ noteCount NOTIFY changed)
    Q_PROPERTY(bool notesPill READ notesPill NOTIFY changed)
    // {title, time, past, standalone, recurring} per reminder of the day.
    Q_PROPERTY(QVariantList reminders READ reminders NOTIFY changed)
    Q_PROPERTY(bool notesLabel READ notesLabel NOTIFY changed)
    // The day's note tiles, while the notes filter is on.
    Q_PROPERTY(CalendarNotesModel* dayNotes READ dayNotes CONSTANT)
    Q_PROPERTY(bool enjoy READ enjoy NOTIFY changed)
    Q_PROPERTY(bool setReminderShown READ setReminderShown NOTIFY changed)
    Q_PROPERTY(bool motionReduced READ motionReduced CONSTANT)

public:
    explicit ExplorerCalendarModel(QObject* parent = nullptr);

    struct Flags {
        bool notes = true;
        bool reminders = true;
        bool dueDates = true;
        // The quick reminder dialog exists.
        bool reminderDialog = false;
        bool lunar = false;
        bool usHolidays = false;
    };
    void setContent(explorer_calendar::Data data, const QDate& month, Flags flags, const note_tiles::Context& ctx);
    const explorer_calendar::Data& data() const { return data_; }

    int year() const { return month_.year(); }
    QString monthName() const;
    QString gridKey() const { return explorer_calendar::gridKey(month_); }
    QStringList weekdays() const { return explorer_calendar::weekdayNames(chinese_); }
    QVariantList cells() const { return cells_; }
    QString dayBar() const { return explorer_calendar::dayBarText(data_.shownDay, chinese_); }
    QString shownKey() const { return data_.shownKey; }
    bool filterNotes() const { return flags_.notes; }
    bool filterReminders() const { return flags_.reminders; }
    bool filterDueDates() const { return flags_.dueDates; }
    bool lunarToggleShown() const { return chinese_; }
    bool usHolidaysToggleShown() const { return !chinese_; }
    bool showLunar() const { return flags_.lunar; }
    bool showUsHolidays() const { return flags_.usHolidays; }
    int reminderCount() const { return sections_.reminderCount; }
    bool reminderPill() const { return sections_.reminderPill; }
    int noteCount() const { return sections_.noteCount; }
    bool notesPill() const { return sections_.notesPill; }
    QVariantList reminders() const { return reminders_; }
    bool notesLabel() const { return sections_.notesLabel; }
    CalendarNotesModel* dayNotes() { return &dayNotes_; }
    bool enjoy() const { return sections_.enjoy; }
    bool setReminderShown() const { return sections_.setReminder && flags_.reminderDialog; }
    bool motionReduced() const;

Q_SIGNALS:
    void changed();

private:
    explorer_calendar::Data data_;
    QDate month_;
    Flags flags_;
    bool chinese_ = false;
    explorer_calendar::Sections sections_;
    QVariantList cells_;
    QVariantList reminders_;
    CalendarNotesModel dayNotes_;
};
