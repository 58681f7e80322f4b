#pragma once
// The day a note was created: a month calendar from 1970 to 2100, OK and
// Cancel. OK answers the day last tapped, or the day it opened on.
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QDate>
#include <QtCore/QVariantMap>

#include <optional>

class CreationDateDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through CreationDateDialog::show")
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(int shownYear READ shownYear NOTIFY changed)
    // 1 to 12.
    Q_PROPERTY(int shownMonth READ shownMonth NOTIFY changed)
    Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY changed)
    Q_PROPERTY(QString selectedKey READ selectedKey NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY changed)
public:
    static QDate firstDay() { return QDate(1970, 1, 1); }
    static QDate lastDay() { return QDate(2100, 1, 1); }

    // The initial day is held to the calendar's range.
    explicit CreationDateDialogState(QDate initial, QObject* parent = nullptr);

    QVariantMap texts() const { return texts_; }
    int shownYear() const { return shown_.year(); }
    int shownMonth() const { return shown_.month(); }
    QString monthTitle() const;
    QDate selected() const { return selected_; }
    QString selectedKey() const { return keyOf(selected_.year(), selected_.month(), selected_.day()); }
    Q_INVOKABLE static QString keyOf(int year, int month, int day);
    bool canGoBack() const;
    bool canGoForward() const;
    std::optional<QDate> result() const { return result_; }

    Q_INVOKABLE void previousMonth();
    Q_INVOKABLE void nextMonth();
    // Days outside the range are not taken.
    Q_INVOKABLE void tapDay(int year, int month, int day);
    Q_INVOKABLE void ok();
    Q_INVOKABLE void cancel();
    void escapePressed() override { cancel(); }
    void outsideTapped() override { cancel(); }

Q_SIGNALS:
    void changed();

private:
    QVariantMap texts_;
    QDate shown_;  // the first of the month shown
    QDate selected_;
    std::optional<QDate> result_;
};

namespace CreationDateDialog {
// Over a black barrier at 18 %; none when dismissed or not shown.
QCoro::Task<std::optional<QDate>> show(QQuickItem* context, QDate initial);
}
