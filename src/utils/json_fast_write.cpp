#include "utils/json_fast_write.h"

#include <QtCore/QChar>

#include <algorithm>
#include <charconv>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace json_fast {

namespace {

constexpr char kHex[] = "0123456789abcdef";

#if defined(__SSE2__)
// Lanes of eight UTF-16 units that are not written as they are: below 0x20,
// above 0x7F (negative as signed too), the quote and the backslash.
inline int notPlainAscii(__m128i v) {
    const __m128i outside =
        _mm_or_si128(_mm_cmplt_epi16(v, _mm_set1_epi16(0x20)), _mm_cmpgt_epi16(v, _mm_set1_epi16(0x7F)));
    const __m128i special =
        _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('"')), _mm_cmpeq_epi16(v, _mm_set1_epi16('\\')));
    return _mm_movemask_epi8(_mm_or_si128(outside, special));
}

// The same for sixteen UTF-8 bytes: below 0x20, 0x80 and above (negative as
// signed), the quote and the backslash.
inline int notPlainAsciiBytes(__m128i v) {
    const __m128i outside = _mm_cmplt_epi8(v, _mm_set1_epi8(0x20));
    const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
    return _mm_movemask_epi8(_mm_or_si128(outside, special));
}
#endif

}  // namespace

// Escapes as nlohmann's dump does without ensure_ascii: quote, backslash and
// the short control escapes, other control characters as \u00xx, the rest as
// it is. False when the text is not valid UTF-8 (the caller then lets nlohmann
// write it, with its replacement rule).
bool appendEscaped(QByteArray& out, const char* p, qsizetype n) {
    Writer w(out);
    return w.escaped(p, n);
}

void appendText(QByteArray& out, const QString& s) {
    Writer w(out);
    w.text(s);
}

void appendInt(QByteArray& out, qint64 v) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr - buf);
}

void appendJson(QByteArray& out, const Json& v) {
    Writer w(out);
    w.json(v);
}

void Writer::grow(qsizetype n) {
    // Room the buffer already holds is used first, so a writer made for one
    // value costs no allocation; beyond it doubling, so that a part written
    // piece by piece is copied a few times at most.
    const qsizetype want = used_ + n;
    out_.resize(want <= out_.capacity() ? out_.capacity() : std::max(out_.size() * 2, want + 256));
    base_ = out_.data();
}

void Writer::text(QStringView s) {
    const char16_t* p = reinterpret_cast<const char16_t*>(s.constData());
    const qsizetype n = s.size();
    const qsizetype start = used_;
    // Three bytes a unit at most, the quotes, and a control character's
    // escape asks for more room when it comes.
    char* o = room(3 * n + 2);
    *o++ = '"';
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x80) {
            if (c >= 0x20 && c != u'"' && c != u'\\') {
                *o++ = char(c);
#if defined(__SSE2__)
                // The rest of a run of plain ASCII, eight units at a time.
                while (i + 9 <= n) {
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
                    if (notPlainAscii(v)) break;
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(v, v));
                    o += 8;
                    i += 8;
                }
#endif
                continue;
            }
            char e = 0;
            switch (c) {
            case u'"': e = '"'; break;
            case u'\\': e = '\\'; break;
            case u'\b': e = 'b'; break;
            case u'\f': e = 'f'; break;
            case u'\n': e = 'n'; break;
            case u'\r': e = 'r'; break;
            case u'\t': e = 't'; break;
            default: break;
            }
            if (e) {
                *o++ = '\\';
                *o++ = e;
            } else {
                // Six bytes where three were counted.
                used_ = o - base_;
                o = room(3 * (n - i) + 6 + 1);
                const char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
                for (char ch : u) *o++ = ch;
            }
        } else if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            const char32_t cp = QChar::surrogateToUcs4(c, p[++i]);
            *o++ = char(0xF0 | (cp >> 18));
            *o++ = char(0x80 | ((cp >> 12) & 0x3F));
            *o++ = char(0x80 | ((cp >> 6) & 0x3F));
            *o++ = char(0x80 | (cp & 0x3F));
        } else if (QChar::isSurrogate(c)) {
            // A lone surrogate, which the conversion replaces: the careful
            // road, from the opening quote on.
            used_ = start;
            const QByteArray utf8 = s.toUtf8();
            if (!escaped(utf8.constData(), utf8.size())) {
                viaBuffer([&](QByteArray& out) { out.append(json::dump(Json(json::toStd(s.toString())))); });
            }
            return;
        } else {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        }
    }
    *o++ = '"';
    used_ = o - base_;
}

