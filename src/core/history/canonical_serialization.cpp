#include "core/history/canonical_serialization.h"

#include "foundation/crypto/crypto_core.h"
#include "foundation/crypto/secure_bytes.h"
#include "foundation/io/process_pools.h"
#include "utils/errors.h"
#include "utils/json_fast_write.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tessik::detail_canonical_serialization {

bool isAscii(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Keys ordered by UTF-16 code units; UTF-8 byte order differs from that only
// past U+FFFF, so plain ASCII keys skip the conversion.
bool utf16Less(const std::string& a, const std::string& b) {
    if (isAscii(a) && isAscii(b)) return a < b;
    return QString::fromUtf8(a.data(), qsizetype(a.size())) < QString::fromUtf8(b.data(), qsizetype(b.size()));
}

[[noreturn]] void notFinite() {
    throw ArgumentError(QStringLiteral("The document holds a number that is not finite"),
                        QStringLiteral("文档含有非有限数值"), QStringLiteral("not_finite"));
}

Json canonicalValue(const Json& v) {
    if (v.is_object()) return CanonicalSerializer::canonicalize(v);
    if (v.is_array()) return CanonicalSerializer::canonicalizeList(v);
    if (v.is_number_float()) return CanonicalSerializer::normalizeDouble(v.get<double>());
    return v;
}

void appendHex4(std::string& out, unsigned value) {
    static const char* digits = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += digits[(value >> shift) & 0xF];
}

void writeString(std::string& out, const std::string& s) {
    out += '"';
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        // Runs of characters written as they are, appended at once.
        size_t run = i;
        while (run < n) {
            const auto r = static_cast<unsigned char>(s[run]);
            if (r < 0x20 || r >= 0x80 || r == '"' || r == '\\') break;
            ++run;
        }
        if (run > i) {
            out.append(s, i, run - i);
            i = run;
            continue;
        }
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20) appendHex4(out, c);
                else out += char(c);
            }
            ++i;
            continue;
        }
        // A sequence's length from its lead byte; anything malformed is one
        // replacement character, a lone surrogate (WTF-8) its own escape.
        const int len = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
        bool valid = len > 0 && i + size_t(len) <= n;
        for (int k = 1; valid && k < len; ++k) valid = (static_cast<unsigned char>(s[i + size_t(k)]) & 0xC0) == 0x80;
        if (valid && len == 3) {
            const unsigned cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
                                (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
            if (cp < 0x800) valid = false;
            else if (cp >= 0xD800 && cp <= 0xDFFF) {
                appendHex4(out, cp);
                i += 3;
                continue;
            }
        }
        if (valid && len == 4) {
            const unsigned cp = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 12);
            valid = cp >= 0x10000 && cp <= 0x10FFFF;
        }
        if (!valid) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        out.append(s, i, size_t(len));
        i += size_t(len);
    }
    out += '"';
}

void writeDouble(std::string& out, double d) {
    if (!std::isfinite(d)) notFinite();
    std::array<char, 64> buf{};
    if (std::fabs(d) >= 1e21) {
        const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), d, std::chars_format::scientific);
        out.append(buf.data(), r.ptr);
        return;
    }
    // The shortest digits, laid out in plain notation: fixed-format to_chars
    // would write every digit of a large integral value instead.
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), d, std::chars_format::scientific);
    const std::string_view sci(buf.data(), size_t(r.ptr - buf.data()));
    const size_t e = sci.find('e');
    const bool negative = sci.front() == '-';
    std::string digits;
    for (char c : sci.substr(negative ? 1 : 0, e - (negative ? 1 : 0))) {
        if (c != '.') digits += c;
    }
    const int exponent = std::stoi(std::string(sci.substr(e + 1)));
    if (negative) out += '-';
    const int k = int(digits.size());
    if (exponent >= k - 1) {
        out += digits;
        out.append(size_t(exponent - (k - 1)), '0');
        out += ".0";
    } else if (exponent >= 0) {
        out.append(digits, 0, size_t(exponent + 1));
        out += '.';
        out.append(digits, size_t(exponent + 1), std::string::npos);
    } else {
        out += "0.";
        out.append(size_t(-exponent - 1), '0');
        out += digits;
    }
}

