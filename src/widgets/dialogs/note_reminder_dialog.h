#pragma once
// Sets, changes or clears the reminder of one note over the time picker. It
// answers the time with its repeat rule, or the reminder removed; the caller
// writes the note's record.
#include "utils/clock.h"
#include "widgets/dialogs/dialog_host.h"
#include "widgets/dialogs/note_reminder_result.h"
#include "widgets/dialogs/reminder_time_picker.h"

#include <QtCore/QVariantMap>

#include <memory>
#include <optional>

class NoteReminderDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through NoteReminderDialog::show")
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(ReminderTimePickerState* picker READ picker CONSTANT)
    // A reminder being edited: "Clear" is offered.
    Q_PROPERTY(bool editMode READ editMode CONSTANT)
public:
    NoteReminderDialogState(NoteReminderDialogInputs inputs, std::shared_ptr<const Clock> clock,
                            QObject* parent = nullptr);

    QVariantMap texts() const { return texts_; }
    ReminderTimePickerState* picker() const { return picker_; }
    bool editMode() const { return editMode_; }
    std::optional<NoteReminderResult> result() const { return result_; }

    Q_INVOKABLE void confirm();
    Q_INVOKABLE void clearReminder();
    Q_INVOKABLE void cancel();
    void escapePressed() override { cancel(); }
    void outsideTapped() override { cancel(); }

private:
    QVariantMap texts_;
    ReminderTimePickerState* picker_;
    bool editMode_ = false;
    std::optional<NoteReminderResult> result_;
};

namespace NoteReminderDialog {
// None when closed without a choice.
QCoro::Task<std::optional<NoteReminderResult>> show(QQuickItem* context, NoteReminderDialogInputs inputs,
                                                     std::shared_ptr<const Clock> clock = Clock::system());
}
