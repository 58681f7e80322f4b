#include "utils/json_read.h"

#include <QtCore/QHash>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace json_read {

void typeError(const char* key, const char* expected) {
    static const QHash<QString, QString> zh = {
        {QStringLiteral("a string"), QStringLiteral("字符串")},
        {QStringLiteral("an integer"), QStringLiteral("整数")},
        {QStringLiteral("a number"), QStringLiteral("数字")},
        {QStringLiteral("a boolean"), QStringLiteral("布尔值")},
        {QStringLiteral("an object"), QStringLiteral("对象")},
        {QStringLiteral("an array"), QStringLiteral("数组")},
        {QStringLiteral("a list of strings"), QStringLiteral("字符串列表")},
        {QStringLiteral("a JSON object"), QStringLiteral("JSON 对象")},
    };
    const QString en = QLatin1String(expected);
    throw TypeError(QStringLiteral("\"%1\" is not %2").arg(QLatin1String(key), en),
                    QStringLiteral("“%1”不是%2").arg(QLatin1String(key), zh.value(en, en)),
                    QStringLiteral("type_error"));
}

std::optional<QString> optString(const Json& obj, const char* key) {
    const Json* v = member(obj, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) typeError(key, "a string");
    return QString::fromStdString(v->get_ref<const std::string&>());
}

QString string(const Json& obj, const char* key, const QString& fallback) {
    return optString(obj, key).value_or(fallback);
}

std::optional<qint64> optInteger(const Json& obj, const char* key) {
    const Json* v = member(obj, key);
    if (!v) return std::nullopt;
    if (!v->is_number_integer()) typeError(key, "an integer");
    return v->is_number_unsigned() ? static_cast<qint64>(v->get<quint64>()) : v->get<qint64>();
}

std::optional<qint64> truncatedInteger(const Json& v) {
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(kMax) ? kMax : static_cast<qint64>(u);
    }
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (!v.is_number_float()) return std::nullopt;
    const double d = std::trunc(v.get<double>());
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775807.0) return kMax;
    if (d <= -9223372036854775808.0) return kMin;
    return static_cast<qint64>(d);
}

int truncatedInt(const Json& v, int fallback) {
    const auto n = truncatedInteger(v);
    if (!n) return fallback;
    return static_cast<int>(std::clamp<qint64>(*n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

qint64 truncatedValue(const Json& v, const char* what) {
    if (!v.is_number()) typeError(what, "a number");
    return truncatedInteger(v).value_or(0);
}

std::optional<qint64> optTruncated(const Json& obj, const char* key) {
    const Json* v = member(obj, key);
    if (!v) return std::nullopt;
    return truncatedValue(*v, key);
}

std::optional<double> optReal(const Json& obj, const char* key) {
    const Json* v = member(obj, key);
    if (!v) return std::nullopt;
    if (!v->is_number()) typeError(key, "a number");
    return v->get<double>();
}

std::optional<bool> optBool(const Json& obj, const char* key) {
    const Json* v = member(obj, key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) typeError(key, "a boolean");
    return v->get<bool>();
}

QStringList lenientStrings(const Json& obj, const char* key) {
    const Json* v = member(obj, key);
    if (!v || !v->is_array()) return {};
    return json::toStringList(*v);
}

const Json* optObject(const Json& obj, const char* key) {
    const Json* v = member(obj, key);
    if (!v) return nullptr;
    if (!v->is_object()) typeError(key, "an object");
    return v;
}

const Json* optArray(const Json& obj, const char* key) {
    const Json* v = member(obj, key);
    if (!v) return nullptr;
    if (!v->is_array()) typeError(key, "an array");
    return v;
}

const Json* lenientObject(const Json& obj, const char* key) {
    const Json* v = member(obj, key);
    return v && v->is_object() ? v : nullptr;
}

const Json* lenientArray(const Json& obj, const char* key) {
    const Json* v = member(obj, key);
    return v && v->is_array() ? v : nullptr;
}

QString lenientString(const Json& obj, const char* key) {
    const Json* v = member(obj, key);
    return v && v->is_string() ? json::toQ(v->get_ref<const std::string&>()) : QString();
}

}  // namespace json_read