void write(std::string& out, const Json& v) {
    switch (v.type()) {
    case Json::value_t::object: {
        out += '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) out += ',';
            first = false;
            writeString(out, it.key());
            out += ':';
            write(out, it.value());
        }
        out += '}';
        return;
    }
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const Json& e : v) {
            if (!first) out += ',';
            first = false;
            write(out, e);
        }
        out += ']';
        return;
    }
    case Json::value_t::string: writeString(out, v.get_ref<const std::string&>()); return;
    case Json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; return;
    case Json::value_t::number_integer: out += std::to_string(v.get<std::int64_t>()); return;
    case Json::value_t::number_unsigned: out += std::to_string(v.get<std::uint64_t>()); return;
    case Json::value_t::number_float: writeDouble(out, v.get<double>()); return;
    default: out += "null"; return;
    }
}

// A member kept in the canonical form, with whether its key is ASCII and
// its first eight bytes as one number, looked at once rather than at every
// comparison of the sort: most keys differ there ("n12" and "n120" do not).
struct Member {
    const Json::object_t::value_type* m;
    std::uint64_t prefix;
    bool ascii;
};

std::uint64_t prefixOf(const std::string& key) {
    std::uint64_t p = 0;
    std::memcpy(&p, key.data(), std::min<size_t>(key.size(), 8));
    if constexpr (std::endian::native == std::endian::little) p = __builtin_bswap64(p);
    return p;
}

bool memberLess(const Member& a, const Member& b) {
    if (a.ascii && b.ascii) {
        // Byte order, as std::string compares: a shorter key padded with
        // zeros ties with a longer one that has zeros there, and the whole
        // keys decide.
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        return a.m->first < b.m->first;
    }
    return utf16Less(a.m->first, b.m->first);
}

// Whether the key is a timestamp or schema key: only keys of their lengths
// are compared, most of a note's keys ("type", "text", "attrs") none.
bool skippedKey(const std::string& key) {
    switch (key.size()) {
    case 7:
    case 8:
    case 9:
    case 10:
    case 12:
    case 13:
        return CanonicalSerializer::isTimestampField(key) || CanonicalSerializer::isSchemaMetadataField(key);
    default: return false;
    }
}

// The canonical members of an object, in canonical order, appended to
// `members` (one buffer for the whole walk: a vector for each object was a
// good part of hashing a long note).
void canonicalMembers(const Json& object, std::vector<Member>& members) {
    const size_t from = members.size();
    for (const auto& m : object.get_ref<const Json::object_t&>()) {
        const std::string& key = m.first;
        if (skippedKey(key) || CanonicalSerializer::isDefaultValue(m.second)) continue;
        members.push_back({&m, prefixOf(key), isAscii(key)});
    }
    const auto first = members.begin() + std::ptrdiff_t(from);
    if (members.end() - first < 2) return;
    // A block's few members in place; a long list (the blocks by id) sorted.
    if (members.end() - first <= 12) {
        for (auto i = first + 1; i != members.end(); ++i) {
            const Member held = *i;
            auto j = i;
            for (; j != first && memberLess(held, *(j - 1)); --j) *j = *(j - 1);
            *j = held;
        }
    } else if (!std::is_sorted(first, members.end(), memberLess)) {
        std::sort(first, members.end(), memberLess);
    }
}

std::vector<const Json::object_t::value_type*> canonicalMembers(const Json& object) {
    std::vector<Member> found;
    found.reserve(object.size());
    canonicalMembers(object, found);
    std::vector<const Json::object_t::value_type*> members;
    members.reserve(found.size());
    for (const Member& m : found) members.push_back(m.m);
    return members;
}

// Rooms kept up to this size; a rare huge string's go.
constexpr qsizetype kRoomKept = qsizetype(8) << 20;

// The rooms of this thread: the pieces handed to the hash, and the parts of
// a long object.
QByteArray& pieceRoom() {
    thread_local QByteArray room;
    return room;
}

std::vector<QByteArray>& partRooms() {
    thread_local std::vector<QByteArray> rooms;
    return rooms;
}

// Canonical form and text in one walk, for the hash: the same text as
// write(canonicalize(v)) without building the tree, handed to the hash (when
// there is one) in pieces as it is written. `stack_` holds the members of the
// objects being written, innermost last. The first long object met is
// written on two threads: a helper writes the later part of its members
// while this thread writes and hashes the first.
class CanonicalWriter {
public:
    CanonicalWriter(QByteArray& buffer, crypto_core::Sha256Stream* hash, bool mayShare)
        : out_(buffer), hash_(hash), mayShare_(mayShare) {
        stack_.reserve(256);
    }

