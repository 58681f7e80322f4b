#include "utils/json_read.h"

#include <QtCore/QHash>

#include <cmath>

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

qint64 truncatedValue(const Json& v, const char* what) {
    if (!v.is_number()) typeError(what, "a number");
    if (v.is_number_integer()) {
        return v.is_number_unsigned() ? static_cast<qint64>(v.get<quint64>()) : v.get<qint64>();
    }
    const double d = v.get<double>();
    if (!std::isfinite(d)) return 0;
    return static_cast<qint64>(std::trunc(d));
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

}  // namespace json_read
