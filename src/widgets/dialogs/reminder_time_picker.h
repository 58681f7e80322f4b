#pragma once
// The body of the reminder dialogs: one local date-time by a preset pill, by
// typing or with the date and time choosers, and in the details the all-day
// switch, the repeat rule, a custom rule's weekdays and the repeat's end. It
// stores nothing; the dialog reads the values when the user confirms.
#include "utils/clock.h"

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

struct TimeSummaryParts {
    QString dateText;
    std::optional<QString> timeText;
    QString text() const { return timeText ? dateText + QStringLiteral(", ") + *timeText : dateText; }
};

struct ReminderTimePickerInputs {
    std::optional<QDateTime> initialDateTime;
    bool initialAllDay = false;
    std::optional<QString> initialRecurringPattern;
    std::optional<QString> initialRecurringDays;
    std::optional<qint64> initialRecurringEndMs;
    bool initiallyExpanded = false;
};

class ReminderTimePickerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the reminder dialogs")
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    // [{label, selected}] in order; their times follow the clock.
    Q_PROPERTY(QVariantList pills READ pills NOTIFY changed)
    Q_PROPERTY(QString summaryDate READ summaryDate NOTIFY changed)
    // Empty while all-day.
    Q_PROPERTY(QString summaryTime READ summaryTime NOTIFY changed)
    Q_PROPERTY(bool expanded READ expanded NOTIFY changed)
    Q_PROPERTY(bool allDay READ isAllDay NOTIFY changed)
    Q_PROPERTY(QString dateText READ dateText WRITE setDateText NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText WRITE setTimeText NOTIFY changed)
    // [{key ("" for none), label, selected}]
    Q_PROPERTY(QVariantList patterns READ patterns NOTIFY changed)
    Q_PROPERTY(bool showsWeekdays READ showsWeekdays NOTIFY changed)
    // [{day, label, selected}], Monday first.
    Q_PROPERTY(QVariantList weekdays READ weekdays NOTIFY changed)
    Q_PROPERTY(bool showsEnd READ showsEnd NOTIFY changed)
    Q_PROPERTY(QString endText READ endText NOTIFY changed)
    Q_PROPERTY(QString endButtonText READ endButtonText NOTIFY changed)
    // Empty unless the rule is the lunar year's and the date converts.
    Q_PROPERTY(QString lunarHint READ lunarHint NOTIFY changed)
    Q_PROPERTY(int selectedHour READ selectedHour NOTIFY changed)
    Q_PROPERTY(int selectedMinute READ selectedMinute NOTIFY changed)
public:
    ReminderTimePickerState(ReminderTimePickerInputs inputs, std::shared_ptr<const Clock> clock,
                            QObject* parent = nullptr);

    static TimeSummaryParts formatTimeSummaryParts(const QDateTime& dateTime, bool allDay, const QDateTime& now,
                                                   bool chineseLocale);

    // ---- What the dialog reads on confirm ---------------------------------------
    QDateTime selectedDateTime() const { return selected_; }
    bool isAllDay() const { return allDay_; }
    std::optional<QString> recurringPattern() const { return pattern_; }
    std::optional<qint64> recurringEndMs() const { return endMs_; }
    // The custom rule's days ascending; none for any other rule or no day.
    std::optional<QString> recurringDays() const;
    std::optional<int> selectedPresetIndex() const { return preset_; }

    QVariantMap texts() const { return texts_; }
    QVariantList pills() const;
    QDateTime pillTime(int index) const;
    QString summaryDate() const;
    QString summaryTime() const;
    bool expanded() const { return expanded_; }
    QString dateText() const { return dateText_; }
    void setDateText(const QString& typed);
    QString timeText() const { return timeText_; }
    void setTimeText(const QString& typed);
    QVariantList patterns() const;
    bool showsWeekdays() const { return pattern_ == QStringLiteral("custom"); }
    QVariantList weekdays() const;
    bool showsEnd() const { return pattern_.has_value(); }
    QString endText() const;
    QString endButtonText() const;
    QString lunarHint() const;
    int selectedHour() const { return selected_.time().hour(); }
    int selectedMinute() const { return selected_.time().minute(); }

    Q_INVOKABLE void choosePill(int index);
    Q_INVOKABLE void commitDate();
    Q_INVOKABLE void commitTime();
    Q_INVOKABLE void setAllDay(bool allDay);
    Q_INVOKABLE void toggleExpanded();
    // "" for no repeat.
    Q_INVOKABLE void choosePattern(const QString& key);
    Q_INVOKABLE void toggleDay(int weekday);
    // The date chooser: its range and first day as ISO dates, and what it answers.
    Q_INVOKABLE QVariantMap datePickerRange() const;
    Q_INVOKABLE void pickDate(const QString& iso);
    Q_INVOKABLE void pickTime(int hour, int minute);
    // With an end set the button clears it and answers false; without one it
    // answers true: the view then opens the end's date chooser.
    Q_INVOKABLE bool endButtonPressed();
    Q_INVOKABLE QVariantMap endPickerRange() const;
    // A tapped day, or "" for OK without one (the initial day and its time).
    Q_INVOKABLE void pickEnd(const QString& iso);

Q_SIGNALS:
    void changed();
    void expandedChanged(bool expanded);

private:
    QDateTime now() const { return clock_->nowLocal(); }
    void sync();
    void setDatePart(const QDate& date);
    void setTimePart(int hour, int minute);

    std::shared_ptr<const Clock> clock_;
    QVariantMap texts_;
    QDateTime selected_;
    std::optional<int> preset_;
    bool allDay_ = false;
    bool expanded_ = false;
    std::optional<QString> pattern_;
    std::optional<qint64> endMs_;
    QSet<int> days_;
    QString dateText_;
    QString timeText_;
};
