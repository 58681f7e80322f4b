#include "core/actions/action_params.h"

#include "utils/errors.h"

namespace action_params {

namespace {

const Json* find(const Json& params, const char* key) {
    if (!params.is_object()) return nullptr;
    auto it = params.find(key);
    if (it == params.end() || it->is_null()) return nullptr;
    return &*it;
}

[[noreturn]] void wrongType(const char* key, const char* expected) {
    throw TypeError(QStringLiteral("Parameter \"%1\" must be %2.").arg(QString::fromLatin1(key), QString::fromLatin1(expected)));
}

}  // namespace

bool present(const Json& params, const char* key) { return find(params, key) != nullptr; }

std::optional<QString> text(const Json& params, const char* key) {
    const Json* v = find(params, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) wrongType(key, "a string");
    return json::toQ(v->get<std::string>());
}

QString textOr(const Json& params, const char* key, const QString& fallback) {
    return text(params, key).value_or(fallback);
}

std::optional<qint64> integer(const Json& params, const char* key) {
    const Json* v = find(params, key);
    if (!v) return std::nullopt;
    if (!v->is_number_integer()) wrongType(key, "an integer");
    return v->get<qint64>();
}

std::optional<double> number(const Json& params, const char* key) {
    const Json* v = find(params, key);
    if (!v) return std::nullopt;
    if (!v->is_number()) wrongType(key, "a number");
    return v->get<double>();
}

std::optional<QStringList> textList(const Json& params, const char* key) {
    const Json* v = find(params, key);
    if (!v) return std::nullopt;
    if (!v->is_array()) wrongType(key, "a list of strings");
    QStringList out;
    for (const Json& e : *v) {
        if (!e.is_string()) wrongType(key, "a list of strings");
        out << json::toQ(e.get<std::string>());
    }
    return out;
}

QString plural(qint64 n, const QString& word) {
    return QString::number(n) + QLatin1Char(' ') + word + (n == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace action_params
