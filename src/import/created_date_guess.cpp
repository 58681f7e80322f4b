#include "import/created_date_guess.h"

#include <QtCore/QRegularExpression>

namespace created_date_guess {

namespace {
QDate rolled(int year, int month, int day) {
    // From 1 January of the year: months and days past their range carry on.
    return QDate(year, 1, 1).addMonths(month - 1).addDays(day - 1);
}
}  // namespace

std::optional<QDate> dateInFileName(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? fileName.left(dot) : fileName;
    static const QRegularExpression dashed(QStringLiteral("([0-9]{4})-([0-9]{2})-([0-9]{2})"));
    static const QRegularExpression plain(QStringLiteral("[0-9]{8}"));
    if (const QRegularExpressionMatch m = dashed.match(base); m.hasMatch()) {
        return rolled(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    }
    if (const QRegularExpressionMatch m = plain.match(base); m.hasMatch()) {
        const QString digits = m.captured(0);
        return rolled(digits.left(4).toInt(), digits.mid(4, 2).toInt(), digits.mid(6, 2).toInt());
    }
    return std::nullopt;
}

QDateTime inferCreated(const QString& fileName, const QDateTime& statusChanged, const QDateTime& modified) {
    if (const std::optional<QDate> day = dateInFileName(fileName)) return QDateTime(*day, QTime(0, 0));
    if (!statusChanged.isValid()) return modified;
    if (!modified.isValid()) return statusChanged;
    return std::min(statusChanged, modified);
}

}  // namespace created_date_guess
