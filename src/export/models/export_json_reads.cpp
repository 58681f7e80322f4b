#include "export/models/export_json_reads.h"

#include "utils/errors.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace tessik::detail_export_json_reads {

[[noreturn]] void wrongKind(const char* key, const char* wanted) {
    throw TypeError(QStringLiteral("Expected %1 for \"%2\"").arg(QLatin1String(wanted), QLatin1String(key)));
}

}  // namespace tessik::detail_export_json_reads

namespace export_json {

using tessik::detail_export_json_reads::wrongKind;

const Json* present(const Json& obj, const char* key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return nullptr;
    return &*it;
}

std::optional<QString> text(const Json& obj, const char* key) {
    const Json* v = present(obj, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) wrongKind(key, "a text");
    return json::toQ(v->get_ref<const std::string&>());
}

int clampToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return int(v);
}

std::optional<int> integer(const Json& obj, const char* key) {
    const Json* v = present(obj, key);
    if (!v) return std::nullopt;
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        return u > std::uint64_t(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(u);
    }
    if (v->is_number_integer()) {
        const auto i = v->get<std::int64_t>();
        if (i > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
        if (i < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
        return int(i);
    }
    wrongKind(key, "a whole number");
}

std::optional<double> number(const Json& obj, const char* key) {
    const Json* v = present(obj, key);
    if (!v) return std::nullopt;
    if (!v->is_number()) wrongKind(key, "a number");
    return v->get<double>();
}

const Json* object(const Json& obj, const char* key) {
    const Json* v = present(obj, key);
    if (v && !v->is_object()) wrongKind(key, "an object");
    return v;
}

const Json* array(const Json& obj, const char* key) {
    const Json* v = present(obj, key);
    if (v && !v->is_array()) wrongKind(key, "a list");
    return v;
}

}  // namespace export_json
