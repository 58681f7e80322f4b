#include "utils/json.h"

template class nlohmann::basic_json<nlohmann::ordered_map>;
template struct nlohmann::ordered_map<std::string, Json>;
template class nlohmann::detail::serializer<Json>;
template class nlohmann::detail::lexer<Json, nlohmann::detail::iterator_input_adapter<const char*>>;
template class nlohmann::detail::parser<Json, nlohmann::detail::iterator_input_adapter<const char*>>;
template class nlohmann::detail::json_sax_dom_parser<Json>;
template class nlohmann::detail::json_sax_dom_callback_parser<Json>;

namespace json {

QString str(const Json& obj, const char* key, const QString& fallback) {
    if (!obj.is_object()) return fallback;
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return fallback;
    return toQ(it->get_ref<const std::string&>());
}

std::optional<QString> optStr(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    return toQ(value.get_ref<const std::string&>());
}

QStringList toStringList(const Json& array) {
    QStringList out;
    if (!array.is_array()) return out;
    for (const auto& v : array) {
        if (v.is_string()) out << toQ(v.get_ref<const std::string&>());
    }
    return out;
}

Json fromStringList(const QStringList& list) {
    Json arr = Json::array();
    for (const auto& s : list) arr.push_back(toStd(s));
    return arr;
}

QByteArray dump(const Json& value) {
    const std::string s = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

QString dumpString(const Json& value) { return QString::fromUtf8(dump(value)); }

QByteArray dumpPretty(const Json& value, int indent) {
    const std::string s = value.dump(indent, ' ', false, Json::error_handler_t::replace);
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

std::optional<Json> parse(const QByteArray& utf8) {
    Json out = Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, /*allow_exceptions=*/false);
    if (out.is_discarded()) return std::nullopt;
    return out;
}

std::optional<Json> parse(const QString& text) { return parse(text.toUtf8()); }

std::optional<Json> parseObject(const QByteArray& utf8) {
    auto v = parse(utf8);
    if (!v || !v->is_object()) return std::nullopt;
    return v;
}

}  // namespace json
