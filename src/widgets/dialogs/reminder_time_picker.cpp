#include "widgets/dialogs/reminder_time_picker.h"

#include "utils/bilingual.h"
#include "widgets/agenda/calendar_day_cell.h"
#include "widgets/agenda/time_chip_popover.h"

#include <QtCore/QStringList>

#include <algorithm>

namespace tessik::detail_reminder_time_picker {

QString tr2(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

struct PatternRow {
    const char* key;  // "" for none
    const char* en;
    const char* zh;
};
constexpr PatternRow kPatterns[] = {
    {"", "None", "不重复"},          {"daily", "Daily", "每天"},       {"weekdays", "Weekdays", "工作日"},
    {"weekly", "Weekly", "每周"},    {"biweekly", "Biweekly", "双周"}, {"monthly", "Monthly", "每月"},
    {"yearly", "Yearly", "每年"},    {"lunar_yearly", "Lunar Year", "农历年"}, {"custom", "Custom", "自定义"},
};

QString dayText(const QDate& day, const QDate& today, bool chinese) {
    const qint64 d = today.daysTo(day);
    if (d == 0) return tr2("Today", "今天");
    if (d == 1) return tr2("Tomorrow", "明天");
    if (d == 2) return tr2("Day after tomorrow", "后天");
    if (d == -1) return tr2("Yesterday", "昨天");
    if (d >= 3 && d <= 6) {
        static const char* en[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
        static const char16_t* zh[] = {u"周一", u"周二", u"周三", u"周四", u"周五", u"周六", u"周日"};
        const int i = day.dayOfWeek() - 1;
        return bilingual(QString::fromLatin1(en[i]), QString::fromUtf16(zh[i]));
    }
    if (day.year() != today.year()) {
        return chinese ? QStringLiteral("%1年%2月%3日").arg(day.year()).arg(day.month()).arg(day.day())
                       : QStringLiteral("%1/%2/%3").arg(day.year()).arg(day.month()).arg(day.day());
    }
    return chinese ? QStringLiteral("%1月%2日").arg(day.month()).arg(day.day())
                   : QStringLiteral("%1/%2").arg(day.month()).arg(day.day());
}

QString clockText(const QTime& t, bool chineseLocale) {
    const int h = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    const QString hm = QStringLiteral("%1:%2").arg(h).arg(t.minute(), 2, 10, QLatin1Char('0'));
    if (!chineseLocale) return hm + (t.hour() < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM"));
    const int hour = t.hour();
    const QString period = hour < 6 ? tr2("Dawn", "凌晨") : hour < 12 ? tr2("AM", "上午") : hour < 18 ? tr2("PM", "下午")
                                                                                              : tr2("Night", "晚上");
    return period + QLatin1Char(' ') + hm;
}

QDateTime atNine(const QDate& day) { return QDateTime(day, QTime(9, 0)); }

QString isoDay(const QDate& d) { return d.toString(Qt::ISODate); }

}  // namespace tessik::detail_reminder_time_picker

ReminderTimePickerState::ReminderTimePickerState(ReminderTimePickerInputs in, std::shared_ptr<const Clock> clock,
                                                 QObject* parent)
    : QObject(parent), clock_(std::move(clock)) {
    using tessik::detail_reminder_time_picker::tr2;
    texts_[QStringLiteral("more")] = tr2("More...", "更多…");
    texts_[QStringLiteral("less")] = tr2("Less", "收起");
    texts_[QStringLiteral("allDay")] = tr2("All day", "全天");
    texts_[QStringLiteral("allDayHint")] = tr2("Notifies at 9:00 AM", "将在早上 9:00 通知");
    texts_[QStringLiteral("repeat")] = tr2("Repeat", "重复");
    texts_[QStringLiteral("ok")] = tr2("OK", "确定");
    texts_[QStringLiteral("cancel")] = tr2("Cancel", "取消");
    selected_ = in.initialDateTime ? in.initialDateTime->toLocalTime() : now().addSecs(3600);
    allDay_ = in.initialAllDay;
    expanded_ = in.initiallyExpanded;
    pattern_ = in.initialRecurringPattern;
    if (pattern_ && pattern_->isEmpty()) pattern_.reset();
    endMs_ = in.initialRecurringEndMs;
    if (in.initialRecurringDays && !in.initialRecurringDays->isEmpty()) {
        for (const QString& piece : in.initialRecurringDays->split(QLatin1Char(','))) {
            bool ok = false;
            const int n = piece.trimmed().toInt(&ok, 10);
            if (ok) days_.insert(n);
        }
    }
    sync();
}

TimeSummaryParts ReminderTimePickerState::formatTimeSummaryParts(const QDateTime& dateTime, bool allDay,
                                                                 const QDateTime& now, bool chineseLocale) {
    namespace d = tessik::detail_reminder_time_picker;
    const QDateTime local = dateTime.toLocalTime();
    TimeSummaryParts out;
    out.dateText = d::dayText(local.date(), now.toLocalTime().date(), chineseLocale);
    if (allDay) {
        out.dateText += QStringLiteral(" · ") + d::tr2("All day", "全天");
        return out;
    }
    out.timeText = d::clockText(local.time(), chineseLocale);
    return out;
}

std::optional<QString> ReminderTimePickerState::recurringDays() const {
    if (!showsWeekdays() || days_.isEmpty()) return std::nullopt;
    QList<int> sorted(days_.begin(), days_.end());
    std::sort(sorted.begin(), sorted.end());
    QStringList parts;
    for (int n : sorted) parts << QString::number(n);
    return parts.join(QLatin1Char(','));
}

QDateTime ReminderTimePickerState::pillTime(int index) const {
    namespace d = tessik::detail_reminder_time_picker;
    const QDateTime n = now();
    switch (index) {
    case 0: return n.addSecs(3600);
    case 1: return n.time().hour() < 20 ? QDateTime(n.date(), QTime(21, 0)) : n.addSecs(3 * 3600);
    case 2: return d::atNine(n.date().addDays(1));
    case 3: return d::atNine(n.date().addDays(7));
    default: return {};
    }
}

QVariantList ReminderTimePickerState::pills() const {
    using tessik::detail_reminder_time_picker::tr2;
    const bool evening = now().time().hour() >= 20;
    const QStringList labels = {tr2("In 1 hour", "1 小时后"),
                                evening ? tr2("In 3 hours", "3 小时后") : tr2("Tonight", "今晚"),
                                tr2("Tomorrow morning", "明天早上"), tr2("Next week", "下周")};
    QVariantList out;
    for (int i = 0; i < labels.size(); ++i) {
        out << QVariantMap{{QStringLiteral("label"), labels[i]}, {QStringLiteral("selected"), preset_ == i}};
    }
    return out;
}

QString ReminderTimePickerState::summaryDate() const {
    return formatTimeSummaryParts(selected_, allDay_, now(), interfaceIsChinese()).dateText;
}

QString ReminderTimePickerState::summaryTime() const {
    return formatTimeSummaryParts(selected_, allDay_, now(), interfaceIsChinese()).timeText.value_or(QString());
}

void ReminderTimePickerState::setDateText(const QString& typed) {
    const QString kept = time_chip_popover::dateFieldFilter(typed);
    // A dropped character still notifies, so the field shows the kept text.
    if (kept == dateText_ && kept == typed) return;
    dateText_ = kept;
    Q_EMIT changed();
}

void ReminderTimePickerState::setTimeText(const QString& typed) {
    const QString kept = time_chip_popover::timeFieldFilter(typed);
    // A dropped character still notifies, so the field shows the kept text.
    if (kept == timeText_ && kept == typed) return;
    timeText_ = kept;
    Q_EMIT changed();
}

QVariantList ReminderTimePickerState::patterns() const {
    namespace d = tessik::detail_reminder_time_picker;
    QVariantList out;
    for (const d::PatternRow& row : d::kPatterns) {
        const QString key = QString::fromLatin1(row.key);
        // The lunar year is offered in Chinese only; a rule that has it still shows its hint and end.
        if (key == QStringLiteral("lunar_yearly") && !interfaceIsChinese()) continue;
        const bool selected = key.isEmpty() ? !pattern_.has_value() : pattern_ == key;
        out << QVariantMap{{QStringLiteral("key"), key},
                           {QStringLiteral("label"), bilingual(QString::fromUtf8(row.en), QString::fromUtf8(row.zh))},
                           {QStringLiteral("selected"), selected}};
    }
    return out;
}

QVariantList ReminderTimePickerState::weekdays() const {
    static const char* en[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char16_t* zh[] = {u"一", u"二", u"三", u"四", u"五", u"六", u"日"};
    QVariantList out;
    for (int day = 1; day <= 7; ++day) {
        out << QVariantMap{{QStringLiteral("day"), day},
                           {QStringLiteral("label"), bilingual(QString::fromLatin1(en[day - 1]), QString::fromUtf16(zh[day - 1]))},
                           {QStringLiteral("selected"), days_.contains(day)}};
    }
    return out;
}

QString ReminderTimePickerState::endText() const {
    using tessik::detail_reminder_time_picker::tr2;
    if (!endMs_) return tr2("Never ends", "永不结束");
    return tr2("Set end date", "设置结束日期") + QStringLiteral(": ") +
           QDateTime::fromMSecsSinceEpoch(*endMs_, Qt::LocalTime).date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString ReminderTimePickerState::endButtonText() const {
    using tessik::detail_reminder_time_picker::tr2;
    return endMs_ ? tr2("Clear", "清空") : tr2("Set end date", "设置结束日期");
}

QString ReminderTimePickerState::lunarHint() const {
    if (pattern_ != QStringLiteral("lunar_yearly")) return {};
    const QString name = calendar_day_cell::lunarDateName(selected_.date());
    if (name.isEmpty()) return {};
    const QString s = bilingual(QStringLiteral("Lunar"), QStringLiteral("农历")) + name;
    return bilingual(QStringLiteral("Repeats yearly on ") + s, QStringLiteral("每年 ") + s + QStringLiteral(" 重复"));
}

void ReminderTimePickerState::sync() {
    const int year = now().date().year();
    dateText_ = time_chip_popover::fmtDate(selected_, year);
    timeText_ = time_chip_popover::fmtTime(selected_);
}

void ReminderTimePickerState::choosePill(int index) {
    const QDateTime t = pillTime(index);
    if (!t.isValid()) return;
    preset_ = index;
    selected_ = t;
    allDay_ = false;
    sync();
    Q_EMIT changed();
}

void ReminderTimePickerState::setDatePart(const QDate& date) {
    selected_ = QDateTime(date, QTime(selected_.time().hour(), selected_.time().minute()));
    preset_.reset();
}

void ReminderTimePickerState::setTimePart(int hour, int minute) {
    selected_ = QDateTime(selected_.date(), QTime(hour, minute));
    preset_.reset();
}

void ReminderTimePickerState::commitDate() {
    if (const auto date = time_chip_popover::parseDate(dateText_.trimmed(), now().date().year())) setDatePart(*date);
    sync();
    Q_EMIT changed();
}

void ReminderTimePickerState::commitTime() {
    if (const auto time = time_chip_popover::parseTime(timeText_.trimmed())) setTimePart(time->hour(), time->minute());
    sync();
    Q_EMIT changed();
}

void ReminderTimePickerState::setAllDay(bool allDay) {
    if (allDay == allDay_) return;
    allDay_ = allDay;
    Q_EMIT changed();
}

void ReminderTimePickerState::toggleExpanded() {
    expanded_ = !expanded_;
    Q_EMIT changed();
    Q_EMIT expandedChanged(expanded_);
}

void ReminderTimePickerState::choosePattern(const QString& key) {
    if (key.isEmpty()) pattern_.reset();
    else pattern_ = key;
    Q_EMIT changed();
}

void ReminderTimePickerState::toggleDay(int weekday) {
    if (weekday < 1 || weekday > 7) return;
    if (!days_.remove(weekday)) days_.insert(weekday);
    Q_EMIT changed();
}

QVariantMap ReminderTimePickerState::datePickerRange() const {
    namespace d = tessik::detail_reminder_time_picker;
    const QDateTime n = now();
    const QDate initial = selected_ < n ? n.date() : selected_.date();
    return {{QStringLiteral("first"), d::isoDay(n.date())},
            {QStringLiteral("initial"), d::isoDay(initial)},
            {QStringLiteral("last"), d::isoDay(n.addDays(1095).date())}};
}

void ReminderTimePickerState::pickDate(const QString& iso) {
    const QDate date = QDate::fromString(iso, Qt::ISODate);
    if (!date.isValid()) return;
    setDatePart(date);
    sync();
    Q_EMIT changed();
}

void ReminderTimePickerState::pickTime(int hour, int minute) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return;
    setTimePart(hour, minute);
    sync();
    Q_EMIT changed();
}

bool ReminderTimePickerState::endButtonPressed() {
    if (!endMs_) return true;
    endMs_.reset();
    Q_EMIT changed();
    return false;
}

QVariantMap ReminderTimePickerState::endPickerRange() const {
    namespace d = tessik::detail_reminder_time_picker;
    return {{QStringLiteral("first"), d::isoDay(selected_.date())},
            {QStringLiteral("initial"), d::isoDay(selected_.addDays(30).date())},
            {QStringLiteral("last"), d::isoDay(selected_.addDays(1095).date())}};
}

void ReminderTimePickerState::pickEnd(const QString& iso) {
    if (iso.isEmpty()) {
        endMs_ = selected_.addDays(30).toMSecsSinceEpoch();
    } else {
        const QDate date = QDate::fromString(iso, Qt::ISODate);
        if (!date.isValid()) return;
        endMs_ = QDateTime(date, QTime(0, 0)).toMSecsSinceEpoch();
    }
    Q_EMIT changed();
}
