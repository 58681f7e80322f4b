#pragma once
// What the note reminder dialog answers: a time with its repeat rule, or the
// reminder removed.
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

struct NoteReminderResult {
    std::optional<QDateTime> time;
    bool cleared = false;
    std::optional<QString> recurringPattern;
    std::optional<qint64> recurringEndMs;
    std::optional<QString> recurringDays;
};

// What the dialog starts from: the note's time and the rule of its record.
struct NoteReminderDialogInputs {
    std::optional<QDateTime> initialTime;
    std::optional<QString> initialRecurringPattern;
    std::optional<qint64> initialRecurringEndMs;
    std::optional<QString> initialRecurringDays;
};
