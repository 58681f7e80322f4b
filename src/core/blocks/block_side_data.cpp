#include "core/blocks/block_side_data.h"

namespace blocks {

namespace detail_block_side_data {

BlockSideTables*& active() {
    static BlockSideTables* tables = nullptr;
    return tables;
}

}  // namespace detail_block_side_data

void BlockSideTables::setTaskReminder(const QString& nodeId, const std::optional<TaskReminderData>& data) {
    if (!data || (!data->dueDateMs && !data->reminderMinutesBefore)) {
        reminders_.remove(nodeId);
        return;
    }
    reminders_.insert(nodeId, *data);
}

std::optional<TaskReminderData> BlockSideTables::taskReminder(const QString& nodeId) const {
    auto it = reminders_.constFind(nodeId);
    if (it == reminders_.cend()) return std::nullopt;
    return *it;
}

void BlockSideTables::setListStartNumber(const QString& nodeId, std::optional<qint64> number) {
    ++startGeneration_;
    if (!number) {
        startNumbers_.remove(nodeId);
        return;
    }
    startNumbers_.insert(nodeId, *number);
}

std::optional<qint64> BlockSideTables::listStartNumber(const QString& nodeId) const {
    auto it = startNumbers_.constFind(nodeId);
    if (it == startNumbers_.cend()) return std::nullopt;
    return *it;
}

BlockSideTables& BlockSideTables::shared() {
    static BlockSideTables tables;
    return tables;
}

SideTablesScope::SideTablesScope(BlockSideTables& tables) : previous_(detail_block_side_data::active()) {
    detail_block_side_data::active() = &tables;
}

SideTablesScope::~SideTablesScope() { detail_block_side_data::active() = previous_; }

BlockSideTables& activeSideTables() {
    BlockSideTables* tables = detail_block_side_data::active();
    return tables ? *tables : BlockSideTables::shared();
}

const QHash<QString, TaskReminderData>& qvTaskReminders() { return activeSideTables().reminders(); }

void qvSetTaskReminder(const QString& nodeId, const std::optional<TaskReminderData>& data) {
    activeSideTables().setTaskReminder(nodeId, data);
}

std::optional<TaskReminderData> qvGetTaskReminder(const QString& nodeId) { return activeSideTables().taskReminder(nodeId); }

void qvClearAllTaskReminders() { activeSideTables().clearAllTaskReminders(); }

void qvSetListStartNumber(const QString& nodeId, std::optional<qint64> number) {
    activeSideTables().setListStartNumber(nodeId, number);
}

std::optional<qint64> qvGetListStartNumber(const QString& nodeId) { return activeSideTables().listStartNumber(nodeId); }

quint64 qvListStartNumbersGeneration() { return activeSideTables().startNumbersGeneration(); }

}  // namespace blocks
