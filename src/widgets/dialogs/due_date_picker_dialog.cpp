#include "widgets/dialogs/due_date_picker_dialog.h"

#include <QtCore/QRegularExpression>

namespace detail_due_date_picker_dialog {

const QString kDayKey = QStringLiteral("yyyy-MM-dd");
const QList<std::optional<int>> kOffsets = {std::nullopt, 5, 15, 30, 60, 120, 1440};

QString offsetLabel(std::optional<int> minutes) {
    if (!minutes) return dialogText("No reminder", "不提醒");
    const int m = *minutes;
    // Offsets outside the seven come from tasks set before them.
    if (m == 0) return dialogText("At due time", "到期时");
    if (m % 1440 == 0) {
        const QString n = QString::number(m / 1440);
        return m == 1440 ? dialogText("1 day before", "提前 1 天")
                         : bilingual(QStringLiteral("%1 days before").arg(n), QStringLiteral("提前 %1 天").arg(n));
    }
    if (m % 60 == 0) {
        const QString n = QString::number(m / 60);
        return m == 60 ? dialogText("1 hour before", "提前 1 小时")
                       : bilingual(QStringLiteral("%1 hours before").arg(n), QStringLiteral("提前 %1 小时").arg(n));
    }
    const QString n = QString::number(m);
    return bilingual(QStringLiteral("%1 minutes before").arg(n), QStringLiteral("提前 %1 分钟").arg(n));
}

QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

QDate firstOfMonth(const QDate& d) { return QDate(d.year(), d.month(), 1); }

}  // namespace detail_due_date_picker_dialog

DueDatePickerDialogState::DueDatePickerDialogState(std::optional<QDateTime> initialDue,
                                                   std::optional<int> initialMinutes,
                                                   std::shared_ptr<const Clock> clock, QObject* parent)
    : DialogController(DialogTheme::current(), parent) {
    using namespace detail_due_date_picker_dialog;
    if (!clock) clock = Clock::system();
    texts_[QStringLiteral("title")] = dialogText("Set Due Date", "设置截止日期");
    texts_[QStringLiteral("time")] = dialogText("Time", "时间");
    texts_[QStringLiteral("reminder")] = dialogText("Reminder", "提醒");
    texts_[QStringLiteral("clear")] = dialogText("Clear", "清空");
    texts_[QStringLiteral("cancel")] = dialogText("Cancel", "取消");
    texts_[QStringLiteral("confirm")] = dialogText("Confirm", "确认");
    texts_[QStringLiteral("ok")] = dialogText("OK", "确定");
    texts_[QStringLiteral("close")] = dialogText("Close", "关闭");
    texts_[QStringLiteral("typeTime")] = dialogText("Type a time", "输入时间");
    const QDateTime now = clock->nowLocal();
    today_ = now.date();
    canClear_ = initialDue.has_value();
    const QDateTime due = initialDue ? initialDue->toLocalTime() : now.addSecs(3600);
    selectedDate_ = due.date();
    hour_ = due.time().hour();
    minute_ = due.time().minute();
    // A new due date starts an hour ahead of it; an existing one keeps what
    // it has, "No reminder" included.
    reminderMinutes_ = !initialDue && !initialMinutes ? std::optional<int>(60) : initialMinutes;
    options_ = kOffsets;
    if (!options_.contains(reminderMinutes_)) options_.append(reminderMinutes_);
    // A due day outside the year before and the five after stays choosable.
    firstDay_ = std::min(today_.addDays(-365), selectedDate_);
    lastDay_ = std::max(today_.addDays(1825), selectedDate_);
    shownMonth_ = firstOfMonth(selectedDate_);
    draftHour_ = hour_;
    draftMinute_ = minute_;
}

QStringList DueDatePickerDialogState::weekdayNames() const {
    return interfaceIsChinese()
               ? QStringList{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"),
                             QStringLiteral("五"), QStringLiteral("六"), QStringLiteral("日")}
               : QStringList{QStringLiteral("Mo"), QStringLiteral("Tu"), QStringLiteral("We"), QStringLiteral("Th"),
                             QStringLiteral("Fr"), QStringLiteral("Sa"), QStringLiteral("Su")};
}

QString DueDatePickerDialogState::monthTitle() const {
    static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    return bilingual(QStringLiteral("%1 %2").arg(QString::fromLatin1(kMonths[shownMonth_.month() - 1])).arg(shownMonth_.year()),
                     QStringLiteral("%1年%2月").arg(shownMonth_.year()).arg(shownMonth_.month()));
}

QVariantList DueDatePickerDialogState::days() const {
    using namespace detail_due_date_picker_dialog;
    QVariantList out;
    // Monday first.
    const QDate start = shownMonth_.addDays(-(shownMonth_.dayOfWeek() - 1));
    for (int i = 0; i < 42; ++i) {
        const QDate d = start.addDays(i);
        out << QVariantMap{{QStringLiteral("key"), d.toString(kDayKey)},
                           {QStringLiteral("day"), d.day()},
                           {QStringLiteral("inMonth"), d.month() == shownMonth_.month()},
                           {QStringLiteral("pickable"), d >= firstDay_ && d <= lastDay_},
                           {QStringLiteral("today"), d == today_}};
    }
    return out;
}

