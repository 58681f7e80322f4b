#include "widgets/agenda/chip_popover_states.h"

#include "utils/bilingual.h"

#include <QtCore/QDate>

#include <iterator>

namespace tessik::detail_chip_popover_states {

QString isoOf(const QDate& d) { return d.toString(Qt::ISODate); }

QVariantMap rangeOf(const QDate& first, const QDate& initial, const QDate& last) {
    return {{QStringLiteral("first"), isoOf(first)},
            {QStringLiteral("initial"), isoOf(initial)},
            {QStringLiteral("last"), isoOf(last)}};
}

QVariantMap pickerTexts() {
    return {{QStringLiteral("ok"), bilingual(QStringLiteral("OK"), QStringLiteral("确定"))},
            {QStringLiteral("cancel"), bilingual(QStringLiteral("Cancel"), QStringLiteral("取消"))}};
}

}  // namespace tessik::detail_chip_popover_states

TimeChipPopoverState::TimeChipPopoverState(QString key, std::optional<qint64> startAtMs, std::optional<qint64> endAtMs,
                                           bool allDay, std::shared_ptr<const Clock> clock,
                                           time_chip_popover::TimePopoverContent::Changed onChanged, QObject* parent)
    : QObject(parent), key_(std::move(key)), clock_(clock ? std::move(clock) : Clock::system()),
      content_(startAtMs, endAtMs, allDay, clock_, std::move(onChanged)) {}

void TimeChipPopoverState::setDateText(const QString& typed) {
    content_.setDateText(typed);
    emit changed();
}

void TimeChipPopoverState::setTimeText(const QString& typed) {
    content_.setTimeText(typed);
    emit changed();
}

QVariantList TimeChipPopoverState::quickButtons() const {
    QVariantList out;
    for (const time_chip_popover::Quick q : time_chip_popover::kQuickButtons) {
        out << QVariantMap{{QStringLiteral("label"), time_chip_popover::quickLabel(q)}};
    }
    return out;
}

QVariantMap TimeChipPopoverState::texts() const {
    QVariantMap t = tessik::detail_chip_popover_states::pickerTexts();
    t.insert(QStringLiteral("allDay"), bilingual(QStringLiteral("All day"), QStringLiteral("全天")));
    return t;
}

void TimeChipPopoverState::applyQuick(int index) {
    const auto& buttons = time_chip_popover::kQuickButtons;
    if (index < 0 || index >= int(std::size(buttons))) return;
    content_.applyQuick(buttons[index]);
    emit changed();
}

void TimeChipPopoverState::commitDate() {
    content_.commitDate();
    emit changed();
}

void TimeChipPopoverState::commitTime() {
    content_.commitTime();
    emit changed();
}

void TimeChipPopoverState::setAllDay(bool allDay) {
    content_.setAllDay(allDay);
    emit changed();
}

QVariantMap TimeChipPopoverState::datePickerRange() const {
    return tessik::detail_chip_popover_states::rangeOf(content_.firstPickableDate(), content_.dateTime().date(),
                                                      content_.lastPickableDate());
}

void TimeChipPopoverState::pickDate(const QString& iso) {
    const QDate d = QDate::fromString(iso, Qt::ISODate);
    if (!d.isValid()) return;
    content_.pickDate(d);
    emit changed();
}

void TimeChipPopoverState::pickTime(int hour, int minute) {
    const QTime t(hour, minute);
    if (!t.isValid()) return;
    content_.pickTime(t);
    emit changed();
}

RepeatChipPopoverState::RepeatChipPopoverState(QString key, std::optional<QString> pattern, std::optional<QString> days,
                                               std::optional<qint64> endMs, std::shared_ptr<const Clock> clock,
                                               repeat_chip_popover::RepeatPopoverContent::Changed onChanged,
                                               QObject* parent)
    : QObject(parent), key_(std::move(key)),
      content_(std::move(pattern), std::move(days), endMs, clock ? std::move(clock) : Clock::system(),
               std::move(onChanged)) {}

QVariantList RepeatChipPopoverState::patterns() const {
    QVariantList out;
    for (const QString& k : repeat_chip_popover::patternKeys()) {
        out << QVariantMap{{QStringLiteral("key"), k},
                           {QStringLiteral("label"), repeat_chip_popover::rowLabel(k)},
                           {QStringLiteral("selected"), content_.isSelected(k)}};
    }
    return out;
}

QVariantList RepeatChipPopoverState::weekdays() const {
    QVariantList out;
    for (int d = 1; d <= 7; ++d) {
        out << QVariantMap{{QStringLiteral("day"), d},
                           {QStringLiteral("label"), repeat_chip_popover::weekdayLabel(d)},
                           {QStringLiteral("on"), content_.hasDay(d)}};
    }
    return out;
}

QVariantMap RepeatChipPopoverState::texts() const { return tessik::detail_chip_popover_states::pickerTexts(); }

void RepeatChipPopoverState::selectPattern(const QString& key) {
    content_.selectPattern(key);
    emit changed();
}

void RepeatChipPopoverState::toggleDay(int weekday) {
    content_.toggleDay(weekday);
    emit changed();
}

QVariantMap RepeatChipPopoverState::endPickerRange() const {
    return tessik::detail_chip_popover_states::rangeOf(content_.endPickerFirst(), content_.endPickerInitial(),
                                                      content_.endPickerLast());
}

void RepeatChipPopoverState::pickEnd(const QString& iso) {
    const QDate d = QDate::fromString(iso, Qt::ISODate);
    if (!d.isValid()) return;
    content_.pickEndDate(d);
    emit changed();
}

void RepeatChipPopoverState::clearEnd() {
    content_.clearEnd();
    emit changed();
}
