#pragma once
// The agenda's edit mode collects edits here and writes nothing: one row per
// agenda item (and per row typed in), changed in place by the quick editor,
// written in one pass when the user saves.
#include "widgets/agenda/calendar_day_cell.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// The repeat rule a row starts from: the store's for a standalone reminder,
// the index record's for a note reminder, none for a due date.
struct RowRepeat {
    std::optional<QString> pattern;
    std::optional<QString> days;
    std::optional<qint64> endMs;
};

struct EditableReminderRow {
    QString key;
    // "standalone", "note", "task_due" or "new".
    QString kind;
    std::optional<QString> reminderId;
    std::optional<QString> noteId;
    QString title;
    std::optional<qint64> timeMs;
    std::optional<qint64> endMs;
    bool isAllDay = false;
    std::optional<QString> recurringPattern;
    std::optional<QString> recurringDays;
    std::optional<qint64> recurringEndMs;
    bool isCompleted = false;
    std::optional<QString> color;
    bool isModified = false;
    bool isNew = false;

    static EditableReminderRow fromAgendaItem(const CalReminderItem& item, const RowRepeat& repeat);
    // A "new" row at the next quarter hour after `now` (10:07 → 10:15, 10:15 → 10:30).
    static EditableReminderRow newRow(const QDateTime& now);
    static QDateTime nextQuarterHour(const QDateTime& now);
    bool titleEditable() const { return kind == u"standalone" || kind == u"new"; }
};

class AgendaEditSession {
public:
    AgendaEditSession() = default;
    explicit AgendaEditSession(QList<EditableReminderRow> rows) : rows_(std::move(rows)) {}

    QList<EditableReminderRow>& rows() { return rows_; }
    const QList<EditableReminderRow>& rows() const { return rows_; }
    const QStringList& deletedKeys() const { return deletedKeys_; }
    EditableReminderRow* row(const QString& key);

    QList<EditableReminderRow> modifiedRows() const;
    // New rows whose trimmed title is not empty.
    QList<EditableReminderRow> createdRows() const;
    int dirtyCount() const;
    bool isDirty() const { return dirtyCount() > 0; }

    EditableReminderRow& addNewRow(const QDateTime& now);
    // A row made in this session leaves no deleted key behind.
    void deleteRow(const QString& key);
    void toggleComplete(const QString& key);

private:
    QList<EditableReminderRow> rows_;
    QStringList deletedKeys_;
};
