#pragma once
// The due date of a task block: a day from a month calendar, a time from the
// time chip's picker and how long before it the reminder comes. Clear
// removes a due date the task already has.
#include "utils/clock.h"
#include "widgets/dialogs/dialog_host.h"
#include "widgets/dialogs/due_date_result.h"

#include <QtCore/QDate>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <memory>
#include <optional>

class DueDatePickerDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through DueDatePickerDialog::show")
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(bool canClear READ canClear CONSTANT)
    Q_PROPERTY(QStringList weekdayNames READ weekdayNames CONSTANT)
    // The month on show: its title and 42 cells from its first week's Monday,
    // each {key "yyyy-MM-dd", day, inMonth, pickable, today}; a new list
    // only when the month changes, so a tapped day keeps its cell.
    Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY monthShown)
    Q_PROPERTY(QVariantList days READ days NOTIFY monthShown)
    Q_PROPERTY(bool canShowPrevious READ canShowPrevious NOTIFY monthShown)
    Q_PROPERTY(bool canShowNext READ canShowNext NOTIFY monthShown)
    Q_PROPERTY(QString selectedDay READ selectedDay NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
    // [{minutes (-1 for none), label}]
    Q_PROPERTY(QVariantList reminderOptions READ reminderOptions CONSTANT)
    Q_PROPERTY(int reminderIndex READ reminderIndex NOTIFY changed)
    Q_PROPERTY(QString reminderLabel READ reminderLabel NOTIFY changed)
    // The time picker's draft while it is open.
    Q_PROPERTY(int draftHour READ draftHour NOTIFY draftChanged)
    Q_PROPERTY(int draftMinute READ draftMinute NOTIFY draftChanged)
    Q_PROPERTY(QString draftText READ draftText NOTIFY draftChanged)
public:
    DueDatePickerDialogState(std::optional<QDateTime> initialDue, std::optional<int> initialMinutes,
                             std::shared_ptr<const Clock> clock = Clock::system(), QObject* parent = nullptr);

    QVariantMap texts() const { return texts_; }
    bool canClear() const { return canClear_; }
    QStringList weekdayNames() const;

    QString monthTitle() const;
    QVariantList days() const;
    bool canShowPrevious() const;
    bool canShowNext() const;
    Q_INVOKABLE void showPreviousMonth();
    Q_INVOKABLE void showNextMonth();
    QDate shownMonth() const { return shownMonth_; }
    QDate firstDay() const { return firstDay_; }
    QDate lastDay() const { return lastDay_; }
    QString selectedDay() const;
    // A pickable day ("yyyy-MM-dd") becomes the due day at once.
    Q_INVOKABLE void chooseDay(const QString& key);

    QString timeText() const;
    // The time picker: opened at the chosen time; OK takes the draft.
    Q_INVOKABLE void beginTimePick();
    Q_INVOKABLE void draftSetHour(int hour);
    Q_INVOKABLE void draftSetMinute(int minute);
    // "18:30", "1830" or "6:05": false when it does not read as a time.
    Q_INVOKABLE bool draftType(const QString& text);
    Q_INVOKABLE void acceptTimePick();
    int draftHour() const { return draftHour_; }
    int draftMinute() const { return draftMinute_; }
    QString draftText() const;

    QVariantList reminderOptions() const;
    int reminderIndex() const;
    QString reminderLabel() const;
    Q_INVOKABLE void chooseReminder(int index);
    std::optional<int> reminderMinutes() const { return reminderMinutes_; }

    // The chosen day at the chosen time, seconds zero.
    QDateTime combinedDateTime() const;
    std::optional<DueDateResult> result() const { return result_; }

    Q_INVOKABLE void confirm();
    Q_INVOKABLE void clearDue();
    Q_INVOKABLE void cancel();
    void escapePressed() override { cancel(); }
    void outsideTapped() override { cancel(); }

Q_SIGNALS:
    void changed();
    void monthShown();
    void draftChanged();

private:
    QVariantMap texts_;
    bool canClear_ = false;
    QDate firstDay_;
    QDate lastDay_;
    QDate today_;
    QDate selectedDate_;
    QDate shownMonth_;
    int hour_ = 0;
    int minute_ = 0;
    int draftHour_ = 0;
    int draftMinute_ = 0;
    std::optional<int> reminderMinutes_;
    // The seven offsets, and the task's own when it is none of them.
    QList<std::optional<int>> options_;
    std::optional<DueDateResult> result_;
};

namespace DueDatePickerDialog {
// Over a black barrier at 18 %; none when dismissed or not shown.
QCoro::Task<std::optional<DueDateResult>> show(QQuickItem* context, std::optional<QDateTime> initialDue,
                                                std::optional<int> initialMinutes,
                                                std::shared_ptr<const Clock> clock = Clock::system());
}
