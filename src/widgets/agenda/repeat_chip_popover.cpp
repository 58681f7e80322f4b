#include "widgets/agenda/repeat_chip_popover.h"

#include "utils/bilingual.h"

#include <QtCore/QDateTime>
#include <QtCore/QStringList>

#include <algorithm>
#include <array>

namespace tessik::detail_repeat_chip_popover {

struct Row {
    const char* key;
    const char* rowEn;
    const char16_t* rowZh;
    const char* chipEn;
};
// The chip's Chinese word is the row's for every rule.
constexpr std::array<Row, 8> kRows{{
    {"", "None", u"不重复", "No repeat"},
    {"daily", "Daily", u"每天", "Daily"},
    {"weekdays", "Weekdays", u"工作日", "Weekdays"},
    {"weekly", "Weekly", u"每周", "Weekly"},
    {"biweekly", "Biweekly", u"双周", "Biweekly"},
    {"monthly", "Monthly", u"每月", "Monthly"},
    {"yearly", "Yearly", u"每年", "Yearly"},
    {"custom", "Custom", u"自定义", "Custom"},
}};

const Row* rowOf(const QString& key) {
    for (const Row& r : kRows) {
        if (key == QLatin1String(r.key)) return &r;
    }
    return nullptr;
}

}  // namespace tessik::detail_repeat_chip_popover

namespace repeat_chip_popover {

QList<QString> patternKeys() {
    QList<QString> out;
    for (const auto& r : tessik::detail_repeat_chip_popover::kRows) out << QString::fromLatin1(r.key);
    return out;
}

QString rowLabel(const QString& key) {
    const auto* r = tessik::detail_repeat_chip_popover::rowOf(key);
    return r ? bilingual(QString::fromLatin1(r->rowEn), QString::fromUtf16(r->rowZh)) : key;
}

QString chipLabel(const std::optional<QString>& pattern) {
    const QString key = pattern.value_or(QString());
    const auto* r = tessik::detail_repeat_chip_popover::rowOf(key);
    return r ? bilingual(QString::fromLatin1(r->chipEn), QString::fromUtf16(r->rowZh)) : key;
}

QString weekdayLabel(int weekday) {
    static const char* en[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char16_t* zh[] = {u"一", u"二", u"三", u"四", u"五", u"六", u"日"};
    if (weekday < 1 || weekday > 7) return QString::number(weekday);
    return bilingual(QString::fromLatin1(en[weekday - 1]), QString::fromUtf16(zh[weekday - 1]));
}

RepeatPopoverContent::RepeatPopoverContent(std::optional<QString> pattern, std::optional<QString> days,
                                           std::optional<qint64> endMs, std::shared_ptr<const Clock> clock,
                                           Changed onChanged)
    : clock_(clock ? std::move(clock) : Clock::system()), onChanged_(std::move(onChanged)), endMs_(endMs) {
    if (pattern && !pattern->isEmpty()) pattern_ = pattern;
    if (days) {
        // Numbers outside 1 to 7 stay: the selector shows only 1 to 7 and hands the rest back.
        for (const QString& piece : days->split(QLatin1Char(','))) {
            bool ok = false;
            const int n = piece.trimmed().toInt(&ok, 10);
            if (ok) days_.insert(n);
        }
    }
}

bool RepeatPopoverContent::isSelected(const QString& rowKey) const {
    return rowKey.isEmpty() ? !pattern_.has_value() : pattern_ == rowKey;
}

QString RepeatPopoverContent::endText() const {
    if (!endMs_) return bilingual(QStringLiteral("Never ends"), QStringLiteral("永不结束"));
    return bilingual(QStringLiteral("End date"), QStringLiteral("结束日期")) + QStringLiteral(": ") +
           QDateTime::fromMSecsSinceEpoch(*endMs_, Qt::LocalTime).date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString RepeatPopoverContent::endButtonText() const {
    return endMs_ ? bilingual(QStringLiteral("Clear"), QStringLiteral("清空"))
                  : bilingual(QStringLiteral("End date"), QStringLiteral("结束日期"));
}

std::optional<QString> RepeatPopoverContent::weekdayText() const {
    if (pattern_ != QStringLiteral("custom") || days_.isEmpty()) return std::nullopt;
    QList<int> sorted(days_.begin(), days_.end());
    std::sort(sorted.begin(), sorted.end());
    QStringList parts;
    for (int n : sorted) parts << QString::number(n);
    return parts.join(QLatin1Char(','));
}

void RepeatPopoverContent::selectPattern(const QString& rowKey) {
    if (rowKey.isEmpty()) {
        pattern_.reset();
        endMs_.reset();
        days_.clear();
    } else {
        pattern_ = rowKey;
    }
    emitChange();
}

void RepeatPopoverContent::toggleDay(int weekday) {
    if (!days_.remove(weekday)) days_.insert(weekday);
    emitChange();
}

QDate RepeatPopoverContent::endPickerFirst() const { return clock_->nowLocal().toLocalTime().date(); }
QDate RepeatPopoverContent::endPickerInitial() const { return clock_->nowLocal().toLocalTime().addDays(30).date(); }
QDate RepeatPopoverContent::endPickerLast() const { return clock_->nowLocal().toLocalTime().addDays(1825).date(); }

void RepeatPopoverContent::pickEndDate(const QDate& date) {
    endMs_ = QDateTime(date, QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
    emitChange();
}

void RepeatPopoverContent::clearEnd() {
    endMs_.reset();
    emitChange();
}

void RepeatPopoverContent::emitChange() {
    if (onChanged_) onChanged_(pattern_, weekdayText(), endMs_);
}

}  // namespace repeat_chip_popover