bool DueDatePickerDialogState::canShowPrevious() const {
    return shownMonth_ > detail_due_date_picker_dialog::firstOfMonth(firstDay_);
}

bool DueDatePickerDialogState::canShowNext() const {
    return shownMonth_ < detail_due_date_picker_dialog::firstOfMonth(lastDay_);
}

void DueDatePickerDialogState::showPreviousMonth() {
    if (!canShowPrevious()) return;
    shownMonth_ = shownMonth_.addMonths(-1);
    Q_EMIT monthShown();
}

void DueDatePickerDialogState::showNextMonth() {
    if (!canShowNext()) return;
    shownMonth_ = shownMonth_.addMonths(1);
    Q_EMIT monthShown();
}

QString DueDatePickerDialogState::selectedDay() const {
    return selectedDate_.toString(detail_due_date_picker_dialog::kDayKey);
}

void DueDatePickerDialogState::chooseDay(const QString& key) {
    const QDate d = QDate::fromString(key, detail_due_date_picker_dialog::kDayKey);
    if (!d.isValid() || d < firstDay_ || d > lastDay_ || d == selectedDate_) return;
    selectedDate_ = d;
    Q_EMIT changed();
    // A day of the month's edge weeks brings its own month up.
    const QDate month = detail_due_date_picker_dialog::firstOfMonth(d);
    if (month != shownMonth_) {
        shownMonth_ = month;
        Q_EMIT monthShown();
    }
}

QString DueDatePickerDialogState::timeText() const {
    using detail_due_date_picker_dialog::two;
    return two(hour_) + QLatin1Char(':') + two(minute_);
}

void DueDatePickerDialogState::beginTimePick() {
    draftHour_ = hour_;
    draftMinute_ = minute_;
    Q_EMIT draftChanged();
}

void DueDatePickerDialogState::draftSetHour(int hour) {
    if (hour < 0 || hour > 23 || hour == draftHour_) return;
    draftHour_ = hour;
    Q_EMIT draftChanged();
}

void DueDatePickerDialogState::draftSetMinute(int minute) {
    if (minute < 0 || minute > 59 || minute == draftMinute_) return;
    draftMinute_ = minute;
    Q_EMIT draftChanged();
}

bool DueDatePickerDialogState::draftType(const QString& text) {
    static const QRegularExpression withColon(QStringLiteral("^(\\d{1,2})[:：](\\d{2})$"));
    static const QRegularExpression digits(QStringLiteral("^(\\d{1,2})(\\d{2})$"));
    const QString t = text.trimmed();
    QRegularExpressionMatch m = withColon.match(t);
    if (!m.hasMatch()) m = digits.match(t);
    if (!m.hasMatch()) return false;
    const int h = m.captured(1).toInt();
    const int mi = m.captured(2).toInt();
    if (h > 23 || mi > 59) return false;
    draftHour_ = h;
    draftMinute_ = mi;
    Q_EMIT draftChanged();
    return true;
}

QString DueDatePickerDialogState::draftText() const {
    using detail_due_date_picker_dialog::two;
    return two(draftHour_) + QLatin1Char(':') + two(draftMinute_);
}

void DueDatePickerDialogState::acceptTimePick() {
    if (draftHour_ == hour_ && draftMinute_ == minute_) return;
    hour_ = draftHour_;
    minute_ = draftMinute_;
    Q_EMIT changed();
}

QVariantList DueDatePickerDialogState::reminderOptions() const {
    QVariantList out;
    for (const std::optional<int>& m : options_) {
        out << QVariantMap{{QStringLiteral("minutes"), m.value_or(-1)},
                           {QStringLiteral("label"), detail_due_date_picker_dialog::offsetLabel(m)}};
    }
    return out;
}

int DueDatePickerDialogState::reminderIndex() const { return int(options_.indexOf(reminderMinutes_)); }

QString DueDatePickerDialogState::reminderLabel() const {
    return detail_due_date_picker_dialog::offsetLabel(reminderMinutes_);
}

void DueDatePickerDialogState::chooseReminder(int index) {
    if (index < 0 || index >= options_.size() || options_[index] == reminderMinutes_) return;
    reminderMinutes_ = options_[index];
    Q_EMIT changed();
}

QDateTime DueDatePickerDialogState::combinedDateTime() const {
    return QDateTime(selectedDate_, QTime(hour_, minute_, 0));
}

void DueDatePickerDialogState::confirm() {
    if (!isOpen()) return;
    DueDateResult r;
    r.dueDate = combinedDateTime();
    r.reminderMinutesBefore = reminderMinutes_;
    result_ = r;
    finish();
}

void DueDatePickerDialogState::clearDue() {
    if (!isOpen() || !canClear_) return;
    DueDateResult r;
    r.dueDate = QDateTime::currentDateTime();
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
                                                std::optional<int> initialMinutes,
                                                std::shared_ptr<const Clock> clock) {
    auto* dialog = new DueDatePickerDialogState(initialDue, initialMinutes, std::move(clock));
    DialogPresentation how;
    how.barrier = QColor(0, 0, 0, 46);
    how.dismissOnOutsideTap = true;
    co_return co_await runDialog<std::optional<DueDateResult>>(
        context, dialog, QStringLiteral("widgets/dialogs/DueDatePickerDialog.qml"), how, std::nullopt);
}

}  // namespace DueDatePickerDialog
