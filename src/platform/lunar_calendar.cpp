#include "platform/lunar_calendar.h"

#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <lunar-date/lunar-date.h>

namespace tessik::detail_lunar_calendar {

// One date object for the process: the library leaks a little of its own
// with each object it makes, none with each conversion. Its numbers come as text.
struct Handle {
    QMutexLocker<QMutex> lock{&mutex()};
    ::LunarDate* date = shared();
    QString format(const char* pattern) const {
        gchar* text = lunar_date_strftime(date, pattern);
        const QString out = QString::fromUtf8(text);
        g_free(text);
        return out;
    }
    static QMutex& mutex() {
        static QMutex m;
        return m;
    }
    static ::LunarDate* shared() {
        static ::LunarDate* d = lunar_date_new();
        return d;
    }
};

bool failed(GError* error) {
    if (!error) return false;
    g_error_free(error);
    return true;
}

}  // namespace tessik::detail_lunar_calendar

namespace lunar_calendar {

std::optional<LunarDay> toLunar(const QDate& solar) {
    namespace d = tessik::detail_lunar_calendar;
    if (!solar.isValid() || solar.year() < 1901 || solar.year() > 2099) return std::nullopt;
    d::Handle h;
    GError* error = nullptr;
    lunar_date_set_solar_date(h.date, GDateYear(solar.year()), GDateMonth(solar.month()), GDateDay(solar.day()), 12, &error);
    if (d::failed(error)) return std::nullopt;
    // "2023|*2|20": a leap month is marked with "*".
    const QStringList parts = h.format("%(nian)|%(yue)|%(ri)").split(u'|');
    if (parts.size() != 3) return std::nullopt;
    LunarDay out;
    bool ok[3] = {false, false, false};
    out.year = parts[0].toInt(&ok[0]);
    out.leap = parts[1].startsWith(u'*');
    out.month = QString(parts[1]).remove(u'*').toInt(&ok[1]);
    out.day = parts[2].toInt(&ok[2]);
    if (!ok[0] || !ok[1] || !ok[2]) return std::nullopt;
    return out;
}

std::optional<QDate> toSolar(const LunarDay& lunar) {
    namespace d = tessik::detail_lunar_calendar;
    if (lunar.year < 1900 || lunar.year > 2099 || lunar.month < 1 || lunar.month > 12 || lunar.day < 1 || lunar.day > 30) {
        return std::nullopt;
    }
    QDate solar;
    {
        d::Handle h;
        GError* error = nullptr;
        lunar_date_set_lunar_date(h.date, GDateYear(lunar.year), GDateMonth(lunar.month), GDateDay(lunar.day), 12,
                                  lunar.leap ? TRUE : FALSE, &error);
        if (d::failed(error)) return std::nullopt;
        solar = QDate::fromString(h.format("%(year)-%(month)-%(day)"), QStringLiteral("yyyy-M-d"));
    }
    // Only a date that reads back the same exists.
    if (!solar.isValid() || toLunar(solar) != std::optional<LunarDay>(lunar)) return std::nullopt;
    return solar;
}

}  // namespace lunar_calendar
