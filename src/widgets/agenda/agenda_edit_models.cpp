#include "widgets/agenda/agenda_edit_models.h"

#include "widgets/agenda/agenda_model.h"

#include <QtCore/QUuid>

EditableReminderRow EditableReminderRow::fromAgendaItem(const CalReminderItem& item, const RowRepeat& repeat) {
    EditableReminderRow row;
    row.kind = item.standalone ? QStringLiteral("standalone") : item.dueDate ? QStringLiteral("task_due") : QStringLiteral("note");
    row.key = agenda::itemKey(item);
    if (!item.reminderId.isEmpty()) row.reminderId = item.reminderId;
    if (!item.noteId.isEmpty()) row.noteId = item.noteId;
    row.title = item.title;
    row.timeMs = item.timeMs;
    row.endMs = item.endMs;
    row.isAllDay = item.allDay;
    if (!item.color.isEmpty()) row.color = item.color;
    if (!item.dueDate) {
        row.recurringPattern = repeat.pattern;
        row.recurringDays = repeat.days;
        row.recurringEndMs = repeat.endMs;
    }
    return row;
}

QDateTime EditableReminderRow::nextQuarterHour(const QDateTime& now) {
    const QDateTime local = now.toLocalTime();
    const QDateTime hour(local.date(), QTime(local.time().hour(), 0));
    return hour.addSecs(qint64(local.time().minute() / 15 + 1) * 15 * 60);
}

EditableReminderRow EditableReminderRow::newRow(const QDateTime& now) {
    EditableReminderRow row;
    row.key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    row.kind = QStringLiteral("new");
    row.timeMs = nextQuarterHour(now).toMSecsSinceEpoch();
    row.isModified = true;
    row.isNew = true;
    return row;
}

EditableReminderRow* AgendaEditSession::row(const QString& key) {
    for (EditableReminderRow& r : rows_) {
        if (r.key == key) return &r;
    }
    return nullptr;
}

QList<EditableReminderRow> AgendaEditSession::modifiedRows() const {
    QList<EditableReminderRow> out;
    for (const EditableReminderRow& r : rows_) {
        if (r.isModified && !r.isNew) out.append(r);
    }
    return out;
}

QList<EditableReminderRow> AgendaEditSession::createdRows() const {
    QList<EditableReminderRow> out;
    for (const EditableReminderRow& r : rows_) {
        if (r.isNew && !r.title.trimmed().isEmpty()) out.append(r);
    }
    return out;
}

int AgendaEditSession::dirtyCount() const {
    int n = int(deletedKeys_.size());
    for (const EditableReminderRow& r : rows_) {
        if (r.isNew || r.isModified) ++n;
    }
    return n;
}

EditableReminderRow& AgendaEditSession::addNewRow(const QDateTime& now) {
    rows_.append(EditableReminderRow::newRow(now));
    return rows_.last();
}

void AgendaEditSession::deleteRow(const QString& key) {
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (rows_[i].key != key) continue;
        if (!rows_[i].isNew) deletedKeys_.append(key);
        rows_.removeAt(i);
        return;
    }
}

void AgendaEditSession::toggleComplete(const QString& key) {
    if (EditableReminderRow* r = row(key)) {
        r->isCompleted = !r->isCompleted;
        r->isModified = true;
    }
}
