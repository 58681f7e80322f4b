#include "core/derived/search_text.h"

#include <QtCore/QChar>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace derived {

namespace {

// The lower case of one code point as one or two UTF-16 units. U+0130 is the one character whose full lower case is
// two characters (QString::toLower applies no conditional mappings).
struct Lowered {
    char16_t first;
    char16_t second;
    int units;
};

inline Lowered lowerOf(char32_t cp) {
    if (cp < 0x80) {
        const char16_t c = static_cast<char16_t>(cp >= u'A' && cp <= u'Z' ? cp + 32 : cp);
        return {c, 0, 1};
    }
    if (cp == 0x130) return {u'i', 0x307, 2};
    const char32_t l = QChar::toLower(cp);
    if (QChar::requiresSurrogates(l)) return {QChar::highSurrogate(l), QChar::lowSurrogate(l), 2};
    return {static_cast<char16_t>(l), 0, 1};
}

// Reads the code point at `i`; `units` is 2 for a surrogate pair, else 1
// (an unpaired surrogate stands for itself).
inline char32_t codePointAt(QStringView s, qsizetype i, int& units) {
    const char16_t c = s[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode())) {
        units = 2;
        return QChar::surrogateToUcs4(c, s[i + 1].unicode());
    }
    units = 1;
    return c;
}

// Lower-cases `s` into `out`. When a character's lower case has another
// length than the character, fills `starts`/`ends` (when given) with the
// original range of the character behind each unit of `out`.
void lowerInto(QStringView s, QString& out, std::vector<qint32>* starts, std::vector<qint32>* ends) {
    const qsizetype n = s.size();
    // Fast path: lengths agree, one output unit per input unit.
    out.resize(n);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    qsizetype i = 0;
    // One code point at `i`; false when its lower case has another length.
    const auto step = [&] {
        const char16_t c = s[i].unicode();
        if (c < 0x80) {
            d[i] = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
            ++i;
            return true;
        }
        // CJK ideographs (and the hexagrams between them) have no case:
        // spared the lookup of every other character.
        if (c >= 0x3400 && c <= 0x9FFF) {
            d[i] = c;
            ++i;
            return true;
        }
        int units = 1;
        const char32_t cp = codePointAt(s, i, units);
        const Lowered l = lowerOf(cp);
        if (l.units != units) return false;
        d[i] = l.first;
        if (units == 2) d[i + 1] = l.second;
        i += units;
        return true;
    };
    bool aligned = true;
#if defined(__SSE2__)
    // Eight units at a time while they are ASCII; a run that is not goes
    // one code point at a time.
    const char16_t* const src = s.utf16();
    while (aligned && i + 8 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        // Signed: a unit at or above 0x8000 reads as negative. CJK
        // ideographs stay as they are, as ASCII other than A-Z does.
        const __m128i wide =
            _mm_or_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16(0x7F)), _mm_cmplt_epi16(v, _mm_setzero_si128()));
        const __m128i ideograph =
            _mm_and_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16(0x33FF)), _mm_cmplt_epi16(v, _mm_set1_epi16(0x7FFF)));
        const __m128i highIdeograph = _mm_and_si128(_mm_cmplt_epi16(v, _mm_set1_epi16(static_cast<short>(0xA000))),
                                                    _mm_cmplt_epi16(v, _mm_setzero_si128()));
        if (_mm_movemask_epi8(_mm_andnot_si128(_mm_or_si128(ideograph, highIdeograph), wide))) {
            for (const qsizetype end = i + 8; aligned && i < end;) aligned = step();
            continue;
        }
        const __m128i upper =
            _mm_and_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16('A' - 1)), _mm_cmplt_epi16(v, _mm_set1_epi16('Z' + 1)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_add_epi16(v, _mm_and_si128(upper, _mm_set1_epi16(32))));
        i += 8;
    }
#endif
    while (aligned && i < n) aligned = step();
    if (i == n) return;

    // Slow path from the first character whose length changes.
    QString slow;
    slow.reserve(n + 16);
    slow.append(QStringView(out).left(i));
    if (starts) {
        starts->clear();
        ends->clear();
        starts->reserve(static_cast<size_t>(n + 16));
        ends->reserve(static_cast<size_t>(n + 16));
        // Everything before `i` was one to one, character by character.
        for (qsizetype k = 0; k < i;) {
            int units = 1;
            codePointAt(s, k, units);
            for (int u = 0; u < units; ++u) {
                starts->push_back(static_cast<qint32>(k));
                ends->push_back(static_cast<qint32>(k + units));
            }
            k += units;
        }
    }
    while (i < n) {
        int units = 1;
        const char32_t cp = codePointAt(s, i, units);
        const Lowered l = lowerOf(cp);
        slow.append(QChar(l.first));
        if (l.units == 2) slow.append(QChar(l.second));
        if (starts) {
            for (int u = 0; u < l.units; ++u) {
                starts->push_back(static_cast<qint32>(i));
                ends->push_back(static_cast<qint32>(i + units));
            }
        }
        i += units;
    }
    out = std::move(slow);
}

}  // namespace

QString lowerForSearch(QStringView text) {
    QString out;
    lowerInto(text, out, nullptr, nullptr);
    return out;
}

