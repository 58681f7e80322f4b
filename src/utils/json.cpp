#include "utils/json.h"
#include "utils/json_view.h"
#include "utils/json_variant.h"
#include "utils/json_view_access.h"
#include "utils/text_words.h"

#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <simdjson.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include <string_view>
#include <optional>
#include <unordered_map>
#include <unordered_set>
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

namespace {

// Deep enough for any note; a deeper tree's remainder goes the library's way,
// which needs no stack.
constexpr int kReleaseDepth = 128;

void releaseAt(Json& value, int depth) {
    if (value.is_object()) {
        auto& members = value.get_ref<Json::object_t&>();
        if (depth < kReleaseDepth) {
            for (auto& member : members) {
                if (member.second.is_structured()) releaseAt(member.second, depth + 1);
            }
        }
        members.clear();
    } else if (value.is_array()) {
        auto& items = value.get_ref<Json::array_t&>();
        if (depth < kReleaseDepth) {
            for (Json& item : items) {
                if (item.is_structured()) releaseAt(item, depth + 1);
            }
        }
        items.clear();
    }
}

}  // namespace

void releaseTree(Json& value) { releaseAt(value, 0); }

QByteArray dump(const Json& value) {
    const std::string s = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

QString dumpString(const Json& value) { return QString::fromUtf8(dump(value)); }

QVariant toVariant(const Json& value) {
    switch (value.type()) {
    case Json::value_t::object: {
        QVariantMap m;
        for (auto it = value.begin(); it != value.end(); ++it) m.insert(toQ(it.key()), toVariant(it.value()));
        return m;
    }
    case Json::value_t::array: {
        QVariantList l;
        l.reserve(qsizetype(value.size()));
        for (const Json& v : value) l << toVariant(v);
        return l;
    }
    case Json::value_t::string: return toQ(value.get_ref<const std::string&>());
    case Json::value_t::boolean: return value.get<bool>();
    case Json::value_t::number_integer: return qlonglong(value.get<std::int64_t>());
    case Json::value_t::number_unsigned: return qulonglong(value.get<std::uint64_t>());
    case Json::value_t::number_float: return value.get<double>();
    default: return QVariant::fromValue(nullptr);
    }
}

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

namespace detail_json_fast {

// Documents from this size are read by simdjson first: the general reader
// takes a character at a time (a note of a few kilobytes about half of its
// read, a long note's draft or the derived index tens of milliseconds).
constexpr qsizetype kFastFrom = 1024;

// Anything the general reader might read otherwise sends the text to it.
struct NotPlain {};

Json valueOf(simdjson::dom::element e);

// As DomBuilder: a repeated key keeps its first place and takes the last value.
Json objectOf(simdjson::dom::object members) {
    Json o = Json::object();
    auto& list = static_cast<Json::object_t::Container&>(o.get_ref<Json::object_t&>());
    const size_t n = members.size();
    list.reserve(n);
    const bool hashed = n >= 16;
    // The keys stay in the parser's buffer while the tree is built.
    std::unordered_map<std::string_view, size_t> index;
    if (hashed) index.reserve(n);
    for (simdjson::dom::key_value_pair kv : members) {
        std::optional<size_t> at;
        if (hashed) {
            const auto [it, added] = index.emplace(kv.key, list.size());
            if (!added) at = it->second;
        } else {
            for (size_t i = 0; i < list.size() && !at; ++i) {
                if (list[i].first == kv.key) at = i;
            }
        }
        if (at) {
            list[*at].second = valueOf(kv.value);
        } else {
            list.emplace_back(std::string(kv.key), valueOf(kv.value));
        }
    }
    return o;
}

Json valueOf(simdjson::dom::element e) {
    using T = simdjson::dom::element_type;
    switch (e.type()) {
    case T::OBJECT: return objectOf(e.get_object().value_unsafe());
    case T::ARRAY: {
        Json a = Json::array();
        const simdjson::dom::array items = e.get_array().value_unsafe();
        auto& list = a.get_ref<Json::array_t&>();
        list.reserve(items.size());
        for (simdjson::dom::element x : items) list.push_back(valueOf(x));
        return a;
    }
    case T::INT64: {
        const int64_t v = e.get_int64().value_unsafe();
        return v >= 0 ? Json(static_cast<uint64_t>(v)) : Json(v);
    }
    case T::UINT64: return Json(e.get_uint64().value_unsafe());
    case T::DOUBLE: return Json(e.get_double().value_unsafe());
    case T::STRING: return Json(std::string(e.get_string().value_unsafe()));
    case T::BOOL: return Json(e.get_bool().value_unsafe());
    case T::NULL_VALUE: return Json(nullptr);
    }
    throw NotPlain{};
}

// Whether the "-0" at `i` is a number (a value starts there and ends after it).
bool negativeZeroAt(const char* data, qsizetype n, qsizetype i) {
    const char next = i + 2 < n ? data[i + 2] : ' ';
    if ((next >= '0' && next <= '9') || next == '.' || next == 'e' || next == 'E') return false;
    qsizetype before = i - 1;
    while (before >= 0 && (data[before] == ' ' || data[before] == '\t' || data[before] == '\n' || data[before] == '\r')) {
        --before;
    }
    return before < 0 || data[before] == ':' || data[before] == ',' || data[before] == '[';
}

#if defined(__x86_64__)
// The scan below thirty-two places a step, each place's dash and the next
// place's zero tested together: half the steps, and no second test for the
// many blocks of a note that hold a dash. Where it stops, the scan below
// goes on; true when it found a "-0".
__attribute__((target("avx2"))) bool negativeZeroInBlocksAvx2(const char* data, qsizetype n, qsizetype& i) {
    const __m256i dash = _mm256_set1_epi8('-');
    const __m256i zero = _mm256_set1_epi8('0');
    for (; i + 33 <= n; i += 32) {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 1));
        std::uint32_t hits =
            std::uint32_t(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(here, dash), _mm256_cmpeq_epi8(next, zero))));
        while (hits != 0) {
            if (negativeZeroAt(data, n, i + std::countr_zero(hits))) return true;
            hits &= hits - 1;
        }
    }
    return false;
}

