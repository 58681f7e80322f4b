#include "widgets/dialogs/year_month_dialog.h"

#include <algorithm>

YearMonthDialogState::YearMonthDialogState(QDate shownMonth, QDate today, QObject* parent)
    : DialogController(DialogTheme::current(), parent), shownMonth_(shownMonth), today_(today) {
    texts_[QStringLiteral("title")] = dialogText("Select Year / Month", "选择年份 / 月份");
    texts_[QStringLiteral("close")] = dialogText("Close", "关闭");
    texts_[QStringLiteral("today")] = dialogText("Jump to Today", "跳到今天");
    workingYear_ = std::clamp(shownMonth.isValid() ? shownMonth.year() : today.year(), firstYear(), lastYear());
}

QStringList YearMonthDialogState::monthLabels() const {
    QStringList out;
    for (int m = 1; m <= 12; ++m) {
        const QString two = QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
        out << bilingual(two, two + QStringLiteral("月"));
    }
    return out;
}

int YearMonthDialogState::selectedMonth() const {
    return shownMonth_.isValid() && shownMonth_.year() == workingYear_ ? shownMonth_.month() : 0;
}

void YearMonthDialogState::chooseYear(int year) {
    if (year < firstYear() || year > lastYear() || year == workingYear_) return;
    workingYear_ = year;
    Q_EMIT changed();
}

void YearMonthDialogState::chooseMonth(int month) {
    if (!isOpen() || month < 1 || month > 12) return;
    const QDate first(workingYear_, month, 1);
    result_ = YearMonthChoice{first, first};
    finish();
}

void YearMonthDialogState::jumpToToday() {
    if (!isOpen()) return;
    result_ = YearMonthChoice{QDate(today_.year(), today_.month(), 1), today_};
    finish();
}

void YearMonthDialogState::close() {
    if (!isOpen()) return;
    result_.reset();
    finish();
}

namespace YearMonthDialog {
QCoro::Task<std::optional<YearMonthChoice>> show(QQuickItem* context, QDate shownMonth, QDate today) {
    auto* dialog = new YearMonthDialogState(shownMonth, today);
    DialogPresentation how;
    how.barrier = QColor(0, 0, 0, 46);
    how.dismissOnOutsideTap = true;
    co_return co_await runDialog<std::optional<YearMonthChoice>>(
        context, dialog, QStringLiteral("widgets/dialogs/YearMonthDialog.qml"), how, std::nullopt);
}
}  // namespace YearMonthDialog
