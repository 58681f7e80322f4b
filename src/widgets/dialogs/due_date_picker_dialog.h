#pragma once
// The due date of a task block: a day, a time and how long before it the
// reminder comes. Clear removes a due date the task already has.
#include "widgets/dialogs/dialog_host.h"
#include "widgets/dialogs/due_date_result.h"

#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <optional>

class DueDatePickerDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through DueDatePickerDialog::show")
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(QString dateText READ dateText WRITE setDateText NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText WRITE setTimeText NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool canClear READ canClear CONSTANT)
    // [{minutes (-1 for none), label}]
    Q_PROPERTY(QVariantList reminderChoices READ reminderChoices CONSTANT)
    Q_PROPERTY(int reminderMinutes READ reminderMinutes WRITE setReminderMinutes NOTIFY changed)
public:
    // Without an initial date the dialog proposes tomorrow at 09:00 of `now`.
    DueDatePickerDialogState(std::optional<QDateTime> initialDue, std::optional<int> initialMinutes, QDateTime now,
                             QObject* parent = nullptr);

    QVariantMap texts() const { return texts_; }
    QString dateText() const { return dateText_; }
    void setDateText(const QString& t);
    QString timeText() const { return timeText_; }
    void setTimeText(const QString& t);
    QString error() const { return error_; }
    bool canClear() const { return canClear_; }
    QVariantList reminderChoices() const;
    int reminderMinutes() const { return reminderMinutes_; }
    void setReminderMinutes(int minutes);

    // Local date and time of the two fields; none while either does not read.
    std::optional<QDateTime> chosenDue() const;
    std::optional<DueDateResult> result() const { return result_; }

    Q_INVOKABLE void save();
    Q_INVOKABLE void clearDue();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void pickDayFromToday(int days);
    void escapePressed() override { cancel(); }
    void outsideTapped() override { cancel(); }

Q_SIGNALS:
    void changed();

private:
    QVariantMap texts_;
    QString dateText_;
    QString timeText_;
    QString error_;
    bool canClear_ = false;
    int reminderMinutes_ = -1;
    QDateTime now_;
    std::optional<DueDateResult> result_;
};

namespace DueDatePickerDialog {
// Over a black barrier at 18 %; none when dismissed or not shown.
QCoro::Task<std::optional<DueDateResult>> show(QQuickItem* context, std::optional<QDateTime> initialDue,
                                                std::optional<int> initialMinutes);
}
