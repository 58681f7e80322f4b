#include "widgets/agenda/time_chip_popover.h"

#include "utils/bilingual.h"

#include <QtCore/QStringList>

namespace tessik::detail_time_chip_popover {

QString dayWord(const QDate& day, const QDate& today) {
    const qint64 d = today.daysTo(day);
    if (d == 0) return bilingual(QStringLiteral("Today"), QStringLiteral("今天"));
    if (d == 1) return bilingual(QStringLiteral("Tomorrow"), QStringLiteral("明天"));
    if (d == -1) return bilingual(QStringLiteral("Yesterday"), QStringLiteral("昨天"));
    if (d >= 2 && d <= 6) {
        static const char* en[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
        static const char16_t* zh[] = {u"周一", u"周二", u"周三", u"周四", u"周五", u"周六", u"周日"};
        const int i = day.dayOfWeek() - 1;
        return bilingual(QString::fromLatin1(en[i]), QString::fromUtf16(zh[i]));
    }
    if (day.year() != today.year()) return QStringLiteral("%1/%2/%3").arg(day.year()).arg(day.month()).arg(day.day());
    return bilingual(QStringLiteral("%1/%2").arg(day.month()).arg(day.day()),
                     QStringLiteral("%1月%2日").arg(day.month()).arg(day.day()));
}

std::optional<int> decimal(const QString& piece) {
    if (piece.isEmpty()) return std::nullopt;
    bool ok = false;
    const int v = piece.toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

QString keepOnly(const QString& typed, const QString& allowed) {
    QString out;
    for (QChar c : typed) {
        if (c.isDigit() && c.unicode() < 128) {
            out += c;
        } else if (allowed.contains(c)) {
            out += c;
        }
    }
    return out;
}

}  // namespace tessik::detail_time_chip_popover

namespace time_chip_popover {

QString formatChipNaturalTime(qint64 ms, bool allDay, const QDateTime& now) {
    namespace d = tessik::detail_time_chip_popover;
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    const QString word = d::dayWord(t.date(), now.toLocalTime().date());
    if (allDay) return bilingual(QStringLiteral("All day"), QStringLiteral("全天")) + QStringLiteral(" · ") + word;
    return word + QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm"));
}

QString chipText(std::optional<qint64> startAtMs, bool allDay, const QDateTime& now) {
    if (!startAtMs) return bilingual(QStringLiteral("+ Time"), QStringLiteral("+ 时间"));
    return formatChipNaturalTime(*startAtMs, allDay, now);
}

bool isOverdue(std::optional<qint64> startAtMs, bool allDay, qint64 nowMs) {
    return startAtMs && !allDay && *startAtMs < nowMs;
}

std::optional<QTime> parseTime(const QString& text) {
    namespace d = tessik::detail_time_chip_popover;
    QString rest = text.trimmed().toLower();
    if (rest.isEmpty()) return std::nullopt;
    int mark = 0;  // 1 pm, -1 am
    if (rest.endsWith(QLatin1String("pm"))) {
        mark = 1;
    } else if (rest.endsWith(QLatin1String("am"))) {
        mark = -1;
    }
    if (mark != 0) rest = rest.chopped(2).trimmed();
    std::optional<int> hour, minute;
    if (rest.contains(QLatin1Char(':'))) {
        const QStringList pieces = rest.split(QLatin1Char(':'));
        hour = d::decimal(pieces[0]);
        minute = d::decimal(pieces[1]);
    } else {
        hour = d::decimal(rest);
        minute = 0;
    }
    if (!hour || !minute || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59) return std::nullopt;
    int h = *hour;
    if (mark == 1 && h < 12) h += 12;
    if (mark == -1 && h == 12) h = 0;
    return QTime(h, *minute);
}

std::optional<QDate> parseDate(const QString& text, int currentYear) {
    namespace d = tessik::detail_time_chip_popover;
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    const QStringList pieces = t.split(t.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('-'));
    std::optional<int> year, month, day;
    if (pieces.size() == 2) {
        year = currentYear;
        month = d::decimal(pieces[0]);
        day = d::decimal(pieces[1]);
    } else if (pieces.size() == 3 && pieces[0].size() >= 4) {
        year = d::decimal(pieces[0]);
        month = d::decimal(pieces[1]);
        day = d::decimal(pieces[2]);
    } else if (pieces.size() == 3) {
        month = d::decimal(pieces[0]);
        day = d::decimal(pieces[1]);
        year = d::decimal(pieces[2]);
    } else {
        return std::nullopt;
    }
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
    const QDate first(*year, *month, 1);
    if (!first.isValid()) return std::nullopt;
    const QDate out = first.addDays(*day - 1);
    return out.isValid() ? std::optional<QDate>(out) : std::nullopt;
}

QString fmtTime(const QDateTime& dt) { return dt.toString(QStringLiteral("HH:mm")); }

QString fmtDate(const QDateTime& dt, int currentYear) {
    const QDate d = dt.date();
    if (d.year() == currentYear) return QStringLiteral("%1/%2").arg(d.month()).arg(d.day());
    return QStringLiteral("%1/%2/%3").arg(d.year()).arg(d.month()).arg(d.day());
}

QString dateFieldFilter(const QString& typed) {
    return tessik::detail_time_chip_popover::keepOnly(typed, QStringLiteral("/-"));
}

QString timeFieldFilter(const QString& typed) {
    return tessik::detail_time_chip_popover::keepOnly(typed, QStringLiteral(":apmAPM"));
}

QString quickLabel(Quick button) {
    switch (button) {
    case Quick::oneHour: return bilingual(QStringLiteral("1h"), QStringLiteral("1小时"));
    case Quick::tonight: return bilingual(QStringLiteral("Tonight"), QStringLiteral("今晚"));
    case Quick::tomorrow: return bilingual(QStringLiteral("Tomorrow"), QStringLiteral("明天"));
    case Quick::nextWeek: return bilingual(QStringLiteral("+1W"), QStringLiteral("+1周"));
    }
    return {};
}

QDateTime quickTime(Quick button, const QDateTime& now) {
    const QDateTime local = now.toLocalTime();
    const QDate today = local.date();
    switch (button) {
    case Quick::oneHour: return local.addSecs(3600);
    case Quick::tonight:
        return QDateTime(local.time().hour() < 20 ? today : today.addDays(1), QTime(21, 0), Qt::LocalTime);
    case Quick::tomorrow: return QDateTime(today.addDays(1), QTime(9, 0), Qt::LocalTime);
    case Quick::nextWeek: {
        // Steps of 24 hours, the first always taken: on a Monday, a week on.
        QDateTime t = local;
        do {
            t = t.addSecs(24 * 3600);
        } while (t.date().dayOfWeek() != 1);
        return QDateTime(t.date(), QTime(9, 0), Qt::LocalTime);
    }
    }
    return local;
}

TimePopoverContent::TimePopoverContent(std::optional<qint64> startAtMs, std::optional<qint64> endAtMs, bool allDay,
                                       std::shared_ptr<const Clock> clock, Changed onChanged)
    : clock_(clock ? std::move(clock) : Clock::system()), onChanged_(std::move(onChanged)), endAtMs_(endAtMs),
      allDay_(allDay) {
    dateTime_ = startAtMs ? QDateTime::fromMSecsSinceEpoch(*startAtMs, Qt::LocalTime)
                          : clock_->nowLocal().toLocalTime().addSecs(3600);
    sync();
}

QString TimePopoverContent::header() const {
    return formatChipNaturalTime(dateTime_.toMSecsSinceEpoch(), allDay_, clock_->nowLocal());
}

QDate TimePopoverContent::lastPickableDate() const { return clock_->nowLocal().toLocalTime().addDays(1825).date(); }

void TimePopoverContent::applyQuick(Quick button) {
    dateTime_ = quickTime(button, clock_->nowLocal());
    allDay_ = false;
    sync();
    emitChange();
}

void TimePopoverContent::commitTime() {
    const auto time = parseTime(timeText_);
    if (!time) {
        timeText_ = fmtTime(dateTime_);
        return;
    }
    pickTime(*time);
}

void TimePopoverContent::commitDate() {
    const auto date = parseDate(dateText_, clock_->nowLocal().toLocalTime().date().year());
    if (!date) {
        dateText_ = fmtDate(dateTime_, clock_->nowLocal().toLocalTime().date().year());
        return;
    }
    pickDate(*date);
}

void TimePopoverContent::pickTime(const QTime& time) {
    dateTime_ = QDateTime(dateTime_.date(), QTime(time.hour(), time.minute()), Qt::LocalTime);
    sync();
    emitChange();
}

void TimePopoverContent::pickDate(const QDate& date) {
    dateTime_ = QDateTime(date, QTime(dateTime_.time().hour(), dateTime_.time().minute()), Qt::LocalTime);
    sync();
    emitChange();
}

void TimePopoverContent::setAllDay(bool allDay) {
    allDay_ = allDay;
    emitChange();
}

void TimePopoverContent::sync() {
    dateText_ = fmtDate(dateTime_, clock_->nowLocal().toLocalTime().date().year());
    timeText_ = fmtTime(dateTime_);
}

void TimePopoverContent::emitChange() {
    if (onChanged_) onChanged_(dateTime_.toMSecsSinceEpoch(), endAtMs_, allDay_);
}

}  // namespace time_chip_popover