    void value(const Json& v) {
        switch (v.type()) {
        case Json::value_t::object: object(v); return;
        case Json::value_t::array: {
            out_.put('[');
            bool first = true;
            for (const Json& e : v) {
                if (!first) out_.put(',');
                first = false;
                value(e);
            }
            out_.put(']');
            return;
        }
        case Json::value_t::string: string(v.get_ref<const std::string&>()); return;
        case Json::value_t::number_float: {
            std::string text;
            writeDouble(text, CanonicalSerializer::normalizeDouble(v.get<double>()));
            out_.raw(text.data(), qsizetype(text.size()));
            return;
        }
        case Json::value_t::number_integer: out_.integer(v.get<std::int64_t>()); return;
        case Json::value_t::number_unsigned: out_.unsignedInteger(v.get<std::uint64_t>()); return;
        case Json::value_t::boolean:
            if (v.get<bool>()) out_.literal("true");
            else out_.literal("false");
            return;
        default: {
            std::string text;
            write(text, v);
            out_.raw(text.data(), qsizetype(text.size()));
            return;
        }
        }
    }

    // Members [from, to) of `members`, comma-separated, without braces.
    void members(const std::vector<Member>& members, size_t from, size_t to) {
        for (size_t k = from; k < to; ++k) {
            if (k != from) out_.put(',');
            member(*members[k].m);
        }
    }

    QString finish() {
        drain();
        return hash_->hex();
    }

private:
    // Pieces handed to the hash at a time: they stay in the processor's cache.
    static constexpr qsizetype kPiece = 64 * 1024;

    void drain() {
        hash_->add(out_.written());
        out_.restart();
    }

    void member(const Json::object_t::value_type& m) {
        string(m.first);
        out_.put(':');
        value(m.second);
        if (hash_ && out_.written().size() >= kPiece) drain();
    }

    void object(const Json& v) {
        const size_t from = stack_.size();
        canonicalMembers(v, stack_);
        const size_t to = stack_.size();
        if (mayShare_ && hash_ && to - from >= CanonicalSerializer::kMembersWorthSharing) {
            mayShare_ = false;
            shared(std::vector<Member>(stack_.begin() + std::ptrdiff_t(from), stack_.end()));
            stack_.resize(from);
            return;
        }
        out_.put('{');
        for (size_t k = from; k < to; ++k) {
            if (k != from) out_.put(',');
            // Read by index: deeper objects grow the buffer and may move it.
            member(*stack_[k].m);
        }
        out_.put('}');
        stack_.resize(from);
    }

    void shared(const std::vector<Member>& all) {
        out_.put('{');
        drain();
        // The hash takes each part as it is done while the later ones are
        // still being written.
        CanonicalSerializer::writeInParts(
            partRooms(), all.size(), kRoomKept,
            [&](QByteArray& room, size_t from, size_t to, size_t k) {
                CanonicalWriter helper(room, nullptr, false);
                if (k != 0) helper.out_.put(',');
                helper.members(all, from, to);
            },
            [&](const QByteArray& part) { hash_->add(part); });
        out_.put('}');
    }

    // Valid UTF-8 escapes as the compact writer escapes it; anything else
    // takes the canonical replacement rules.
    void string(const std::string& s) {
        if (out_.escaped(s.data(), qsizetype(s.size()))) return;
        std::string text;
        writeString(text, s);
        out_.raw(text.data(), qsizetype(text.size()));
    }

    json_fast::Writer out_;
    crypto_core::Sha256Stream* hash_;
    bool mayShare_;
    std::vector<Member> stack_;
};

}  // namespace tessik::detail_canonical_serialization

namespace dcs = tessik::detail_canonical_serialization;

