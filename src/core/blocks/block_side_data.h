#pragma once
// Data of list items and tasks that the framework's node kinds cannot carry:
// task due dates and reminders, and the start numbers of ordered lists that
// restart their numbering. Both are application-wide maps by node id, used on
// the UI thread only. A loader of a whole note empties the reminders first;
// code that adds nodes to an open note leaves them alone.
#include <QtCore/QHash>
#include <QtCore/QString>

#include <optional>

namespace blocks {

struct TaskReminderData {
    std::optional<qint64> dueDateMs;
    std::optional<qint64> reminderMinutesBefore;
    bool operator==(const TaskReminderData&) const = default;
};

const QHash<QString, TaskReminderData>& qvTaskReminders();
// Stores the entry; none, or data with both fields none, removes it.
void qvSetTaskReminder(const QString& nodeId, const std::optional<TaskReminderData>& data);
std::optional<TaskReminderData> qvGetTaskReminder(const QString& nodeId);
void qvClearAllTaskReminders();

// None removes the entry.
void qvSetListStartNumber(const QString& nodeId, std::optional<qint64> number);
std::optional<qint64> qvGetListStartNumber(const QString& nodeId);

}  // namespace blocks
