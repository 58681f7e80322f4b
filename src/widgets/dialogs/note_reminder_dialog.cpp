#include "widgets/dialogs/note_reminder_dialog.h"

NoteReminderDialogState::NoteReminderDialogState(NoteReminderDialogInputs in, std::shared_ptr<const Clock> clock,
                                                 QObject* parent)
    : DialogController(DialogTheme::current(), parent), editMode_(in.initialTime.has_value()) {
    texts_[QStringLiteral("header")] = dialogText("Set Reminder", "设置提醒");
    texts_[QStringLiteral("clear")] = dialogText("Clear", "清空");
    texts_[QStringLiteral("cancel")] = dialogText("Cancel", "取消");
    texts_[QStringLiteral("confirm")] = dialogText("Confirm", "确认");
    texts_[QStringLiteral("close")] = dialogText("Close", "关闭");
    ReminderTimePickerInputs p;
    p.initialDateTime = in.initialTime;
    p.initialRecurringPattern = in.initialRecurringPattern;
    p.initialRecurringDays = in.initialRecurringDays;
    p.initialRecurringEndMs = in.initialRecurringEndMs;
    p.initiallyExpanded = editMode_;
    picker_ = new ReminderTimePickerState(p, std::move(clock), this);
}

void NoteReminderDialogState::confirm() {
    if (!isOpen()) return;
    NoteReminderResult r;
    const QDateTime chosen = picker_->selectedDateTime();
    // All-day reminders notify at 09:00, as the picker's hint says.
    r.time = picker_->isAllDay() ? QDateTime(chosen.date(), QTime(9, 0)) : chosen;
    r.recurringPattern = picker_->recurringPattern();
    r.recurringEndMs = picker_->recurringEndMs();
    r.recurringDays = picker_->recurringDays();
    result_ = r;
    finish();
}

void NoteReminderDialogState::clearReminder() {
    if (!isOpen()) return;
    NoteReminderResult r;
    r.cleared = true;
    result_ = r;
    finish();
}

void NoteReminderDialogState::cancel() {
    if (!isOpen()) return;
    result_.reset();
    finish();
}

namespace NoteReminderDialog {

QCoro::Task<std::optional<NoteReminderResult>> show(QQuickItem* context, NoteReminderDialogInputs inputs,
                                                     std::shared_ptr<const Clock> clock) {
    auto* dialog = new NoteReminderDialogState(std::move(inputs), std::move(clock));
    DialogPresentation how;
    how.dismissOnOutsideTap = true;
    co_return co_await runDialog<std::optional<NoteReminderResult>>(
        context, dialog, QStringLiteral("widgets/dialogs/NoteReminderDialog.qml"), how, std::nullopt);
}

}  // namespace NoteReminderDialog
