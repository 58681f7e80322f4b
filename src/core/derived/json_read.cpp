#include "core/derived/json_read.h"

namespace derived::jsonread {

void typeError(const char* key, const char* expected) {
    const QString k = QString::fromLatin1(key);
    const QString want = QString::fromLatin1(expected);
    throw TypeError(QStringLiteral("Derived index: \"%1\" is not %2").arg(k, want),
                    QStringLiteral("派生索引：\"%1\" 的类型不正确（应为 %2）").arg(k, want),
                    QStringLiteral("derived_type"));
}

std::optional<QString> optString(const Json& obj, const char* key) {
    const Json* v = member(obj, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) typeError(key, "a string");
    return qstr(*v);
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

std::optional<double> optNumber(const Json& obj, const char* key) {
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

const Json* optObject(const Json& obj, const char* key) {
    const Json* v = member(obj, key);
    if (v && !v->is_object()) typeError(key, "an object");
    return v;
}

const Json* optArray(const Json& obj, const char* key) {
    const Json* v = member(obj, key);
    if (v && !v->is_array()) typeError(key, "an array");
    return v;
}

}  // namespace derived::jsonread
