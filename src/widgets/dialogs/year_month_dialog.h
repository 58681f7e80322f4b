#pragma once
// The calendar's year and month: a year grid from 1970 to 2100, the twelve
// months, and a jump to today. Choosing a month or the jump closes it with
// the month to show and the day to select.
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QDate>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <optional>

struct YearMonthChoice {
    QDate month;     // the first of the month to show
    QDate selected;  // the day to select in it
    bool operator==(const YearMonthChoice&) const = default;
};

class YearMonthDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through YearMonthDialog::show")
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(int firstYear READ firstYear CONSTANT)
    Q_PROPERTY(int lastYear READ lastYear CONSTANT)
    Q_PROPERTY(int workingYear READ workingYear NOTIFY changed)
    Q_PROPERTY(QStringList monthLabels READ monthLabels CONSTANT)
    // 1 to 12 when the working year is the shown month's year, else 0.
    Q_PROPERTY(int selectedMonth READ selectedMonth NOTIFY changed)
public:
    YearMonthDialogState(QDate shownMonth, QDate today, QObject* parent = nullptr);

    QVariantMap texts() const { return texts_; }
    static int firstYear() { return 1970; }
    static int lastYear() { return 2100; }
    int workingYear() const { return workingYear_; }
    QStringList monthLabels() const;
    int selectedMonth() const;
    std::optional<YearMonthChoice> result() const { return result_; }

    Q_INVOKABLE void chooseYear(int year);
    Q_INVOKABLE void chooseMonth(int month);
    // Today's month with today selected.
    Q_INVOKABLE void jumpToToday();
    Q_INVOKABLE void close();
    void escapePressed() override { close(); }
    void outsideTapped() override { close(); }

Q_SIGNALS:
    void changed();

private:
    QVariantMap texts_;
    QDate shownMonth_;
    QDate today_;
    int workingYear_ = 0;
    std::optional<YearMonthChoice> result_;
};

namespace YearMonthDialog {
// None when closed without a choice.
QCoro::Task<std::optional<YearMonthChoice>> show(QQuickItem* context, QDate shownMonth, QDate today);
}
