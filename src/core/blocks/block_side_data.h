#pragma once
// Data of list items and tasks that the framework's node kinds cannot carry:
// task due dates and reminders, and the start numbers of ordered lists that
// restart their numbering, by node id, UI thread only.
//
// Each open note keeps its own tables: the editor state owns a
// `BlockSideTables` and activates it (`SideTablesScope`) around everything
// that reads or writes them (loading, drafts, export, restore), so loading
// one note never clears another's reminders. Code outside an editor (import,
// conversion, tools) works on the process-wide tables. A loader of a whole
// note empties the reminders first; code that adds nodes to an open note
// leaves them alone.
#include <QtCore/QHash>
#include <QtCore/QString>

#include <optional>

namespace blocks {

struct TaskReminderData {
    std::optional<qint64> dueDateMs;
    std::optional<qint64> reminderMinutesBefore;
    bool operator==(const TaskReminderData&) const = default;
};

class BlockSideTables {
public:
    const QHash<QString, TaskReminderData>& reminders() const { return reminders_; }
    void setTaskReminder(const QString& nodeId, const std::optional<TaskReminderData>& data);
    std::optional<TaskReminderData> taskReminder(const QString& nodeId) const;
    void clearAllTaskReminders() { reminders_.clear(); }

    void setListStartNumber(const QString& nodeId, std::optional<qint64> number);
    std::optional<qint64> listStartNumber(const QString& nodeId) const;
    // Grows with every change of the start numbers, so numbering caches know
    // when to count again.
    quint64 startNumbersGeneration() const { return startGeneration_; }

    // The process-wide tables, used where no scope is active.
    static BlockSideTables& shared();

private:
    QHash<QString, TaskReminderData> reminders_;
    QHash<QString, qint64> startNumbers_;
    quint64 startGeneration_ = 0;
};

// Makes `tables` the ones the functions below use until it ends; scopes nest.
class SideTablesScope {
public:
    explicit SideTablesScope(BlockSideTables& tables);
    ~SideTablesScope();
    SideTablesScope(const SideTablesScope&) = delete;
    SideTablesScope& operator=(const SideTablesScope&) = delete;

private:
    BlockSideTables* previous_;
};

// The active tables: the innermost scope's, else the shared ones.
BlockSideTables& activeSideTables();

const QHash<QString, TaskReminderData>& qvTaskReminders();
// Stores the entry; none, or data with both fields none, removes it.
void qvSetTaskReminder(const QString& nodeId, const std::optional<TaskReminderData>& data);
std::optional<TaskReminderData> qvGetTaskReminder(const QString& nodeId);
void qvClearAllTaskReminders();

// None removes the entry.
void qvSetListStartNumber(const QString& nodeId, std::optional<qint64> number);
std::optional<qint64> qvGetListStartNumber(const QString& nodeId);
quint64 qvListStartNumbersGeneration();

}  // namespace blocks
