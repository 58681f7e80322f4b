#include "widgets/dialogs/due_date_picker_dialog.h"

namespace detail_due_date_picker_dialog {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kTimeFormat = QStringLiteral("HH:mm");
const QList<int> kReminderChoices = {-1, 0, 5, 15, 30, 60, 1440};

QString reminderLabel(int minutes) {
    if (minutes < 0) return dialogText("No reminder", "不提醒");
    if (minutes == 0) return dialogText("At due time", "到期时");
    if (minutes == 1440) return dialogText("1 day before", "提前 1 天");
    if (minutes == 60) return dialogText("1 hour before", "提前 1 小时");
    return bilingual(QStringLiteral("%1 minutes before").arg(minutes), QStringLiteral("提前 %1 分钟").arg(minutes));
}

}  // namespace detail_due_date_picker_dialog

DueDatePickerDialogState::DueDatePickerDialogState(std::optional<QDateTime> initialDue,
                                                   std::optional<int> initialMinutes, QDateTime now, QObject* parent)
    : DialogController(DialogTheme::current(), parent), now_(std::move(now)) {
    using namespace detail_due_date_picker_dialog;
    texts_[QStringLiteral("title")] = dialogText("Due Date", "截止日期");
    texts_[QStringLiteral("date")] = dialogText("Date (YYYY-MM-DD)", "日期（年-月-日）");
    texts_[QStringLiteral("time")] = dialogText("Time (HH:MM)", "时间（时:分）");
    texts_[QStringLiteral("today")] = dialogText("Today", "今天");
    texts_[QStringLiteral("tomorrow")] = dialogText("Tomorrow", "明天");
    texts_[QStringLiteral("reminder")] = dialogText("Reminder", "提醒");
    texts_[QStringLiteral("clear")] = dialogText("Remove Due Date", "移除截止日期");
    texts_[QStringLiteral("cancel")] = dialogText("Cancel", "取消");
    texts_[QStringLiteral("save")] = dialogText("Save", "保存");
    canClear_ = initialDue.has_value();
    const QDateTime due = initialDue.value_or(QDateTime(now_.date().addDays(1), QTime(9, 0)));
    dateText_ = due.toLocalTime().date().toString(kDateFormat);
    timeText_ = due.toLocalTime().time().toString(kTimeFormat);
    reminderMinutes_ = initialMinutes.value_or(-1);
}

void DueDatePickerDialogState::setDateText(const QString& t) {
    if (t == dateText_) return;
    dateText_ = t;
    error_.clear();
    Q_EMIT changed();
}

void DueDatePickerDialogState::setTimeText(const QString& t) {
    if (t == timeText_) return;
    timeText_ = t;
    error_.clear();
    Q_EMIT changed();
}

QVariantList DueDatePickerDialogState::reminderChoices() const {
    using namespace detail_due_date_picker_dialog;
    QVariantList out;
    for (int m : kReminderChoices) {
        out << QVariantMap{{QStringLiteral("minutes"), m}, {QStringLiteral("label"), reminderLabel(m)}};
    }
    return out;
}

void DueDatePickerDialogState::setReminderMinutes(int minutes) {
    if (minutes == reminderMinutes_) return;
    reminderMinutes_ = minutes;
    Q_EMIT changed();
}

std::optional<QDateTime> DueDatePickerDialogState::chosenDue() const {
    using namespace detail_due_date_picker_dialog;
    const QDate d = QDate::fromString(dateText_.trimmed(), kDateFormat);
    const QTime t = QTime::fromString(timeText_.trimmed(), kTimeFormat);
    if (!d.isValid() || !t.isValid()) return std::nullopt;
    return QDateTime(d, t);
}

void DueDatePickerDialogState::pickDayFromToday(int days) {
    setDateText(now_.date().addDays(days).toString(detail_due_date_picker_dialog::kDateFormat));
}

void DueDatePickerDialogState::save() {
    if (!isOpen()) return;
    const auto due = chosenDue();
    if (!due) {
        error_ = dialogText("Enter a date as 2026-12-31 and a time as 18:30.", "请按 2026-12-31 和 18:30 的格式填写日期和时间。");
        Q_EMIT changed();
        return;
    }
    DueDateResult r;
    r.dueDate = *due;
    if (reminderMinutes_ >= 0) r.reminderMinutesBefore = reminderMinutes_;
    result_ = r;
    finish();
}

void DueDatePickerDialogState::clearDue() {
    if (!isOpen()) return;
    DueDateResult r;
    r.cleared = true;
    result_ = r;
    finish();
}

void DueDatePickerDialogState::cancel() {
    if (!isOpen()) return;
    result_.reset();
    finish();
}

namespace DueDatePickerDialog {

QCoro::Task<std::optional<DueDateResult>> show(QQuickItem* context, std::optional<QDateTime> initialDue,
                                                std::optional<int> initialMinutes) {
    auto* dialog = new DueDatePickerDialogState(initialDue, initialMinutes, QDateTime::currentDateTime());
    DialogPresentation how;
    how.barrier = QColor(0, 0, 0, 46);
    how.dismissOnOutsideTap = true;
    co_return co_await runDialog<std::optional<DueDateResult>>(
        context, dialog, QStringLiteral("widgets/dialogs/DueDatePickerDialog.qml"), how, std::nullopt);
}

}  // namespace DueDatePickerDialog
