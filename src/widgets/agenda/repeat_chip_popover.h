#pragma once
// The repeat chip of an agenda row and its popover, without a window: the
// chip's word for a rule and the popover's edits of pattern, weekdays and end.
// Every edit goes straight to the host.
#include "utils/clock.h"

#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

namespace repeat_chip_popover {

// The popover's rows in order; the first, none, is the empty key.
QList<QString> patternKeys();
QString rowLabel(const QString& key);
// "No repeat" for none or empty, the rule's word for a known key, and any
// other key ("lunar_yearly") as it is stored.
QString chipLabel(const std::optional<QString>& pattern);
// 1 (Monday) to 7: "Mon" … "Sun" / "一" … "日".
QString weekdayLabel(int weekday);

class RepeatPopoverContent {
public:
    using Changed =
        std::function<void(std::optional<QString> pattern, std::optional<QString> days, std::optional<qint64> endMs)>;
    RepeatPopoverContent(std::optional<QString> pattern, std::optional<QString> days, std::optional<qint64> endMs,
                         std::shared_ptr<const Clock> clock, Changed onChanged);

    std::optional<QString> pattern() const { return pattern_; }
    bool isSelected(const QString& rowKey) const;
    bool showsWeekdays() const { return pattern_ == QStringLiteral("custom"); }
    bool showsEnd() const { return pattern_.has_value(); }
    bool hasDay(int weekday) const { return days_.contains(weekday); }
    std::optional<qint64> endMs() const { return endMs_; }
    // "Never ends", or "End date: 2026-06-30".
    QString endText() const;
    // "End date" opens the picker; "Clear" removes the end.
    QString endButtonText() const;
    // What `onChanged` receives as the weekdays: the custom rule's days
    // ascending, none for any other rule or no day.
    std::optional<QString> weekdayText() const;

    void selectPattern(const QString& rowKey);
    void toggleDay(int weekday);
    // The picker's range and first date while no end is set.
    QDate endPickerFirst() const;
    QDate endPickerInitial() const;
    QDate endPickerLast() const;
    void pickEndDate(const QDate& date);
    void clearEnd();

private:
    void emitChange();

    std::shared_ptr<const Clock> clock_;
    Changed onChanged_;
    std::optional<QString> pattern_;
    QSet<int> days_;
    std::optional<qint64> endMs_;
};

}  // namespace repeat_chip_popover
