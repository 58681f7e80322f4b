#include "utils/json.h"

#include <unordered_map>
#include <vector>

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

namespace {

// Builds the document as nlohmann's own DOM parser does (a repeated key keeps
// its first place and takes the last value), but finds a repeated key through
// a hash of the keys once an object grows past a few members: the ordered
// member map looks keys up one by one, and an object of n keys cost n²/2
// string compares (5,000 blocks of a long note: 12 million).
class DomBuilder {
public:
    explicit DomBuilder(Json& root) : root_(root) {}

    bool null() { return put(nullptr); }
    bool boolean(bool v) { return put(v); }
    bool number_integer(Json::number_integer_t v) { return put(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return put(v); }
    bool number_float(Json::number_float_t v, const std::string&) { return put(v); }
    bool string(std::string& v) { return put(std::move(v)); }
    bool binary(Json::binary_t& v) { return put(Json::binary(std::move(v))); }
    bool start_object(std::size_t) {
        open_.push_back({place(Json(Json::value_t::object)), {}});
        return true;
    }
    bool key(std::string& k) {
        Open& o = open_.back();
        auto& members = static_cast<Json::object_t::Container&>(o.value->get_ref<Json::object_t&>());
        if (members.size() >= kHashFrom && o.index.empty()) {
            o.index.reserve(members.size() * 2);
            for (std::size_t i = 0; i < members.size(); ++i) o.index.emplace(members[i].first, i);
        }
        std::optional<std::size_t> at;
        if (!o.index.empty()) {
            if (auto it = o.index.find(k); it != o.index.end()) at = it->second;
        } else {
            for (std::size_t i = 0; i < members.size() && !at; ++i) {
                if (members[i].first == k) at = i;
            }
        }
        if (!at) {
            if (!o.index.empty()) o.index.emplace(k, members.size());
            at = members.size();
            members.emplace_back(std::move(k), nullptr);
        }
        member_ = &members[*at].second;
        return true;
    }
    bool end_object() {
        open_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        open_.push_back({place(Json(Json::value_t::array)), {}});
        return true;
    }
    bool end_array() {
        open_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    static constexpr std::size_t kHashFrom = 16;
    struct Open {
        Json* value;
        std::unordered_map<std::string, std::size_t> index;  // key -> member, for large objects
    };

    template <class V>
    bool put(V&& v) {
        place(Json(std::forward<V>(v)));
        return true;
    }
    // The root, the end of the open array, or the member whose key was just
    // read. An open container's address holds: its parent does not grow
    // while it is open.
    Json* place(Json v) {
        if (open_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        Json* top = open_.back().value;
        if (top->is_array()) {
            auto& items = top->get_ref<Json::array_t&>();
            items.push_back(std::move(v));
            return &items.back();
        }
        *member_ = std::move(v);
        return member_;
    }

    Json& root_;
    std::vector<Open> open_;
    Json* member_ = nullptr;
};

}  // namespace

std::optional<Json> parse(const QByteArray& utf8) {
    Json out;
    DomBuilder builder(out);
    if (!Json::sax_parse(utf8.constBegin(), utf8.constEnd(), &builder, Json::input_format_t::json, true)) return std::nullopt;
    return out;
}

std::optional<Json> parse(const QString& text) { return parse(text.toUtf8()); }

std::optional<Json> parseObject(const QByteArray& utf8) {
    auto v = parse(utf8);
    if (!v || !v->is_object()) return std::nullopt;
    return v;
}

}  // namespace json
