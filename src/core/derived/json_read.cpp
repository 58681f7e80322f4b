#include "core/derived/json_read.h"

namespace derived::jsonread {

namespace {

// A DOM builder for nlohmann's SAX parser that appends object members.
class AppendingBuilder {
public:
    explicit AppendingBuilder(Json& root) : root_(root) {}

    bool null() { return put(nullptr); }
    bool boolean(bool v) { return put(v); }
    bool number_integer(Json::number_integer_t v) { return put(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return put(v); }
    bool number_float(Json::number_float_t v, const std::string&) { return put(v); }
    bool string(std::string& v) { return put(std::move(v)); }
    bool binary(Json::binary_t& v) { return put(Json::binary(std::move(v))); }
    bool start_object(std::size_t) {
        stack_.push_back(place(Json(Json::value_t::object)));
        return true;
    }
    bool key(std::string& k) {
        auto& members = static_cast<Json::object_t::Container&>(stack_.back()->get_ref<Json::object_t&>());
        members.emplace_back(std::move(k), nullptr);
        member_ = &members.back().second;
        return true;
    }
    bool end_object() {
        stack_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        stack_.push_back(place(Json(Json::value_t::array)));
        return true;
    }
    bool end_array() {
        stack_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    template <class V>
    bool put(V&& v) {
        place(Json(std::forward<V>(v)));
        return true;
    }
    // Where a value goes: the root, the end of the open array, or the member
    // whose key was just read. A container's address stays valid while it is
    // open, since its parent does not grow meanwhile.
    Json* place(Json v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        if (stack_.back()->is_array()) {
            auto& items = stack_.back()->get_ref<Json::array_t&>();
            items.push_back(std::move(v));
            return &items.back();
        }
        *member_ = std::move(v);
        return member_;
    }

    Json& root_;
    std::vector<Json*> stack_;
    Json* member_ = nullptr;
};

}  // namespace

std::optional<Json> parseAppending(const QByteArray& utf8) {
    Json root;
    AppendingBuilder builder(root);
    const bool ok = Json::sax_parse(utf8.constBegin(), utf8.constEnd(), &builder, Json::input_format_t::json, true);
    if (!ok) return std::nullopt;
    return root;
}

}  // namespace derived::jsonread
