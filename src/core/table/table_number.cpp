#include "core/table/table_number.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace table {

std::optional<double> parseTableNumber(QStringView text) {
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text.at(b).isSpace()) ++b;
    while (e > b && text.at(e - 1).isSpace()) --e;
    if (b == e) return std::nullopt;
    QStringView s = text.sliced(b, e - b);
    bool negative = false;
    if (s.front() == u'+' || s.front() == u'-') {
        negative = s.front() == u'-';
        s = s.sliced(1);
    }
    if (s == u"NaN") return std::numeric_limits<double>::quiet_NaN();
    if (s == u"Infinity")
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();

    // Check the grammar ourselves: from_chars alone would take "inf", hex
    // digits or a trailing tail.
    std::string ascii;
    ascii.reserve(size_t(s.size()) + 1);
    if (negative) ascii += '-';
    qsizetype i = 0;
    int mantissaDigits = 0;
    auto isDigit = [&](qsizetype at) { return at < s.size() && s.at(at) >= u'0' && s.at(at) <= u'9'; };
    while (isDigit(i)) {
        ascii += char(s.at(i).unicode());
        ++i;
        ++mantissaDigits;
    }
    if (i < s.size() && s.at(i) == u'.') {
        ascii += '.';
        ++i;
        while (isDigit(i)) {
            ascii += char(s.at(i).unicode());
            ++i;
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0) return std::nullopt;
    bool negativeExponent = false;
    if (i < s.size() && (s.at(i) == u'e' || s.at(i) == u'E')) {
        ascii += 'e';
        ++i;
        if (i < s.size() && (s.at(i) == u'+' || s.at(i) == u'-')) {
            negativeExponent = s.at(i) == u'-';
            ascii += char(s.at(i).unicode());
            ++i;
        }
        if (!isDigit(i)) return std::nullopt;
        while (isDigit(i)) {
            ascii += char(s.at(i).unicode());
            ++i;
        }
    }
    if (i != s.size()) return std::nullopt;
    if (ascii.back() == '.') ascii += '0';
    if (ascii.front() == '.' || (ascii.size() > 1 && ascii[0] == '-' && ascii[1] == '.'))
        ascii.insert(ascii.front() == '-' ? 1 : 0, "0");
    double value = 0;
    auto [ptr, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Beyond double's range: overflow to infinity, underflow to zero.
        value = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
        return negative ? -value : value;
    }
    if (ec != std::errc() || ptr != ascii.data() + ascii.size()) return std::nullopt;
    return value;
}

QString formatTableNumber(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (value == std::trunc(value)) {
        if (value == 0) return QStringLiteral("0");
        return QString::number(value, 'f', 0);
    }
    return QString::number(value, 'f', 2);
}

}  // namespace table