bool Writer::escaped(const char* p, qsizetype n) {
    const qsizetype start = used_;
    // A byte or more out for every byte in; an escape asks for its room.
    char* o = room(n + 2);
    *o++ = '"';
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            *o++ = char(c);
#if defined(__SSE2__)
            // The rest of a run of plain ASCII, sixteen bytes at a time.
            while (i + 17 <= n) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
                if (notPlainAsciiBytes(v)) break;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
                o += 16;
                i += 16;
            }
#endif
            continue;
        }
        if (c >= 0x80) {
            // Validated as appendEscaped() does.
            const int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
            if (len == 0 || i + len > n) {
                used_ = start;
                return false;
            }
            char32_t cp = c & (0xFF >> (len + 1));
            for (int k = 1; k < len; ++k) {
                const unsigned char cc = static_cast<unsigned char>(p[i + k]);
                if ((cc & 0xC0) != 0x80) {
                    used_ = start;
                    return false;
                }
                cp = (cp << 6) | (cc & 0x3F);
            }
            if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                (cp >= 0xD800 && cp <= 0xDFFF)) {
                used_ = start;
                return false;
            }
            std::memcpy(o, p + i, size_t(len));
            o += len;
            i += len - 1;
            continue;
        }
        char e = 0;
        switch (c) {
        case '"': e = '"'; break;
        case '\\': e = '\\'; break;
        case '\b': e = 'b'; break;
        case '\f': e = 'f'; break;
        case '\n': e = 'n'; break;
        case '\r': e = 'r'; break;
        case '\t': e = 't'; break;
        default: break;
        }
        used_ = o - base_;
        o = room(n - i + 6 + 1);
        *o++ = '\\';
        if (e) {
            *o++ = e;
        } else {
            const char u[5] = {'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
            for (char ch : u) *o++ = ch;
        }
    }
    *o++ = '"';
    used_ = o - base_;
    return true;
}

void Writer::integer(qint64 v) {
    char* o = room(24);
    used_ += std::to_chars(o, o + 24, v).ptr - o;
}

void Writer::unsignedInteger(quint64 v) {
    char* o = room(24);
    used_ += std::to_chars(o, o + 24, v).ptr - o;
}

void Writer::json(const Json& v) {
    // One writer for the whole tree: a long note's blocks are tens of
    // thousands of small pieces.
    switch (v.type()) {
    case Json::value_t::null: literal("null"); return;
    case Json::value_t::boolean:
        if (v.get<bool>()) {
            literal("true");
        } else {
            literal("false");
        }
        return;
    case Json::value_t::number_integer: integer(v.get<qint64>()); return;
    case Json::value_t::number_unsigned: unsignedInteger(v.get<quint64>()); return;
    case Json::value_t::string: {
        const std::string& s = v.get_ref<const std::string&>();
        if (!escaped(s.data(), static_cast<qsizetype>(s.size()))) {
            viaBuffer([&](QByteArray& out) { out.append(json::dump(v)); });
        }
        return;
    }
    case Json::value_t::array: {
        put('[');
        bool first = true;
        for (const Json& e : v) {
            if (!first) put(',');
            first = false;
            json(e);
        }
        put(']');
        return;
    }
    case Json::value_t::object:
        put('{');
        members(v, 0, v.size());
        put('}');
        return;
    default:
        // Reals and binary values: nlohmann's own number format.
        viaBuffer([&](QByteArray& out) { out.append(json::dump(v)); });
        return;
    }
}

void Writer::members(const Json& object, size_t from, size_t to) {
    const Json::object_t& all = object.get_ref<const Json::object_t&>();
    to = std::min(to, all.size());
    if (from >= to) return;
    const auto end = all.begin() + std::ptrdiff_t(to);
    for (auto it = all.begin() + std::ptrdiff_t(from); it != end; ++it) {
        if (it != all.begin() + std::ptrdiff_t(from)) put(',');
        const std::string& key = it->first;
        if (!escaped(key.data(), static_cast<qsizetype>(key.size()))) {
            viaBuffer([&](QByteArray& out) { out.append(json::dump(Json(key))); });
        }
        put(':');
        json(it->second);
    }
}

void appendMembers(QByteArray& out, const Json& object, size_t from, size_t to) {
    Writer w(out);
    w.members(object, from, to);
}

void appendTextList(QByteArray& out, const QStringList& list) {
    out.append('[');
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i) out.append(',');
        appendText(out, list[i]);
    }
    out.append(']');
}

}  // namespace json_fast