// The same sixty-four places a step, for a processor with AVX-512: the test
// was a note's longest look at its text after the parse.
__attribute__((target("avx512f,avx512bw"))) bool negativeZeroInBlocksAvx512(const char* data, qsizetype n, qsizetype& i) {
    const __m512i dash = _mm512_set1_epi8('-');
    const __m512i zero = _mm512_set1_epi8('0');
    for (; i + 65 <= n; i += 64) {
        const __m512i here = _mm512_loadu_si512(data + i);
        const __m512i next = _mm512_loadu_si512(data + i + 1);
        std::uint64_t hits = _mm512_cmpeq_epi8_mask(here, dash) & _mm512_cmpeq_epi8_mask(next, zero);
        while (hits != 0) {
            if (negativeZeroAt(data, n, i + std::countr_zero(hits))) return true;
            hits &= hits - 1;
        }
    }
    return false;
}
#endif

// As valueOf, into a node that may hold an earlier document: a node of the
// kind it had keeps its memory (a string its buffer, a container its items'
// array and the items themselves), so documents of one shape read into the
// same tree one after another allocate little after the first. Throws as
// valueOf does; `slot` then holds a valid mix of the two.
void valueInto(Json& slot, simdjson::dom::element e);

void objectInto(Json& slot, simdjson::dom::object members) {
    if (!slot.is_object()) slot = Json::object();
    auto& list = static_cast<Json::object_t::Container&>(slot.get_ref<Json::object_t&>());
    const size_t n = members.size();
    if (list.capacity() < n && !list.empty()) {
        // The vector would copy its members to grow (a const key makes them
        // copied, values and all): their values are moved instead.
        Json::object_t::Container grown;
        grown.reserve(n);
        for (auto& member : list) grown.emplace_back(member.first, std::move(member.second));
        list.swap(grown);
    } else if (list.capacity() < n) {
        list.reserve(n);
    }
    const bool hashed = n >= 16;
    std::unordered_map<std::string_view, size_t> index;
    if (hashed) index.reserve(n);
    size_t filled = 0;
    for (simdjson::dom::key_value_pair kv : members) {
        std::optional<size_t> at;
        if (hashed) {
            const auto [it, added] = index.emplace(kv.key, filled);
            if (!added) at = it->second;
        } else {
            for (size_t i = 0; i < filled && !at; ++i) {
                if (list[i].first == kv.key) at = i;
            }
        }
        if (at) {
            valueInto(list[*at].second, kv.value);
            continue;
        }
        if (filled == list.size()) {
            list.emplace_back(std::string(kv.key), nullptr);
        } else if (list[filled].first != kv.key) {
            // The key is const: the member is made again around its value.
            std::string key(kv.key);
            auto& member = list[filled];
            Json value = std::move(member.second);
            std::destroy_at(&member);
            std::construct_at(&member, std::move(key), std::move(value));
        }
        valueInto(list[filled].second, kv.value);
        ++filled;
    }
    while (list.size() > filled) list.pop_back();
}

