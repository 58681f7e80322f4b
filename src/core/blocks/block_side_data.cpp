#include "core/blocks/block_side_data.h"

namespace blocks {

namespace detail_block_side_data {

QHash<QString, TaskReminderData>& reminders() {
    static QHash<QString, TaskReminderData> map;
    return map;
}

QHash<QString, qint64>& startNumbers() {
    static QHash<QString, qint64> map;
    return map;
}

}  // namespace detail_block_side_data

const QHash<QString, TaskReminderData>& qvTaskReminders() { return detail_block_side_data::reminders(); }

void qvSetTaskReminder(const QString& nodeId, const std::optional<TaskReminderData>& data) {
    if (!data || (!data->dueDateMs && !data->reminderMinutesBefore)) {
        detail_block_side_data::reminders().remove(nodeId);
        return;
    }
    detail_block_side_data::reminders().insert(nodeId, *data);
}

std::optional<TaskReminderData> qvGetTaskReminder(const QString& nodeId) {
    const auto& map = detail_block_side_data::reminders();
    auto it = map.constFind(nodeId);
    if (it == map.cend()) return std::nullopt;
    return *it;
}

void qvClearAllTaskReminders() { detail_block_side_data::reminders().clear(); }

void qvSetListStartNumber(const QString& nodeId, std::optional<qint64> number) {
    if (!number) {
        detail_block_side_data::startNumbers().remove(nodeId);
        return;
    }
    detail_block_side_data::startNumbers().insert(nodeId, *number);
}

std::optional<qint64> qvGetListStartNumber(const QString& nodeId) {
    const auto& map = detail_block_side_data::startNumbers();
    auto it = map.constFind(nodeId);
    if (it == map.cend()) return std::nullopt;
    return *it;
}

}  // namespace blocks
