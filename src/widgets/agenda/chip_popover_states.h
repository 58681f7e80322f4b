#pragma once
// What the open time and repeat popovers of an agenda row show and take,
// for their Qt Quick views: the popover's own edits are the headless content
// of time_chip_popover and repeat_chip_popover, and every accepted change
// goes straight to the host through the content's callback.
#include "utils/clock.h"
#include "widgets/agenda/repeat_chip_popover.h"
#include "widgets/agenda/time_chip_popover.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class TimeChipPopoverState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the agenda's quick editor")
    Q_PROPERTY(QString key READ key CONSTANT)
    Q_PROPERTY(QString header READ header NOTIFY changed)
    Q_PROPERTY(bool allDay READ allDay NOTIFY changed)
    Q_PROPERTY(QString dateText READ dateText WRITE setDateText NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText WRITE setTimeText NOTIFY changed)
    Q_PROPERTY(int hour READ hour NOTIFY changed)
    Q_PROPERTY(int minute READ minute NOTIFY changed)
    // [{label}] in the order of the quick buttons.
    Q_PROPERTY(QVariantList quickButtons READ quickButtons CONSTANT)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)

public:
    TimeChipPopoverState(QString key, std::optional<qint64> startAtMs, std::optional<qint64> endAtMs, bool allDay,
                         std::shared_ptr<const Clock> clock, time_chip_popover::TimePopoverContent::Changed onChanged,
                         QObject* parent = nullptr);

    QString key() const { return key_; }
    QString header() const { return content_.header(); }
    bool allDay() const { return content_.allDay(); }
    QString dateText() const { return content_.dateText(); }
    QString timeText() const { return content_.timeText(); }
    void setDateText(const QString& typed);
    void setTimeText(const QString& typed);
    int hour() const { return content_.dateTime().time().hour(); }
    int minute() const { return content_.dateTime().time().minute(); }
    QVariantList quickButtons() const;
    QVariantMap texts() const;
    const time_chip_popover::TimePopoverContent& content() const { return content_; }

    Q_INVOKABLE void applyQuick(int index);
    Q_INVOKABLE void commitDate();
    Q_INVOKABLE void commitTime();
    Q_INVOKABLE void setAllDay(bool allDay);
    // {first, initial, last} as "yyyy-MM-dd".
    Q_INVOKABLE QVariantMap datePickerRange() const;
    Q_INVOKABLE void pickDate(const QString& iso);
    Q_INVOKABLE void pickTime(int hour, int minute);

signals:
    void changed();

private:
    QString key_;
    std::shared_ptr<const Clock> clock_;
    time_chip_popover::TimePopoverContent content_;
};

class RepeatChipPopoverState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the agenda's quick editor")
    Q_PROPERTY(QString key READ key CONSTANT)
    // [{key, label, selected}] for the eight rows.
    Q_PROPERTY(QVariantList patterns READ patterns NOTIFY changed)
    Q_PROPERTY(bool showsWeekdays READ showsWeekdays NOTIFY changed)
    // [{day, label, on}] for Monday to Sunday.
    Q_PROPERTY(QVariantList weekdays READ weekdays NOTIFY changed)
    Q_PROPERTY(bool showsEnd READ showsEnd NOTIFY changed)
    Q_PROPERTY(bool hasEnd READ hasEnd NOTIFY changed)
    Q_PROPERTY(QString endText READ endText NOTIFY changed)
    Q_PROPERTY(QString endButtonText READ endButtonText NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)

public:
    RepeatChipPopoverState(QString key, std::optional<QString> pattern, std::optional<QString> days,
                           std::optional<qint64> endMs, std::shared_ptr<const Clock> clock,
                           repeat_chip_popover::RepeatPopoverContent::Changed onChanged, QObject* parent = nullptr);

    QString key() const { return key_; }
    QVariantList patterns() const;
    bool showsWeekdays() const { return content_.showsWeekdays(); }
    QVariantList weekdays() const;
    bool showsEnd() const { return content_.showsEnd(); }
    bool hasEnd() const { return content_.endMs().has_value(); }
    QString endText() const { return content_.endText(); }
    QString endButtonText() const { return content_.endButtonText(); }
    QVariantMap texts() const;
    const repeat_chip_popover::RepeatPopoverContent& content() const { return content_; }

    // "" for None.
    Q_INVOKABLE void selectPattern(const QString& key);
    Q_INVOKABLE void toggleDay(int weekday);
    // With no end: {first, initial, last} for the picker; the button opens it.
    Q_INVOKABLE QVariantMap endPickerRange() const;
    Q_INVOKABLE void pickEnd(const QString& iso);
    Q_INVOKABLE void clearEnd();

signals:
    void changed();

private:
    QString key_;
    repeat_chip_popover::RepeatPopoverContent content_;
};