void CanonicalSerializer::writeInParts(std::vector<QByteArray>& rooms, size_t members, qsizetype keepUpTo,
                                       const std::function<void(QByteArray&, size_t, size_t, size_t)>& write,
                                       const std::function<void(const QByteArray&)>& take) {
    // Parts of a few hundred members. The rooms are the calling thread's: a
    // megabyte grown afresh each time was page faults and copies on the
    // helpers' side.
    const size_t parts = std::clamp<size_t>(members / 128, 2, 16);
    if (rooms.size() < parts) rooms.resize(parts);
    RoomsWiped wiped{rooms, parts, keepUpTo};
    runPartsInOrder(
        parts, [&](size_t k) { write(rooms[k], members * k / parts, members * (k + 1) / parts, k); },
        [&](size_t k) {
            take(rooms[k]);
            wiped.wipeNext(k);
        });
}

bool CanonicalSerializer::isTimestampField(const std::string& key) {
    static const std::array<std::string_view, 9> keys = {"modified",  "created",   "lastSync",   "lastModified", "timestamp",
                                                         "updatedAt", "updated_at", "createdAt", "created_at"};
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool CanonicalSerializer::isSchemaMetadataField(const std::string& key) {
    return key == "version" || key == "schemaVersion" || key == "formatVersion";
}

bool CanonicalSerializer::isDefaultValue(const Json& value) {
    if (value.is_null()) return true;
    if (value.is_string()) return value.get_ref<const std::string&>().empty();
    if (value.is_array() || value.is_object()) return value.empty();
    return false;
}

Json CanonicalSerializer::canonicalize(const Json& object) {
    Json out = Json::object();
    // Keys are unique already: append without the map's linear look-up.
    auto& members = out.get_ref<Json::object_t&>();
    for (const auto* m : dcs::canonicalMembers(object)) members.emplace_back(m->first, dcs::canonicalValue(m->second));
    return out;
}

Json CanonicalSerializer::canonicalizeList(const Json& list) {
    Json out = Json::array();
    for (const Json& e : list) out.push_back(dcs::canonicalValue(e));
    return out;
}

double CanonicalSerializer::normalizeDouble(double value) {
    if (!std::isfinite(value)) dcs::notFinite();
    if (std::fabs(value) >= 1e21) return value;
    // The exact decimal expansion (a double's fraction has at most 1074
    // digits and glibc prints it exactly), rounded at the sixth decimal by
    // hand so that an exact half goes away from zero.
    int exponent = 0;
    std::frexp(value, &exponent);
    const int digits = std::clamp(53 - exponent, 7, 1200);
    std::vector<char> buf(size_t(digits) + 32);
    std::snprintf(buf.data(), buf.size(), "%.*f", digits, value);
    std::string text(buf.data());
    const size_t point = text.find('.');
    const bool negative = text.front() == '-';
    const bool up = text[point + 7] >= '5';
    std::string kept = text.substr(negative ? 1 : 0, point + 7 - (negative ? 1 : 0));
    if (up) {
        // Add one unit in the sixth decimal, carrying leftwards.
        int i = int(kept.size()) - 1;
        for (; i >= 0; --i) {
            if (kept[size_t(i)] == '.') continue;
            if (kept[size_t(i)] == '9') {
                kept[size_t(i)] = '0';
                continue;
            }
            ++kept[size_t(i)];
            break;
        }
        if (i < 0) kept.insert(kept.begin(), '1');
    }
    if (negative) kept.insert(kept.begin(), '-');
    // "-0.000000" reads back as negative zero.
    return std::strtod(kept.c_str(), nullptr);
}

std::vector<QByteArrayView> CanonicalSerializer::roomsKept() {
    std::vector<QByteArrayView> out;
    const QByteArray& piece = dcs::pieceRoom();
    out.emplace_back(piece.constData(), piece.capacity());
    for (const QByteArray& room : dcs::partRooms()) out.emplace_back(room.constData(), room.capacity());
    return out;
}

std::string CanonicalSerializer::compactText(const Json& value) {
    std::string out;
    dcs::write(out, value);
    return out;
}

QString CanonicalSerializer::computeHash(const Json& document) {
    // Kept by the thread for its next document: a piece's room, not a text.
    QByteArray& buffer = dcs::pieceRoom();
    struct Wiped {
        QByteArray& buffer;
        ~Wiped() { wipeKeepingRoom(buffer, dcs::kRoomKept); }
    } wiped{buffer};
    crypto_core::Sha256Stream hash;
    dcs::CanonicalWriter writer(buffer, &hash, true);
    writer.value(document);
    return QStringLiteral("sha256:") + writer.finish();
}