void lowerForSearchInto(QStringView text, QString& out) { lowerInto(text, out, nullptr, nullptr); }

FoldedText::FoldedText(QStringView original) : originalLength_(original.size()) {
    lowerInto(original, lower_, &starts_, &ends_);
}

void FoldedText::assign(QStringView original) {
    // Only a text whose length changes fills the maps again.
    starts_.clear();
    ends_.clear();
    originalLength_ = original.size();
    lowerInto(original, lower_, &starts_, &ends_);
}

qsizetype FoldedText::originalStart(qsizetype i) const {
    if (starts_.empty()) return qBound<qsizetype>(0, i, originalLength_);
    if (i <= 0) return 0;
    if (i >= lower_.size()) return originalLength_;
    return starts_[static_cast<size_t>(i)];
}

qsizetype FoldedText::originalEnd(qsizetype end) const {
    if (starts_.empty()) return qBound<qsizetype>(0, end, originalLength_);
    if (end <= 0) return 0;
    if (end >= lower_.size()) return originalLength_;
    return ends_[static_cast<size_t>(end - 1)];
}

namespace {

inline quint64 pairHash(char16_t a, char16_t b) {
    return ((quint64(a) << 16) | b) * 0x9E3779B97F4A7C15ull;
}

// f(pairHash) of each pair of neighbouring units of `t`, each pair read as
// one 32-bit word, two pairs a step: a rebuild sketches every note, and
// reading the units one by one took two fifths more instructions.
template <class F>
inline void forEachPairHash(QStringView t, F&& f) {
    const char16_t* const u = t.utf16();
    const qsizetype n = t.size();
    qsizetype i = 0;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    const auto at = [u](qsizetype k) {
        quint32 w;
        std::memcpy(&w, u + k, sizeof w);
        // The first unit in the high half, as pairHash has it.
        return quint64((w << 16) | (w >> 16)) * 0x9E3779B97F4A7C15ull;
    };
    for (; i + 2 < n; i += 2) {
        f(at(i));
        f(at(i + 1));
    }
#endif
    for (; i + 1 < n; ++i) f(pairHash(u[i], u[i + 1]));
}

}  // namespace

QueryPairs::QueryPairs(QStringView folded) {
    for (qsizetype i = 0; i + 1 < folded.size(); ++i) hashes_.push_back(pairHash(folded[i].unicode(), folded[i + 1].unicode()));
    std::sort(hashes_.begin(), hashes_.end());
    hashes_.erase(std::unique(hashes_.begin(), hashes_.end()), hashes_.end());
}

PairSignature::PairSignature(std::initializer_list<QStringView> folded) {
    qsizetype units = 0;
    for (QStringView t : folded) units += t.size();
    // A short text is told apart as well by the entry's sketch alone.
    if (units * 4 <= 1024) return;
    // A power of two of about four bits per unit, at most 4 Mbit.
    int log2 = 6;
    while (log2 < 22 && (qsizetype(1) << log2) < units * 4) ++log2;
    shift_ = 64 - log2;
    // Zeroed.
    std::shared_ptr<quint64[]> made = std::make_shared<quint64[]>(size_t(1) << (log2 - 6));
    quint64* const bits = made.get();
    const int shift = shift_;
    for (QStringView t : folded) {
        forEachPairHash(t, [bits, shift](quint64 h) {
            const quint64 bit = h >> shift;
            bits[bit >> 6] |= quint64(1) << (bit & 63);
        });
    }
    bits_ = std::move(made);
}

bool PairSignature::mayHold(const QueryPairs& query) const {
    if (!bits_) return true;
    for (const quint64 h : query.hashes()) {
        const quint64 bit = h >> shift_;
        if (!(bits_[bit >> 6] & (quint64(1) << (bit & 63)))) return false;
    }
    return true;
}

PairSketch::PairSketch(std::initializer_list<QStringView> folded) {
    bits_.fill(0);
    quint64* const bits = bits_.data();
    for (QStringView t : folded) {
        forEachPairHash(t, [bits](quint64 h) {
            const quint64 bit = h >> kShift;
            bits[bit >> 6] |= quint64(1) << (bit & 63);
        });
    }
}

bool PairSketch::mayHold(const QueryPairs& query) const {
    for (const quint64 h : query.hashes()) {
        const quint64 bit = h >> kShift;
        if (!(bits_[bit >> 6] & (quint64(1) << (bit & 63)))) return false;
    }
    return true;
}

PairMark PairSketch::mark() const {
    PairMark m;
    for (int w = 0; w < kWords; ++w) m.bits[size_t(w) % m.bits.size()] |= bits_[size_t(w)];
    return m;
}

PairMark PairMark::of(const QueryPairs& query) {
    PairMark m;
    for (const quint64 h : query.hashes()) {
        const quint64 bit = (h >> PairSketch::kShift) % (m.bits.size() * 64);
        m.bits[bit >> 6] |= quint64(1) << (bit & 63);
    }
    return m;
}

}  // namespace derived

SearchFold SearchFold::of(QStringView title, QStringView plainText) {
    return SearchFold{derived::FoldedText(title), derived::FoldedText(plainText)};
}