void valueInto(Json& slot, simdjson::dom::element e) {
    using T = simdjson::dom::element_type;
    switch (e.type()) {
    case T::OBJECT: objectInto(slot, e.get_object().value_unsafe()); return;
    case T::ARRAY: {
        if (!slot.is_array()) slot = Json::array();
        const simdjson::dom::array items = e.get_array().value_unsafe();
        auto& list = slot.get_ref<Json::array_t&>();
        const size_t n = items.size();
        list.reserve(n);
        size_t filled = 0;
        for (simdjson::dom::element x : items) {
            if (filled == list.size()) list.emplace_back();
            valueInto(list[filled++], x);
        }
        while (list.size() > filled) list.pop_back();
        return;
    }
    case T::STRING: {
        const std::string_view text = e.get_string().value_unsafe();
        if (slot.is_string()) {
            slot.get_ref<std::string&>().assign(text);
        } else {
            slot = std::string(text);
        }
        return;
    }
    case T::INT64:
    case T::UINT64:
    case T::DOUBLE:
    case T::BOOL:
    case T::NULL_VALUE: slot = valueOf(e); return;
    }
    throw NotPlain{};
}

// "-0" reads as a signed zero in the general reader and as a plain one in
// simdjson; a text that may hold one is left to the general reader.
bool mayHoldNegativeZero(const QByteArray& utf8) {
    const char* data = utf8.constData();
    const qsizetype n = utf8.size();
    qsizetype i = 0;
#if defined(__x86_64__)
    static const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    if (avx512 && negativeZeroInBlocksAvx512(data, n, i)) return true;
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && negativeZeroInBlocksAvx2(data, n, i)) return true;
#endif
#if defined(__SSE2__)
    // Thirty-two places at a time, each byte's test one bit of a mask: a
    // note's ids hold hundreds of dashes, and only a dash before a zero
    // needs a closer look.
    const __m128i dash = _mm_set1_epi8('-');
    const __m128i zero = _mm_set1_epi8('0');
    for (; i + 32 <= n; i += 32) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 16));
        const std::uint32_t dashes = std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(low, dash))) |
                                     std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(high, dash))) << 16;
        if (dashes == 0) continue;
        std::uint32_t zeros = std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(low, zero))) |
                              std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(high, zero))) << 16;
        // A dash at the last place pairs with the first byte of the next block.
        std::uint32_t hits = dashes & ((zeros >> 1) | (i + 32 < n && data[i + 32] == '0' ? 0x80000000u : 0u));
        while (hits != 0) {
            const qsizetype at = i + std::countr_zero(hits);
            if (negativeZeroAt(data, n, at)) return true;
            hits &= hits - 1;
        }
    }
#else
    // Sixteen places at a time, as above.
    using Bytes = char __attribute__((vector_size(16)));
    for (; i + 17 <= n; i += 16) {
        Bytes here;
        Bytes after;
        std::memcpy(&here, data + i, 16);
        std::memcpy(&after, data + i + 1, 16);
        const Bytes hits = (here == '-') & (after == '0');
        std::uint64_t halves[2];
        std::memcpy(halves, &hits, 16);
        if ((halves[0] | halves[1]) == 0) continue;
        for (qsizetype j = i; j < i + 16; ++j) {
            if (data[j] == '-' && data[j + 1] == '0' && negativeZeroAt(data, n, j)) return true;
        }
    }
