#include "widgets/dialogs/creation_date_dialog.h"

#include <QtCore/QLocale>

#include <algorithm>

CreationDateDialogState::CreationDateDialogState(QDate initial, QObject* parent)
    : DialogController(DialogTheme::current(), parent) {
    texts_[QStringLiteral("title")] = dialogText("Creation Date", "创建日期");
    texts_[QStringLiteral("cancel")] = dialogText("Cancel", "取消");
    texts_[QStringLiteral("ok")] = dialogText("OK", "确定");
    texts_[QStringLiteral("previous")] = dialogText("Previous month", "上个月");
    texts_[QStringLiteral("next")] = dialogText("Next month", "下个月");
    selected_ = std::clamp(initial.isValid() ? initial : QDate::currentDate(), firstDay(), lastDay());
    shown_ = QDate(selected_.year(), selected_.month(), 1);
}

QString CreationDateDialogState::monthTitle() const {
    return bilingual(QLocale(QLocale::English).toString(shown_, QStringLiteral("MMMM yyyy")),
                     QStringLiteral("%1年%2月").arg(shown_.year()).arg(shown_.month()));
}

QString CreationDateDialogState::keyOf(int year, int month, int day) {
    return QStringLiteral("%1-%2-%3").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
}

bool CreationDateDialogState::canGoBack() const { return shown_ > firstDay(); }
bool CreationDateDialogState::canGoForward() const { return shown_.addMonths(1) <= lastDay(); }

void CreationDateDialogState::previousMonth() {
    if (!canGoBack()) return;
    shown_ = shown_.addMonths(-1);
    Q_EMIT changed();
}

void CreationDateDialogState::nextMonth() {
    if (!canGoForward()) return;
    shown_ = shown_.addMonths(1);
    Q_EMIT changed();
}

void CreationDateDialogState::tapDay(int year, int month, int day) {
    const QDate d(year, month, day);
    if (!d.isValid() || d < firstDay() || d > lastDay() || d == selected_) return;
    selected_ = d;
    Q_EMIT changed();
}

void CreationDateDialogState::ok() {
    if (!isOpen()) return;
    result_ = selected_;
    finish();
}

void CreationDateDialogState::cancel() {
    if (!isOpen()) return;
    result_.reset();
    finish();
}

namespace CreationDateDialog {
QCoro::Task<std::optional<QDate>> show(QQuickItem* context, QDate initial) {
    auto* dialog = new CreationDateDialogState(initial);
    DialogPresentation how;
    how.barrier = QColor(0, 0, 0, 46);
    how.dismissOnOutsideTap = true;
    co_return co_await runDialog<std::optional<QDate>>(context, dialog,
                                                       QStringLiteral("widgets/dialogs/CreationDateDialog.qml"), how,
                                                       std::nullopt);
}
}  // namespace CreationDateDialog
