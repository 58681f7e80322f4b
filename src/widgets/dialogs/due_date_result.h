#pragma once
// What the due date dialog of a task answers.
#include <QtCore/QDateTime>

#include <optional>

struct DueDateResult {
    QDateTime dueDate;
    std::optional<int> reminderMinutesBefore;
    // The user removed the due date.
    bool cleared = false;
};