#endif
    for (; i + 1 < n; ++i) {
        if (data[i] == '-' && data[i + 1] == '0' && negativeZeroAt(data, n, i)) return true;
    }
    return false;
}

// Texts under this size share one parser a thread, so that its buffers are
// made once (a fresh parser costs more than reading a note's few kilobytes);
// longer ones get their own, which goes with its memory.
constexpr qsizetype kSharedParserUpTo = 64 * 1024;

simdjson::dom::parser& sharedParser() {
    thread_local simdjson::dom::parser shared(kSharedParserUpTo);
    return shared;
}

// Reads the text with simdjson and hands its root to `build`; false when
// the text is left to the general reader.
template <class Build>
bool read(const QByteArray& utf8, const Build& build) {
    if (mayHoldNegativeZero(utf8)) return false;
    try {
        simdjson::dom::parser& shared = sharedParser();
        std::optional<simdjson::dom::parser> own;
        simdjson::dom::parser& parser = utf8.size() < kSharedParserUpTo ? shared : own.emplace();
        simdjson::dom::element root;
        if (parser.parse(utf8.constData(), size_t(utf8.size())).get(root) != simdjson::SUCCESS) return false;
        build(root);
        return true;
    } catch (const NotPlain&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace detail_json_fast

namespace {

std::optional<Json> parseGenerally(const QByteArray& utf8) {
    Json out;
    DomBuilder builder(out);
    if (!Json::sax_parse(utf8.constBegin(), utf8.constEnd(), &builder, Json::input_format_t::json, true)) return std::nullopt;
    return out;
}

}  // namespace

std::optional<Json> parse(const QByteArray& utf8) {
    if (utf8.size() >= detail_json_fast::kFastFrom) {
        std::optional<Json> fast;
        if (detail_json_fast::read(utf8, [&](simdjson::dom::element root) { fast = detail_json_fast::valueOf(root); })) {
            return fast;
        }
    }
    return parseGenerally(utf8);
}

std::optional<Json> parse(const QString& text) { return parse(text.toUtf8()); }

std::optional<Json> parseObject(const QByteArray& utf8) {
    auto v = parse(utf8);
    if (!v || !v->is_object()) return std::nullopt;
    return v;
}

bool parseObjectInto(const QByteArray& utf8, Json& into) {
    if (utf8.size() >= detail_json_fast::kFastFrom) {
        bool object = false;
        const bool read = detail_json_fast::read(utf8, [&](simdjson::dom::element root) {
            object = root.type() == simdjson::dom::element_type::OBJECT;
            if (object) detail_json_fast::objectInto(into, root.get_object().value_unsafe());
        });
        if (read) return object;
    }
    std::optional<Json> v = parseGenerally(utf8);
    if (!v || !v->is_object()) return false;
    into = std::move(*v);
    return true;
}

}  // namespace json

// ---- JsonView ----------------------------------------------------------------

namespace {

using Element = simdjson::dom::element;
static_assert(sizeof(Element) <= 16 && alignof(Element) <= 8 && std::is_trivially_copyable_v<Element>);

// Whether every object of the parsed document has each key once (a repeated
// key reads as its last value in the first place in a tree, which a view does
// not follow). Walked on the parser's tape in place: stepping the element
// iterators was most of the pass. A container's first word holds the index
// just past its end; a number takes two words.
using TapeWord = JsonTape::Word;

bool keysOnceAt(const TapeWord* tape, const std::uint8_t* strings, std::size_t at);

// Moves `i` past the value it points at; false when a container in it
// repeats a key. Inline: most values are scalars, and a call for each
// was a sixth of the pass; so is the step over an empty container (a third
// of a note's).
[[gnu::always_inline]] inline bool stepOverValue(const TapeWord* tape, const std::uint8_t* strings, std::size_t& i) {
    const TapeWord w = tape[i];
    const char t = JsonTape::type(w);
    if (t == '{' || t == '[') {
        if (JsonTape::count(w) != 0 && !keysOnceAt(tape, strings, i)) return false;
        i = std::uint32_t(w);
    } else {
        i = JsonTape::afterScalar(i, t);
    }
    return true;
}

bool keysOnceAt(const TapeWord* tape, const std::uint8_t* strings, std::size_t at) {
    const TapeWord open = tape[at];
    const std::size_t end = JsonTape::endOf(tape, at);
    std::size_t i = at + 1;
    if (JsonTape::type(open) == '[') {
        while (i < end) {
            if (!stepOverValue(tape, strings, i)) return false;
        }
        return true;
    }
    if (JsonTape::count(open) <= JsonTape::kFilteredKeysUpTo) {
        std::uint64_t marked = 0;
        while (i < end) {
            const std::uint64_t bit = JsonTape::keyBit(tape, strings, i);
            if ((marked & bit) && JsonTape::repeatsEarlierKey(tape, strings, at, i)) return false;
            marked |= bit;
            ++i;  // the value
            if (!stepOverValue(tape, strings, i)) return false;
        }
        return true;
    }
    std::unordered_set<std::string_view> seen;
    seen.reserve(64);
    while (i < end) {
        if (!seen.insert(JsonTape::text(tape, strings, i)).second) return false;
        ++i;
        if (!stepOverValue(tape, strings, i)) return false;
    }
    return true;
}

// The document's root is the tape's second word.
bool everyObjectsKeysOnce(const simdjson::dom::document& doc) {
    const char t = JsonTape::type(doc.tape[1]);
    return (t != '{' && t != '[') || keysOnceAt(doc.tape.get(), doc.string_buf.get(), 1);
}

}  // namespace

[[gnu::noinline]] bool JsonTape::repeatsEarlierKey(const Word* tape, const std::uint8_t* strings, std::size_t at,
                                                   std::size_t i) {
    const std::string_view key = text(tape, strings, i);
    for (std::size_t j = at + 1; j < i; j = after(tape, j + 1)) {
        if (sameText(text(tape, strings, j), key)) return true;
    }
    return false;
}

bool JsonTape::ownKeysOnce(const Word* tape, const std::uint8_t* strings, std::size_t at) {
    const std::size_t end = endOf(tape, at);
    if (count(tape[at]) <= kFilteredKeysUpTo) {
        std::uint64_t marked = 0;
        for (std::size_t i = at + 1; i < end; i = after(tape, i + 1)) {
            const std::uint64_t bit = keyBit(tape, strings, i);
            if ((marked & bit) && repeatsEarlierKey(tape, strings, at, i)) return false;
            marked |= bit;
        }
        return true;
    }
    std::unordered_set<std::string_view> seen;
    seen.reserve(64);
    for (std::size_t i = at + 1; i < end; i = after(tape, i + 1)) {
        if (!seen.insert(text(tape, strings, i)).second) return false;
    }
    return true;
}

// The element is kept as bytes so that simdjson stays out of the header.
#define TESSIK_ELEMENT(view) (*std::launder(reinterpret_cast<const Element*>((view).element_)))

bool JsonView::read(const QByteArray& utf8, const std::function<void(JsonView root)>& see) {
    return read(utf8, see, KeyCheck::whole);
}

bool JsonView::read(const QByteArray& utf8, const std::function<void(JsonView root)>& see, KeyCheck keys) {
    // Below this size, and with a "-0", json::parse does not use simdjson.
    if (utf8.size() < json::detail_json_fast::kFastFrom || json::detail_json_fast::mayHoldNegativeZero(utf8)) return false;
    // One parser a thread, its buffers kept; a view read inside `see` gets its own.
    thread_local simdjson::dom::parser shared(json::detail_json_fast::kSharedParserUpTo);
    thread_local bool sharedBusy = false;
    std::optional<simdjson::dom::parser> own;
    const bool useShared = !sharedBusy && utf8.size() < json::detail_json_fast::kSharedParserUpTo;
    simdjson::dom::parser& parser = useShared ? shared : own.emplace();
    Element root;
    static_assert(JsonView::kInPlacePadding >= simdjson::SIMDJSON_PADDING);
    // The parser reads (and never writes) up to its padding past the end;
    // data_ptr() only looks, it does not detach.
    const bool inPlace = const_cast<QByteArray&>(utf8).data_ptr().freeSpaceAtEnd() >= JsonView::kInPlacePadding;
    try {
        if (parser.parse(utf8.constData(), size_t(utf8.size()), !inPlace).get(root) != simdjson::SUCCESS) return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (keys == KeyCheck::whole && !everyObjectsKeysOnce(parser.doc)) return false;
    JsonView view;
    new (view.element_) Element(root);
    struct Busy {
        bool on;
        explicit Busy(bool shared) : on(shared) { if (on) sharedBusy = true; }
        ~Busy() { if (on) sharedBusy = false; }
    } busy(useShared);
    if (keys == KeyCheck::whole) {
        see(view);
        return true;
    }
    try {
        see(view);
    } catch (const RepeatedKey&) {
        return false;
    }
    return true;
}

bool JsonView::isNull() const { return TESSIK_ELEMENT(*this).type() == simdjson::dom::element_type::NULL_VALUE; }
bool JsonView::isBool() const { return TESSIK_ELEMENT(*this).type() == simdjson::dom::element_type::BOOL; }
bool JsonView::isString() const { return TESSIK_ELEMENT(*this).type() == simdjson::dom::element_type::STRING; }
bool JsonView::isArray() const { return TESSIK_ELEMENT(*this).type() == simdjson::dom::element_type::ARRAY; }
bool JsonView::isObject() const { return TESSIK_ELEMENT(*this).type() == simdjson::dom::element_type::OBJECT; }

bool JsonView::isNumber() const {
    using T = simdjson::dom::element_type;
    const T t = TESSIK_ELEMENT(*this).type();
    return t == T::INT64 || t == T::UINT64 || t == T::DOUBLE;
}

bool JsonView::isInteger() const {
    using T = simdjson::dom::element_type;
    const T t = TESSIK_ELEMENT(*this).type();
    return t == T::INT64 || t == T::UINT64;
}

bool JsonView::isUnsigned() const {
    using T = simdjson::dom::element_type;
    const Element& e = TESSIK_ELEMENT(*this);
    return e.type() == T::UINT64 || (e.type() == T::INT64 && e.get_int64().value_unsafe() >= 0);
}

bool JsonView::boolean() const { return TESSIK_ELEMENT(*this).get_bool().value_unsafe(); }

std::int64_t JsonView::integer() const {
    const Element& e = TESSIK_ELEMENT(*this);
    return e.type() == simdjson::dom::element_type::UINT64 ? static_cast<std::int64_t>(e.get_uint64().value_unsafe())
                                                           : e.get_int64().value_unsafe();
}

std::uint64_t JsonView::unsignedInteger() const {
    const Element& e = TESSIK_ELEMENT(*this);
    return e.type() == simdjson::dom::element_type::UINT64 ? e.get_uint64().value_unsafe()
                                                           : static_cast<std::uint64_t>(e.get_int64().value_unsafe());
}

double JsonView::number() const {
    using T = simdjson::dom::element_type;
    const Element& e = TESSIK_ELEMENT(*this);
    switch (e.type()) {
    case T::INT64: return static_cast<double>(e.get_int64().value_unsafe());
    case T::UINT64: return static_cast<double>(e.get_uint64().value_unsafe());
    case T::DOUBLE: return e.get_double().value_unsafe();
    default: return 0;
    }
}

std::string_view JsonView::text() const { return TESSIK_ELEMENT(*this).get_string().value_unsafe(); }

bool JsonView::keysOnce() const {
    if (!isObject()) return true;
    const JsonViewAccess::Place place = JsonViewAccess::placeOf(TESSIK_ELEMENT(*this));
    return JsonTape::ownKeysOnce(place.doc->tape.get(), place.doc->string_buf.get(), place.index);
}

std::size_t JsonView::size() const {
    const Element& e = TESSIK_ELEMENT(*this);
    if (e.type() == simdjson::dom::element_type::ARRAY) return e.get_array().value_unsafe().size();
    if (e.type() == simdjson::dom::element_type::OBJECT) return e.get_object().value_unsafe().size();
    return 0;
}

std::optional<JsonView> JsonView::find(std::string_view key) const {
    const Element& e = TESSIK_ELEMENT(*this);
    if (e.type() != simdjson::dom::element_type::OBJECT) return std::nullopt;
    const simdjson::dom::object members = e.get_object().value_unsafe();
    for (simdjson::dom::key_value_pair kv : members) {
        if (kv.key != key) continue;
        JsonView v;
        new (v.element_) Element(kv.value);
        return v;
    }
    return std::nullopt;
}

void JsonView::findMembers(const std::string_view* keys, std::size_t count, std::optional<JsonView>* found) const {
    for (std::size_t i = 0; i < count; ++i) found[i].reset();
    const Element& e = TESSIK_ELEMENT(*this);
    if (e.type() != simdjson::dom::element_type::OBJECT) return;
    const simdjson::dom::object members = e.get_object().value_unsafe();
    std::size_t left = count;
    for (auto it = members.begin(), end = members.end(); it != end && left > 0; ++it) {
        const std::size_t size = it.key_length();
        const char* key = it.key_c_str();
        for (std::size_t i = 0; i < count; ++i) {
            // The first of a repeated key, as find gives. Keys are a few
            // bytes: compared here, a call of memcmp for each cost more.
            if (found[i] || keys[i].size() != size) continue;
            const char* want = keys[i].data();
            std::size_t at = 0;
            while (at < size && want[at] == key[at]) ++at;
            if (at != size) continue;
            JsonView v;
            new (v.element_) Element(it.value());
            found[i] = v;
            --left;
            break;
        }
    }
}

namespace {
using MemberAt = simdjson::dom::object::iterator;
using ElementAt = simdjson::dom::array::iterator;
static_assert(sizeof(MemberAt) <= 16 && alignof(MemberAt) <= 8 && std::is_trivially_copyable_v<MemberAt>);
static_assert(sizeof(ElementAt) <= 16 && alignof(ElementAt) <= 8 && std::is_trivially_copyable_v<ElementAt>);
}  // namespace

JsonView::Members::Members() {
    new (at_) MemberAt();
    new (end_) MemberAt();
}

JsonView::Elements::Elements() {
    new (at_) ElementAt();
    new (end_) ElementAt();
}

JsonView::Members JsonView::members() const {
    Members walk;
    const Element& e = TESSIK_ELEMENT(*this);
    if (e.type() != simdjson::dom::element_type::OBJECT) return walk;  // at its end from the start
    const simdjson::dom::object members = e.get_object().value_unsafe();
    new (walk.at_) MemberAt(members.begin());
    new (walk.end_) MemberAt(members.end());
    return walk;
}

bool JsonView::Members::next(std::string_view& key, JsonView& value) {
    auto& at = *std::launder(reinterpret_cast<MemberAt*>(at_));
    const auto& end = *std::launder(reinterpret_cast<const MemberAt*>(end_));
    if (!(at != end)) return false;
    key = at.key();
    new (value.element_) Element(at.value());
    ++at;
    return true;
}

JsonView::Elements JsonView::elements() const {
    Elements walk;
    const Element& e = TESSIK_ELEMENT(*this);
    if (e.type() != simdjson::dom::element_type::ARRAY) return walk;
    const simdjson::dom::array items = e.get_array().value_unsafe();
    new (walk.at_) ElementAt(items.begin());
    new (walk.end_) ElementAt(items.end());
    return walk;
}

bool JsonView::Elements::next(JsonView& value) {
    auto& at = *std::launder(reinterpret_cast<ElementAt*>(at_));
    const auto& end = *std::launder(reinterpret_cast<const ElementAt*>(end_));
    if (!(at != end)) return false;
    new (value.element_) Element(*at);
    ++at;
    return true;
}

Json JsonView::toJson() const { return json::detail_json_fast::valueOf(TESSIK_ELEMENT(*this)); }

#undef TESSIK_ELEMENT

